// A fake of the host's libraries for the module's unit tests: gestalts, a
// lock manager that records who holds its locks, handles that are real
// allocations, and the resource-file registration. Installed for the life
// of one FakeHost object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protools/HostLibraries.h"

class FakeHost
{
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Gestalt answers: 'pisi' gives the lock manager when lockManagerVersion
    // is not negative; 'fshw' gives takesRequest17; others fail.
    std::int32_t lockManagerVersion = 2;
    std::intptr_t takesRequest17 = 0;

    // Lock manager state.
    struct Lock
    {
        std::string name; // empty for an unnamed lock
        int depth = 0;
        bool disposed = false;
    };
    std::vector<Lock> locks;
    bool LockHeld() const;

    // Registration of the module's resource file.
    std::vector<std::string> registered; // paths registered and not yet unregistered
    int registrations = 0;
    int unregistrations = 0;
    SwapResourceProc swapCallback = nullptr;

    // Handles.
    int liveHandles = 0;
    std::int32_t lastHandleSize = 0;
    int lockedHandles = 0;
    int waits = 0;
    // Lock depth the host's wait saw.
    int depthDuringWait = -1;

    // The module's path as the platform table reports it.
    std::string modulePath = "C:\\Plug-Ins\\Zentrice Plug-in Suite.dpm";

    // The lock manager 'pisi' answers.
    HostLockManager manager;

    static FakeHost* Current();
};
