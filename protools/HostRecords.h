// Records and small types that cross the module's edge in routine
// arguments. The group reads only the fields declared here; the records it
// merely passes on stay opaque.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/HostCall.h"

// A type ID (four-character code) and an instance ID, first arguments of
// the routines about a type or an instance.
using TypeID = std::uint32_t;
using InstanceID = std::int32_t;

// A point of the host's drawing model: vertical, then horizontal. Passed by
// value in one 32-bit argument word.
struct Point
{
    std::int16_t v;
    std::int16_t h;
};

struct SFicTimeCodeInfo
{
    std::int32_t kind;
    std::int32_t value;
};

struct SFicPlugInStemFormats
{
    std::int32_t values[3];
};

// Records the group only passes on.
struct Rect;
struct EventRecord;
struct OpaqueGrafPtr;
struct SFicPlugInSpec;
// The host's plug-in record (52 bytes): the places of the fields the module
// reads and writes.
namespace PlugInRecordField
{
constexpr std::size_t kMakerID = 32;
constexpr std::size_t kProductID = 36;
constexpr std::size_t kTypeID = 40;
constexpr std::size_t kInstanceID = 48;
constexpr std::size_t kSize = 52;
} // namespace PlugInRecordField
struct SFicPlugInChunk;
struct SFicPlugInStemInfo;
struct SFicAutoTimeRampData;
struct SASPRegion;
struct SFileList;
struct IACFUnknown;
struct ComponentRecord;
using EMeterType = std::int32_t;
using EMeterOrientation = std::int32_t;

// The host's request entry (routine 14): (request selector, component
// record, memory handle) -> 16-bit result.
using HostCallbackProc = std::int16_t(PT_STDCALL*)(std::int16_t selector, ComponentRecord* component, void** handle);

#if PT_HOST_ABI
static_assert(sizeof(Point) == 4, "a point fills one argument word");
static_assert(sizeof(SFicTimeCodeInfo) == 8, "time-code record: kind, value");
static_assert(sizeof(SFicPlugInStemFormats) == 12, "three stem-format words");
#endif
