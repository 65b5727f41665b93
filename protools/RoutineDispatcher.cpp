/*
 * Serves the host's routine table: _PI_GetRoutineDescriptor answers the entry point that kRoutines
 * stores for a selector. Most entries are GroupEntry::Call instances, which pack their arguments
 * into an SArgGroupFunc and hand it to DispatchGroupCall. DispatchGroupCall finds the module's
 * group, takes its lock when RoutineTakesGroupLock says so, runs the call with exceptions turned
 * into codes, and then releases the lock. Routines 14, 38, 73, 74 and 138 have hand-written
 * entries that adapt arguments or answers, and the Constant entries answer 0 without touching the
 * group.
 */
#include "protools/RoutineDispatcher.h"

#include <tuple>
#include <utility>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/ModuleState.h"

namespace
{
using Group = CProcessGroupInterface;

// Interface versions at which routines take the group lock.
constexpr std::int32_t kLockedFromVersion = 100;
// The one routine that runs outside the lock before that version: it
// answers a constant and walks nothing of the group.
constexpr int kUnlockedRoutine = 75;

// The call of one group operation with its argument values.
template <typename... A>
class SArgGroupFunc final : public SGenFuncRetLong
{
public:
    using Member = std::int32_t (Group::*)(A...);

    // The arguments are copied by value into the tuple. Pointer arguments still point into the
    // host's memory.
    explicit SArgGroupFunc(Member member, A... args) : mMember(member), mArgs(args...) {}

    std::int32_t Run() const override
    {
        // The group is read again when the call runs. DispatchGroupCall has already checked that
        // it is not null.
        return std::apply([this](A... args) { return (PlugInGroup()->*mMember)(args...); }, mArgs);
    }

private:
    Member mMember;
    std::tuple<A...> mArgs;
};

// A is deduced from both the member pointer and the trailing arguments, which must agree exactly,
// or the call does not compile.
template <typename... A>
std::int32_t RunGroupFunc(std::int32_t (Group::*member)(A...), bool bracket, A... args)
{
    const SArgGroupFunc<A...> call(member, args...);
    return DispatchGroupCall(call, bracket);
}

// The entry point of a routine whose arguments are the operation's.
template <int Selector, auto Member>
struct GroupEntry;
// This partial specialisation takes A from the member pointer's type, so Call's parameter list is
// exactly the operation's.
template <int Selector, typename... A, std::int32_t (Group::*Member)(A...)>
struct GroupEntry<Selector, Member>
{
    static std::int32_t PT_STDCALL Call(A... args)
    {
        // The lock decision is made on every call; for selector 75 it depends on the interface
        // version at call time.
        return RunGroupFunc(Member, RoutineTakesGroupLock(Selector), args...);
    }
};

// Routine 14: the host callback; answers 0 whatever the operation did.
std::int32_t PT_STDCALL Routine14(HostCallbackProc callback)
{
    // The dispatch result is dropped, so the host gets 0 even when the group is missing or the
    // operation failed.
    RunGroupFunc(&Group::SetHostCallback, RoutineTakesGroupLock(14), callback);
    return kNoErr;
}

// Routine 38: the host data.
class SSetHostDataFunc final : public SGenFuncRetLong
{
public:
    explicit SSetHostDataFunc(void* data) : mData(data) {}
    std::int32_t Run() const override
    {
        // Any answer from SetHostData is not used; the routine reports 0 once the call has run.
        PlugInGroup()->SetHostData(mData);
        return kNoErr;
    }

private:
    void* mData;
};

std::int32_t PT_STDCALL Routine38(void* data)
{
    return DispatchGroupCall(SSetHostDataFunc(data), RoutineTakesGroupLock(38));
}

// Routines 73 and 74: the operation's answer is the routine's value.
class SValueGroupFunc final : public SGenFuncRetLong
{
public:
    using Member = std::int32_t (Group::*)(TypeID, InstanceID, std::int32_t);
    SValueGroupFunc(Member member, TypeID type, InstanceID instance, std::int32_t value, std::int32_t* out)
        : mMember(member), mType(type), mInstance(instance), mValue(value), mOut(out)
    {
    }
    std::int32_t Run() const override
    {
        *mOut = (PlugInGroup()->*mMember)(mType, mInstance, mValue);
        return kNoErr;
    }

private:
    Member mMember;
    TypeID mType;
    InstanceID mInstance;
    std::int32_t mValue;
    std::int32_t* mOut;
};

template <int Selector, SValueGroupFunc::Member Member>
std::int32_t PT_STDCALL ValueRoutine(TypeID type, InstanceID instance, std::int32_t value)
{
    std::int32_t out = 0;
    const SValueGroupFunc call(Member, type, instance, value, &out);
    // On any dispatch failure, such as a missing group, a failed lock or an exception, the routine
    // answers 0, so a failure and an answer of 0 look the same.
    return DispatchGroupCall(call, RoutineTakesGroupLock(Selector)) == kNoErr ? out : 0;
}

// Routine 138: a plug-in record, a value and two stem specifiers (stereo
// flag, channel count) for the input and the output.
std::int32_t PT_STDCALL Routine138(SFicPlugInSpec* spec, std::int32_t x, std::int32_t inStereo, std::int32_t inCount,
                                   std::int32_t outStereo, std::int32_t outCount)
{
    // The specifiers are passed field by field in another order: both counts, then both stereo
    // flags. A host call (spec, x, 1, 2, 0, 4) becomes FindMatchingTypeForFormats(spec, x, 2, 4,
    // 1, 0).
    const Group::SStemSpecifier input = {inStereo, inCount};
    const Group::SStemSpecifier output = {outStereo, outCount};
    return RunGroupFunc(&Group::FindMatchingTypeForFormats, RoutineTakesGroupLock(138), spec, x, input.channelCount,
                        output.channelCount, input.stereo, output.stereo);
}

// Entry points that answer 0 by themselves, by argument count.
std::int32_t PT_STDCALL Constant1(std::uint32_t)
{
    return kNoErr;
}
std::int32_t PT_STDCALL Constant2(std::uint32_t, std::uint32_t)
{
    return kNoErr;
}
std::int32_t PT_STDCALL Constant3(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return kNoErr;
}
std::int32_t PT_STDCALL Constant4(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return kNoErr;
}
// Routine 98 also clears the byte its fourth argument points to.
std::int32_t PT_STDCALL Constant98(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t* flag, std::uint32_t)
{
    // A null pointer is tolerated and nothing is written.
    if (flag)
        *flag = 0;
    return kNoErr;
}

template <typename F>
RoutineAddress Entry(F function)
{
    // Every entry is cast to one address type, which drops its signature. The host must call each
    // one with the parameters the entry declares.
    return reinterpret_cast<RoutineAddress>(function);
}

template <int Selector, auto Member>
RoutineAddress G()
{
    // The selector given here is the one passed to RoutineTakesGroupLock, so it must match the
    // entry's position in kRoutines.
    return Entry(&GroupEntry<Selector, Member>::Call);
}

// The routines by selector; null where none is served.
const RoutineAddress kRoutines[kRoutineSelectorEnd] = {
    /*0*/ G<0, &Group::DrawView>(),
    G<1, &Group::ViewMouseDown>(),
    G<2, &Group::ViewKeyDown>(),
    G<3, &Group::HandleNullEvent>(),
    G<4, &Group::GetViewRect>(),
    G<5, &Group::GetTypeName>(),
    G<6, &Group::GetTypeInfoByIndex>(),
    G<7, &Group::SetSampleRate>(),
    G<8, &Group::ActivateView>(),
    G<9, &Group::DeactivateView>(),
    /*10*/ G<10, &Group::GetTypeInputCount>(),
    nullptr,
    G<12, &Group::GetManufacturerName>(),
    nullptr,
    Entry(&Routine14),
    G<15, &Group::HostRoutine15>(),
    G<16, &Group::HostRoutine16>(),
    G<17, &Group::GetTypeOutputCount>(),
    G<18, &Group::HostRoutine18>(),
    G<19, &Group::CreateProcess>(),
    /*20*/ G<20, &Group::DeleteProcess>(),
    nullptr,
    G<22, &Group::GetNumListedTypes>(),
    G<23, &Group::SetInputFormat>(),
    G<24, &Group::SetOutputFormat>(),
    G<25, &Group::HostRoutine25>(),
    nullptr,
    G<27, &Group::IsInputConnected>(),
    G<28, &Group::IsOutputFree>(),
    G<29, &Group::IsOutputConnected>(),
    /*30*/ G<30, &Group::ConnectInput>(),
    G<31, &Group::ConnectOutput>(),
    G<32, &Group::DisconnectInput>(),
    G<33, &Group::DisconnectOutput>(),
    nullptr,
    G<35, &Group::HostRoutine35>(),
    G<36, &Group::HostRoutine36>(),
    G<37, &Group::HostRoutine37>(),
    Entry(&Routine38),
    G<39, &Group::SetMasterBypass>(),
    /*40*/ G<40, &Group::GetNumControls>(),
    G<41, &Group::IsControlAutomatable>(),
    G<42, &Group::GetControlNumSteps>(),
    Entry(&Constant4),
    G<44, &Group::GetControlName>(),
    G<45, &Group::GetControlValue>(),
    G<46, &Group::SetControlValue>(),
    G<47, &Group::SetViewPort>(),
    G<48, &Group::SetViewOrigin>(),
    G<49, &Group::SetAutoTimeRamp>(),
    /*50*/ G<50, &Group::HostRoutine50>(),
    G<51, &Group::BypassEngaged>(),
    G<52, &Group::HostRoutine52>(),
    G<53, &Group::GetNumMeters>(),
    G<54, &Group::GetMeterValues>(),
    G<55, &Group::HostRoutine55>(),
    Entry(&Constant1),
    Entry(&Constant1),
    Entry(&Constant1),
    G<59, &Group::HostRoutine59>(),
    /*60*/ nullptr,
    nullptr,
    G<62, &Group::GetNumChunks>(),
    G<63, &Group::GetChunkID>(),
    G<64, &Group::GetChunkName>(),
    G<65, &Group::GetChunkSize>(),
    G<66, &Group::GetChunk>(),
    G<67, &Group::SetChunk>(),
    G<68, &Group::FindMatchingType>(),
    G<69, &Group::HostRoutine69>(),
    /*70*/ G<70, &Group::HostRoutine70>(),
    G<71, &Group::HostRoutine71>(),
    G<72, &Group::HostRoutine72>(),
    Entry(&ValueRoutine<73, &Group::ReservedGroupCall65>),
    Entry(&ValueRoutine<74, &Group::ReservedGroupCall66>),
    G<75, &Group::HostRoutine75>(),
    Entry(&Constant2),
    Entry(&Constant1),
    Entry(&Constant2),
    G<79, &Group::HostRoutine79>(),
    /*80*/ G<80, &Group::HostRoutine80>(),
    G<81, &Group::AddToControlValue>(),
    G<82, &Group::HostRoutine82>(),
    Entry(&Constant1),
    Entry(&Constant2),
    G<85, &Group::HostRoutine85>(),
    G<86, &Group::HostRoutine86>(),
    G<87, &Group::GetControlAtPoint>(),
    G<88, &Group::HostRoutine88>(),
    G<89, &Group::HostRoutine89>(),
    /*90*/ G<90, &Group::ReservedGroupCall132>(),
    G<91, &Group::ListTypesOfKind>(),
    G<92, &Group::GetTypeKind>(),
    G<93, &Group::GetGestalt>(),
    G<94, &Group::HostRoutine94>(),
    G<95, &Group::HostRoutine95>(),
    G<96, &Group::ReservedGroupCall119>(),
    G<97, &Group::ReservedGroupCall120>(),
    Entry(&Constant98),
    G<99, &Group::ApplyControlValue>(),
    /*100*/ G<100, &Group::AddToControlValueFromHost>(),
    G<101, &Group::HostRoutine101>(),
    G<102, &Group::HostRoutine102>(),
    G<103, &Group::HostRoutine103>(),
    G<104, &Group::HostRoutine104>(),
    G<105, &Group::HostRoutine105>(),
    nullptr,
    nullptr,
    G<108, &Group::GetProcessModeText>(),
    G<109, &Group::GetControlDefaultValue>(),
    /*110*/ G<110, &Group::GetControlChangeCount>(),
    G<111, &Group::SetTimeCode>(),
    Entry(&Constant3),
    Entry(&Constant4),
    Entry(&Constant4),
    Entry(&Constant3),
    Entry(&Constant4),
    Entry(&Constant4),
    Entry(&Constant3),
    Entry(&Constant3),
    /*120*/ G<120, &Group::HostRoutine120>(),
    G<121, &Group::ReservedGroupCall68>(),
    G<122, &Group::HostRoutine122>(),
    G<123, &Group::HostRoutine123>(),
    G<124, &Group::HostRoutine124>(),
    G<125, &Group::HostRoutine125>(),
    G<126, &Group::HostRoutine126>(),
    G<127, &Group::HostRoutine127>(),
    G<128, &Group::CompareChunk>(),
    G<129, &Group::HostRoutine129>(),
    /*130*/ G<130, &Group::HostRoutine130>(),
    G<131, &Group::ControlNameFitting>(),
    G<132, &Group::BypassControlIndex>(),
    G<133, &Group::HostRoutine133>(),
    G<134, &Group::GetTypeCategory>(),
    G<135, &Group::HostRoutine135>(),
    G<136, &Group::HostRoutine136>(),
    G<137, &Group::GetStemFormats>(),
    Entry(&Routine138),
    G<139, &Group::SetPlugInSpec>(),
    /*140*/ G<140, &Group::GetPlugInSpec>(),
    G<141, &Group::HostRoutine141>(),
    G<142, &Group::HostRoutine142>(),
    G<143, &Group::HostRoutine143>(),
    G<144, &Group::HostRoutine144>(),
    G<145, &Group::HostRoutine145>(),
    G<146, &Group::GetMeterOrientation>(),
    G<147, &Group::GetMeterType>(),
    G<148, &Group::GetMeterOfType>(),
    G<149, &Group::HasClipped>(),
    /*150*/ G<150, &Group::ClearClip>(),
    G<151, &Group::HostRoutine151>(),
    G<152, &Group::HostRoutine152>(),
    G<153, &Group::HostRoutine153>(),
    G<154, &Group::HostRoutine154>(),
    G<155, &Group::HostRoutine155>(),
    G<156, &Group::HostRoutine156>(),
    G<157, &Group::HostRoutine157>(),
    G<158, &Group::GetNumStems>(),
    G<159, &Group::GetStemInfo>(),
    /*160*/ G<160, &Group::HostRoutine160>(),
    G<161, &Group::HostRoutine161>(),
    G<162, &Group::HostRoutine162>(),
    G<163, &Group::HostRoutine163>(),
    G<164, &Group::HostRoutine164>(),
    G<165, &Group::HostRoutine165>(),
    G<166, &Group::HostRoutine166>(),
    G<167, &Group::HostRoutine167>(),
    G<168, &Group::HostRoutine168>(),
    G<169, &Group::HostRoutine169>(),
    /*170*/ G<170, &Group::HostRoutine170>(),
    G<171, &Group::HostRoutine171>(),
    G<172, &Group::HostRoutine172>(),
    G<173, &Group::HostRoutine173>(),
    nullptr,
    G<175, &Group::ReservedGroupCall133>(),
};
} // namespace

bool RoutineTakesGroupLock(int selector)
{
    // For example, with interface version 99, routine 75 runs without the lock; from version 100
    // it takes the lock like every other routine.
    if (selector == kUnlockedRoutine)
        return CProcessGroupInterface::InterfaceVersion() >= kLockedFromVersion;
    return true;
}

std::int32_t RunGroupFuncGuarded(const SGenFuncRetLong& call)
{
    try
    {
        // No exception leaves this function, so DispatchGroupCall always reaches the release after
        // a successful acquire.
        return call.Run();
    }
    catch (...)
    {
        return CurrentExceptionCode(OutOfMemoryAnswer::kOwnCode);
    }
}

std::int32_t DispatchGroupCall(const SGenFuncRetLong& call, bool bracket)
{
    CProcessGroupInterface* group = PlugInGroup();
    // The group is checked before any lock is taken, so a missing group answers kErrGroupMissing
    // without calling anything.
    if (!group)
        return kErrGroupMissing;
    try
    {
        if (bracket)
            group->AcquireGroupLock();
    }
    catch (...)
    {
        // If acquiring the lock throws, the call does not run and no release is tried.
        return CurrentExceptionCode(OutOfMemoryAnswer::kOwnCode);
    }
    const std::int32_t result = RunGroupFuncGuarded(call);
    try
    {
        if (bracket)
            group->ReleaseGroupLock();
    }
    catch (...)
    {
        // When the release throws, the operation's own error wins; only a successful call reports
        // the release's code.
        return result != kNoErr ? result : CurrentExceptionCode(OutOfMemoryAnswer::kOwnCode);
    }
    return result;
}

std::int32_t _PI_GetRoutineDescriptor(std::uint32_t selector, RoutineAddress* out)
{
    if (!out)
        return kErrNullOutput;
    *out = nullptr;
    // The selector is unsigned, so a negative host value wraps to a large number and fails the
    // bound check. The bound is tested before kRoutines is read. Null slots such as 11 and 13
    // answer kErrBadSelector and leave *out null.
    if (selector >= kRoutineSelectorEnd || !kRoutines[selector])
        return kErrBadSelector;
    *out = kRoutines[selector];
    return kNoErr;
}
