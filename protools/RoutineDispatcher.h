// The routines through which the host reaches the open module: the export
// _PI_GetRoutineDescriptor hands out one entry point per served selector;
// every entry point that reaches the group packs its arguments with the
// group operation into a call object on its stack, takes the group lock,
// runs the call on the module's group, turns any exception into a host
// error code and releases the lock. A few entry points answer by
// themselves. No exception leaves an entry point.
#pragma once

#include <cstdint>

#include "protools/HostCall.h"

class CProcessGroupInterface;

// A call of one group operation with its arguments.
class SGenFuncRetLong
{
public:
    // [host, caller locks] Runs the operation on the module's group.
    virtual std::int32_t Run() const = 0;

protected:
    ~SGenFuncRetLong() = default;
};

// An entry point's address as _PI_GetRoutineDescriptor hands it out.
using RoutineAddress = void (*)();

extern "C"
{
    // [host] Export 2: stores null through out, then the entry point of a
    // served selector (answer 0); kErrBadSelector for any other selector, kErrNullOutput for a
    // null out.
    std::int32_t PT_STDCALL _PI_GetRoutineDescriptor(std::uint32_t selector, RoutineAddress* out);
}

// [host] Runs call, inside the group lock when bracket is set: its result or
// the code of its failure; kErrGroupMissing while there is no group.
std::int32_t DispatchGroupCall(const SGenFuncRetLong& call, bool bracket);

// [host, caller locks] Run's result, or the code of the exception it threw
// (kErrOutOfMemory out of memory, a host error's code, kErrUnknown otherwise).
std::int32_t RunGroupFuncGuarded(const SGenFuncRetLong& call);

// [any thread, lock-free] Whether the routine of selector runs inside the
// group lock, at the interface version in force.
bool RoutineTakesGroupLock(int selector);

// Selectors: 0 to 175.
constexpr std::uint32_t kRoutineSelectorEnd = 176;
