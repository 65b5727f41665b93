/*
 * Keeps one process type's list of CProcess instances and answers the group's calls for the type
 * and for each instance. Settings the group broadcasts (sample rate, time code and a few other
 * values) are stored here and then pushed to every instance through EachProcess. Calls that name
 * an instance look it up by InstanceID in mProcesses and are forwarded through ForwardOr, which
 * turns a missing instance into an error code or a zero answer. Resources named after the type's
 * four-character ID are read from the module's resource file, copied into owned blocks and kept in
 * a small cache that evicts the least recently used slot. Instances leave the list before they are
 * released, and the destructor releases any that remain.
 */
#include "protools/CProcessType.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>

#include "protools/GroupRoutines.h"
#include "protools/CDAEError.h"
#include "protools/CProcess.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/CUnknown.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"

// Resource types that CreateProcess loads ahead through PreloadResources; GetCachedResource loads
// any other type on demand. The array's size is kResourceCacheSize, so it lists one type per cache
// slot.
const FourCharCode CProcessType::kPreloadedResourceTypes[kResourceCacheSize] = {
    MakeFourCharCode("PgTL"), MakeFourCharCode("MkTL"), MakeFourCharCode("PcTL"), MakeFourCharCode("FrTL"),
    MakeFourCharCode("HgTL"), MakeFourCharCode("DgEQ"), MakeFourCharCode("DgCP"), MakeFourCharCode("DgGT"),
    MakeFourCharCode("BkCS"), MakeFourCharCode("BkSF")};

namespace
{
// Key given to every cache slot at construction, marking it as not yet holding any resource type.
constexpr FourCharCode kEmptyCacheKey = MakeFourCharCode("----");
// The type ID GetTypeID reports; GetResourceName spells its four bytes out as the resource name to
// search for.
constexpr TypeID kProcessTypeID = MakeFourCharCode("lCws");
// Starting value for the ID in GetResourceName; it is only read if GetTypeID leaves it unwritten.
constexpr TypeID kBlankTypeID = MakeFourCharCode("    ");
constexpr char kUnnamed[] = "Unnamed";
// Written into every slot of the stem-format record before the gestalt query, so slots that
// nothing fills keep this value.
constexpr std::int32_t kUnansweredStemFormat = -100;
// Gestalt selector GetStemFormats passes to GetGestalt.
constexpr std::int32_t kGestaltStemFormats = 29;
// Gestalt selector GetCategory passes to GetGestalt.
constexpr std::int32_t kGestaltCategory = 21;
// Without a group: the interface's own starting values.
constexpr std::int32_t kDefaultSampleRate = 44100;
// Time-code kind used when no group exists at construction; the value is taken as it stands.
constexpr std::int32_t kDefaultTimeCodeKind = 5;

// The resource of that type and name in the selected file, detached from
// it; null when there is none.
HostHandle FindNamedResource(FourCharCode type, const unsigned char* name)
{
    // Every host entry point is an optional pointer; without these three the search cannot verify
    // or release a handle, so it gives up with null.
    const HostLibraryTable& host = HostLibraries();
    if (!host.GetNamedResource || !host.GetResourceInfo || !host.ReleaseResource)
        return nullptr;
    // A lookup by name can return a resource whose stored name differs from the one asked for, so
    // the name is read back and compared below.
    HostHandle found = host.GetNamedResource(type, name);
    if (found)
    {
        std::int16_t id = 0;
        FourCharCode foundType = 0;
        unsigned char foundName[256] = {};
        // The ID and type are only needed as out-parameters of GetResourceInfo; only the name is
        // compared.
        host.GetResourceInfo(found, &id, &foundType, foundName);
        // On a mismatch the first handle is released and every resource of the type is scanned for
        // an exact name match.
        if (!EqualPStrings(foundName, name))
        {
            host.ReleaseResource(found);
            found = nullptr;
            // With no CountResources entry the count is 0 and the scan never runs, so the result
            // stays null.
            const std::int16_t count = host.CountResources ? host.CountResources(type) : 0;
            // Indices run from the count down to 1, so the match kept is the one with the highest
            // index; the loop also stops at once if GetIndexedResource is missing.
            for (std::int16_t index = count; index >= 1 && host.GetIndexedResource; --index)
            {
                HostHandle candidate = host.GetIndexedResource(index, type);
                if (!candidate)
                    continue;
                unsigned char candidateName[256] = {};
                host.GetResourceInfo(candidate, &id, &foundType, candidateName);
                // Once a match is held, every later candidate, matching or not, is released, so at
                // most one handle survives the scan.
                if (!found && EqualPStrings(candidateName, name))
                    found = candidate;
                else
                    host.ReleaseResource(candidate);
            }
        }
    }
    // Detaching is skipped when the handle is null or the host has no DetachResource; LoadResource
    // later disposes the handle either way.
    if (found && host.DetachResource)
        host.DetachResource(found);
    return found;
}
} // namespace

// ---- construction and the group's calls ----

CProcessType::CProcessType()
    : mSampleRate(PlugInGroup() ? PlugInGroup()->GetSampleRate() : kDefaultSampleRate),
      mTimeCodeKind(PlugInGroup() ? PlugInGroup()->GetTimeCodeKind() : kDefaultTimeCodeKind),
      mTimeCodeValue(PlugInGroup() ? PlugInGroup()->GetTimeCodeValue() : 0)
{
    // Each slot starts empty: no block, size 0, the empty key and a last use of 0. The 0 lets an
    // empty slot lose to any used slot when GetCachedResource picks one to evict.
    for (CacheEntry& entry : mResourceCache)
        entry = {nullptr, 0, kEmptyCacheKey, 0};
}

// Any instances still listed are terminated and released here, so the type owns every instance in
// mProcesses.
CProcessType::~CProcessType()
{
    DeleteAllProcesses();
}

void CProcessType::InitializeType()
{
}

// The list is swapped out before any release, so mProcesses is already empty while instances are
// torn down. A call that reaches FindProcess or RemoveProcess during a release then sees an empty
// list instead of the vector being iterated.
void CProcessType::DeleteAllProcesses()
{
    std::vector<CProcess*> processes;
    processes.swap(mProcesses);
    for (CProcess* process : processes)
        ReleaseProcess(process);
}

void CProcessType::SetOwnerGroup(CProcessGroup* group)
{
    mOwnerGroup = group;
}

// The stored index and every live instance's index are updated together, so instances always
// report their type's current slot.
void CProcessType::SetTypeIndex(std::int16_t index)
{
    mTypeIndex = index;
    for (CProcess* process : mProcesses)
        process->SetTypeIndex(index);
}

// The index is given twice, through the optional out-pointer and as the return value, widened from
// 16 to 32 bits.
std::int32_t CProcessType::GetTypeIndex(std::int16_t* out)
{
    SetOut(out, mTypeIndex);
    return mTypeIndex;
}

std::int32_t CProcessType::GetNumProcesses()
{
    return static_cast<std::int32_t>(mProcesses.size());
}

// ---- identity and description ----

std::int32_t CProcessType::GetTypeName(std::int32_t maxLength, unsigned char* out)
{
    // The name is always the fixed text, written as a Pascal string limited by maxLength; the call
    // always answers kNoErr.
    WritePascalText(out, kUnnamed, maxLength);
    return kNoErr;
}

std::int32_t CProcessType::GetTypeID(TypeID* out)
{
    SetOut(out, kProcessTypeID);
    return kNoErr;
}

std::int32_t CProcessType::GetKind(std::int32_t* out)
{
    SetOut(out, mKind);
    return kNoErr;
}

// The selector is ignored and the answer is always 0, which makes GetCategory report category 0
// and GetStemFormats return kNoErr.
std::int32_t CProcessType::GetGestalt(std::int32_t /*code*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

// The category comes from the gestalt answer for kGestaltCategory, reinterpreted as unsigned; the
// gestalt call's status is returned unchanged.
std::int32_t CProcessType::GetCategory(InstanceID /*ignored*/, std::uint32_t* out)
{
    std::int32_t category = 0;
    const std::int32_t answer = GetGestalt(kGestaltCategory, &category);
    SetOut(out, static_cast<std::uint32_t>(category));
    return answer;
}

// Every value in the record is first set to kUnansweredStemFormat, and nothing here writes any
// other value. The return depends only on the gestalt answer: a nonzero answer gives
// kErrQueryUnanswered, a zero answer gives kNoErr.
std::int32_t CProcessType::GetStemFormats(SFicPlugInStemFormats* out)
{
    if (out)
        std::fill(std::begin(out->values), std::end(out->values), kUnansweredStemFormat);
    std::int32_t answersStems = 0;
    GetGestalt(kGestaltStemFormats, &answersStems);
    return answersStems != 0 ? kErrQueryUnanswered : kNoErr;
}

std::int32_t CProcessType::Routine25(std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessType::Routine79(std::int16_t* out)
{
    SetOut<std::int16_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcessType::Routine59()
{
    return kNoErr;
}

// Both inputs are ignored; the answer written is always 1.
std::int32_t CProcessType::Routine133(std::uint32_t /*a*/, std::uint32_t /*b*/, std::int32_t* out)
{
    SetOut(out, 1);
    return kNoErr;
}

// Unlike the SetOut routines, this one needs both outputs: if either pointer is null it returns
// kErrNullOutput and writes neither.
std::int32_t CProcessType::Routine166(InstanceID /*ignored*/, char* byteOut, std::int32_t* wordOut)
{
    if (!byteOut || !wordOut)
        return kErrNullOutput;
    *byteOut = 0;
    *wordOut = 0;
    return kNoErr;
}

// A null output gives kErrNullOutput; otherwise 0 is written and kNoErr returned.
std::int32_t CProcessType::Routine167(InstanceID /*ignored*/, std::int32_t* out)
{
    if (!out)
        return kErrNullOutput;
    *out = 0;
    return kNoErr;
}

// ---- calling every instance, or the one named ----

template <typename Operation>
std::int32_t CProcessType::EachProcess(Operation operation)
{
    // Holds the first non-kNoErr answer. Every instance is still called after a failure, so one
    // failing instance does not stop the broadcast.
    std::int32_t first = kNoErr;
    for (CProcess* process : mProcesses)
    {
        const std::int32_t answer = operation(*process);
        // Example with answers 0, -5, -7: first stays kNoErr after 0, becomes -5, then keeps -5.
        // An empty list returns kNoErr.
        if (first == kNoErr)
            first = answer;
    }
    return first;
}

// Finds the named instance and calls member on it; a missing instance returns the caller's chosen
// code and calls nothing.
template <typename Member, typename... Args>
std::int32_t CProcessType::ForwardOr(std::int32_t missing, InstanceID instance, Member member, Args... args)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return missing;
    // Members that return nothing count as success, so a lambda or void member gives kNoErr
    // whenever the instance exists; other members' int32 answers pass straight through.
    if constexpr (std::is_void_v<std::invoke_result_t<Member, CProcess&, Args...>>)
    {
        std::invoke(member, *process, args...);
        return kNoErr;
    }
    else
    {
        return std::invoke(member, *process, args...);
    }
}

template <typename Member, typename... Args>
std::int32_t CProcessType::ForwardToProcess(InstanceID instance, Member member, Args... args)
{
    // Used for calls where an unknown instance is an error for the host.
    return ForwardOr(kErrNoSuchProcess, instance, member, args...);
}

template <typename Member, typename... Args>
std::int32_t CProcessType::ForwardOrZero(InstanceID instance, Member member, Args... args)
{
    // Used for calls where an unknown instance is quietly answered with kNoErr.
    return ForwardOr(kNoErr, instance, member, args...);
}

// ---- values broadcast by the group ----

std::int32_t CProcessType::SetSampleRate(std::int32_t rate)
{
    // Stored first so the type keeps the rate for later queries, then pushed to each instance; the
    // result is EachProcess's first error.
    mSampleRate = rate;
    return EachProcess([rate](CProcess& process) { return process.SetSampleRate(rate); });
}

std::int32_t CProcessType::Routine125(std::int32_t value)
{
    // Remembered on the type as well as passed to every instance.
    mRoutine125Value = value;
    return EachProcess([value](CProcess& process) { return process.Routine125(value); });
}

std::int32_t CProcessType::SetTimeCode(const SFicTimeCodeInfo* info)
{
    // A null info leaves the stored kind and value unchanged, but the null pointer is still passed
    // to every instance.
    if (info)
    {
        mTimeCodeKind = info->kind;
        mTimeCodeValue = info->value;
    }
    return EachProcess([info](CProcess& process) { return process.SetTimeCode(info); });
}

std::int32_t CProcessType::Routine69(std::uint8_t flag)
{
    return EachProcess([flag](CProcess& process) { return process.Routine69(flag); });
}

std::int32_t CProcessType::Routine72(std::uint8_t flag)
{
    return EachProcess([flag](CProcess& process) { return process.Routine72(flag); });
}

std::int32_t CProcessType::Routine122(std::int32_t first, std::int32_t second)
{
    // Only the second argument is kept on the type; both go to every instance.
    mRoutine122Value = second;
    return EachProcess([first, second](CProcess& process) { return process.Routine122(first, second); });
}

std::int32_t CProcessType::GroupEventHook1()
{
    return kNoErr;
}

std::int32_t CProcessType::GroupEventHook2()
{
    return kNoErr;
}

// ---- instances ----

std::int32_t CProcessType::CreateProcess(std::int32_t* outInstance)
{
    // Resources are preloaded unless the module was opened through IsOpenedByWinPlugInOpen's path;
    // in that case they are loaded on first use from GetCachedResource.
    if (!IsOpenedByWinPlugInOpen())
        PreloadResources();
    // In this class AddNewProcess adds nothing, leaves outInstance unwritten and answers kNoErr.
    return AddNewProcess(outInstance);
}

std::int32_t CProcessType::DeleteProcess(InstanceID instance)
{
    // Unknown or non-positive IDs give kErrNoSuchProcess and change nothing.
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    // The instance leaves the list before it is released, so the list never holds a pointer to a
    // released instance.
    RemoveProcess(process);
    ReleaseProcess(process);
    return kNoErr;
}

// Accepts the out-pointer without writing to it and answers kNoErr.
std::int32_t CProcessType::AddNewProcess(std::int32_t* /*outInstance*/)
{
    return kNoErr;
}

// An unknown instance throws CDAEError from ProcessOrThrow instead of returning an error code, so
// callers must be ready to catch it.
std::int32_t CProcessType::GetInstanceWordA(InstanceID instance, std::int32_t* out)
{
    SetOut(out, ProcessOrThrow(instance).GetInstanceWordA());
    return kNoErr;
}

std::int32_t CProcessType::GetInstanceWordB(InstanceID instance, std::int32_t* out)
{
    SetOut(out, ProcessOrThrow(instance).GetInstanceWordB());
    return kNoErr;
}

// ---- forwarded: events, views and resource look-ups ----

// The view routines answer 0 whenever the instance exists, whatever the
// instance's own operation answers.
std::int32_t CProcessType::HandleNullEvent(InstanceID instance, EventRecord* event)
{
    // The lambda returns nothing, so the answer is kNoErr whenever the instance exists, or
    // kErrNoSuchProcess when it does not.
    return ForwardToProcess(instance, [event](CProcess& process) { process.HandleNullEvent(event); });
}

std::int32_t CProcessType::GetViewRect(InstanceID instance, Rect* out)
{
    return ForwardToProcess(instance, &CProcess::GetViewRect, out);
}

std::int32_t CProcessType::SetViewPort(InstanceID instance, OpaqueGrafPtr* port)
{
    return ForwardToProcess(instance, &CProcess::SetViewPort, port);
}

std::int32_t CProcessType::SetViewOrigin(InstanceID instance, Point origin)
{
    // Point is taken by value and copied into the lambda; the instance's own answer is discarded.
    return ForwardToProcess(instance, [origin](CProcess& process) { process.SetViewOrigin(origin); });
}

std::int32_t CProcessType::GetNumControls(InstanceID instance, std::int16_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetNumControls, out);
}

std::int32_t CProcessType::Routine108(InstanceID instance, std::int32_t selector, std::uint8_t* text)
{
    return ForwardToProcess(instance, &CProcess::Routine108, selector, text);
}

std::int32_t CProcessType::Routine120(InstanceID instance, std::uint32_t kind, std::int16_t key)
{
    // A missing instance answers kNoErr rather than kErrNoSuchProcess.
    return ForwardOrZero(instance, &CProcess::Routine120, kind, key);
}

std::int32_t CProcessType::Routine129(InstanceID instance, std::uint32_t kind, std::int16_t key)
{
    return ForwardOrZero(instance, &CProcess::Routine129, kind, key);
}

std::int32_t CProcessType::Routine144(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::Routine144);
}

// Neither the instance nor the event is looked at; the answer is always kNoErr, even for an
// unknown instance.
std::int32_t CProcessType::Routine15(InstanceID /*instance*/, EventRecord* /*event*/)
{
    return kNoErr;
}

std::int32_t CProcessType::DrawView(InstanceID instance, Rect* area)
{
    return ForwardToProcess(instance, &CProcess::DrawView, area);
}

std::int32_t CProcessType::ViewMouseDown(InstanceID instance, EventRecord* event)
{
    return ForwardToProcess(instance, &CProcess::ViewMouseDown, event);
}

std::int32_t CProcessType::ViewKeyDown(InstanceID instance, EventRecord* event, std::uint8_t* handled)
{
    return ForwardToProcess(instance, &CProcess::ViewKeyDown, event, handled);
}

std::int32_t CProcessType::ActivateView(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::ActivateView);
}

std::int32_t CProcessType::DeactivateView(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::DeactivateView);
}

// ---- forwarded: formats and connections ----

std::int32_t CProcessType::SetInputFormat(InstanceID instance, std::int16_t format)
{
    return ForwardToProcess(instance, &CProcess::SetInputFormat, format);
}

std::int32_t CProcessType::SetOutputFormat(InstanceID instance, std::int16_t format)
{
    return ForwardToProcess(instance, &CProcess::SetOutputFormat, format);
}

std::int32_t CProcessType::IsInputConnected(InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::IsInputConnected, index, out);
}

std::int32_t CProcessType::IsOutputFree(InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::IsOutputFree, index, out);
}

std::int32_t CProcessType::IsOutputConnected(InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::IsOutputConnected, index, out);
}

std::int32_t CProcessType::ConnectInput(InstanceID instance, std::int32_t index, std::int32_t conversant)
{
    return ForwardToProcess(instance, &CProcess::ConnectInput, index, conversant);
}

std::int32_t CProcessType::ConnectOutput(InstanceID instance, std::int32_t index, std::int32_t conversant)
{
    return ForwardToProcess(instance, &CProcess::ConnectOutput, index, conversant);
}

std::int32_t CProcessType::DisconnectInput(InstanceID instance, std::int32_t index)
{
    return ForwardToProcess(instance, &CProcess::DisconnectInput, index);
}

std::int32_t CProcessType::DisconnectOutput(InstanceID instance, std::int32_t index)
{
    return ForwardToProcess(instance, &CProcess::DisconnectOutput, index);
}

// ---- forwarded: controls ----

std::int32_t CProcessType::BypassControlIndex(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::BypassControlIndex, out);
}

std::int32_t CProcessType::IsControlAutomatable(InstanceID instance, std::int32_t control, std::int16_t* out)
{
    return ForwardToProcess(instance, &CProcess::IsControlAutomatable, control, out);
}

std::int32_t CProcessType::GetControlNumSteps(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlNumSteps, control, out);
}

std::int32_t CProcessType::GetControlName(InstanceID instance, std::int32_t control, char* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlName, control, out);
}

std::int32_t CProcessType::ControlNameFitting(InstanceID instance, std::int32_t control, char* out,
                                              std::int32_t maxLength, std::uint32_t flags, std::int16_t* outResult)
{
    return ForwardToProcess(instance, &CProcess::ControlNameFitting, control, out, maxLength, flags, outResult);
}

std::int32_t CProcessType::GetControlValue(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlValue, control, out);
}

std::int32_t CProcessType::SetControlValue(InstanceID instance, std::int32_t control, std::int32_t value)
{
    return ForwardToProcess(instance, &CProcess::SetControlValue, control, value);
}

std::int32_t CProcessType::Routine49(InstanceID instance, std::int32_t control, SFicAutoTimeRampData* ramp)
{
    return ForwardToProcess(instance, &CProcess::Routine49, control, ramp);
}

std::int32_t CProcessType::Routine73(InstanceID instance, std::int32_t value)
{
    // Like Routine120, a missing instance is answered with kNoErr.
    return ForwardOrZero(instance, &CProcess::Routine73, value);
}

std::int32_t CProcessType::Routine74(InstanceID instance, std::int32_t value)
{
    return ForwardOrZero(instance, &CProcess::Routine74, value);
}

std::int32_t CProcessType::Routine121(InstanceID instance, std::uint32_t value, std::int16_t a, std::int16_t b,
                                      std::int16_t c)
{
    // A missing instance is answered with kNoErr, and no argument is looked at.
    return ForwardOrZero(instance, &CProcess::Routine121, value, a, b, c);
}

// ---- forwarded: bypass and meters ----

std::int32_t CProcessType::SetMasterBypass(InstanceID instance, std::int32_t control, std::uint8_t on)
{
    return ForwardToProcess(instance, &CProcess::SetMasterBypass, control, on);
}

std::int32_t CProcessType::BypassEngaged(InstanceID instance, std::int32_t control, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::BypassEngaged, control, out);
}

std::int32_t CProcessType::Routine50(InstanceID instance, std::int32_t value, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine50, value, flag);
}

std::int32_t CProcessType::Routine52(InstanceID instance, std::int32_t value, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine52, value, out);
}

std::int32_t CProcessType::Routine135(InstanceID instance, std::uint32_t value, std::uint32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine135, value, out);
}

std::int32_t CProcessType::GetNumMeters(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetNumMeters, out);
}

std::int32_t CProcessType::GetMeterValues(InstanceID instance, std::int32_t first, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetMeterValues, first, out);
}

std::int32_t CProcessType::Routine55(InstanceID instance, std::int32_t meter, char* out)
{
    return ForwardToProcess(instance, &CProcess::Routine55, meter, out);
}

std::int32_t CProcessType::GetMeterOrientation(InstanceID instance, std::int32_t meter, EMeterOrientation* out)
{
    return ForwardToProcess(instance, &CProcess::GetMeterOrientation, meter, out);
}

std::int32_t CProcessType::GetMeterType(InstanceID instance, EMeterType meterType, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetMeterType, meterType, out);
}

std::int32_t CProcessType::GetMeterOfType(InstanceID instance, EMeterType meterType, std::int32_t index,
                                          std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetMeterOfType, meterType, index, out);
}

std::int32_t CProcessType::HasClipped(InstanceID instance, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::HasClipped, out);
}

std::int32_t CProcessType::ClearClip(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::ClearClip);
}

std::int32_t CProcessType::Routine160(InstanceID instance, std::int32_t a, std::int32_t b, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine160, a, b, flag);
}

std::int32_t CProcessType::Routine161(InstanceID instance, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine161, out);
}

std::int32_t CProcessType::Routine162(InstanceID instance, std::int32_t a, void* p, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine162, a, p, out);
}

std::int32_t CProcessType::Routine163(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::Routine163);
}

std::int32_t CProcessType::Routine164(InstanceID instance, std::int32_t a, std::int32_t b)
{
    return ForwardToProcess(instance, &CProcess::Routine164, a, b);
}

// ---- forwarded: chunks ----

std::int32_t CProcessType::GetNumChunks(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetNumChunks, out);
}

std::int32_t CProcessType::GetChunkID(InstanceID instance, std::int32_t index, std::uint32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetChunkID, index, out);
}

std::int32_t CProcessType::GetChunkName(InstanceID instance, std::uint32_t chunk, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetChunkName, chunk, out);
}

std::int32_t CProcessType::GetChunkSize(InstanceID instance, std::uint32_t chunk, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetChunkSize, chunk, out);
}

std::int32_t CProcessType::GetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    return ForwardToProcess(instance, &CProcess::GetChunk, chunk, record);
}

std::int32_t CProcessType::SetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    return ForwardToProcess(instance, &CProcess::SetChunk, chunk, record);
}

std::int32_t CProcessType::CompareChunk(InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out)
{
    return ForwardToProcess(instance, &CProcess::CompareChunk, record, out);
}

std::int32_t CProcessType::Routine165(InstanceID instance, char* text)
{
    return ForwardToProcess(instance, &CProcess::Routine165, text);
}

std::int32_t CProcessType::Routine171(InstanceID instance, void* p)
{
    return ForwardToProcess(instance, &CProcess::Routine171, p);
}

std::int32_t CProcessType::GetControlChangeCount(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlChangeCount, out);
}

// ---- forwarded: further routines ----

std::int32_t CProcessType::Routine71(InstanceID instance, std::int32_t value, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine71, value, flag);
}

std::int32_t CProcessType::Routine80(InstanceID instance, std::int16_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine80, out);
}

std::int32_t CProcessType::Routine145(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine145, out);
}

std::int32_t CProcessType::Routine94(InstanceID instance, std::int16_t a, std::int16_t b, char* out)
{
    return ForwardToProcess(instance, &CProcess::Routine94, a, b, out);
}

std::int32_t CProcessType::Routine95(InstanceID instance, std::int16_t a, std::int16_t b, char* out)
{
    return ForwardToProcess(instance, &CProcess::Routine95, a, b, out);
}

std::int32_t CProcessType::Routine96(InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c,
                                     std::int16_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine96, a, b, c, out);
}

std::int32_t CProcessType::Routine97(InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c,
                                     std::int16_t d, char* text)
{
    return ForwardToProcess(instance, &CProcess::Routine97, a, b, c, d, text);
}

std::int32_t CProcessType::Routine101(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::Routine101);
}

std::int32_t CProcessType::Routine102(InstanceID instance, std::int32_t a, std::int32_t b)
{
    return ForwardToProcess(instance, &CProcess::Routine102, a, b);
}

std::int32_t CProcessType::Routine103(InstanceID instance, std::int16_t a, std::int32_t b, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine103, a, b, out);
}

std::int32_t CProcessType::Routine104(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine104, out);
}

std::int32_t CProcessType::Routine105(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine105, out);
}

// ---- forwarded: control values and more queries ----

std::int32_t CProcessType::AddToControlValue(InstanceID instance, std::int32_t control, std::int32_t delta)
{
    return ForwardToProcess(instance, &CProcess::AddToControlValue, control, delta);
}

std::int32_t CProcessType::Routine82(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine82, control, out);
}

std::int32_t CProcessType::Routine85(InstanceID instance, void** out)
{
    return ForwardToProcess(instance, &CProcess::Routine85, out);
}

std::int32_t CProcessType::Routine86(InstanceID instance, std::int32_t control, void** out)
{
    return ForwardToProcess(instance, &CProcess::Routine86, control, out);
}

std::int32_t CProcessType::Routine88(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine88, control, out);
}

std::int32_t CProcessType::Routine89(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine89, control, out);
}

std::int32_t CProcessType::Routine90(InstanceID instance, std::int32_t control, std::int32_t value, char* out,
                                     std::int32_t length)
{
    return ForwardToProcess(instance, &CProcess::Routine90, control, value, out, length);
}

std::int32_t CProcessType::Routine175(InstanceID instance, std::int32_t control, char* text, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine175, control, text, out);
}

std::int32_t CProcessType::Routine126(InstanceID instance, std::int32_t control, std::int16_t* out1, std::int16_t* out2)
{
    return ForwardToProcess(instance, &CProcess::Routine126, control, out1, out2);
}

std::int32_t CProcessType::Routine127(InstanceID instance, std::int32_t control, std::int16_t a, std::int16_t b)
{
    return ForwardToProcess(instance, &CProcess::Routine127, control, a, b);
}

std::int32_t CProcessType::ApplyControlValue(InstanceID instance, std::int32_t control, std::int32_t value)
{
    return ForwardToProcess(instance, &CProcess::ApplyControlValue, control, value);
}

std::int32_t CProcessType::AddToControlValueFromHost(InstanceID instance, std::int32_t control, std::int32_t delta)
{
    return ForwardToProcess(instance, &CProcess::AddToControlValueFromHost, control, delta);
}

std::int32_t CProcessType::GetControlAtPoint(InstanceID instance, Point where, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlAtPoint, where, out);
}

std::int32_t CProcessType::GetControlDefaultValue(InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetControlDefaultValue, control, out);
}

std::int32_t CProcessType::Routine156(InstanceID instance, std::int32_t a, std::int32_t b, std::int32_t c,
                                      std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine156, a, b, c, out);
}

std::int32_t CProcessType::Routine130(InstanceID instance, std::int32_t a)
{
    return ForwardToProcess(instance, &CProcess::Routine130, a);
}

// ---- forwarded: plug-in specs, stems and files ----

std::int32_t CProcessType::SetPlugInSpec(InstanceID instance, SFicPlugInSpec* spec)
{
    return ForwardToProcess(instance, &CProcess::SetPlugInSpec, spec);
}

std::int32_t CProcessType::GetPlugInSpec(InstanceID instance, SFicPlugInSpec* spec)
{
    return ForwardToProcess(instance, &CProcess::GetPlugInSpec, spec);
}

std::int32_t CProcessType::Routine141(InstanceID instance, SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine141, spec, a, out);
}

std::int32_t CProcessType::Routine142(InstanceID instance, SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine142, spec, a, out);
}

std::int32_t CProcessType::Routine143(InstanceID instance, std::int32_t a, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine143, a, flag);
}

std::int32_t CProcessType::Routine151(InstanceID instance, std::int32_t a, std::int32_t b)
{
    return ForwardToProcess(instance, &CProcess::Routine151, a, b);
}

std::int32_t CProcessType::Routine152(InstanceID instance, std::int32_t a, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine152, a, out);
}

std::int32_t CProcessType::Routine153(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine153, out);
}

std::int32_t CProcessType::Routine154(InstanceID instance, std::int32_t a, std::int32_t b)
{
    return ForwardToProcess(instance, &CProcess::Routine154, a, b);
}

std::int32_t CProcessType::Routine155(InstanceID instance, std::int32_t a, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::Routine155, a, out);
}

std::int32_t CProcessType::Routine157(InstanceID instance, std::int32_t a, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine157, a, flag);
}

std::int32_t CProcessType::GetNumStems(InstanceID instance, std::int32_t* out)
{
    return ForwardToProcess(instance, &CProcess::GetNumStems, out);
}

std::int32_t CProcessType::GetStemInfo(InstanceID instance, std::int32_t index, SFicPlugInStemInfo* out)
{
    return ForwardToProcess(instance, &CProcess::GetStemInfo, index, out);
}

std::int32_t CProcessType::Routine168(InstanceID instance, void* p)
{
    return ForwardToProcess(instance, &CProcess::Routine168, p);
}

std::int32_t CProcessType::Routine169(InstanceID instance, SFileList* a, SFileList* b)
{
    return ForwardToProcess(instance, &CProcess::Routine169, a, b);
}

std::int32_t CProcessType::Routine170(InstanceID instance, SFileList* a, SFileList* b, std::uint8_t flag)
{
    return ForwardToProcess(instance, &CProcess::Routine170, a, b, flag);
}

std::int32_t CProcessType::Routine173(InstanceID instance)
{
    return ForwardToProcess(instance, &CProcess::Routine173);
}

std::int32_t CProcessType::Routine172(InstanceID instance, IACFUnknown** out)
{
    // The interface is written only when out is non-null; either way an existing instance yields
    // kNoErr because the lambda returns nothing.
    return ForwardToProcess(instance, [out](CProcess& process) {
        if (out)
            *out = process.Routine172();
    });
}

// ---- resources of the variant ----

void CProcessType::PreloadResources()
{
    // Each type goes through the cache, so a type already cached only has its use count refreshed.
    // Once every slot is used, each further type evicts the least recently used slot.
    for (FourCharCode resourceType : kPreloadedResourceTypes)
        GetCachedResource(resourceType);
}

// Produces a block that the caller owns, allocated with new[] and two bytes longer than its
// reported size; an empty block {nullptr, 0} means not found or out of memory.
ResourceBlock CProcessType::LoadResource(FourCharCode resourceType)
{
    unsigned char name[256] = {};
    // The resource name is the type ID as a four-character Pascal string; a failed GetResourceName
    // leaves a zero-length name.
    GetResourceName(name);
    HostHandle resource = nullptr;
    {
        // The search is confined to this scope; the handle was detached inside FindNamedResource,
        // and DisposeHandle below releases it after the copy.
        ModuleResourceFileScope file;
        resource = FindNamedResource(resourceType, name);
    }
    if (!resource)
        return {nullptr, 0};

    const HostLibraryTable& host = HostLibraries();
    if (host.LockHandle)
        host.LockHandle(resource);
    // Without GetHandleSize the size is taken as 0, which still yields a zero-length block if the
    // handle has data.
    const std::int32_t size = host.GetHandleSize ? host.GetHandleSize(resource) : 0;
    ResourceBlock block = {nullptr, 0};
    // A negative size or a handle whose data pointer is null yields no block, but the handle is
    // still unlocked and disposed below.
    if (size >= 0 && *resource)
    {
        const std::size_t count = static_cast<std::size_t>(size);
        // Two extra bytes hold zero terminators after the copy, so the data can be read as text of
        // 8-bit or 16-bit characters. Example: a 10-byte resource gives a 12-byte buffer reported
        // as size 10.
        unsigned char* bytes = new (std::nothrow) unsigned char[count + 2];
        if (bytes)
        {
            std::memcpy(bytes, *resource, count);
            bytes[count] = 0;
            bytes[count + 1] = 0;
            block = {bytes, count};
        }
    }
    // Unlock and dispose run on every path once a handle exists, so the host handle never outlives
    // this call; only the copy survives.
    if (host.UnlockHandle)
        host.UnlockHandle(resource);
    if (host.DisposeHandle)
        host.DisposeHandle(resource);
    return block;
}

// Returns a view of a cached block that stays valid until that slot is evicted or the type is
// destroyed; callers must not free it.
ResourceBlock CProcessType::GetCachedResource(FourCharCode resourceType)
{
    // Uses are counted, not timed: blocks read within one host tick keep
    // their order.
    const std::uint32_t now = ++mUseCount;
    // A hit only refreshes the slot's use count, even when the cached block is empty. A failed
    // load is therefore remembered under its key, and later calls for that type return {nullptr,
    // 0} without reading again until the slot is evicted.
    for (CacheEntry& entry : mResourceCache)
    {
        if (entry.key == resourceType)
        {
            entry.lastUse = now;
            return {entry.data.get(), entry.size};
        }
    }
    // Picks the slot with the smallest use count and skips slots whose count is the largest
    // uint32. Example with counts 3, 0 and 7: the slot with 0, an untouched one, is chosen.
    CacheEntry* oldest = nullptr;
    for (CacheEntry& entry : mResourceCache)
    {
        if (entry.lastUse == std::numeric_limits<std::uint32_t>::max())
            continue;
        if (!oldest || entry.lastUse < oldest->lastUse)
            oldest = &entry;
    }
    // When every slot is skipped nothing is loaded and the empty block is returned.
    if (!oldest)
        return {nullptr, 0};
    // The old block is freed before loading, so a failed load leaves the slot empty rather than
    // holding the previous type's data.
    oldest->data.reset();
    oldest->size = 0;
    const ResourceBlock loaded = LoadResource(resourceType);
    // LoadResource hands over a block of its own making.
    oldest->data.reset(const_cast<unsigned char*>(loaded.data));
    // A null block is stored with size 0 whatever size LoadResource reported.
    oldest->size = loaded.data ? loaded.size : 0;
    oldest->key = resourceType;
    oldest->lastUse = now;
    return {oldest->data.get(), oldest->size};
}

// Spells the type ID as a Pascal string, high byte first. Example: an ID of 0x41424344 writes the
// bytes 4, 0x41, 0x42, 0x43, 0x44.
std::int32_t CProcessType::GetResourceName(unsigned char* out)
{
    TypeID id = kBlankTypeID;
    const std::int32_t answer = GetTypeID(&id);
    // With no buffer only GetTypeID's status is returned, so callers can test the ID without a
    // name.
    if (!out)
        return answer;
    if (answer != kNoErr)
    {
        // When the ID is not available the name becomes zero-length, which LoadResource then
        // searches for.
        out[0] = 0;
        return answer;
    }
    out[0] = 4;
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<unsigned char>(id >> (24 - 8 * i));
    return kNoErr;
}

// ---- the instance list ----

CProcess* CProcessType::FindProcess(InstanceID instance) const
{
    // IDs of 0 or below never match, so they never reach an instance's GetInstanceID.
    if (instance <= 0)
        return nullptr;
    // Linear search that returns the first instance with the ID; the cost grows with the number of
    // instances.
    for (CProcess* process : mProcesses)
    {
        if (process->GetInstanceID() == instance)
            return process;
    }
    return nullptr;
}

CProcess& CProcessType::ProcessOrThrow(InstanceID instance) const
{
    CProcess* process = FindProcess(instance);
    if (!process)
        throw CDAEError(kErrNoSuchProcess);
    return *process;
}

// Appends without checking for duplicates; an instance added twice would need two RemoveProcess
// calls.
void CProcessType::AppendProcess(CProcess* process)
{
    mProcesses.push_back(process);
}

// Removes only the first matching entry and reports whether one was found; the instance itself is
// not released here.
bool CProcessType::RemoveProcess(CProcess* process)
{
    auto found = std::find(mProcesses.begin(), mProcesses.end(), process);
    if (found == mProcesses.end())
        return false;
    mProcesses.erase(found);
    return true;
}

void CProcessType::ReleaseProcess(CProcess* process)
{
    // A null pointer is ignored, so releasing an already-cleared slot is harmless.
    if (!process)
        return;
    // Termination runs before either release path, so instances released through the interface and
    // those deleted directly are both terminated first.
    process->TerminateOnce();
    if (IACFUnknown* counted = process->Routine172())
    {
        // An instance that hands out a counted interface goes with its
        // releases: the one handed out now and the one it was made with.
        DOA::IUnknown* unknown = reinterpret_cast<DOA::IUnknown*>(counted);
        unknown->Release();
        unknown->Release();
        // The counted path never reaches delete; the interface's releases decide when the instance
        // goes.
        return;
    }
    // Instances without a counted interface are owned outright by the type and deleted here.
    delete process;
}
