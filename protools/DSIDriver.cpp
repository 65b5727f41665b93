/*
 * Binds the optional functions of the card driver library by name, and answers card and DSP
 * questions either through them or from the host's own records. BindOptionalDSIFunctions loads the
 * library once, looks up every name in kOptionalNames into gOptional, and sets gAccessorFlag when
 * no card of the probe type is found; UnbindOptionalDSIFunctions frees the library and clears all
 * of this state. While the flag is set, card types, DSP info and driver types come from the
 * driver's record queries; otherwise they are read from record fields. The host-port wrappers call
 * the driver function when it is bound, and otherwise build the operation from simpler calls.
 */
#include "protools/DSIDriver.h"

#include <cstring>

#include "protools/CDAEError.h"
#include "protools/HostLibraries.h"

namespace
{
const char kDriverLibrary[] = "DSI.dll";
// Index i of this list is the gOptional slot that OptionalDSIFunction value i selects, so the enum
// and this list must stay in the same order.
const char* const kOptionalNames[kOptionalDSIFunctionCount] = {
    "_DsiIsDSP321@8",
    "_DsiGetDSPCardIndex@8",
    "_DsiIsPresto@8",
    "_DsiIsTDM2@8",
    "_DsiGetCardTypeFromDSP@8",
    "_DsiDSPToDriverType@8",
    "_DsiGetNextDSP@8",
    "_DsiGetDSPClient@8",
    "_DsiGetDSPClientVal@8",
    "_DsiSetDSPClientVal@8",
    "_DsiGetDSPShell@8",
    "_DsiGetDSPInfoRecord@8",
    "_DsiGetDSPCoreType@8",
    "_DsiGetNextCard@8",
    "_DsiGetCardClient@8",
    "_DsiSetCardClient@8",
    "_DsiGetCardClientVal@8",
    "_DsiSetCardClientVal@8",
    "_DsiGetCardType@8",
    "_DsiGetFirstDSPOnCard@8",
    "_DsiGetNumDSPsOnCard@8",
    "_DsiIsCardTDM2@8",
    "_DsiDoHostCommand@12",
    "_DsiDoHostCommandOnEmptyHostPort@12",
    "_DsiDoHostCommandWithDataList@28",
    "_DsiWaitHostBit@16",
    "_DsiSendLo24of32@12",
    "_DsiGetLo24ofS32@12",
    "_DsiSendLo24of32Check@16",
    "_DsiGetLo24ofS32Check@16",
    "_DsiSetHostBit@12",
    "_DsiGetHostBit@12",
    "_DsiCreateShell@4",
    "_DsiDestroyShell@4",
    "_DsiGetShellClient@8",
    "_DsiGetShellClientVal@8",
    "_DsiSetShellID@8",
    "_DsiGetShellID@8",
    "_DsiSetShellIsStandard@8",
    "_DsiSetShellMaxLocation@8",
    "_DsiSetShellDSPCode@8",
    "_DsiShellDSPCodeIsNULL@8",
    "_DsiSetShellHostCodeHandler@8",
};

// The record queries among the optional functions: (record, 0) -> answer.
using RecordQuery = std::int32_t(PT_STDCALL*)(void* record, std::int32_t reserved);

void* gDriverLibrary = nullptr;
void* gOptional[kOptionalDSIFunctionCount] = {};
// Set only by BindOptionalDSIFunctions and cleared only by UnbindOptionalDSIFunctions; the card
// and DSP queries below branch on it.
bool gAccessorFlag = false;

// Cards of type 29 are asked for through their DSPs, on these card types.
constexpr std::int16_t kNewerCardsQuery = 29;
// HasCardOfType(kNewerCardsQuery) answers true when any DSP sits on a card of one of these types.
constexpr std::int16_t kNewerCardTypes[] = {25, 26, 28, 30, 31};
constexpr std::int16_t kAccessorProbeCardType = 18;
constexpr std::uint32_t kDSP321StatusBit = 1u << 9;
// Host lists are walked at most this far: a damaged link ends the walk.
constexpr int kLongestHostList = 4096;

struct DriverTypeEntry
{
    std::int16_t cardType;
    std::int32_t driverType;
};
// Searched by DriverTypeOfCard; a card type that is not listed gives -1.
constexpr DriverTypeEntry kDriverTypes[] = {{10, 1072},  {18, 60960}, {20, 61056}, {21, 61072}, {25, 61120},
                                            {26, 61120}, {28, 61120}, {29, 61120}, {31, 61120}};

// The answer of an absent optional function.
constexpr std::int32_t kAbsent = -1;

// Calls the optional function with the signature Function, or answers -1.
template <typename Function, typename... Arguments>
std::int32_t CallOptional(OptionalDSIFunction function, Arguments... arguments)
{
    // The slot is read on every call, so after UnbindOptionalDSIFunctions every call answers
    // kAbsent.
    void* bound = gOptional[static_cast<int>(function)];
    if (!bound)
        return kAbsent;
    // The pointer is cast to the signature the caller names, so Function must match the driver's
    // export for the arguments to arrive correctly.
    return reinterpret_cast<Function>(bound)(arguments...);
}

std::int32_t AskRecord(OptionalDSIFunction function, void* record)
{
    return CallOptional<RecordQuery>(function, record, 0);
}

// The driver's signatures of the host-port functions.
using HostCommandFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t command, std::int32_t timeout);
using DataListFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t command, const std::int32_t* send,
                                                   std::int32_t sendCount, std::int32_t* receive,
                                                   std::int32_t receiveCount, std::int32_t timeout);
using WaitBitFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t bit, std::int32_t state,
                                                  std::int32_t timeout);
using SendWordFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t value, std::int32_t timeout);
using ReadWordFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t* out, std::int32_t timeout);
using HostBitFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, std::int32_t mask, std::int32_t reserved);
using InfoRecordFunction = std::int32_t(PT_STDCALL*)(DSIDSPRecord*, unsigned char* out);

// The host bit the empty-port fallback waits for, and the state it waits
// for.
constexpr std::int32_t kEmptyPortBit = 2;
constexpr std::int32_t kBitSet = 1;

struct HostBitEntry
{
    std::int32_t mask;
    std::int32_t bit;
};
// Fallback answers used when the driver lacks kGetHostBit: mask 8 gives 7, and an unlisted mask
// such as 3 gives -1.
constexpr HostBitEntry kHostBits[] = {{1, 2}, {2, 1}, {4, 0}, {8, 7}, {16, 8}, {32, 9}};

DSICardRecord* CardList()
{
    void* head = nullptr;
    const HostLibraryTable& host = HostLibraries();
    // A missing host function or a failed call gives an empty list.
    if (!host.GetCardList || host.GetCardList(&head) != kNoErr)
        return nullptr;
    return static_cast<DSICardRecord*>(head);
}

DSIDSPRecord* DSPList()
{
    void* head = nullptr;
    const HostLibraryTable& host = HostLibraries();
    if (!host.GetDSPList || host.GetDSPList(&head) != kNoErr)
        return nullptr;
    return static_cast<DSIDSPRecord*>(head);
}

std::int16_t CardTypeOf(DSICardRecord* card)
{
    // With the flag set, the driver's answer, or -1 when kGetCardType is absent, is cut to 16
    // bits.
    if (gAccessorFlag)
        return static_cast<std::int16_t>(AskRecord(OptionalDSIFunction::kGetCardType, card));
    return card->cardType;
}

bool IsNewerCardType(std::int16_t cardType)
{
    for (std::int16_t newer : kNewerCardTypes)
    {
        if (newer == cardType)
            return true;
    }
    return false;
}

template <typename Predicate>
bool AnyDSP(Predicate predicate)
{
    int walked = 0;
    // Stops after kLongestHostList records, so even a list whose links loop back comes to an end.
    for (DSIDSPRecord* dsp = DSPList(); dsp && walked < kLongestHostList; dsp = dsp->next, ++walked)
    {
        if (predicate(dsp))
            return true;
    }
    return false;
}
} // namespace

const char* OptionalDSIFunctionName(int index)
{
    return index >= 0 && index < kOptionalDSIFunctionCount ? kOptionalNames[index] : nullptr;
}

std::int32_t BindOptionalDSIFunctions()
{
    const ModulePlatformTable& platform = ModulePlatform();
    // The library is loaded once and kept across calls. The lookups below run again on every call,
    // and a name the library does not export leaves its slot null.
    if (!gDriverLibrary && platform.loadLibrary)
        gDriverLibrary = platform.loadLibrary(kDriverLibrary);
    if (!gDriverLibrary || !platform.findFunction)
        return kErrMissingObject;
    for (int i = 0; i < kOptionalDSIFunctionCount; ++i)
        gOptional[i] = platform.findFunction(gDriverLibrary, kOptionalNames[i]);
    // Without this one function the bind fails, but the library stays loaded and the other slots
    // stay filled.
    if (!IsOptionalDSIFunctionBound(OptionalDSIFunction::kSetShellHostCodeHandler))
        return kErrMissingObject;
    // On a first bind, or one after Unbind, the flag is still false here, so the probe reads card
    // types from the records. If no card of type 18 is found, every later query goes through the
    // driver's accessors. A CDAEError from starting the driver leaves this function as an
    // exception.
    if (!HasCardOfType(kAccessorProbeCardType))
        gAccessorFlag = true;
    return kNoErr;
}

void UnbindOptionalDSIFunctions()
{
    const ModulePlatformTable& platform = ModulePlatform();
    if (gDriverLibrary && platform.freeLibrary)
        platform.freeLibrary(gDriverLibrary);
    gDriverLibrary = nullptr;
    for (void*& function : gOptional)
        function = nullptr;
    gAccessorFlag = false;
}

bool IsOptionalDSIFunctionBound(OptionalDSIFunction function)
{
    return gOptional[static_cast<int>(function)] != nullptr;
}

bool IsAccessorFlagSet()
{
    return gAccessorFlag;
}

std::int16_t StartCardDriver()
{
    const HostLibraryTable& host = HostLibraries();
    // When InitSADriver is missing, kErrMissingObject is narrowed to the 16-bit result type.
    return host.InitSADriver ? host.InitSADriver() : static_cast<std::int16_t>(kErrMissingObject);
}

bool HasCardOfType(std::int16_t cardType)
{
    // The driver is started on every call, and a start error is thrown as CDAEError instead of
    // being returned.
    const std::int16_t started = StartCardDriver();
    if (started != kNoErr)
        throw CDAEError(started);
    // This card type is answered by scanning DSPs instead of cards: with the flag set, through the
    // driver's kIsTDM2 query; otherwise by comparing each DSP's card type with kNewerCardTypes.
    if (cardType == kNewerCardsQuery)
    {
        if (gAccessorFlag)
            return AnyDSP([](DSIDSPRecord* dsp) { return AskRecord(OptionalDSIFunction::kIsTDM2, dsp) > 0; });
        return AnyDSP([](DSIDSPRecord* dsp) { return dsp->card && IsNewerCardType(CardTypeOf(dsp->card)); });
    }
    int walked = 0;
    for (DSICardRecord* card = CardList(); card && walked < kLongestHostList; card = card->next, ++walked)
    {
        if (CardTypeOf(card) == cardType)
            return true;
    }
    return false;
}

bool HasDSP321()
{
    if (gAccessorFlag)
        return AnyDSP([](DSIDSPRecord* dsp) { return AskRecord(OptionalDSIFunction::kIsDSP321, dsp) > 0; });
    // Without the flag, a DSP counts when bit 9 of its status word is set.
    return AnyDSP([](DSIDSPRecord* dsp) { return (dsp->status & kDSP321StatusBit) != 0; });
}

std::int32_t DsiGetCardTypeFromDSP(DSIDSPRecord* dsp)
{
    return AskRecord(OptionalDSIFunction::kGetCardTypeFromDSP, dsp);
}

std::int32_t DsiCardTypeOfDSP(DSIDSPRecord* dsp)
{
    // With the flag set, the DSP goes to the driver as given, null included. Otherwise a null DSP,
    // or one without a card, gives -1.
    if (gAccessorFlag)
        return DsiGetCardTypeFromDSP(dsp);
    if (!dsp || !dsp->card)
        return kAbsent;
    return dsp->card->cardType;
}

std::int32_t DsiGetDSPCoreType(DSIDSPRecord* dsp)
{
    return AskRecord(OptionalDSIFunction::kGetDSPCoreType, dsp);
}

std::int32_t ReadDSPInfoRecord(DSIDSPRecord* dsp, unsigned char* out)
{
    if (!dsp || !out)
        return kAbsent;
    if (gAccessorFlag)
        return CallOptional<InfoRecordFunction>(OptionalDSIFunction::kGetDSPInfoRecord, dsp, out);
    // Copies kDSPInfoRecordSize bytes from the record, so out must have room for that many.
    std::memcpy(out, dsp->info, kDSPInfoRecordSize);
    return kNoErr;
}

std::int32_t DsiDoHostCommand(DSIDSPRecord* dsp, std::int32_t command, std::int32_t timeout)
{
    return CallOptional<HostCommandFunction>(OptionalDSIFunction::kDoHostCommand, dsp, command, timeout);
}

std::int32_t DsiDoHostCommandOnEmptyHostPort(DSIDSPRecord* dsp, std::int32_t command, std::int32_t timeout)
{
    // Fallback when the driver lacks this function: wait up to kFallbackTimeout for host bit 2 to
    // be set, then send the command. The timeout argument applies only to the command.
    if (IsOptionalDSIFunctionBound(OptionalDSIFunction::kDoHostCommandOnEmptyHostPort))
        return CallOptional<HostCommandFunction>(OptionalDSIFunction::kDoHostCommandOnEmptyHostPort, dsp, command,
                                                 timeout);
    const std::int32_t waited = DsiWaitHostBit(dsp, kEmptyPortBit, kBitSet, kFallbackTimeout);
    // A failed wait, including -1 from an absent wait function, is returned, and no command is
    // sent.
    if (waited != kNoErr)
        return waited;
    return DsiDoHostCommand(dsp, command, timeout);
}

std::int32_t DsiDoHostCommandWithDataList(DSIDSPRecord* dsp, std::int32_t command, const std::int32_t* send,
                                          std::int32_t sendCount, std::int32_t* receive, std::int32_t receiveCount,
                                          std::int32_t timeout)
{
    // Fallback order: each send word, then the command, then each receive word. Only the command
    // uses the caller's timeout; the words use kFallbackTimeout.
    if (IsOptionalDSIFunctionBound(OptionalDSIFunction::kDoHostCommandWithDataList))
        return CallOptional<DataListFunction>(OptionalDSIFunction::kDoHostCommandWithDataList, dsp, command, send,
                                              sendCount, receive, receiveCount, timeout);
    // A null send skips this phase. The first failure returns its code, and words already sent are
    // not taken back.
    for (std::int32_t i = 0; send && i < sendCount; ++i)
    {
        const std::int32_t sent = DsiSendLo24of32(dsp, send[i], kFallbackTimeout);
        if (sent != kNoErr)
            return sent;
    }
    const std::int32_t commanded = DsiDoHostCommand(dsp, command, timeout);
    if (commanded != kNoErr)
        return commanded;
    // Replies fill receive in order; a failure leaves the later slots unchanged.
    for (std::int32_t i = 0; receive && i < receiveCount; ++i)
    {
        const std::int32_t read = DsiGetLo24ofS32(dsp, &receive[i], kFallbackTimeout);
        if (read != kNoErr)
            return read;
    }
    return kNoErr;
}

std::int32_t DsiWaitHostBit(DSIDSPRecord* dsp, std::int32_t bit, std::int32_t state, std::int32_t timeout)
{
    return CallOptional<WaitBitFunction>(OptionalDSIFunction::kWaitHostBit, dsp, bit, state, timeout);
}

std::int32_t DsiSendLo24of32(DSIDSPRecord* dsp, std::int32_t value, std::int32_t timeout)
{
    return CallOptional<SendWordFunction>(OptionalDSIFunction::kSendLo24of32, dsp, value, timeout);
}

std::int32_t DsiGetLo24ofS32(DSIDSPRecord* dsp, std::int32_t* out, std::int32_t timeout)
{
    return CallOptional<ReadWordFunction>(OptionalDSIFunction::kGetLo24ofS32, dsp, out, timeout);
}

std::int32_t DsiGetHostBit(DSIDSPRecord* dsp, std::int32_t mask)
{
    // A bound driver function takes precedence; the table is used only when it is absent.
    if (IsOptionalDSIFunctionBound(OptionalDSIFunction::kGetHostBit))
        return CallOptional<HostBitFunction>(OptionalDSIFunction::kGetHostBit, dsp, mask, 0);
    for (const HostBitEntry& entry : kHostBits)
    {
        if (entry.mask == mask)
            return entry.bit;
    }
    return kAbsent;
}

std::int32_t DriverTypeOfCard(std::int16_t cardType)
{
    for (const DriverTypeEntry& entry : kDriverTypes)
    {
        if (entry.cardType == cardType)
            return entry.driverType;
    }
    return -1;
}

std::int32_t DriverTypeOfDSP(DSIDSPRecord* dsp)
{
    // With the flag set, the driver maps the DSP; otherwise the DSP's card type is looked up in
    // kDriverTypes.
    if (gAccessorFlag)
        return AskRecord(OptionalDSIFunction::kDSPToDriverType, dsp);
    if (!dsp || !dsp->card)
        return kAbsent;
    return DriverTypeOfCard(dsp->card->cardType);
}
