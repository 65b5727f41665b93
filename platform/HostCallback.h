// The VST 2 host's callback, which the factories hand to each new plug-in.
#pragma once

#include <cstdint>

// The VST 2 plug-in record; defined in VstInterface.h beside this file.
struct AEffect;

#if defined(_WIN32) && !defined(_WIN64)
#define ZENTRICE_HOST_CALL __cdecl
#else
#define ZENTRICE_HOST_CALL
#endif

// (record, opcode, index, value, pointer, float option) -> pointer-sized result.
typedef std::intptr_t(ZENTRICE_HOST_CALL* HostCallback)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                        std::intptr_t value, void* ptr, float option);
