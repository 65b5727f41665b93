// Module-wide state, read wherever the module's classes need it: the
// module's handle, its one plug-in group, whether the host opened it through
// WinPlugInOpen, and the host's file record of the module file. The
// module's lifetime (ModuleLifetime.cpp) keeps this state and alone changes
// it; tests put values of their own in place through the scoped setters,
// which give the previous value back when they end.
#pragma once

class CProcessGroupInterface;
struct HostFileRecord;

// [any thread, lock-free] The handle the DLL entry was given; null before
// the module is attached.
void* ModuleHandle();
// [any thread, lock-free] The module's group, made by NewPlugIn or the
// first open and deleted by the last close; null while there is none.
CProcessGroupInterface* PlugInGroup();
// [host] True when the last WinPlugInOpen carried the magic argument.
bool IsOpenedByWinPlugInOpen();
// [host] The host's file record of the module file, built on first use.
const HostFileRecord* GetModuleFileRecord();

// [host] For tests: ModuleHandle() answers handle while this lives.
class ScopedModuleHandle
{
public:
    explicit ScopedModuleHandle(void* handle);
    ~ScopedModuleHandle();
    ScopedModuleHandle(const ScopedModuleHandle&) = delete;
    ScopedModuleHandle& operator=(const ScopedModuleHandle&) = delete;

private:
    void* mPrevious;
};

// [host] For tests: PlugInGroup() answers group while this lives; the
// group stays the caller's.
class ScopedPlugInGroup
{
public:
    explicit ScopedPlugInGroup(CProcessGroupInterface* group);
    ~ScopedPlugInGroup();
    ScopedPlugInGroup(const ScopedPlugInGroup&) = delete;
    ScopedPlugInGroup& operator=(const ScopedPlugInGroup&) = delete;

private:
    CProcessGroupInterface* mPrevious;
};

// [host] For tests: IsOpenedByWinPlugInOpen() answers opened while this
// lives.
class ScopedOpenedByWinPlugInOpen
{
public:
    explicit ScopedOpenedByWinPlugInOpen(bool opened);
    ~ScopedOpenedByWinPlugInOpen();
    ScopedOpenedByWinPlugInOpen(const ScopedOpenedByWinPlugInOpen&) = delete;
    ScopedOpenedByWinPlugInOpen& operator=(const ScopedOpenedByWinPlugInOpen&) = delete;

private:
    bool mPrevious;
};
