#include "protools/tests/FakeHost.h"

#include <cstdlib>
#include <cstring>

namespace
{
FakeHost* gCurrent = nullptr;

std::size_t LockIndex(HostLockHandle lock)
{
    return reinterpret_cast<std::uintptr_t>(lock) - 1;
}

std::int32_t PT_STDCALL Version(HostLockManager*)
{
    return gCurrent->lockManagerVersion;
}
HostLockHandle MakeLock(const char* name)
{
    gCurrent->locks.push_back({name, 0, false});
    return reinterpret_cast<HostLockHandle>(static_cast<std::uintptr_t>(gCurrent->locks.size()));
}
HostLockHandle PT_STDCALL NewLock(HostLockManager*)
{
    return MakeLock("");
}
HostLockHandle PT_STDCALL NewNamedLock(HostLockManager*, const char* name)
{
    return MakeLock(name);
}
void PT_STDCALL DisposeLock(HostLockManager*, HostLockHandle lock)
{
    gCurrent->locks.at(LockIndex(lock)).disposed = true;
}
void PT_STDCALL TakeLock(HostLockManager*, HostLockHandle lock)
{
    ++gCurrent->locks.at(LockIndex(lock)).depth;
}
std::uint8_t PT_STDCALL TryLock(HostLockManager*, HostLockHandle lock)
{
    ++gCurrent->locks.at(LockIndex(lock)).depth;
    return 1;
}
void PT_STDCALL Unlock(HostLockManager*, HostLockHandle lock)
{
    --gCurrent->locks.at(LockIndex(lock)).depth;
}
const HostLockManagerTable kLockFunctions = {&Version, &NewLock, &DisposeLock, &TakeLock,
                                             &TryLock, &Unlock,  &NewNamedLock};

HostResult16 PT_STDCALL Gestalt(FourCharCode selector, std::intptr_t* out)
{
    if (selector == MakeFourCharCode("pisi") && gCurrent->lockManagerVersion >= 0)
    {
        *out = reinterpret_cast<std::intptr_t>(&gCurrent->manager);
        return 0;
    }
    if (selector == MakeFourCharCode("fshw"))
    {
        *out = gCurrent->takesRequest17;
        return 0;
    }
    return -1;
}

HostHandle PT_STDCALL NewHandle(std::int32_t size)
{
    void** handle = static_cast<void**>(std::malloc(sizeof(void*)));
    *handle = std::calloc(1, static_cast<std::size_t>(size));
    ++gCurrent->liveHandles;
    gCurrent->lastHandleSize = size;
    return handle;
}
void PT_STDCALL LockHandle(HostHandle)
{
    ++gCurrent->lockedHandles;
}
void PT_STDCALL UnlockHandle(HostHandle)
{
    --gCurrent->lockedHandles;
}
void PT_STDCALL DisposeHandle(HostHandle handle)
{
    std::free(*handle);
    std::free(handle);
    --gCurrent->liveHandles;
}

HostResult16 PT_STDCALL RegisterResourceFile(const char* path, SwapResourceProc swap)
{
    gCurrent->registered.push_back(path);
    ++gCurrent->registrations;
    gCurrent->swapCallback = swap;
    return 0;
}
HostResult16 PT_STDCALL UnregisterResourceFile(const char* path)
{
    auto& paths = gCurrent->registered;
    for (auto it = paths.begin(); it != paths.end(); ++it)
    {
        if (*it == path)
        {
            paths.erase(it);
            break;
        }
    }
    ++gCurrent->unregistrations;
    return 0;
}

void PT_STDCALL CToPascal(char* text, unsigned char* out)
{
    const std::size_t length = std::strlen(text);
    std::memmove(out + 1, text, length);
    out[0] = static_cast<unsigned char>(length);
}

HostResult16 PT_STDCALL MakeFileRecord(std::int16_t volume, std::int32_t directory, const unsigned char* path,
                                       HostFileRecord* out)
{
    out->volume = volume;
    out->directory = directory;
    std::memcpy(out->name, path, path[0] + 1u);
    return 0;
}

void PT_STDCALL Wait(std::int32_t, void*)
{
    ++gCurrent->waits;
    gCurrent->depthDuringWait = gCurrent->locks.empty() ? -1 : gCurrent->locks.back().depth;
}

std::uint32_t ModulePath(void*, char* out, std::uint32_t size)
{
    std::strncpy(out, gCurrent->modulePath.c_str(), size - 1);
    out[size - 1] = '\0';
    return static_cast<std::uint32_t>(std::strlen(out));
}

HostLibraryTable MakeTable()
{
    HostLibraryTable table = {};
    table.FicGestalt = &Gestalt;
    table.NewHandle = &NewHandle;
    table.LockHandle = &LockHandle;
    table.UnlockHandle = &UnlockHandle;
    table.DisposeHandle = &DisposeHandle;
    table.RegisterResourceFile = &RegisterResourceFile;
    table.UnregisterResourceFile = &UnregisterResourceFile;
    table.CToPascalText = &CToPascal;
    table.MakeFileRecord = &MakeFileRecord;
    table.WaitNextEvent = &Wait;
    return table;
}
const HostLibraryTable kTable = MakeTable();
const ModulePlatformTable kPlatform = {&ModulePath};
} // namespace

FakeHost::FakeHost() : manager{&kLockFunctions}
{
    gCurrent = this;
    SetHostLibraries(&kTable);
    SetModulePlatform(&kPlatform);
}

FakeHost::~FakeHost()
{
    SetHostLibraries(nullptr);
    SetModulePlatform(nullptr);
    gCurrent = nullptr;
}

FakeHost* FakeHost::Current()
{
    return gCurrent;
}

bool FakeHost::LockHeld() const
{
    for (const Lock& lock : locks)
    {
        if (lock.depth != 0)
            return true;
    }
    return false;
}
