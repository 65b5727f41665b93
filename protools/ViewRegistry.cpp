/*
 * Keeps one module-wide map from a name to a {kind, value} entry, filled with the built-in
 * creators and keyword and function names on first use. The Register and Lookup helpers write and
 * read that map. Each public register and lookup form takes a terminated name, a length-prefixed
 * name or a pointer with a length, and turns it into the same std::string key, so names match byte
 * for byte and case counts. ResetViewRegistry rebuilds the map from the built-ins. The file also
 * formats the module's version through a replaceable reader and reverses the bytes of
 * four-character constants.
 */
#include "protools/ViewRegistry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "protools/ModuleState.h"
#endif

namespace
{
// One registry entry: value.creator is meaningful for kViewTokenCreator, value.number for every
// other kind.
struct ViewNameEntry
{
    std::int16_t kind;
    ViewTokenValue value;
};

using ViewNameMap = std::map<std::string, ViewNameEntry>;

// One row of the built-in name table; its value goes into the entry's number member.
struct BuiltInName
{
    const char* name;
    std::int16_t kind;
    std::int32_t value;
};

// Keyword constants and function keywords, in their order of registration.
constexpr BuiltInName kBuiltInNames[] = {
    {"default", kViewTokenKeyword, kViewKeywordDefault},
    {"left", kViewTokenKeyword, kViewKeywordLeft},
    {"right", kViewTokenKeyword, kViewKeywordRight},
    {"top", kViewTokenKeyword, kViewKeywordTop},
    {"bottom", kViewTokenKeyword, kViewKeywordBottom},
    {"center", kViewTokenKeyword, kViewKeywordCenter},
    {"reverse", kViewTokenKeyword, kViewKeywordReverse},
    {"cyclical", kViewTokenKeyword, kViewKeywordCyclical},
    {"plate", kViewTokenKeyword, kViewKeywordPlate},
    {"inversePlate", kViewTokenKeyword, kViewKeywordInversePlate},
    {"normal", kViewTokenKeyword, kViewKeywordNormal},
    {"clicked", kViewTokenKeyword, kViewKeywordClicked},
    {"disabled", kViewTokenKeyword, kViewKeywordDisabled},
    {"editable", kViewTokenKeyword, kViewKeywordEditable},
    {"horizontal", kViewTokenKeyword, kViewKeywordHorizontal},
    {"vertical", kViewTokenKeyword, kViewKeywordVertical},
    {"round", kViewTokenKeyword, kViewKeywordRound},
    {"square", kViewTokenKeyword, kViewKeywordSquare},
    {"frame", kViewTokenKeyword, kViewKeywordFrame},
    {"green", kViewTokenKeyword, kViewKeywordGreen},
    {"darkGreen", kViewTokenKeyword, kViewKeywordDarkGreen},
    {"red", kViewTokenKeyword, kViewKeywordRed},
    {"darkRed", kViewTokenKeyword, kViewKeywordDarkRed},
    {"blue", kViewTokenKeyword, kViewKeywordBlue},
    {"darkBlue", kViewTokenKeyword, kViewKeywordDarkBlue},
    {"amber", kViewTokenKeyword, kViewKeywordAmber},
    {"darkAmber", kViewTokenKeyword, kViewKeywordDarkAmber},
    {"ASCII", kViewTokenKeyword, kViewKeywordASCII},
    {"getList", kViewTokenFunction, kViewFunctionGetList},
    {"getString", kViewTokenFunction, kViewFunctionGetString},
    {"shortVersion", kViewTokenFunction, kViewFunctionShortVersion},
    {"longVersion", kViewTokenFunction, kViewFunctionLongVersion},
};

struct BuiltInCreator
{
    const char* name;
    ViewCreatorProc creator;
};

// The view creators the suite's descriptions can name, and the view that
// shows a description which built nothing. The host library's control
// views ("Slider", "Button" and the rest) are not built.
constexpr BuiltInCreator kBuiltInCreators[] = {
    {"Background", &CreateBackgroundView},
    {"StaticText", &CreateStaticTextView},
};

// Creators are inserted before the names and operator[] overwrites, so a name in both tables would
// end up with the second table's entry; the shown tables share no name.
ViewNameMap BuiltInNames()
{
    ViewNameMap names;
    for (const BuiltInCreator& entry : kBuiltInCreators)
    {
        ViewNameEntry& made = names[entry.name];
        made.kind = kViewTokenCreator;
        made.value.creator = entry.creator;
    }
    for (const BuiltInName& entry : kBuiltInNames)
    {
        ViewNameEntry& made = names[entry.name];
        made.kind = entry.kind;
        made.value.number = entry.value;
    }
    return names;
}

// The one registry, built with the built-in names on first use so that no
// static initialiser of another file can reach it before it exists.
ViewNameMap& ViewNames()
{
    // A function-local static, built by the first call and reused after; ResetViewRegistry assigns
    // over this same object.
    static ViewNameMap names = BuiltInNames();
    return names;
}

// The first byte is the length (0 to 255) and the characters follow it; a null name gives an empty
// string.
std::string PascalName(const unsigned char* name)
{
    return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// Replaces any existing entry wholesale, so an entry first registered as a creator can become a
// constant and the reverse.
void Register(std::string name, std::int16_t kind, ViewTokenValue value)
{
    ViewNames()[std::move(name)] = ViewNameEntry{kind, value};
}

// A null token only asks whether the name is present; next is never written.
bool Lookup(const std::string& name, ViewToken* token)
{
    const ViewNameMap& names = ViewNames();
    const auto found = names.find(name);
    if (found == names.end())
        return false;
    if (token)
    {
        token->kind = found->second.kind;
        token->value = found->second.value;
    }
    return true;
}

// value{} zero-fills the union before one member is set.
ViewTokenValue CreatorValue(ViewCreatorProc creator)
{
    ViewTokenValue value{};
    value.creator = creator;
    return value;
}

ViewTokenValue NumberValue(std::int32_t number)
{
    ViewTokenValue value{};
    value.number = number;
    return value;
}

// A number never stands for a creation procedure: a creator entry made
// from one has none.
ViewTokenValue ConstantValue(std::int16_t kind, std::int32_t number)
{
    // RegisterViewConstant("x", kViewTokenCreator, 99) therefore stores a creator entry with a
    // null procedure, and the 99 is dropped.
    return kind == kViewTokenCreator ? CreatorValue(nullptr) : NumberValue(number);
}

#if defined(_WIN32)
// The fixed file version of the module's version resource: the record
// starts with its signature on a 32-bit boundary; file version words at 8
// and 12. Every read stays inside the resource.
bool ReadOwnVersion(std::uint16_t parts[4])
{
    HMODULE module = static_cast<HMODULE>(ModuleHandle());
    if (!module)
        return false;
    // If any step fails, bytes stays null or size stays 0, so the loop never runs and the answer
    // is false.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const unsigned char* bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    constexpr std::uint32_t kSignature = 0xFEEF04BDu;
    // Offsets advance by 4, and at + 16 <= size keeps the 16-byte copy inside the resource; the
    // first signature found wins.
    for (DWORD at = 0; bytes && at + 16 <= size; at += 4)
    {
        std::uint32_t words[4];
        // memcpy rather than a cast, so a read at any offset is not an unaligned access.
        std::memcpy(words, bytes + at, sizeof words);
        if (words[0] != kSignature)
            continue;
        // The high half of each word is the more significant part: words[2] = 0x00020005 and
        // words[3] = 0x00010003 give 2.5.1.3.
        parts[0] = static_cast<std::uint16_t>(words[2] >> 16);
        parts[1] = static_cast<std::uint16_t>(words[2] & 0xFFFFu);
        parts[2] = static_cast<std::uint16_t>(words[3] >> 16);
        parts[3] = static_cast<std::uint16_t>(words[3] & 0xFFFFu);
        return true;
    }
    return false;
}
constexpr ModuleVersionReader kOwnVersionReader = &ReadOwnVersion;
#else
constexpr ModuleVersionReader kOwnVersionReader = nullptr;
#endif

ModuleVersionReader gVersionReader = kOwnVersionReader;
} // namespace

// A null name is ignored; a null creator is stored as given.
void RegisterViewCreator(const char* name, ViewCreatorProc creator)
{
    if (name)
        Register(name, kViewTokenCreator, CreatorValue(creator));
}

void RegisterViewCreator(const unsigned char* name, ViewCreatorProc creator)
{
    if (name)
        Register(PascalName(name), kViewTokenCreator, CreatorValue(creator));
}

void RegisterViewConstant(const char* name, std::int16_t kind, std::int32_t value)
{
    if (name)
        Register(name, kind, ConstantValue(kind, value));
}

void RegisterViewConstant(const unsigned char* name, std::int16_t kind, std::int32_t value)
{
    if (name)
        Register(PascalName(name), kind, ConstantValue(kind, value));
}

bool LookupViewName(const char* name, ViewToken* token)
{
    return name && Lookup(name, token);
}

bool LookupViewName(const unsigned char* name, ViewToken* token)
{
    return name && Lookup(PascalName(name), token);
}

// The key takes exactly length characters, embedded zero bytes included.
bool LookupViewName(const char* name, std::size_t length, ViewToken* token)
{
    return name && Lookup(std::string(name, length), token);
}

void ModuleVersionText(char* out, std::size_t size)
{
    if (!out || size == 0)
        return;
    std::uint16_t parts[4] = {0, 0, 0, 0};
    if (!gVersionReader || !gVersionReader(parts))
        std::memset(parts, 0, sizeof parts);
    // The longest text, "65535.65535.65535.65535", is 23 characters, which with the terminator
    // fills kModuleVersionTextSize; a smaller size truncates it.
    std::snprintf(out, size, "%u.%u.%u.%u", static_cast<unsigned>(parts[0]), static_cast<unsigned>(parts[1]),
                  static_cast<unsigned>(parts[2]), static_cast<unsigned>(parts[3]));
}

void SetModuleVersionReader(ModuleVersionReader reader)
{
    // Null restores the default reader, not "no reader".
    gVersionReader = reader ? reader : kOwnVersionReader;
}

FourCharCode ReverseFourCharCode(std::uint32_t value)
{
    // A token's four-character value keeps its first character in the lowest byte; reversing moves
    // it to the top, e.g. 0x44434241 becomes 0x41424344.
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

void ResetViewRegistry()
{
    // User-registered names are dropped too; creator pointers already copied into tokens are
    // unaffected.
    ViewNames() = BuiltInNames();
}
