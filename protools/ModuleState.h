// Module-wide state, read wherever the module's classes need it: the
// module's handle, its one plug-in group, whether the host opened it through
// WinPlugInOpen, and the host's file record of the module file. The
// module's lifetime (ModuleLifetime.cpp) keeps this state and changes it;
// only tests write it besides, through the scoped setters, which give the
// previous value back when they end.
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

// [host] For tests: a module-wide value stands at value while this lives,
// and the one before comes back at its end. Exchange stores its argument
// and answers what stood before.
template <typename T, T (*Exchange)(T)>
class ScopedModuleValue
{
public:
    explicit ScopedModuleValue(T value) : mPrevious(Exchange(value)) {}
    ~ScopedModuleValue() { Exchange(mPrevious); }
    ScopedModuleValue(const ScopedModuleValue&) = delete;
    ScopedModuleValue& operator=(const ScopedModuleValue&) = delete;

private:
    T mPrevious;
};

// [host] The writers behind the scoped setters below. For tests.
void* ExchangeModuleHandle(void* handle);
CProcessGroupInterface* ExchangePlugInGroup(CProcessGroupInterface* group);
bool ExchangeOpenedByWinPlugInOpen(bool opened);

// ModuleHandle() answers the handle while one lives.
using ScopedModuleHandle = ScopedModuleValue<void*, &ExchangeModuleHandle>;
// PlugInGroup() answers the group while one lives; the group stays the
// caller's.
using ScopedPlugInGroup = ScopedModuleValue<CProcessGroupInterface*, &ExchangePlugInGroup>;
// IsOpenedByWinPlugInOpen() answers the flag while one lives.
using ScopedOpenedByWinPlugInOpen = ScopedModuleValue<bool, &ExchangeOpenedByWinPlugInOpen>;
