// The stand-in host: drives the Pro Tools module as the host does, under
// 32-bit Wine, with the stand-in host libraries beside it. It loads the
// module, opens it (through the procedures handed to DAE.dll, or the module
// opens itself when DAE.dll has no hook), fetches every routine selector,
// calls each with harmless arguments while checking that the routine
// removed exactly its arguments from the stack and left the group lock
// free, closes and unloads. It reads the module file's version information,
// and loads the module once more to make its group through NewPlugIn alone. The plug-ins read their layouts from the
// install folder, which the registry value "InstallDir" names while the
// program runs.
//
// Usage: StandInHost hook|self MODULE STAND-IN-DIRECTORY INSTALL-FOLDER
// The directory holds the DAE.dll of the mode; DigiExt.dll, DSI.dll and
// DSPManager.dll lie beside this program. The install folder holds the
// suite's Resources folder.
#include <windows.h>
#include <winver.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "protools/tests/standin/StandInCalls.h"
#include "protools/tests/standin/StandInResourceState.h"

namespace
{
using StandIn::CallWords;
using StandIn::Check;
using StandIn::Code;
using StandIn::Export;
using StandIn::Word;

// Argument words of every routine selector as the host passes them; -1
// for the ten selectors the module does not serve.
const int kArgumentWords[176] = {
    3,  3,  4, 3,  3,  3, 4,  1,  2, 2, // 0-9
    3,  -1, 2, -1, 1,  3, 0,  3,  0, 2, // 10-19
    2,  -1, 1, 3,  3,  2, -1, 4,  4, 4, // 20-29
    4,  4,  3, 3,  -1, 2, 5,  5,  1, 4, // 30-39
    3,  4,  4, 4,  4,  4, 4,  3,  3, 4, // 40-49
    4,  4,  4, 3,  4,  4, 1,  1,  1, 5, // 50-59
    -1, -1, 3, 4,  4,  4, 4,  4,  3, 1, // 60-69
    1,  4,  1, 3,  3,  0, 2,  1,  2, 2, // 70-79
    3,  4,  4, 1,  2,  3, 4,  4,  4, 4, // 80-89
    6,  1,  2, 3,  5,  5, 6,  7,  5, 4, // 90-99
    4,  2,  4, 5,  3,  3, -1, -1, 4, 4, // 100-109
    3,  1,  3, 4,  4,  3, 4,  4,  3, 3, // 110-119
    4,  6,  2, 4,  4,  1, 5,  5,  4, 4, // 120-129
    3,  7,  3, 5,  3,  4, 4,  3,  6, 3, // 130-139
    3,  5,  5, 4,  2,  3, 4,  4,  5, 3, // 140-149
    2,  4,  4, 3,  4,  4, 6,  4,  3, 4, // 150-159
    5,  3,  5, 2,  4,  3, 4,  3,  3, 4, // 160-169
    5,  3,  3, 2,  -1, 5,               // 170-175
};

// Zeroed memory every pointer argument points into.
unsigned char gScratch[8][1024];

using StandIn::ResourceState;

struct StandIns
{
    void (*handedProcs)(void**, void**);
    int (*lockDepth)();
    void (*locks)(int*, int*, char*, int);
    void (*resources)(ResourceState*);

    ResourceState Resources() const
    {
        ResourceState state;
        resources(&state);
        return state;
    }
    int LiveLocks() const
    {
        int made = 0, live = 0;
        char name[128];
        locks(&made, &live, name, sizeof name);
        return live;
    }
};

struct Module
{
    HMODULE library;
    void* getRoutine;
    void* winOpen;
    void* winClose;

    void* Routine(std::uint32_t selector, std::int32_t* answer) const
    {
        return StandIn::Routines(getRoutine).Fetch(selector, answer);
    }

    // Calls selector with the argument words; the routine must remove them.
    std::int32_t Call(std::uint32_t selector, std::initializer_list<std::uint32_t> words) const
    {
        std::int32_t answer = 0;
        void* routine = Routine(selector, &answer);
        if (!routine)
            return answer;
        int stackWords = -1;
        const std::int32_t result = CallWords(routine, words.begin(), static_cast<int>(words.size()), &stackWords);
        Check(stackWords == 0, "a routine removes exactly its arguments", selector, stackWords);
        return result;
    }

    std::int32_t CountListedTypes() const
    {
        std::int32_t answer = 0;
        void* routine = Routine(22, &answer);
        std::int16_t count = 0;
        const std::uint32_t word = Word(&count);
        int stackWords = -1;
        return CallWords(routine, &word, 1, &stackWords);
    }
};

// The eight types as the host lists them, their names, channels and the
// page count each reads from the module's resource file; an instance of
// each made and deleted, the resource file held from the first to the last.
void CheckTypes(const Module& module, const StandIns& standIns)
{
    struct Expected
    {
        char type[5];
        char product[5];
        const char* name;
        std::int16_t channels;
    };
    // Compressor, equaliser, gate, reverb; the mono type (code + 1) first.
    const Expected expected[8] = {
        {"mzcq", "mzcp", "Zentrice Compressor", 1}, {"mzcp", "mzcp", "Zentrice Compressor", 2},
        {"mzer", "mzeq", "Zentrice Equaliser", 1},  {"mzeq", "mzeq", "Zentrice Equaliser", 2},
        {"mzgu", "mzgt", "Zentrice Gate", 1},       {"mzgt", "mzgt", "Zentrice Gate", 2},
        {"mzvs", "mzvr", "Zentrice Reverb", 1},     {"mzvr", "mzvr", "Zentrice Reverb", 2},
    };
    Check(module.CountListedTypes() == 0, "no type is listed before the host asks for kind 3");
    Check(module.Call(91, {3}) == 0, "routine 91 lists the types of kind 3");
    std::int16_t count = 0;
    Check(module.Call(22, {Word(&count)}) == 0 && count == 8, "eight types are listed", count);

    const ResourceState before = standIns.Resources();
    std::int32_t instances[8] = {};
    for (int index = 1; index <= 8; ++index)
    {
        const Expected& e = expected[index - 1];
        std::uint32_t maker = 0, product = 0, type = 0;
        Check(module.Call(6, {static_cast<std::uint32_t>(index), Word(&maker), Word(&product), Word(&type)}) == 0,
              "routine 6 answers each position", index);
        Check(maker == Code("MRVT") && product == Code(e.product) && type == Code(e.type),
              "a type's maker, product and type IDs", index, static_cast<long>(type));
        unsigned char name[64] = {};
        Check(module.Call(5, {type, 31, Word(name)}) == 0, "routine 5 names the type", index);
        Check(name[0] == std::strlen(e.name) && std::memcmp(name + 1, e.name, name[0]) == 0, "the type's name", index);
        std::int16_t inputs = 0, outputs = 0;
        module.Call(10, {type, 0, Word(&inputs)});
        module.Call(17, {type, 0, Word(&outputs)});
        Check(inputs == e.channels && outputs == e.channels, "the type's channels", index, inputs);
        Check(module.Call(19, {type, Word(&instances[index - 1])}) == 0 && instances[index - 1] == 1,
              "routine 19 makes instance 1 of the type", index, instances[index - 1]);
        Check(module.Call(120, {type, static_cast<std::uint32_t>(instances[index - 1]), Code("PgTL"), 0xFFFFu}) ==
                  e.channels,
              "the instance reads its type's page table", index);
    }
    ResourceState held = standIns.Resources();
    Check(held.fileOpens == before.fileOpens + 1, "the resource file is opened once for all instances",
          held.fileOpens - before.fileOpens);
    Check(held.resourceReads == before.resourceReads + 8, "each type reads its page table once",
          held.resourceReads - before.resourceReads);
    // A second instance of a type rereads nothing.
    std::int32_t second = 0;
    Check(module.Call(19, {Code("mzeq"), Word(&second)}) == 0 && second == 2, "a second instance is number 2", second);
    Check(standIns.Resources().resourceReads == held.resourceReads, "a cached type reads nothing again");
    Check(module.Call(20, {Code("mzeq"), 2}) == 0, "routine 20 deletes the second instance");
    Check(module.Call(20, {Code("mzeq"), 2}) == -7126, "deleting it again answers -7126");
    Check(module.Call(19, {Code("none"), Word(&second)}) == -7125, "an unknown type answers -7125");

    for (int index = 1; index <= 8; ++index)
    {
        Check(standIns.Resources().fileCloses == before.fileCloses, "the file stays open while instances live", index);
        Check(module.Call(20, {Code(expected[index - 1].type), 1}) == 0, "routine 20 deletes instance 1", index);
    }
    held = standIns.Resources();
    Check(held.fileCloses == before.fileCloses + 1, "the last deletion closes the resource file");
    Check(held.currentFile == before.currentFile, "the host's current file is current again");
    Check(held.liveHandles == before.liveHandles, "no handle is left behind", held.liveHandles);
}

// A chunk record as the host keeps it: 56 header bytes, then the data.
struct ChunkRecord
{
    std::vector<unsigned char> bytes;

    explicit ChunkRecord(std::int32_t size) : bytes(static_cast<std::size_t>(size < 56 ? 56 : size), 0) {}
    std::uint32_t Address() { return Word(bytes.data()); }
    std::int32_t Field(int offset) const
    {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
    void SetField(int offset, std::uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
};

// One instance of the stereo equaliser's type: the bypass and a control
// per parameter (17), set and read back, the master bypass, its controls
// chunk saved, restored and compared, and damaged or foreign chunks
// refused or read with nothing changed.
void CheckControlsAndChunks(const Module& module)
{
    const std::uint32_t type = Code("mzeq");
    std::int32_t instance = 0;
    Check(module.Call(19, {type, Word(&instance)}) == 0 && instance == 1, "an instance to drive", instance);
    const std::uint32_t id = static_cast<std::uint32_t>(instance);
    auto value = [&](std::uint32_t control) {
        std::int32_t v = 12345;
        Check(module.Call(45, {type, id, control, Word(&v)}) == 0, "routine 45 reads a control", control);
        return v;
    };
    constexpr std::uint32_t kControls = 18;
    std::int16_t count = 0;
    Check(module.Call(40, {type, id, Word(&count)}) == 0 && count == kControls, "the bypass and 17 parameters", count);
    for (std::uint32_t control = 1; control <= kControls; ++control)
    {
        const std::int32_t set = control % 2 ? INT32_MAX : INT32_MIN;
        Check(module.Call(46, {type, id, control, static_cast<std::uint32_t>(set)}) == 0, "routine 46 sets a control",
              control);
        Check(value(control) == set, "a control reads back what was set", control);
    }
    // Parameter 0 (the power switch) and 1 (input gain) for the chunk.
    module.Call(46, {type, id, 2, static_cast<std::uint32_t>(INT32_MAX)});
    module.Call(46, {type, id, 3, static_cast<std::uint32_t>(INT32_MIN)});
    for (std::uint32_t control : {0u, kControls + 1, 0x80000000u})
    {
        Check(module.Call(46, {type, id, control, 5}) == 0, "a control outside the list is ignored", control);
        Check(value(control) == 0, "a control outside the list reads 0", control);
    }
    std::uint8_t engaged = 9;
    std::int32_t bypass = 0;
    Check(module.Call(132, {type, id, Word(&bypass)}) == 0 && bypass == 1, "the bypass is control 1", bypass);
    Check(module.Call(51, {type, id, 0, Word(&engaged)}) == 0 && engaged == 1, "the bypass is engaged", engaged);
    Check(module.Call(39, {type, id, 0, 0}) == 0 && value(1) == INT32_MIN, "routine 39 releases the bypass");
    Check(module.Call(51, {type, id, 0, Word(&engaged)}) == 0 && engaged == 0, "the bypass is released", engaged);

    std::int32_t chunks = 0;
    std::uint32_t chunkId = 0;
    Check(module.Call(62, {type, id, Word(&chunks)}) == 0 && chunks == 1, "one chunk", chunks);
    Check(module.Call(63, {type, id, 1, Word(&chunkId)}) == 0 && chunkId == Code("elck"), "chunk 1 is 'elck'");
    std::int32_t size = 0;
    // The marker and 16 bytes per parameter; the bypass is not saved.
    Check(module.Call(65, {type, id, Code("elck"), Word(&size)}) == 0 && size == 56 + 4 + 17 * 16,
          "the controls chunk's size", size);
    ChunkRecord saved(size);
    Check(module.Call(66, {type, id, Code("elck"), saved.Address()}) == 0 && saved.Field(0) == size,
          "routine 66 writes the chunk and its size", saved.Field(0));
    const unsigned char firstEntry[] = {1, 1, 1, 1, 'd', '_', ' ', 'l', 'd', ' ', 0, 0, 0x3F, 0xF0};
    Check(std::memcmp(saved.bytes.data() + 56, firstEntry, sizeof firstEntry) == 0,
          "the data: marker, then the power switch's 1.0 big-endian");
    saved.SetField(8, Code("MRVT"));
    saved.SetField(12, Code("mzeq"));
    saved.SetField(16, Code("mzer")); // saved by the mono type
    saved.SetField(20, Code("elck"));

    module.Call(46, {type, id, 2, 0});
    module.Call(46, {type, id, 3, 0});
    std::uint8_t equal = 9;
    Check(module.Call(128, {type, id, saved.Address(), Word(&equal)}) == 0 && equal == 0,
          "changed controls compare unequal", equal);

    // Damaged and foreign records: refused, or read with nothing changed.
    struct Damage
    {
        const char* what;
        int offset;
        std::uint32_t word;
        std::int32_t answer;
    };
    const Damage damages[] = {
        {"a record smaller than its header", 0, 40, -7157},  {"another maker", 8, Code("XXXX"), -7157},
        {"another product", 12, Code("mzgt"), -7157},        {"a record cut inside its first value", 0, 56 + 16, 0},
        {"a record without its marker", 56, 0x02020202u, 0},
    };
    for (const Damage& damage : damages)
    {
        ChunkRecord bad = saved;
        bad.SetField(damage.offset, damage.word);
        Check(module.Call(67, {type, id, Code("elck"), bad.Address()}) == damage.answer, damage.what);
        Check(value(2) == 0 && value(3) == 0, "a bad record changes nothing", damage.offset);
    }

    Check(module.Call(67, {type, id, Code("elck"), saved.Address()}) == 0, "routine 67 restores the chunk");
    Check(value(2) == INT32_MAX && value(3) == INT32_MIN, "the saved values are back", value(2), value(3));
    Check(value(1) == INT32_MIN, "the bypass is not restored from the chunk");
    Check(module.Call(128, {type, id, saved.Address(), Word(&equal)}) == 0 && equal == 1,
          "restored controls compare equal", equal);
    Check(module.Call(20, {type, id}) == 0, "the instance goes");
}

// Every selector: fetched, and when served called with harmless arguments.
void CallEveryRoutine(const Module& module, const StandIns& standIns)
{
    int served = 0;
    for (std::uint32_t selector = 0; selector < 200; ++selector)
    {
        std::int32_t answer = 0;
        void* routine = module.Routine(selector, &answer);
        const int words = selector < 176 ? kArgumentWords[selector] : -1;
        if (words < 0)
        {
            Check(answer == -9007 && routine == nullptr, "an unserved selector answers -9007 and null", selector,
                  answer);
            continue;
        }
        Check(answer == 0 && routine != nullptr, "a served selector answers its routine", selector, answer);
        if (!routine)
            continue;
        ++served;
        std::memset(gScratch, 0, sizeof gScratch);
        std::uint32_t arguments[8];
        for (int i = 0; i < 8; ++i)
            arguments[i] = Word(gScratch[i]);
        if (selector == 14)
            arguments[0] = 0; // no host callback
        if (selector == 12)
            arguments[0] = 31; // maximum name length
        gScratch[3][0] = 0x5A;
        int stackWords = -1;
        const std::int32_t result = CallWords(routine, arguments, words, &stackWords);
        Check(stackWords == 0, "a routine removes exactly its arguments", selector, stackWords);
        Check(standIns.lockDepth() == 0, "the group lock is free after a routine", selector, standIns.lockDepth());

        struct Expected
        {
            std::uint32_t selector;
            std::int32_t result;
        };
        // Type IDs here are addresses: no such type.
        // Chunk records of no maker are refused before a type is looked for.
        const Expected expected[] = {{6, -7125},   {12, 0},      {43, 0},      {68, -7125},  {98, 0},
                                     {128, -7157}, {137, -7125}, {156, -7125}, {166, -7125}, {175, -7125}};
        for (const Expected& e : expected)
        {
            if (e.selector == selector)
                Check(result == e.result, "a routine's answer", selector, result);
        }
        if (selector == 12)
            Check(std::memcmp(gScratch[1], "\x09Morvantic", 10) == 0, "the maker name is \"Morvantic\"", selector);
        if (selector == 98)
            Check(gScratch[3][0] == 0, "routine 98 clears its flag", selector);
    }
    Check(served == 166, "166 selectors are served", served);
}

// The module file's version information, as Windows' file properties read
// it: the suite's version 1.6, its name and its maker.
void CheckVersionResource(const char* modulePath)
{
    char fullPath[MAX_PATH];
    GetFullPathNameA(modulePath, sizeof fullPath, fullPath, nullptr);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fullPath, &handle);
    if (!Check(size > 0, "the module has version information", static_cast<long>(GetLastError())))
        return;
    std::vector<unsigned char> info(size);
    if (!Check(GetFileVersionInfoA(fullPath, 0, size, info.data()) != 0, "the version information reads"))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (Check(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed &&
                  fixedSize >= sizeof *fixed,
              "the fixed version information"))
    {
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(HIWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned>(LOWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned>(HIWORD(fixed->dwFileVersionLS)),
                      static_cast<unsigned>(LOWORD(fixed->dwFileVersionLS)));
        Check(std::strcmp(text, "1.6.0.0") == 0, "the module's version text is 1.6.0.0",
              static_cast<long>(fixed->dwFileVersionMS), static_cast<long>(fixed->dwFileVersionLS));
        Check(fixed->dwProductVersionMS == 0x00010006u && fixed->dwProductVersionLS == 0, "the product version is 1.6",
              static_cast<long>(fixed->dwProductVersionMS));
    }
    struct Entry
    {
        const char* name;
        const char* value;
    };
    const Entry entries[] = {
        {"CompanyName", "Morvantic"},
        {"ProductName", "Zentrice Plug-in Suite"},
        {"FileDescription", "Zentrice Plug-in Suite"},
        {"FileVersion", "1.6"},
        {"ProductVersion", "1.6"},
        {"OriginalFilename", "Zentrice Plug-in Suite.dpm"},
    };
    for (const Entry& entry : entries)
    {
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + entry.name;
        char* value = nullptr;
        UINT length = 0;
        const bool found = VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length);
        Check(found && value && std::strcmp(value, entry.value) == 0, entry.name, static_cast<long>(length));
    }
}

// The module loaded afresh and its group made by NewPlugIn called on its
// own, as a host may: the effects' types are there without an open, a
// second call makes no second group, and the open (with the hook) takes
// the group on, so that the last close deletes it. Without the hook the
// module opened itself at load and NewPlugIn keeps that group.
void NewPlugInOnItsOwn(bool hook, const char* modulePath, const StandIns& standIns)
{
    Module module = {};
    module.library = StandIn::LoadModule(modulePath);
    if (!module.library)
        return;
    module.getRoutine = Export<void*>(module.library, "_PI_GetRoutineDescriptor");
    void* newPlugIn = Export<void*>(module.library, "NewPlugIn");
    void* open = nullptr;
    void* close = nullptr;
    standIns.handedProcs(&open, &close);
    if (!Check(newPlugIn && module.getRoutine && (!hook || (open && close)), "the module's entries for NewPlugIn"))
    {
        FreeLibrary(module.library);
        return;
    }
    const int locksBefore = standIns.LiveLocks();
    const std::uint32_t ignored = 0;
    int stackWords = -1;
    Check(CallWords(newPlugIn, &ignored, 1, &stackWords) == 0, "NewPlugIn answers 0");
    Check(stackWords == 0, "NewPlugIn removes its argument", stackWords);
    Check(standIns.LiveLocks() == 1, "NewPlugIn makes one group", locksBefore, standIns.LiveLocks());
    Check(module.Call(91, {3}) == 0, "routine 91 lists the types of kind 3 after NewPlugIn");
    std::int16_t count = 0;
    Check(module.Call(22, {Word(&count)}) == 0 && count == 8, "NewPlugIn's group has the eight types", count);
    Check(CallWords(newPlugIn, &ignored, 1, &stackWords) == 0, "NewPlugIn again answers 0");
    Check(standIns.LiveLocks() == 1, "NewPlugIn again makes no second group", standIns.LiveLocks());
    if (hook)
    {
        Check(CallWords(open, nullptr, 0, &stackWords) == 0, "the open after NewPlugIn answers 0");
        Check(standIns.LiveLocks() == 1, "the open keeps NewPlugIn's group", standIns.LiveLocks());
        Check(CallWords(close, nullptr, 0, &stackWords) == 0, "the close after NewPlugIn answers 0");
        Check(standIns.LiveLocks() == 0, "the last close deletes NewPlugIn's group", standIns.LiveLocks());
    }
    FreeLibrary(module.library);
    Check(standIns.LiveLocks() == 0, "no group is left at unload", standIns.LiveLocks());
}

// ---- the stand-in's resource-file reader ----

using SwapProc = std::int32_t(__attribute__((stdcall)) *)(std::uint32_t, std::uint32_t, std::uint32_t, void*);

std::int32_t __attribute__((stdcall)) IgnoreSwap(std::uint32_t, std::uint32_t, std::uint32_t, void*)
{
    return 1;
}

void PutBigEndian(std::vector<unsigned char>* bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        (*bytes)[at + i] = static_cast<unsigned char>(value);
}

// A resource file of one 'thng' resource of four bytes: data area at 16,
// map at 24 with its type list at 52 and the reference at 62. The
// reference's data lies at dataOffset + referenceOffset.
std::vector<unsigned char> OneResourceFile(std::uint32_t dataOffset, std::uint32_t referenceOffset)
{
    std::vector<unsigned char> file(74, 0);
    PutBigEndian(&file, 0, dataOffset, 4);
    PutBigEndian(&file, 4, 24, 4);            // map offset
    PutBigEndian(&file, 16, 4, 4);            // the resource's length word
    PutBigEndian(&file, 24 + 24, 28, 2);      // type list, from the map
    PutBigEndian(&file, 52, 0, 2);            // one type
    PutBigEndian(&file, 54, Code("thng"), 4); // ... of one resource
    PutBigEndian(&file, 60, 10, 2);           // its references, from the type list
    PutBigEndian(&file, 62, 1000, 2);         // id
    PutBigEndian(&file, 64, 0xFFFF, 2);       // no name
    PutBigEndian(&file, 67, referenceOffset, 3);
    return file;
}

// A resource whose data offset plus its reference's offset passes 2^32
// lies outside the file, also where that sum wrapped round in 32 bits
// lands back inside it: the stand-in lists no such resource and hands
// none to the byte-order callback.
void CheckDamagedResourceFiles(HMODULE extension, const StandIns& standIns)
{
    const auto registerFile =
        Export<std::int16_t(__attribute__((stdcall))*)(const char*, SwapProc)>(extension, MAKEINTRESOURCEA(6562));
    const auto unregisterFile =
        Export<std::int16_t(__attribute__((stdcall))*)(const char*)>(extension, MAKEINTRESOURCEA(6563));
    const auto openFile =
        Export<std::int16_t(__attribute__((stdcall))*)(const void*, std::int32_t)>(extension, MAKEINTRESOURCEA(961));
    const auto closeFile = Export<void(__attribute__((stdcall))*)(std::int32_t)>(extension, MAKEINTRESOURCEA(229));
    constexpr char kFileName[] = "zentrice-standin-damaged.rsr";
    char path[MAX_PATH];
    const DWORD folder = GetTempPathA(sizeof path, path);
    if (!Check(registerFile && unregisterFile && openFile && closeFile && folder != 0 &&
                   folder + sizeof kFileName <= sizeof path,
               "the stand-in's resource-file calls and a temporary folder"))
        return;
    std::memcpy(path + folder, kFileName, sizeof kFileName);
    const struct
    {
        std::uint32_t dataOffset;
        std::uint32_t referenceOffset;
        bool listed;
    } cases[] = {
        {16, 0, true},                // the resource itself, at 16
        {0xFFFFFF00u, 0x110u, false}, // 2^32 + 16: past the file, 16 in 32 bits
    };
    for (const auto& c : cases)
    {
        const std::vector<unsigned char> file = OneResourceFile(c.dataOffset, c.referenceOffset);
        FILE* out = std::fopen(path, "wb");
        if (!Check(out != nullptr, "a damaged resource file is written"))
            return;
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        const int swapsBefore = standIns.Resources().swapCalls;
        registerFile(path, IgnoreSwap);
        const int swaps = standIns.Resources().swapCalls - swapsBefore;
        const std::int16_t reference = openFile(nullptr, 0);
        Check((reference >= 0) == c.listed, "a resource is listed only when its data lies in the file",
              static_cast<long>(c.dataOffset), reference);
        Check(swaps == (c.listed ? 1 : 0), "only a resource within the file goes to the byte-order callback",
              static_cast<long>(c.dataOffset), swaps);
        if (reference >= 0)
            closeFile(reference);
        unregisterFile(path);
    }
    DeleteFileA(path);
}

bool Road(const char* mode, const char* modulePath, const char* standInDirectory)
{
    const bool hook = std::strcmp(mode, "hook") == 0;
    // The stand-ins stay loaded for the checks after the module is gone.
    HMODULE engine = nullptr;
    HMODULE extension = nullptr;
    if (!StandIn::LoadStandInLibraries(standInDirectory, &engine, &extension))
        return false;
    StandIns standIns;
    standIns.handedProcs = Export<void (*)(void**, void**)>(engine, "StandInHandedProcs");
    standIns.lockDepth = Export<int (*)()>(engine, "StandInLockDepth");
    standIns.locks = Export<void (*)(int*, int*, char*, int)>(engine, "StandInLocks");
    standIns.resources = Export<void (*)(ResourceState*)>(extension, MAKEINTRESOURCEA(1));
    if (!standIns.handedProcs || !standIns.lockDepth || !standIns.locks || !standIns.resources)
    {
        std::printf("FAILED: the stand-in libraries lack their test exports\n");
        return false;
    }

    Module module;
    module.library = StandIn::LoadModule(modulePath);
    if (!module.library)
        return false;
    char fullPath[MAX_PATH];
    GetModuleFileNameA(module.library, fullPath, sizeof fullPath);
    const std::string resourcePath = std::string(fullPath) + ".rsr";

    // The four exports, by name and by ordinal.
    const char* const names[4] = {"NewPlugIn", "_PI_GetRoutineDescriptor", "WinPlugInOpen", "WinPlugInClose"};
    void* exports[4];
    for (int i = 0; i < 4; ++i)
    {
        exports[i] = Export<void*>(module.library, names[i]);
        void* byOrdinal = Export<void*>(module.library, MAKEINTRESOURCEA(i + 1));
        Check(exports[i] != nullptr && exports[i] == byOrdinal, names[i], i + 1);
    }
    module.getRoutine = exports[1];
    module.winOpen = exports[2];
    module.winClose = exports[3];
    if (!module.getRoutine || !module.winOpen || !module.winClose)
        return false;

    void* open = nullptr;
    void* close = nullptr;
    standIns.handedProcs(&open, &close);
    int stackWords = -1;
    if (hook)
    {
        Check(open != nullptr && close == module.winClose, "DAE.dll received the open and close procedures");
        if (!open)
            return false;
        Check(standIns.Resources().registrations == 0, "nothing opens before the host calls");
        Check(module.CountListedTypes() == -7026, "a routine before the open answers -7026");
        Check(CallWords(open, nullptr, 0, &stackWords) == 0, "the open procedure answers 0");
        Check(stackWords == 0, "the open procedure takes no argument", stackWords);
        Check(CallWords(open, nullptr, 0, &stackWords) == 0, "a second open answers 0");
    }
    else
    {
        Check(open == nullptr, "without the hook no procedure is handed over");
    }

    ResourceState resources = standIns.Resources();
    Check(resources.registrations == 1, "the resource file is registered once", resources.registrations);
    Check(resourcePath == resources.lastPath, "the resource file is the module's path with .rsr appended");
    Check(resources.swapCalls == 2 && resources.swapAnswers == 2, "the byte-order callback converts 'thng' and 'cfrg'",
          resources.swapCalls, resources.swapAnswers);
    Check(resources.swapStackError == 0, "the byte-order callback removes its four arguments",
          resources.swapStackError);
    std::uint32_t componentType = 0;
    std::uint16_t nameId = 0;
    std::memcpy(&componentType, resources.component, 4);
    std::memcpy(&nameId, resources.component + 24, 2);
    Check(componentType == 0x5A545049u && nameId == 1000, "the 'thng' fields read in the machine's order",
          static_cast<long>(componentType), nameId);
    char lockName[128];
    int made = 0, live = 0;
    standIns.locks(&made, &live, lockName, sizeof lockName);
    Check(made == 1 && live == 1, "the group made one lock", made, live);
    Check(std::strcmp(lockName, "CProcessGroup<Zentrice Plug-in Suite>") == 0, "the group lock's name");

    CheckVersionResource(modulePath);
    CheckTypes(module, standIns);
    CheckControlsAndChunks(module);
    CallEveryRoutine(module, standIns);

    if (hook)
    {
        Check(CallWords(close, nullptr, 0, &stackWords) == 0 && stackWords == 0, "the first close answers 0");
        Check(standIns.LiveLocks() == 1, "the group lives until the last close");
        Check(CallWords(close, nullptr, 0, &stackWords) == 0, "the last close answers 0");
        Check(standIns.LiveLocks() == 0, "the last close deletes the group");
        Check(standIns.Resources().unregistrations == 1, "the last close unregisters the resource file");
        Check(module.CountListedTypes() == -7026, "a routine after the last close answers -7026");
        Check(CallWords(close, nullptr, 0, &stackWords) == 0, "an extra close answers 0");
        Check(standIns.Resources().unregistrations == 1, "an extra close does nothing");

        const std::uint32_t wrong = 72;
        const std::uint32_t magic = 73;
        Check(CallWords(module.winOpen, &wrong, 1, &stackWords) == -1, "WinPlugInOpen(72) answers -1");
        Check(stackWords == 1, "WinPlugInOpen leaves its argument to the caller", stackWords);
        Check(standIns.Resources().registrations == 1, "WinPlugInOpen(72) opens nothing");
        Check(CallWords(module.winOpen, &magic, 1, &stackWords) == 0, "WinPlugInOpen(73) opens");
        Check(standIns.Resources().registrations == 2, "WinPlugInOpen(73) registers the resource file");
        Check(module.CountListedTypes() == 0, "routines reach the group again");
        Check(CallWords(module.winClose, nullptr, 0, &stackWords) == 0, "WinPlugInClose answers 0");
        Check(standIns.Resources().unregistrations == 2, "WinPlugInClose closes");
    }

    FreeLibrary(module.library);
    NewPlugInOnItsOwn(hook, modulePath, standIns);
    resources = standIns.Resources();
    Check(resources.registrations == resources.unregistrations, "every registration is undone at unload",
          resources.registrations, resources.unregistrations);
    Check(standIns.LiveLocks() == 0, "no lock is left at unload");
    Check(resources.liveHandles == 0, "no handle is left at unload", resources.liveHandles);

    CheckDamagedResourceFiles(extension, standIns);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "hook") != 0 && std::strcmp(argv[1], "self") != 0))
    {
        std::printf("usage: StandInHost hook|self MODULE STAND-IN-DIRECTORY INSTALL-FOLDER\n");
        return 2;
    }
    char installFolder[MAX_PATH];
    GetFullPathNameA(argv[4], sizeof installFolder, installFolder, nullptr);
    StandIn::InstallDirValue installDir(installFolder);
    Check(installDir.IsSet(), "the install folder is named in the registry");
    const bool ran = installDir.IsSet() && Road(argv[1], argv[2], argv[3]);
    std::printf("%s: %d passed, %d failed\n", argv[1], StandIn::gPassed, StandIn::gFailed);
    return ran && StandIn::gFailed == 0 ? 0 : 1;
}
