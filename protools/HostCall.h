// Calling conventions and word types of the faces the host calls, and of the
// host functions the module calls. They matter only in the 32-bit Windows
// build; elsewhere the macros are empty so that the same code is
// unit-tested natively.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define PT_STDCALL __attribute__((__stdcall__))
#define PT_THISCALL __attribute__((__thiscall__))
#define PT_HOST_ABI 1
#else
#define PT_STDCALL
#define PT_THISCALL
#define PT_HOST_ABI 0
#endif
// The C calling convention is the default for functions that are not
// members: spelled out so that it reads at the declarations.
#define PT_CDECL

// Results at the host edge: signed 16-bit or 32-bit codes, 0 for success.
using HostResult16 = std::int16_t;
using HostResult32 = std::int32_t;

// A four-character code as the host passes it.
using FourCharCode = std::uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&text)[5])
{
    return (static_cast<FourCharCode>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<FourCharCode>(static_cast<unsigned char>(text[3]));
}
