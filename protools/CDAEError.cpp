/*
 * Throws CDAEError for a nonzero host result, a false host answer or a null pointer, and maps the
 * exception being handled back to a 32-bit or 16-bit result code.
 */
#include "protools/CDAEError.h"

#include <exception>
#include <new>

HostResult16 ThrowIfError(HostResult16 code)
{
    if (code != kNoErr)
        throw CDAEError(code);
    return code;
}

std::int32_t ThrowIfFalse(std::int32_t flag)
{
    // Only the low byte decides, so 0x100 throws while 0x101 is returned.
    if ((flag & 0xFF) == 0)
        throw CDAEError(kErrHostAnsweredFalse);
    return flag;
}

void ThrowIfNull(const void* pointer)
{
    if (!pointer)
        throw CDAEError(kErrMissingObject);
}

void ThrowIfNull(const void* const* pointer)
{
    if (!pointer)
        throw CDAEError(kErrMissingObject);
}

std::int32_t CurrentExceptionCode(OutOfMemoryAnswer outOfMemory)
{
    try
    {
        // Rethrow the active exception so the catch clauses can read its code; with no active
        // exception, std::terminate runs.
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return outOfMemory == OutOfMemoryAnswer::kOwnCode ? kErrOutOfMemory : kErrUnknown;
    }
    catch (const CDAEError& error)
    {
        return error.Code();
    }
    catch (...)
    {
        return kErrUnknown;
    }
}

HostResult16 NarrowResult(std::int32_t code)
{
    return static_cast<HostResult16>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(code) & 0xFFFFu));
}
