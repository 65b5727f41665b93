/*
 * Answers the host's group-level routine calls with fixed default results, and sends a few
 * requests back to the host through a callback. Most routines ignore their type and instance
 * arguments, write a neutral value (zero, one, a null pointer or an empty string) into their
 * output and return kNoErr. A few return a fixed error instead, and a few store a value that a
 * matching getter later returns: sample rate, time code and host context. The host callback and
 * the interface version live in module-level variables, so all instances share them;
 * SetHostCallback must run before any request, or each request returns kErrNoHostCallback.
 * YieldLock releases the group lock to its full depth, lets the host wait, then takes the lock
 * back to the same depth.
 */
#include "protools/CProcessGroupInterface.h"

#include <algorithm>
#include <cstring>

#include "protools/GroupRoutines.h"
#include "protools/CDAEError.h"

namespace
{
// Module-wide, not per instance. Every constructor overwrites it with kInitialInterfaceVersion and
// SetInterfaceVersion replaces it, so constructing a second object resets any version set through
// the first.
std::int32_t gInterfaceVersion = 0;
// Shared by every instance. It stays null until SetHostCallback runs, and while it is null
// SendHostRequest returns kErrNoHostCallback without allocating anything.
HostCallbackProc gHostCallback = nullptr;

// Request selectors of the host callback.
constexpr std::int16_t kRequest10 = 10;
constexpr std::int16_t kRequest11 = 11;
constexpr std::int16_t kRequest12 = 12;
constexpr std::int16_t kRequest14 = 14;
constexpr std::int16_t kRequest15 = 15;
constexpr std::int16_t kRequest17 = 17;
constexpr std::int16_t kRequest19 = 19;
constexpr std::int16_t kRequest20 = 20;

// The gestalt that tells whether the host takes request 17 for request 10.
constexpr FourCharCode kGestaltRequest17 = MakeFourCharCode("fshw");

// The constructor writes this value, so it is what InterfaceVersion reports until the host calls
// SetInterfaceVersion.
constexpr std::int32_t kInitialInterfaceVersion = 99;
// GetStemFormats writes this into every entry of the caller's record before returning
// kErrQueryUnanswered.
constexpr std::int32_t kUnansweredStemFormat = -100;
// The query of routine 136 that answers 1 and 27.
constexpr std::int16_t kQueryWithAnswer27 = 21;
// Selectors the interface calls valid: the routines and the host's own
// negative ones.
constexpr std::int16_t kLowestHostSelector = -6;

// Accepts two disjoint ranges: 0 up to kRoutineSelectorCount minus one, and kLowestHostSelector up
// to -1. Example: -6 and 0 pass, -7 fails, and kRoutineSelectorCount itself fails because the
// upper bound is exclusive.
bool IsServedSelectorRange(std::int16_t selector)
{
    return (selector >= 0 && selector < kRoutineSelectorCount) || (selector >= kLowestHostSelector && selector < 0);
}

// Turns a pointer into an integer of pointer width so it can sit in a request block beside integer
// arguments. Only the address goes into the block, never the pointee.
template <typename T>
std::uintptr_t Word(T* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Goes through uint32_t first so a negative argument is zero-extended, not sign-extended. On a
// 64-bit build -1 becomes 0x00000000FFFFFFFF, not all ones, so the word's upper bits are always
// zero.
std::uintptr_t Word(std::int32_t value)
{
    return static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value));
}

// Scratch record the host's wait fills.
struct WaitScratch
{
    // YieldLock value-initialises this to zeros before the host's wait gets a pointer to it;
    // nothing reads it afterwards.
    unsigned char bytes[64];
};
} // namespace

// ---- construction ----

CProcessGroupInterface::CProcessGroupInterface()
{
    // Writes the module-wide version, so the reset reaches every existing instance, not just this
    // one.
    SetInterfaceVersion(kInitialInterfaceVersion);
}

// ---- slots 0-3 ----

std::int32_t CProcessGroupInterface::Initialize()
{
    // Returns kNoErr with nothing set up; no other routine here depends on it having run.
    return kNoErr;
}

std::int32_t CProcessGroupInterface::IsRoutineSelectorValid(std::int16_t selector)
{
    // Reports 1 for a selector in either accepted range and 0 otherwise, never an error code.
    return IsServedSelectorRange(selector) ? 1 : 0;
}

std::int32_t CProcessGroupInterface::GetGroupVersion()
{
    // The group version is a constant 1, whatever SetInterfaceVersion has stored.
    return 1;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall3()
{
    return kNoErr;
}

// ---- slots 4-10: views ----

std::int32_t CProcessGroupInterface::DrawView(TypeID /*type*/, InstanceID /*instance*/, Rect* /*area*/)
{
    // View routines ignore the type, instance and area and return kNoErr without drawing or
    // writing anything.
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ViewMouseDown(TypeID /*type*/, InstanceID /*instance*/, EventRecord* /*event*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ViewKeyDown(TypeID /*type*/, InstanceID /*instance*/, EventRecord* /*event*/,
                                                 std::uint8_t* /*handled*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HandleNullEvent(TypeID /*type*/, InstanceID /*instance*/, EventRecord* /*event*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetViewRect(TypeID /*type*/, InstanceID /*instance*/, Rect* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetViewPort(TypeID /*type*/, InstanceID /*instance*/, OpaqueGrafPtr* /*port*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetViewOrigin(TypeID /*type*/, InstanceID /*instance*/, Point /*origin*/)
{
    return kNoErr;
}

// ---- slots 11-22 ----

std::int32_t CProcessGroupInterface::GetManufacturerName(std::int16_t maxLength, char* out)
{
    // Writes the fixed name through WritePascalText, passing the caller's maxLength through as the
    // limit.
    WritePascalText(reinterpret_cast<unsigned char*>(out), "Other", maxLength);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine25(TypeID /*type*/, std::int32_t* out)
{
    // Writes 0 to out and ignores the type.
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetTypeName(TypeID /*type*/, std::int32_t /*maxLength*/, char* out)
{
    // Passes 0 as the limit instead of the caller's maxLength, so the answer is an empty Pascal
    // string.
    WritePascalText(reinterpret_cast<unsigned char*>(out), "", 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetSampleRate(std::int32_t rate)
{
    // Kept per instance and returned unchanged by GetSampleRate. There is no range check, so zero
    // or negative rates are stored as given.
    mSampleRate = rate;
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine125(std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetTimeCode(SFicTimeCodeInfo* info)
{
    // A null record is accepted and returns kNoErr, leaving the previously stored kind and value
    // in place.
    if (info)
    {
        // Both fields are copied from the same record, so GetTimeCodeKind and GetTimeCodeValue
        // always describe one call.
        mTimeCodeKind = info->kind;
        mTimeCodeValue = info->value;
    }
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall18()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ActivateView(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::DeactivateView(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetTypeInputCount(TypeID /*type*/, InstanceID /*instance*/, std::int16_t* out)
{
    // The input count is 0 for every type and instance; GetTypeOutputCount gives the same answer
    // for outputs.
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetStemFormats(TypeID /*type*/, InstanceID /*instance*/,
                                                    SFicPlugInStemFormats* out)
{
    if (out)
    {
        // Overwrites every entry of the record's values array, whatever its length, so the caller
        // sees kUnansweredStemFormat in each slot.
        for (std::int32_t& value : out->values)
            value = kUnansweredStemFormat;
    }
    // Returned even when out is null, so a caller must treat this query as unanswered and not read
    // formats from it.
    return kErrQueryUnanswered;
}

// ---- slots 23-31 ----

std::int32_t CProcessGroupInterface::SetHostCallback(HostCallbackProc callback)
{
    // Stored module-wide, so one callback serves every instance. Passing null makes each later
    // request return kErrNoHostCallback.
    gHostCallback = callback;
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine15(TypeID /*type*/, InstanceID /*instance*/, EventRecord* /*event*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine16()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetTypeOutputCount(TypeID /*type*/, InstanceID /*instance*/, std::int16_t* out)
{
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine18()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::CreateProcess(TypeID /*type*/, std::int32_t* /*outInstance*/)
{
    // Returns kNoErr but leaves outInstance unwritten, so the caller's variable keeps whatever it
    // held.
    return kNoErr;
}

std::int32_t CProcessGroupInterface::DeleteProcess(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine144(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall31()
{
    return kNoErr;
}

// ---- slots 32-45: listing, formats, connections ----

std::int32_t CProcessGroupInterface::GetNumListedTypes(std::int16_t* out)
{
    // No types are listed: the count written is 0.
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetInputFormat(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*format*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetOutputFormat(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*format*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine79(TypeID /*type*/, std::int16_t* out)
{
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall36(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                         std::int32_t /*b*/, std::int32_t /*c*/, std::int32_t /*d*/,
                                                         std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall37(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                         std::int32_t /*b*/, std::int32_t /*c*/, std::int32_t /*d*/)
{
    // The only routine in this file that returns kErrInterfaceDefault; nothing is written back.
    return kErrInterfaceDefault;
}

std::int32_t CProcessGroupInterface::IsInputConnected(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                      std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::IsOutputFree(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                  std::uint8_t* out)
{
    // Reports the output as free (1), while the connection queries on either side answer 0.
    SetOut(out, std::uint8_t{1});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::IsOutputConnected(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                       std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ConnectInput(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                  std::int32_t /*conversant*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ConnectOutput(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                   std::int32_t /*conversant*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::DisconnectInput(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::DisconnectOutput(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall45()
{
    return kNoErr;
}

// ---- slots 46-49 ----

std::int32_t CProcessGroupInterface::HostRoutine35(std::int32_t* out, char** /*text*/)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count,
                                                    std::uint32_t* out2)
{
    SetOut(out, 0);
    // Both conditions must hold. Any other query, or a count of zero or less, leaves out at 0 and
    // out2 untouched. Example: query 21 with count 1 gives out 1 and out2 27; query 21 with count
    // 0 gives out 0.
    if (query == kQueryWithAnswer27 && count > 0)
    {
        SetOut(out, 1);
        SetOut(out2, std::uint32_t{27});
    }
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine36(std::int32_t* out1, std::int32_t* inOut2, TypeID /*type*/,
                                                   InstanceID /*instance*/, std::int32_t /*value*/)
{
    // Both outputs are zeroed, inOut2 included, so any value the caller put there on input is
    // replaced.
    SetOut(out1, 0);
    SetOut(inOut2, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine37(std::int32_t* out1, std::int32_t* inOut2, TypeID /*type*/,
                                                   InstanceID /*instance*/, std::int32_t /*value*/)
{
    SetOut(out1, 0);
    SetOut(inOut2, 0);
    return kNoErr;
}

// ---- slots 50-55: requests to the host ----

std::int32_t CProcessGroupInterface::SendHostRequest10(std::int32_t* out1, std::int32_t* out2, std::int16_t a,
                                                       std::int16_t b, std::int16_t c, std::int16_t d)
{
    // The choice between request 10 and request 17 is made in SendRequest10, from a host gestalt.
    return SendRequest10(out1, out2, a, b, c, d);
}

std::int32_t CProcessGroupInterface::SendHostRequest11(std::int32_t a, std::int32_t b)
{
    // Appends the stored host data as a third word. It is whatever SetHostData last set, so
    // calling this before SetHostData sends the member's initial value.
    return SendHostRequest(kRequest11, {Word(a), Word(b), Word(mHostData)});
}

std::int32_t CProcessGroupInterface::SendHostRequest12(std::int32_t a, std::int32_t b, std::int32_t c, void* p)
{
    // Four words in argument order. The pointer is sent as its address only; the data it points to
    // is not copied into the block.
    return SendHostRequest(kRequest12, {Word(a), Word(b), Word(c), Word(p)});
}

std::int32_t CProcessGroupInterface::SendHostRequest14(std::int32_t a, std::int32_t b)
{
    // Pads with two zero words, so the block has the same four-word size as requests 12 and 19.
    return SendHostRequest(kRequest14, {Word(a), Word(b), 0, 0});
}

std::int32_t CProcessGroupInterface::SendHostRequest19(std::int32_t a, std::int32_t b, void* p)
{
    // The pointer goes third and a zero word fourth, keeping the four-word size.
    return SendHostRequest(kRequest19, {Word(a), Word(b), Word(p), 0});
}

std::int32_t CProcessGroupInterface::SendHostRequest20(std::int32_t a, std::int32_t b)
{
    // Same layout as request 14: two arguments followed by two zero words.
    return SendHostRequest(kRequest20, {Word(a), Word(b), 0, 0});
}

// ---- slots 56-72: controls ----

std::int32_t CProcessGroupInterface::GetNumControls(TypeID /*type*/, InstanceID /*instance*/, std::int16_t* out)
{
    // The control count is 0, so a host that trusts this count has no control index to pass to the
    // control routines below.
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::BypassControlIndex(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* out)
{
    // Writes bypass index 0 even though the control count is 0.
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::IsControlAutomatable(TypeID /*type*/, InstanceID /*instance*/,
                                                          std::int32_t /*control*/, std::int16_t* out)
{
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlNumSteps(TypeID /*type*/, InstanceID /*instance*/,
                                                        std::int32_t /*control*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlName(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                    char* out)
{
    WritePascalText(reinterpret_cast<unsigned char*>(out), "", 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ControlNameFitting(TypeID /*type*/, InstanceID /*instance*/,
                                                        std::int32_t /*control*/, char* out, std::int32_t /*maxLength*/,
                                                        std::uint32_t /*flags*/, std::int16_t* /*outResult*/)
{
    WritePascalText(reinterpret_cast<unsigned char*>(out), "", 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlValue(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                     std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetControlValue(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                     std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetAutoTimeRamp(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                     SFicAutoTimeRampData* /*ramp*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall65(TypeID /*type*/, InstanceID /*instance*/,
                                                         std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall66(TypeID /*type*/, InstanceID /*instance*/,
                                                         std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine120(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*value*/,
                                                    std::int16_t /*small*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall68(TypeID /*type*/, InstanceID /*instance*/,
                                                         std::uint32_t /*value*/, std::int16_t /*a*/,
                                                         std::int16_t /*b*/, std::int16_t /*c*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine129(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*value*/,
                                                    std::int16_t /*small*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine166(TypeID /*type*/, InstanceID /*instance*/, char* /*text*/,
                                                    std::int32_t* /*out*/)
{
    // Returns kErrDefault without writing out, so the caller's variable is unchanged.
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine167(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine75()
{
    return kNoErr;
}

// ---- slots 73-92: bypass, category, meters ----

std::int32_t CProcessGroupInterface::SetMasterBypass(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                     std::uint8_t /*on*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::BypassEngaged(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                   std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine50(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*value*/,
                                                   std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine52(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*value*/,
                                                   std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine133(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*a*/,
                                                    std::uint32_t /*b*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetTypeCategory(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine135(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*value*/,
                                                    std::uint32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetNumMeters(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* out)
{
    // The meter count is 0 for every type and instance.
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetMeterValues(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*first*/,
                                                    std::int32_t* out)
{
    // Writes one value at out, whatever first is; nothing past that first element is touched.
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine55(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*meter*/,
                                                   char* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetMeterOrientation(TypeID /*type*/, InstanceID /*instance*/,
                                                         std::int32_t /*meter*/, EMeterOrientation* out)
{
    // Writes 0 through out, whatever meter is asked about.
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetMeterType(TypeID /*type*/, InstanceID /*instance*/, EMeterType /*meterType*/,
                                                  std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetMeterOfType(TypeID /*type*/, InstanceID /*instance*/, EMeterType /*meterType*/,
                                                    std::int32_t /*index*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HasClipped(TypeID /*type*/, InstanceID /*instance*/, std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ClearClip(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine160(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine161(TypeID /*type*/, InstanceID /*instance*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine162(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    void* /*p*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine163(TypeID /*type*/, InstanceID /*instance*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine164(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/)
{
    return kNoErr;
}

// ---- slots 93-102: chunks ----

std::int32_t CProcessGroupInterface::GetNumChunks(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    // Returns kNoErr without writing out, so the caller's count is left as it was; the other chunk
    // routines likewise leave their outputs unwritten.
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetChunkID(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                std::uint32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetChunkName(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*chunk*/,
                                                  std::uint8_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetChunkSize(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*chunk*/,
                                                  std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetChunk(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*chunk*/,
                                              SFicPlugInChunk* /*record*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SetChunk(TypeID /*type*/, InstanceID /*instance*/, std::uint32_t /*chunk*/,
                                              SFicPlugInChunk* /*record*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::CompareChunk(TypeID /*type*/, InstanceID /*instance*/, SFicPlugInChunk* /*record*/,
                                                  std::uint8_t* out)
{
    SetOut(out, std::uint8_t{0});
    // Zeroes the flag but returns kErrBadSelector, so the caller must check the returned code
    // before using the flag.
    return kErrBadSelector;
}

std::int32_t CProcessGroupInterface::HostRoutine165(TypeID /*type*/, InstanceID /*instance*/, char* /*text*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine171(TypeID /*type*/, InstanceID /*instance*/, void* /*p*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlChangeCount(TypeID /*type*/, InstanceID /*instance*/,
                                                           std::int32_t* /*out*/)
{
    // Returns kNoErr and leaves out unwritten.
    return kNoErr;
}

// ---- slots 103-125: matching, flags, kinds, gestalts ----

std::int32_t CProcessGroupInterface::FindMatchingType(SFicPlugInSpec* /*spec*/, std::int32_t /*a*/, std::int32_t /*b*/)
{
    // Returns kErrNotEffectType for every spec, so no type ever matches through this interface.
    return kErrNotEffectType;
}

std::int32_t CProcessGroupInterface::FindMatchingTypeForFormats(SFicPlugInSpec* /*spec*/, std::int32_t /*x*/,
                                                                std::int32_t /*inCount*/, std::int32_t /*outCount*/,
                                                                std::int32_t /*inStereo*/, std::int32_t /*outStereo*/)
{
    // Same answer as FindMatchingType, whatever the format counts.
    return kErrNotEffectType;
}

std::int32_t CProcessGroupInterface::HostRoutine69(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine71(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*value*/,
                                                   std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine70(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine72(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::SendHostRequest15(std::int32_t a, void* p)
{
    // Only two words, so this block is half the size of request 12's.
    return SendHostRequest(kRequest15, {Word(a), Word(p)});
}

std::int32_t CProcessGroupInterface::GetGroupInfo(std::int32_t /*value*/, std::int32_t /*kind*/, void* /*out*/)
{
    // Returns kErrDefault and leaves out unwritten.
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine80(TypeID /*type*/, InstanceID /*instance*/, std::int16_t* out)
{
    SetOut(out, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine145(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ListTypesOfKind(std::int32_t /*kind*/)
{
    // Returns kErrDefault for every kind.
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::GetTypeKind(TypeID /*type*/, std::int32_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::GetGestalt(TypeID /*type*/, std::int32_t /*code*/, std::int32_t* /*inOut*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::GetProcessModeText(TypeID /*type*/, InstanceID /*instance*/,
                                                        std::int32_t /*selector*/, std::uint8_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine94(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*a*/,
                                                   std::int16_t /*b*/, char* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine95(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*a*/,
                                                   std::int16_t /*b*/, char* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall119(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*a*/,
                                                          std::int16_t /*b*/, std::int16_t /*c*/, std::int16_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall120(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*a*/,
                                                          std::int16_t /*b*/, std::int16_t /*c*/, std::int16_t /*d*/,
                                                          char* /*text*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine101(TypeID /*type*/, InstanceID /*instance*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine102(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine103(TypeID /*type*/, InstanceID /*instance*/, std::int16_t /*a*/,
                                                    std::int32_t /*b*/, std::int32_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine104(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine105(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    return kErrDefault;
}

// ---- slots 126-145: control values and more queries ----

std::int32_t CProcessGroupInterface::AddToControlValue(TypeID /*type*/, InstanceID /*instance*/,
                                                       std::int32_t /*control*/, std::int32_t /*delta*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine82(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                   std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine85(TypeID /*type*/, InstanceID /*instance*/, void** out)
{
    // Hands back a null pointer, so the caller gets no object.
    SetOut(out, static_cast<void*>(nullptr));
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine86(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                   void** out)
{
    SetOut(out, static_cast<void*>(nullptr));
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine88(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                   std::int32_t* out)
{
    // Answers 1 where the neighbouring control queries answer 0.
    SetOut(out, 1);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine89(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                   std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall132(TypeID /*type*/, InstanceID /*instance*/,
                                                          std::int32_t /*control*/, std::int32_t /*value*/, char* out,
                                                          std::int32_t /*length*/)
{
    WritePascalText(reinterpret_cast<unsigned char*>(out), "", 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReservedGroupCall133(TypeID /*type*/, InstanceID /*instance*/,
                                                          std::int32_t /*control*/, char* /*text*/, std::int32_t* out)
{
    SetOut(out, 0);
    // Like CompareChunk: the output is zeroed, but kErrBadSelector is the result to check.
    return kErrBadSelector;
}

std::int32_t CProcessGroupInterface::HostRoutine126(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                    std::int16_t* out1, std::int16_t* out2)
{
    SetOut(out1, std::int16_t{0});
    SetOut(out2, std::int16_t{0});
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine127(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*control*/,
                                                    std::int16_t /*a*/, std::int16_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ApplyControlValue(TypeID /*type*/, InstanceID /*instance*/,
                                                       std::int32_t /*control*/, std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::AddToControlValueFromHost(TypeID /*type*/, InstanceID /*instance*/,
                                                               std::int32_t /*control*/, std::int32_t /*delta*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlAtPoint(TypeID /*type*/, InstanceID /*instance*/, Point /*where*/,
                                                       std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetControlDefaultValue(TypeID /*type*/, InstanceID /*instance*/,
                                                            std::int32_t /*control*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine156(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/, std::int32_t /*c*/, std::int32_t* /*out*/)
{
    // The only routine in this file that returns kErrUnsupported.
    return kErrUnsupported;
}

std::int32_t CProcessGroupInterface::HostRoutine59(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                   std::int32_t /*b*/, std::int16_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine122(std::int32_t /*a*/, std::int32_t b)
{
    // Only b is kept, in mHostContextValue; a is ignored.
    mHostContextValue = b;
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine123(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    SASPRegion* /*region*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine124(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    SASPRegion* /*region*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine130(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/)
{
    return kNoErr;
}

// ---- slots 146-150: the group lock and the interface version ----

std::int32_t CProcessGroupInterface::AcquireGroupLock()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::TryAcquireGroupLock()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::ReleaseGroupLock()
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::YieldGroupLock()
{
    // Delegates to YieldLock, which releases every nesting level, lets the host wait, and restores
    // the levels.
    return YieldLock();
}

std::int32_t CProcessGroupInterface::SetInterfaceVersion(std::int32_t version)
{
    // Writes the shared version, which InterfaceVersion then returns on every instance until the
    // next constructor or call replaces it.
    gInterfaceVersion = version;
    return kNoErr;
}

// ---- slots 151-168: plug-in specs, stems, files ----

std::int32_t CProcessGroupInterface::SetPlugInSpec(TypeID /*type*/, InstanceID /*instance*/, SFicPlugInSpec* /*spec*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetPlugInSpec(TypeID /*type*/, InstanceID /*instance*/, SFicPlugInSpec* /*spec*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine141(TypeID /*type*/, InstanceID /*instance*/, SFicPlugInSpec* /*spec*/,
                                                    std::int32_t /*a*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine142(TypeID /*type*/, InstanceID /*instance*/, SFicPlugInSpec* /*spec*/,
                                                    std::int32_t /*a*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine143(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine151(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine152(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine153(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine154(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine155(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::HostRoutine157(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*a*/,
                                                    std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcessGroupInterface::GetNumStems(TypeID /*type*/, InstanceID /*instance*/, std::int32_t* /*out*/)
{
    // Returns kErrDefault and writes no stem count.
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::GetStemInfo(TypeID /*type*/, InstanceID /*instance*/, std::int32_t /*index*/,
                                                 SFicPlugInStemInfo* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine168(TypeID /*type*/, InstanceID /*instance*/, void* /*p*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine169(TypeID /*type*/, InstanceID /*instance*/, SFileList* /*a*/,
                                                    SFileList* /*b*/)
{
    // Returns kErrDefault; neither file list is read or written.
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine170(TypeID /*type*/, InstanceID /*instance*/, SFileList* /*a*/,
                                                    SFileList* /*b*/, std::uint8_t /*flag*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine173(TypeID /*type*/, InstanceID /*instance*/)
{
    return kErrDefault;
}

std::int32_t CProcessGroupInterface::HostRoutine172(TypeID /*type*/, InstanceID /*instance*/, IACFUnknown** out)
{
    // Writes a null interface pointer, so the caller receives no object.
    SetOut(out, static_cast<IACFUnknown*>(nullptr));
    return kNoErr;
}

// ---- slots 169-171 ----

std::int32_t CProcessGroupInterface::GetTimeCodeKind()
{
    // Returns the kind from the last SetTimeCode call that had a non-null record.
    return mTimeCodeKind;
}

std::int32_t CProcessGroupInterface::GetTimeCodeValue()
{
    // Paired with GetTimeCodeKind: both come from the same SetTimeCode record.
    return mTimeCodeValue;
}

std::int32_t CProcessGroupInterface::GetSampleRate()
{
    // Returns the rate from the last SetSampleRate call on this instance.
    return mSampleRate;
}

// ---- slot 172: the deleting destructor ----

CProcessGroupInterface::~CProcessGroupInterface() = default;

// ---- host data and module-wide values ----

void CProcessGroupInterface::SetHostData(void* data)
{
    // Only the pointer is kept; it is not copied or owned. It is later sent as a word in requests
    // 10, 11 and 17, so the data must outlive those requests.
    mHostData = data;
}

std::int32_t CProcessGroupInterface::InterfaceVersion()
{
    // Reads the module-wide value, so every instance answers the same.
    return gInterfaceVersion;
}

HostCallbackProc CProcessGroupInterface::HostCallback()
{
    // Returns the module-wide callback, which may still be null.
    return gHostCallback;
}

// ---- helpers: request blocks and the lock's yield ----

std::int32_t CProcessGroupInterface::SendHostRequest(std::int16_t selector, std::initializer_list<std::uintptr_t> words,
                                                     std::initializer_list<std::int16_t> values)
{
    // Checked first, so nothing is allocated when no callback has been set.
    if (!gHostCallback)
        return kErrNoHostCallback;
    // The handle routines come from HostLibraries(). Each is tested before use, so a missing
    // routine is skipped rather than called.
    const HostLibraryTable& host = HostLibraries();
    // Words come first, then 16-bit values, with no padding between. Example on a 64-bit build:
    // request 17 has 3 words and 4 values, so 3*8 + 4*2 = 32 bytes; request 11 has 3 words and no
    // values, so 24 bytes.
    const std::size_t size = words.size() * sizeof(std::uintptr_t) + values.size() * sizeof(std::int16_t);
    // Without a NewHandle routine the handle stays null, and the check below fails the request.
    HostHandle handle = host.NewHandle ? host.NewHandle(static_cast<std::int32_t>(size)) : nullptr;
    // Both the handle and the block it refers to must exist. If either is missing,
    // kErrNoRequestHandle is returned before the callback runs.
    if (!handle || !*handle)
        return kErrNoRequestHandle;
    // The block stays locked while it is filled and while the callback reads it, and is unlocked
    // only after the callback returns.
    if (host.LockHandle)
        host.LockHandle(handle);
    // The pointer is taken after locking, so all writes go into the locked block.
    unsigned char* block = static_cast<unsigned char*>(*handle);
    for (std::uintptr_t word : words)
    {
        // memcpy stores each word whatever the block's alignment, then the cursor moves on by one
        // word.
        std::memcpy(block, &word, sizeof word);
        block += sizeof word;
    }
    for (std::int16_t value : values)
    {
        // Values follow the words in the order given, two bytes each.
        std::memcpy(block, &value, sizeof value);
        block += sizeof value;
    }
    // The callback gets the selector, a null second argument and the handle. Its 16-bit answer
    // becomes this method's result, sign-extended to 32 bits.
    const std::int16_t answer = gHostCallback(selector, nullptr, handle);
    // Unlocks and then disposes, after the callback has returned. The host must not keep the
    // handle, or pointers into its block, past the call.
    if (host.UnlockHandle)
        host.UnlockHandle(handle);
    if (host.DisposeHandle)
        host.DisposeHandle(handle);
    return answer;
}

std::int32_t CProcessGroupInterface::SendRequest10(std::int32_t* out1, std::int32_t* out2, std::int16_t a,
                                                   std::int16_t b, std::int16_t c, std::int16_t d)
{
    // Outputs are cleared first, so the caller sees zeros when the request fails or the host
    // writes nothing.
    SetOut(out1, 0);
    SetOut(out2, 0);
    std::intptr_t takesRequest17 = 0;
    const HostLibraryTable& host = HostLibraries();
    // Request 17 is chosen only when the host offers FicGestalt, the gestalt call returns kNoErr
    // and its answer is nonzero. Any other outcome falls back to request 10.
    const bool use17 =
        host.FicGestalt && host.FicGestalt(kGestaltRequest17, &takesRequest17) == kNoErr && takesRequest17 != 0;
    // Request 17 carries the four 16-bit arguments in reverse order, d first and a last, after the
    // three words.
    if (use17)
        return SendHostRequest(kRequest17, {Word(out1), Word(out2), Word(mHostData)}, {d, c, b, a});
    // Request 10 has the same block size and layout but sends four zeros, so a through d never
    // reach the host on this path.
    return SendHostRequest(kRequest10, {Word(out1), Word(out2), Word(mHostData)}, {0, 0, 0, 0});
}

std::int32_t CProcessGroupInterface::YieldLock()
{
    // The lock is taken once, so the release that follows reports the depth from a known held
    // state.
    AcquireGroupLock();
    // The release's result is treated as the remaining nesting depth. The loop below keeps
    // releasing until a release reports zero or less.
    const std::int32_t nesting = ReleaseGroupLock();
    // Example: if the first release returns 2, further releases run until one returns 0, and after
    // the wait the lock is taken twice.
    for (std::int32_t level = nesting; level > 0;)
        level = ReleaseGroupLock();
    WaitScratch scratch{};
    // The host's wait runs with the lock fully released. If the host offers no wait routine, the
    // lock is released and retaken with nothing in between.
    if (HostLibraries().WaitNextEvent)
        HostLibraries().WaitNextEvent(/*zero=*/0, &scratch);
    // Takes the lock nesting times, restoring the depth recorded before the wait; a depth of 0 or
    // less takes nothing.
    for (std::int32_t i = 0; i < nesting; ++i)
        AcquireGroupLock();
    // Returns kNoErr whatever the lock calls or the wait returned.
    return kNoErr;
}
