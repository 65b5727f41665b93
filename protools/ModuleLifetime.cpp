/*
 * Keeps the module's lifetime state in file-scope globals and changes it through the open and
 * close procedures. The first PlugInOpenProc fills the module path and resource-file path,
 * registers the resource file with the host's byte-order callback, and makes the module's one
 * group through NewPlugIn. Later opens only raise the count. WinPlugInClose lowers the count, and
 * at 0 after a successful first open it deletes the group and unregisters the resource file.
 * ModuleProcessAttach either hands both procedures to the host's hook or opens at once;
 * ModuleProcessDetach closes only in the second case.
 */
#include "protools/ModuleLifetime.h"

#include <cstring>
#include <utility>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/HostObjectService.h"
#include "protools/ModuleState.h"

namespace
{
// Module-wide state, from load to unload.
void* gModuleHandle = nullptr;
OpenCloseHook gOpenCloseHook = nullptr;
std::int32_t gOpenCount = 0;
bool gOpenSucceeded = false;
bool gOpenedByWinPlugInOpen = false;
char gModulePath[256] = {};
// The size fits the longest path plus the suffix. gModulePath holds at most 255 characters, and
// ".rsr" with its terminator adds 5 bytes, for 260 in all.
char gResourceFilePath[260] = {};
CProcessGroupInterface* gPlugInGroup = nullptr;

const char kResourceFileSuffix[] = ".rsr";

struct ModuleFileRecord
{
    HostFileRecord record;
    // Set by the first GetModuleFileRecord call even when the host lacks the functions that fill
    // the record.
    bool built;
};
ModuleFileRecord gModuleFileRecord = {};

PlugInGroupCreator gGroupCreator = nullptr;
// What NewPlugIn answered when it made the group that exists.
HostResult16 gGroupResult = kNoErr;

// Resource types the byte-order callback converts.
constexpr FourCharCode kCodeFragmentType = MakeFourCharCode("cfrg");
constexpr FourCharCode kComponentType = MakeFourCharCode("thng");

// Big-endian fields of a resource: offset and width in bytes.
struct ResourceField
{
    int offset;
    int width;
};
// The 'cfrg' resource reverses bytes 32 to 35. The 'thng' fields run without gaps from byte 0 to
// byte 43, so the data must hold at least 44 bytes.
constexpr ResourceField kCodeFragmentFields[] = {{32, 4}};
constexpr ResourceField kComponentFields[] = {{0, 4},  {4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 4}, {24, 2},
                                              {26, 4}, {30, 2}, {32, 4}, {36, 2}, {38, 4}, {42, 2}};

template <std::size_t N>
void SwapFields(unsigned char* data, const ResourceField (&fields)[N])
{
    for (const ResourceField& field : fields)
        ReverseByteRange(data + field.offset, data + field.offset + field.width);
}

void FillModulePaths()
{
    // The path is cleared first so that it stays empty when the platform gives no modulePath
    // function.
    gModulePath[0] = '\0';
    const ModulePlatformTable& platform = ModulePlatform();
    if (platform.modulePath)
        platform.modulePath(gModuleHandle, gModulePath, sizeof gModulePath);
    // Forces a terminator even when the platform fills every byte of the buffer.
    gModulePath[sizeof gModulePath - 1] = '\0';
    const std::size_t length = std::strlen(gModulePath);
    // The path is copied without its terminator. The suffix's sizeof includes its terminator, so
    // "C:\x.dll" becomes "C:\x.dll.rsr".
    std::memcpy(gResourceFilePath, gModulePath, length);
    std::memcpy(gResourceFilePath + length, kResourceFileSuffix, sizeof kResourceFileSuffix);
}

void UnregisterResourceFile()
{
    if (HostLibraries().UnregisterResourceFile)
        HostLibraries().UnregisterResourceFile(gResourceFilePath);
}

// A new group in gPlugInGroup, initialised; kept when its initialisation
// throws (the open procedure deletes it).
HostResult16 MakePlugInGroup()
{
    try
    {
        gPlugInGroup = CreatePlugInGroup();
        // CreatePlugInGroup answers null when no group creator is installed.
        if (!gPlugInGroup)
            return kErrNoGroup;
        gPlugInGroup->Initialize();
        return kNoErr;
    }
    catch (...)
    {
        // The exception's code is narrowed to the 16-bit host result.
        return NarrowResult(CurrentExceptionCode(OutOfMemoryAnswer::kUnknown));
    }
}
} // namespace

HostResult16 PlugInOpenProc()
{
    ++gOpenCount;
    // Only the move of the count from 0 to 1 opens; later opens do nothing but count.
    if (gOpenCount != 1)
        return kNoErr;
    FillModulePaths();
    if (HostLibraries().RegisterResourceFile)
        HostLibraries().RegisterResourceFile(gResourceFilePath, &SwapResourceBytes);
    // If a group already exists, for instance from an earlier call to the NewPlugIn export, this
    // answers that group's stored result.
    const HostResult16 result = NewPlugIn(0);
    gOpenSucceeded = result == kNoErr;
    if (result != kNoErr)
    {
        // This also removes a group whose Initialize threw, since MakePlugInGroup left that group
        // in place.
        DeletePlugInGroup();
        UnregisterResourceFile();
        // Closed again: the next open starts afresh.
        gOpenCount = 0;
    }
    return result;
}

int WinPlugInOpen(int magic)
{
    // The flag is cleared first, so a rejected magic value leaves it false.
    gOpenedByWinPlugInOpen = false;
    if (magic != kWinPlugInOpenMagic)
        return kErrOpenRejected;
    gOpenedByWinPlugInOpen = true;
    return PlugInOpenProc();
}

int WinPlugInClose()
{
    // A close with nothing open returns early, so the count never goes below 0.
    if (gOpenCount <= 0)
        return kNoErr;
    --gOpenCount;
    // Only the close that takes the count from 1 to 0 after a successful first open cleans up.
    if (gOpenCount == 0 && gOpenSucceeded)
    {
        DeletePlugInGroup();
        UnregisterResourceFile();
    }
    return kNoErr;
}

HostResult16 NewPlugIn(std::int32_t /*ignored*/)
{
    // The module has one group: a second call keeps it (the host's
    // instances live in it) and answers what its making answered.
    if (gPlugInGroup)
        return gGroupResult;
    // A failed result is stored too. When Initialize threw, the group stays, and later calls
    // answer that stored failure until the group is deleted.
    gGroupResult = MakePlugInGroup();
    return gGroupResult;
}

std::int32_t SwapResourceBytes(std::uint32_t /*ignored1*/, FourCharCode type, std::uint32_t /*ignored2*/, void* data)
{
    // A null data pointer converts nothing and answers 0.
    if (!data)
        return 0;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    if (type == kCodeFragmentType)
    {
        SwapFields(bytes, kCodeFragmentFields);
        return 1;
    }
    if (type == kComponentType)
    {
        SwapFields(bytes, kComponentFields);
        return 1;
    }
    return 0;
}

bool ModuleProcessAttach(void* moduleHandle, OpenCloseHook hook)
{
    gModuleHandle = moduleHandle;
    gOpenCloseHook = hook;
    if (hook)
    {
        // With a hook, nothing opens now; the host runs the procedures it was handed, so attach
        // answers true.
        hook(&PlugInOpenProc, &WinPlugInClose);
        return true;
    }
    return PlugInOpenProc() == kNoErr;
}

void ModuleProcessDetach()
{
    // With a hook, the close was handed to the host, so detach does not close the module itself.
    if (!gOpenCloseHook)
        WinPlugInClose();
}

CProcessGroupInterface* CreatePlugInGroup()
{
    return gGroupCreator ? gGroupCreator() : nullptr;
}

void DeletePlugInGroup()
{
    // The global is cleared before the delete, so a destructor that reads PlugInGroup sees null
    // and no dangling pointer is left if the destructor throws.
    CProcessGroupInterface* group = gPlugInGroup;
    gPlugInGroup = nullptr;
    try
    {
        delete group;
    }
    catch (...)
    {
    }
    // The host of the next open may offer another object service.
    ForgetHostObjectService();
}

PlugInGroupCreator ExchangePlugInGroupCreator(PlugInGroupCreator creator)
{
    return std::exchange(gGroupCreator, creator);
}

std::int32_t ModuleOpenCount()
{
    return gOpenCount;
}

const char* ModulePath()
{
    return gModulePath;
}

const char* ResourceFilePath()
{
    return gResourceFilePath;
}

void ReverseByteRange(unsigned char* first, unsigned char* pastEnd)
{
    // The two ends swap while moving inward. For example, 01 02 03 04 becomes 04 03 02 01. A
    // middle byte of an odd-length range stays in place, and an empty range does nothing.
    while (first < pastEnd)
    {
        --pastEnd;
        const unsigned char byte = *first;
        *first = *pastEnd;
        *pastEnd = byte;
        ++first;
    }
}

void ResetModuleState()
{
    DeletePlugInGroup();
    gModuleHandle = nullptr;
    gOpenCloseHook = nullptr;
    gOpenCount = 0;
    gOpenSucceeded = false;
    gOpenedByWinPlugInOpen = false;
    gGroupResult = kNoErr;
    gModulePath[0] = '\0';
    gResourceFilePath[0] = '\0';
    // The group creator is not reset, so a test's creator survives this reset.
    gModuleFileRecord = {};
}

// ---- the module-wide state the module's classes read ----

void* ModuleHandle()
{
    return gModuleHandle;
}

CProcessGroupInterface* PlugInGroup()
{
    return gPlugInGroup;
}

const HostFileRecord* GetModuleFileRecord()
{
    // The record is built once. Later calls answer the cached record, even if the module path
    // changes afterwards.
    if (!gModuleFileRecord.built)
    {
        char path[256];
        std::strncpy(path, gModulePath, 255);
        path[255] = '\0';
        const HostLibraryTable& host = HostLibraries();
        // text aliases the copy, so the Pascal conversion happens in place and gModulePath keeps
        // its C text.
        unsigned char* text = reinterpret_cast<unsigned char*>(path);
        if (host.CToPascalText)
            host.CToPascalText(path, text);
        if (host.MakeFileRecord)
            host.MakeFileRecord(/*volume=*/0, /*directory=*/0, text, &gModuleFileRecord.record);
        gModuleFileRecord.built = true;
    }
    return &gModuleFileRecord.record;
}

bool IsOpenedByWinPlugInOpen()
{
    return gOpenedByWinPlugInOpen;
}

void* ExchangeModuleHandle(void* handle)
{
    return std::exchange(gModuleHandle, handle);
}

CProcessGroupInterface* ExchangePlugInGroup(CProcessGroupInterface* group)
{
    return std::exchange(gPlugInGroup, group);
}

bool ExchangeOpenedByWinPlugInOpen(bool opened)
{
    return std::exchange(gOpenedByWinPlugInOpen, opened);
}
