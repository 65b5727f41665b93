// How the module comes alive and goes away: the DLL entry's work, the open
// and close procedures handed to the host's audio engine library (or run by
// the module itself when that library does not ask for them), the exports
// WinPlugInOpen, WinPlugInClose and NewPlugIn, the module's resource file
// with its byte-order callback, and the module's one plug-in group. It keeps
// the module-wide state that the module's classes read through
// ModuleState.h; the group's kind is the module assembly's choice (the
// group creator), not this file's.
//
// Every operation here runs on the host's loading thread [host]; none takes
// a lock: the open and close procedures and WinPlugInOpen must not run at
// the same time. No exception leaves any of them.
#pragma once

#include <cstdint>

#include "protools/HostLibraries.h"
#include "protools/ModuleState.h"

class CProcessGroupInterface;

// The magic argument of WinPlugInOpen.
constexpr int kWinPlugInOpenMagic = 73;

extern "C"
{
    // [host] The open procedure: only the first open works, later ones are
    // counted. A failed first open leaves the module closed, so that a later
    // open tries again.
    HostResult16 PT_CDECL PlugInOpenProc();
    // [host] Export 3: -1 unless magic is 73; otherwise marks the open as
    // its own and runs the open procedure.
    int PT_CDECL WinPlugInOpen(int magic);
    // [host] Export 4 and the close procedure: the close that brings the
    // count back to 0 deletes the group and unregisters the resource file;
    // a close at count 0 does nothing. Answers 0.
    int PT_CDECL WinPlugInClose();
    // [host] Export 1: creates and initialises the group. 0, kErrNoGroup without a
    // group, a host error's code, or kErrUnknown for anything else. While a group
    // exists it makes none and answers what the existing one's making
    // answered.
    HostResult16 PT_STDCALL NewPlugIn(std::int32_t ignored);
}

// [host] The byte-order callback of the module's resource file: reverses
// the big-endian fields of 'cfrg' and 'thng' resources in place and answers
// 1; answers 0 and leaves any other resource alone.
std::int32_t PT_STDCALL SwapResourceBytes(std::uint32_t ignored1, FourCharCode type, std::uint32_t ignored2,
                                          void* data);

// [host] The DLL entry's work at process attach, once the module is
// assembled (its group creator installed): stores the handle and the host's
// hook; with the hook, hands it the open and close procedures; without it,
// opens the module now. False when that open failed.
bool ModuleProcessAttach(void* moduleHandle, OpenCloseHook hook);
// [host] At process detach: without the hook, closes what attach opened.
void ModuleProcessDetach();

// [host, allocates] A new group made by the group creator, or null (also
// without a creator); DeletePlugInGroup destroys the module's group and
// drops every exception on the way.
CProcessGroupInterface* CreatePlugInGroup();
void DeletePlugInGroup();

// [host] Makes CreatePlugInGroup build groups with creator (null: none)
// and answers the one before. The module's assembly installs the suite's
// group before attach; tests install theirs while a scope lives.
using PlugInGroupCreator = CProcessGroupInterface* (*)();
PlugInGroupCreator ExchangePlugInGroupCreator(PlugInGroupCreator creator);
using ScopedPlugInGroupCreator = ScopedModuleValue<PlugInGroupCreator, &ExchangePlugInGroupCreator>;

// [host] The open count, the module file's path and its resource file's
// path, as the last open found them. For tests.
std::int32_t ModuleOpenCount();
const char* ModulePath();
const char* ResourceFilePath();

// [any thread, lock-free] Reverses the bytes of [first, pastEnd) in place.
void ReverseByteRange(unsigned char* first, unsigned char* pastEnd);

// [host] Back to the state at load: no group, count 0, flags clear, file
// record not built; the group creator stays. For tests.
void ResetModuleState();
