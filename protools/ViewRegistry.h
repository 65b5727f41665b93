// The module-wide registry of view names: view creators and the keyword
// constants and function keywords that view descriptions may name, the
// tokens a description is read into, the module file's version as text,
// and the four-character code of a four-character constant.
//
// The registry is built on first use (with the built-in names) and lives
// until the module unloads. Views are made on the host's user-interface
// thread under the group lock; every operation here is [host].
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/HostCall.h"

class CCustomView;

// A view creation procedure: a new view, or null when it could not make one.
using ViewCreatorProc = CCustomView* (*)();

// What a token is; also the kind of a registry entry (keyword constant,
// view creator, function keyword).
enum ViewTokenKind : std::int16_t
{
    kViewTokenMarker = 0,    // "!"
    kViewTokenCharacter = 1, // character constant of 0 or 1 characters
    kViewTokenFourChar = 2,  // four-character constant, first character lowest
    kViewTokenKeyword = 3,   // keyword constant from the registry
    kViewTokenCreator = 4,   // view creator from the registry
    kViewTokenFunction = 5,  // function keyword from the registry
    kViewTokenString = 6,    // length-prefixed string in the tokenizer's arena
    kViewTokenInteger = 7,   // 32-bit signed
    kViewTokenReal = 8,      // 32-bit float
    kViewTokenList = 9       // the first token of the inner list
};

// Values of the built-in keyword constants.
enum ViewKeyword : std::int32_t
{
    kViewKeywordLeft = 0,
    kViewKeywordRight = 1,
    kViewKeywordTop = 2,
    kViewKeywordBottom = 3,
    kViewKeywordCenter = 4,
    kViewKeywordDefault = 5,
    kViewKeywordReverse = 6,
    kViewKeywordCyclical = 7,
    kViewKeywordPlate = 8,
    kViewKeywordNormal = 9,
    kViewKeywordClicked = 10,
    kViewKeywordDisabled = 11,
    kViewKeywordInversePlate = 12,
    kViewKeywordEditable = 13,
    kViewKeywordHorizontal = 14,
    kViewKeywordVertical = 15,
    kViewKeywordRound = 16,
    kViewKeywordSquare = 17,
    kViewKeywordFrame = 18,
    kViewKeywordGreen = 19,
    kViewKeywordDarkGreen = 20,
    kViewKeywordRed = 21,
    kViewKeywordDarkRed = 22,
    kViewKeywordBlue = 23,
    kViewKeywordDarkBlue = 24,
    kViewKeywordAmber = 25,
    kViewKeywordDarkAmber = 26,
    kViewKeywordASCII = 27
};

// Values of the built-in function keywords.
enum ViewFunction : std::int32_t
{
    kViewFunctionGetList = 0,
    kViewFunctionGetString = 1,
    kViewFunctionShortVersion = 2,
    kViewFunctionLongVersion = 3
};

struct ViewToken;

// The value of a token or of a registry entry; which member holds it
// follows the kind.
union ViewTokenValue
{
    std::int32_t number;       // character, four-character, keyword, function, integer
    float real;                // real
    ViewCreatorProc creator;   // view creator
    const unsigned char* text; // string: length byte, then the characters
    const ViewToken* list;     // list: its first token, null when empty
};

// One token of a description. Tokens live in the tokenizer's arena and die
// with it.
struct ViewToken
{
    const ViewToken* next;
    std::int16_t kind;
    ViewTokenValue value;
};

#if PT_HOST_ABI
static_assert(sizeof(ViewToken) == 12, "a token is three words in the host");
#endif

// [host, allocates] The registry's built-in creators, defined with the
// custom views (CCustomView.cpp): a new CCustomView ("Background") or
// CStaticTextView ("StaticText"), null when allocation fails.
CCustomView* CreateBackgroundView();
CCustomView* CreateStaticTextView();

// [host, allocates] The entry for name becomes a view creator. An existing
// entry is replaced. The second form takes the name length-prefixed.
void RegisterViewCreator(const char* name, ViewCreatorProc creator);
void RegisterViewCreator(const unsigned char* name, ViewCreatorProc creator);

// [host, allocates] The entry for name becomes {kind, value}; an existing
// entry is replaced. Kind 4 here gives a creator without a procedure (use
// RegisterViewCreator); descriptions read only names of kinds 3, 4 and 5.
void RegisterViewConstant(const char* name, std::int16_t kind, std::int32_t value);
void RegisterViewConstant(const unsigned char* name, std::int16_t kind, std::int32_t value);

// [host] When name is registered, token takes its kind and value (next is
// left alone) and the answer is true; else false and token is unchanged.
bool LookupViewName(const char* name, ViewToken* token);
bool LookupViewName(const unsigned char* name, ViewToken* token);
// [host] The same for the length characters at name (not terminated).
bool LookupViewName(const char* name, std::size_t length, ViewToken* token);

// Room for the longest version text and its terminator.
constexpr std::size_t kModuleVersionTextSize = 24;

// [host] The module file's version as "%d.%d.%d.%d" (most significant part
// first) into out, cut to size - 1 characters and terminated; "0.0.0.0"
// when the module file holds no version information.
void ModuleVersionText(char* out, std::size_t size);

// Reads the module file's fixed file version, most significant part first;
// false when the file has none.
using ModuleVersionReader = bool (*)(std::uint16_t parts[4]);
// [host] Makes ModuleVersionText ask reader (null: the module's own
// version resource in the Windows module, none elsewhere). For tests.
void SetModuleVersionReader(ModuleVersionReader reader);

// [any thread, lock-free] value with its four bytes in reverse order: a
// four-character constant token's value as a four-character code.
FourCharCode ReverseFourCharCode(std::uint32_t value);

// [host] Back to the built-in names only. For tests.
void ResetViewRegistry();
