// Watches the processor's SSE arithmetic for denormal numbers: while a
// DenormalWatch lives, flush-to-zero and denormals-are-zero are off (as
// many hosts leave them, so a denormal is computed as one), and its sticky
// denormal-operand and underflow flags can be cleared and read. The
// processor's modes and flags are restored when it ends.
#pragma once

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <string>

namespace EffectTesting
{

class DenormalWatch
{
public:
    DenormalWatch() : mSaved(_mm_getcsr())
    {
        _mm_setcsr(mSaved & ~(_MM_FLUSH_ZERO_MASK | _MM_DENORMALS_ZERO_MASK));
        Clear();
    }
    ~DenormalWatch() { _mm_setcsr(mSaved); }
    DenormalWatch(const DenormalWatch&) = delete;
    DenormalWatch& operator=(const DenormalWatch&) = delete;

    void Clear() { _mm_setcsr(_mm_getcsr() & ~(_MM_EXCEPT_DENORM | _MM_EXCEPT_UNDERFLOW)); }
    // The flags raised since the last Clear, by name; empty for none.
    std::string Raised() const
    {
        const unsigned int flags = _mm_getcsr();
        std::string raised;
        if (flags & _MM_EXCEPT_DENORM)
            raised += "denormal operand ";
        if (flags & _MM_EXCEPT_UNDERFLOW)
            raised += "underflow ";
        return raised;
    }

private:
    unsigned int mSaved;
};

} // namespace EffectTesting
