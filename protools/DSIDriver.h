// The host's DSP card driver (DSI.dll) as the group sees it: starting it,
// the card and DSP queries over its lists, and its optional functions,
// bound by name when the group initialises. The suite's native types
// allocate no DSPs; the group only starts the driver and answers queries.
//
// Every operation runs on [host] calls under the group lock, or in the
// group's initialisation before the lock exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/HostCall.h"

// The driver's records as far as the module reads them: each starts with
// the link to the next one.
struct DSICardRecord
{
    DSICardRecord* next;
    std::int16_t cardType;
};
struct DSIDSPRecord
{
    DSIDSPRecord* next;
    DSICardRecord* card;
    unsigned char reserved[132];
    std::uint32_t status;
};
#if PT_HOST_ABI
static_assert(offsetof(DSIDSPRecord, status) == 140, "the DSP's status word is at byte 140");
#endif

// The optional functions in their binding order.
enum class OptionalDSIFunction
{
    kIsDSP321,
    kIsTDM2 = 3,
    kDSPToDriverType = 5,
    kGetCardType = 18,
    kSetShellHostCodeHandler = 42,
};
constexpr int kOptionalDSIFunctionCount = 43;
// [any thread, lock-free] The exported name of function index.
const char* OptionalDSIFunctionName(int index);

// [host] Loads "DSI.dll" and looks up the optional functions: -7053 when
// the library does not load or lacks the last of them (those found stay
// bound); then sets the accessor flag when no card of type 18 exists.
std::int32_t BindOptionalDSIFunctions();
// [host] Lets the library go; every optional function is absent again and
// the accessor flag clear.
void UnbindOptionalDSIFunctions();
// [host] True when the optional function is bound.
bool IsOptionalDSIFunctionBound(OptionalDSIFunction function);
// [host] Set when record fields are read through the optional functions.
bool IsAccessorFlagSet();

// [host] Starts the driver: its 16-bit answer, 0 when ready; -7053 when
// the host has no driver.
std::int16_t StartCardDriver();
// [host] Starts the driver (its failure throws its code) and answers
// whether a card of that type exists; type 29 asks for a DSP on the newer
// cards.
bool HasCardOfType(std::int16_t cardType);
// [host] True when a DSP's status word has bit 9 set.
bool HasDSP321();
// [any thread, lock-free] The driver type of a DSP on a card of that type,
// -1 for types the table does not name.
std::int32_t DriverTypeOfCard(std::int16_t cardType);
