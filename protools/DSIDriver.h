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
// The DSP's information record; the module reads its clock word.
constexpr std::size_t kDSPInfoRecordSize = 80;
constexpr std::size_t kDSPInfoClockOffset = 68;
struct DSIDSPRecord
{
    DSIDSPRecord* next;
    DSICardRecord* card;
    unsigned char info[kDSPInfoRecordSize];
    unsigned char reserved[52];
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
    kGetCardTypeFromDSP = 4,
    kDSPToDriverType = 5,
    kGetDSPInfoRecord = 11,
    kGetDSPCoreType = 12,
    kGetCardType = 18,
    kDoHostCommand = 22,
    kDoHostCommandOnEmptyHostPort = 23,
    kDoHostCommandWithDataList = 24,
    kWaitHostBit = 25,
    kSendLo24of32 = 26,
    kGetLo24ofS32 = 27,
    kGetHostBit = 31,
    kSetShellHostCodeHandler = 42,
};
constexpr int kOptionalDSIFunctionCount = 43;
// [any thread, lock-free] The exported name of function index.
const char* OptionalDSIFunctionName(int index);

// [host] Loads "DSI.dll" and looks up the optional functions: kErrMissingObject when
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

// [host] Starts the driver: its 16-bit answer, 0 when ready; kErrMissingObject when
// the host has no driver.
std::int16_t StartCardDriver();
// [host] Starts the driver (its failure throws its code) and answers
// whether a card of that type exists; type 29 asks for a DSP on the newer
// cards.
bool HasCardOfType(std::int16_t cardType);
// [host] True when a DSP's status word has bit 9 set.
bool HasDSP321();
// ---- the optional functions' wrappers: each answers the driver's answer,
// or -1 when its function is absent, except where a fallback is named.
// [host] The card type of the DSP's card; the DSP's core type.
std::int32_t DsiGetCardTypeFromDSP(DSIDSPRecord* dsp);
// [host] The card type of the DSP's card by the accessor rule; -1 for a
// DSP without a card.
std::int32_t DsiCardTypeOfDSP(DSIDSPRecord* dsp);
std::int32_t DsiGetDSPCoreType(DSIDSPRecord* dsp);
// [host] Copies the DSP's information record into out (kDSPInfoRecordSize
// bytes): through the driver with the accessor flag set, else from the
// DSP's record. 0, or the driver's answer.
std::int32_t ReadDSPInfoRecord(DSIDSPRecord* dsp, unsigned char* out);
// [host] A host command to the DSP.
std::int32_t DsiDoHostCommand(DSIDSPRecord* dsp, std::int32_t command, std::int32_t timeout);
// [host] A host command once the host port is empty. Without the driver's
// function: waits for host bit 2 and then sends the plain host command.
std::int32_t DsiDoHostCommandOnEmptyHostPort(DSIDSPRecord* dsp, std::int32_t command, std::int32_t timeout);
// [host] A host command with data: the send list before it, the receive
// list filled after it. Without the driver's function: every word sent
// with the 24-bit send, the plain host command, every word read with the
// 24-bit read; the first failure ends it with its answer. Counts below 0
// send or read nothing.
std::int32_t DsiDoHostCommandWithDataList(DSIDSPRecord* dsp, std::int32_t command, const std::int32_t* send,
                                          std::int32_t sendCount, std::int32_t* receive, std::int32_t receiveCount,
                                          std::int32_t timeout);
// [host] Waits until host bit number bit has state.
std::int32_t DsiWaitHostBit(DSIDSPRecord* dsp, std::int32_t bit, std::int32_t state, std::int32_t timeout);
// [host] The low 24 bits of value to the DSP; the DSP's next word, sign
// extended from 24 bits, into out.
std::int32_t DsiSendLo24of32(DSIDSPRecord* dsp, std::int32_t value, std::int32_t timeout);
std::int32_t DsiGetLo24ofS32(DSIDSPRecord* dsp, std::int32_t* out, std::int32_t timeout);
// [host] The driver's bit number of a host-bit mask. Without the driver's
// function: masks 1, 2, 4, 8, 16, 32 are bits 2, 1, 0, 7, 8, 9; other
// masks -1.
std::int32_t DsiGetHostBit(DSIDSPRecord* dsp, std::int32_t mask);
// The wait the fallbacks give each step.
constexpr std::int32_t kFallbackTimeout = 1000000000;

// [any thread, lock-free] The driver type of a DSP on a card of that type,
// -1 for types the table does not name.
std::int32_t DriverTypeOfCard(std::int16_t cardType);
// [host] The driver type of the DSP: the driver's answer with the accessor
// flag set, else the table's for its card; -1 for a DSP without a card.
std::int32_t DriverTypeOfDSP(DSIDSPRecord* dsp);
