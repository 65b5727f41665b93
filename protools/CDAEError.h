// The host error that the Pro Tools module throws inside and turns back into
// a result code at every face the host calls, the table of the codes the
// module answers, and the small functions that raise it.
#pragma once

#include <cstdint>

#include "protools/HostCall.h"

// Host error codes the module answers (0 is success).
enum HostErrorCode : std::int32_t
{
    kNoErr = 0,
    kErrOpenRejected = -1,          // WinPlugInOpen without its magic argument
    kErrChunkWriteFailed = -333,    // an exception while writing the controls chunk
    kErrDefault = -7000,            // default of many operations; an empty name
    kErrNoGroup = -7003,            // NewPlugIn made no group
    kErrGroupMissing = -7026,       // a group operation while no group exists
    kErrNoDSPAllocator = -7027,     // a DSP process type without its allocator
    kErrMissingObject = -7053,      // a required object or function is missing
    kErrNotEffectType = -7055,      // plug-in record operation on another kind of type
    kErrLockManagerVersion = -7060, // the lock manager reports version 0 or less
    kErrNoGroupLock = -7075,        // no group lock was made
    kErrNoDSP = -7077,              // the DSP allocation gave no DSP
    kErrMissingService = -7080,     // a service a DSP process type needs is missing
    kErrEmptyChunk = -7083,         // a controls chunk of size 0 or less
    kErrInputConnected = -7100,     // connecting an input already connected
    kErrOutputConnected = -7101,    // connecting an output already connected
    kErrInterfaceDefault = -7102,   // default of a group-interface operation
    kErrNotInList = -7103,          // an object not found in a process list
    kErrBadFormat = -7104,          // an unsupported format record
    kErrBadConnection = -7106,      // a connection index outside 1..count
    kErrNotConnected = -7107,       // disconnecting a connection that is not there
    kErrQueryUnanswered = -7110,    // a type or group query not answered
    kErrNoSuchType = -7125,         // no registered type has the type ID
    kErrNoSuchProcess = -7126,      // no process of the type has the instance ID
    kErrDSPFailure = -7150,         // a DSP process failed while DSPs were handed out
    kErrInputFormatFixed = -7152,   // the input format may not change
    kErrOutputFormatFixed = -7153,  // the output format may not change
    kErrForeignChunk = -7157,       // a chunk of another maker or product
    kErrNoHostCallback = -7175,     // a host request before the host callback is set
    kErrNoRequestHandle = -7176,    // no handle for a host request
    kErrBadControl = -7300,         // a control number outside the list, or no view
    kErrUnsupported = -7304,        // default of one process and one group operation
    kErrHostAnsweredFalse = -7400,  // a host call answered false
    kErrUnknown = -7401,            // any other failure
    kErrOutOfMemory = -9006,        // out of memory
    kErrBadSelector = -9007,        // a routine selector the module does not serve
    kErrNullOutput = -9013,         // a null output argument; a port not made or found
    kErrNoSuchPort = -9060          // a port, control or view number that does not exist
};

// COM's answer for an interface the object does not have.
constexpr std::int32_t kErrNoInterface = static_cast<std::int32_t>(0x80004002u);

// Exception carrying a signed 32-bit host error code. Thrown by value,
// caught by reference.
class CDAEError
{
public:
    explicit CDAEError(std::int32_t code) : mCode(code) {}
    virtual ~CDAEError() = default;

    // [any thread, lock-free]
    std::int32_t Code() const { return mCode; }

private:
    std::int32_t mCode;
};

// [any thread, lock-free] Returns a 16-bit host result of 0; throws any other
// result as a CDAEError (widened with its sign).
HostResult16 ThrowIfError(HostResult16 code);

// [any thread, lock-free] Returns a host answer whose low byte is non-zero;
// throws -7400 when that byte is 0, whatever the higher bytes hold.
std::int32_t ThrowIfFalse(std::int32_t flag);

// [any thread, lock-free] Throws -7053 for a null pointer.
void ThrowIfNull(const void* pointer);
void ThrowIfNull(const void* const* pointer);

// How an entry point answers the standard allocation failure.
enum class OutOfMemoryAnswer
{
    kOwnCode, // -9006 (the routine dispatcher)
    kUnknown  // -7401 like any other exception (NewPlugIn)
};

// [any thread, lock-free] The result code of the exception being handled:
// call only inside a catch block. A CDAEError gives its code, the standard
// allocation failure -9006 or -7401 as asked, anything else -7401.
std::int32_t CurrentExceptionCode(OutOfMemoryAnswer outOfMemory);

// [any thread, lock-free] A 32-bit code as a 16-bit entry point answers it:
// its low 16 bits.
HostResult16 NarrowResult(std::int32_t code);
