/*
 * Keeps the plug-in's list of process types and routes the host's routines to them. Some routines
 * go to every type, where the first failing answer wins; most find one type by ID through Forward,
 * which throws CDAEError(kErrNoSuchType) for an unknown ID. Types are sorted so listed ones come
 * first and numbered from 1. Creating the first live instance connects the control-message server
 * and may open the module resource file, and deleting the last one releases both. Initialize must
 * run before any type is used, since it builds the list, creates and sorts the types and makes the
 * group lock.
 */
#include "protools/CProcessGroup.h"

#include <algorithm>

#include "protools/CDAEError.h"
#include "protools/CDSPProcess.h"
#include "protools/CProcessType.h"
#include "protools/DSIDriver.h"
#include "protools/GroupRoutines.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"

namespace
{
// GetTypeName answers this ID with the group's own product name instead of a type's name.
constexpr TypeID kGroupTypeID = MakeFourCharCode("????");
// Preset before GetTypeID, so a type that leaves the ID untouched matches only a search for this
// blank ID.
constexpr TypeID kBlankTypeID = MakeFourCharCode("    ");
// ConnectSDSServer asks the host for this selector and makes no server when the answer is an
// error.
constexpr FourCharCode kGestaltControlMessages = MakeFourCharCode("hsds");
// Passed to FicFindStandardType when the host has it, and used as the object type directly when it
// does not.
constexpr std::int32_t kStandardObjectType = 57;
// Routine 108's request for the mode text, and the text for stereo types.
constexpr std::int32_t kModeTextRequest = 2;
constexpr char kStereoModeText[] = "stereo mode";
// The length limit passed to WritePascalText.
constexpr std::int32_t kModeTextMaxLength = 31;
constexpr std::int16_t kStereoChannels = 2;
// What *inOut2 holds when routine 36 asks a DSP instance.
constexpr std::int32_t kDSPQueryMark = 0x47892354;
// The longest product name the lock's name takes.
constexpr std::int32_t kLockNameMaxLength = 63;

// The DSP query of routines 36 and 37: a DSP instance answers its number
// on its DSP in *inOut; another instance leaves the mark. kErrNoSuchProcess
// when the type has no such instance.
std::int32_t AnswerDSPQuery(const CProcessType& type, InstanceID instance, std::int32_t* inOut)
{
    // Only a CDSPProcess writes its index. Any other instance leaves *inOut holding the mark and
    // still returns kNoErr.
    const CProcess* process = type.FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    if (const CDSPProcess* dsp = dynamic_cast<const CDSPProcess*>(process))
        *inOut = dsp->GetDSPIndex();
    return kNoErr;
}

bool IsListed(const CProcessType& type)
{
    // A type is listed if it has group flags or is of kind 0. Listed types sort to the front and
    // are counted by GetNumListedTypes.
    return type.GroupFlags() != 0 || type.Kind() == 0;
}

// The type's operation for a routine, called with the remaining arguments.
template <typename Member, typename... Args>
std::int32_t Forward(CProcessGroup& group, TypeID type, Member member, Args... args)
{
    // Calls the member on the type with this ID, passing the arguments on as they were given.
    // GetTypeByID throws for an unknown ID, so forwarding routines throw rather than return that
    // error.
    return (group.GetTypeByID(type).*member)(args...);
}
} // namespace

// ---- construction and Initialize ----

CProcessGroup::CProcessGroup() = default;

CProcessGroup::~CProcessGroup()
{
    // Instances still there at the end: their server and file go too.
    ReleaseInstanceResources();
    DeleteTypes();
    DisconnectSDSServer();
    DisposeGroupLock();
    UnbindOptionalDSIFunctions();
}

std::int32_t CProcessGroup::Initialize()
{
    // The optional DSI functions are bound before the base initialization and type creation run.
    // The destructor unbinds them last.
    BindOptionalDSIFunctions();
    // AddProcessType throws while this list is missing, so types can only be added from here on.
    mTypes.reset(new std::vector<CProcessType*>());
    CProcessGroupInterface::Initialize();
    // Does nothing in this class. Any types added during this step are sorted and numbered on the
    // next line.
    CreateTypes();
    SortTypes();
    // A group without a lock still works: the lock operations only count.
    CreateGroupLock();
    return kNoErr;
}

// ---- type list ----

void CProcessGroup::CreateTypes()
{
}

// Takes ownership of type: on every failure after the null check the type is deleted before the
// exception goes on. A null type throws with nothing to delete.
void CProcessGroup::AddProcessType(CProcessType* type)
{
    if (!type)
        throw AddProcessTypeEx();
    if (!mTypes)
    {
        delete type;
        throw AddProcessTypeEx();
    }
    try
    {
        // Initialized before it is stored, so a type whose initialization throws never enters the
        // list.
        type->InitializeType();
        mTypes->push_back(type);
    }
    catch (...)
    {
        delete type;
        throw;
    }
}

void CProcessGroup::SortTypes()
{
    if (!mTypes)
        return;
    // stable_partition keeps the order within the listed and unlisted groups. For example, [A
    // unlisted, B listed, C listed] becomes [B, C, A], numbered 1, 2, 3.
    std::stable_partition(mTypes->begin(), mTypes->end(), [](CProcessType* type) { return IsListed(*type); });
    NumberTypes();
}

void CProcessGroup::NumberTypes()
{
    // Positions start at 1, because GetTypeByPosition matches positions, not vector indices.
    std::int16_t position = 1;
    for (CProcessType* type : Types())
    {
        type->SetOwnerGroup(this);
        type->SetTypeIndex(position++);
    }
}

void CProcessGroup::DeleteTypes()
{
    if (!mTypes)
        return;
    // The list is moved out first, so Types() already reads as empty while types are being
    // deleted, and a second call returns at once.
    std::unique_ptr<std::vector<CProcessType*>> types = std::move(mTypes);
    for (CProcessType* type : *types)
    {
        // A type's instances are deleted before the type itself.
        type->DeleteAllProcesses();
        delete type;
    }
}

CProcessType& CProcessGroup::GetTypeByID(TypeID type)
{
    // A linear search where the first type with a matching ID wins if two share one.
    CProcessType* found = FindTypeByID(type);
    if (!found)
        throw CDAEError(kErrNoSuchType);
    return *found;
}

CProcessType* CProcessGroup::FindTypeByID(TypeID type)
{
    for (CProcessType* candidate : Types())
    {
        TypeID id = kBlankTypeID;
        candidate->GetTypeID(&id);
        if (id == type)
            return candidate;
    }
    return nullptr;
}

CProcessType& CProcessGroup::GetTypeByPosition(std::int32_t position)
{
    for (CProcessType* candidate : Types())
    {
        // Matches the 1-based TypeIndex set by NumberTypes, which changes whenever SortTypes runs
        // again.
        if (candidate->TypeIndex() == position)
            return *candidate;
    }
    throw CDAEError(kErrNoSuchType);
}

const std::vector<CProcessType*>& CProcessGroup::Types() const
{
    // Shared empty list, so callers can loop over types before Initialize and after DeleteTypes.
    static const std::vector<CProcessType*> kNoTypes;
    return mTypes ? *mTypes : kNoTypes;
}

// ---- group-level routines ----

template <typename Operation>
std::int32_t CProcessGroup::EachType(Operation operation)
{
    // Every type is called. The first non-kNoErr answer is kept and later answers are dropped, so
    // later failures go unreported. With no types the result is kNoErr.
    std::int32_t first = kNoErr;
    for (CProcessType* type : Types())
    {
        const std::int32_t answer = operation(*type);
        if (first == kNoErr)
            first = answer;
    }
    return first;
}

std::int32_t CProcessGroup::GetTypeName(TypeID type, std::int32_t maxLength, char* out)
{
    unsigned char* text = reinterpret_cast<unsigned char*>(out);
    if (type == kGroupTypeID)
        return GroupProductName(text, maxLength);
    // Throws for an unknown ID. The group ID is handled above, so it never reaches the type
    // lookup.
    return Forward(*this, type, &CProcessType::GetTypeName, maxLength, text);
}

std::int32_t CProcessGroup::SetSampleRate(std::int32_t rate)
{
    // The base class records the rate first, then each type is told. The base result is not used.
    CProcessGroupInterface::SetSampleRate(rate);
    return EachType([rate](CProcessType& type) { return type.SetSampleRate(rate); });
}

std::int32_t CProcessGroup::SetTimeCode(SFicTimeCodeInfo* info)
{
    CProcessGroupInterface::SetTimeCode(info);
    return EachType([info](CProcessType& type) { return type.SetTimeCode(info); });
}

std::int32_t CProcessGroup::HostRoutine125(std::int32_t value)
{
    return EachType([value](CProcessType& type) { return type.Routine125(value); });
}

std::int32_t CProcessGroup::HostRoutine16()
{
    return EachType([](CProcessType& type) { return type.GroupEventHook1(); });
}

std::int32_t CProcessGroup::HostRoutine18()
{
    return EachType([](CProcessType& type) { return type.GroupEventHook2(); });
}

std::int32_t CProcessGroup::HostRoutine69(std::uint8_t flag)
{
    return EachType([flag](CProcessType& type) { return type.Routine69(flag); });
}

std::int32_t CProcessGroup::HostRoutine72(std::uint8_t flag)
{
    return EachType([flag](CProcessType& type) { return type.Routine72(flag); });
}

std::int32_t CProcessGroup::HostRoutine122(std::int32_t a, std::int32_t b)
{
    // As with SetSampleRate, the base class goes first and its result is ignored.
    CProcessGroupInterface::HostRoutine122(a, b);
    return EachType([a, b](CProcessType& type) { return type.Routine122(a, b); });
}

std::int32_t CProcessGroup::GetNumListedTypes(std::int16_t* out)
{
    const auto listed = std::count_if(Types().begin(), Types().end(), [](CProcessType* t) { return IsListed(*t); });
    // A null out is allowed, and the count is then just not written.
    if (out)
        *out = static_cast<std::int16_t>(listed);
    return kNoErr;
}

// Lists every unlisted type of the given kind by setting its group flags to 1. Types that already
// have flags are left alone. Only when something changed are the types sorted again, which can
// renumber their positions.
std::int32_t CProcessGroup::ListTypesOfKind(std::int32_t kind)
{
    bool changed = false;
    for (CProcessType* type : Types())
    {
        if (type->Kind() == kind && type->GroupFlags() == 0)
        {
            type->SetGroupFlags(1);
            changed = true;
        }
    }
    if (changed)
        SortTypes();
    return kNoErr;
}

std::int32_t CProcessGroup::GetTypeKind(TypeID type, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetKind, out);
}

std::int32_t CProcessGroup::GetGestalt(TypeID type, std::int32_t code, std::int32_t* inOut)
{
    CProcessType* found = FindTypeByID(type);
    // Returns kErrNoSuchType instead of throwing, unlike the Forward routines.
    if (!found)
        return kErrNoSuchType;
    return found->GetGestalt(code, inOut);
}

// Falls back only when the type's routine 108 fails for the mode-text request. In that case a type
// with exactly two inputs and two outputs gets the stereo mode text and kNoErr. For example, a
// failure with 2/2 channels writes "stereo mode", while 1/2 returns the type's error.
std::int32_t CProcessGroup::GetProcessModeText(TypeID type, InstanceID instance, std::int32_t selector,
                                               std::uint8_t* out)
{
    CProcessType& found = GetTypeByID(type);
    const std::int32_t answer = found.Routine108(instance, selector, out);
    if (answer == kNoErr || selector != kModeTextRequest)
        return answer;
    std::int16_t inputs = 0;
    std::int16_t outputs = 0;
    found.GetInputChannelCount(&inputs);
    found.GetOutputChannelCount(&outputs);
    if (inputs != kStereoChannels || outputs != kStereoChannels)
        return answer;
    WritePascalText(out, kStereoModeText, kModeTextMaxLength);
    return kNoErr;
}

// If the caller marks *inOut2, this becomes a DSP query. Otherwise both outs are zeroed and filled
// from the instance's two words, and the second is skipped when the first call fails.
std::int32_t CProcessGroup::HostRoutine36(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                                          std::int32_t /*value*/)
{
    CProcessType& found = GetTypeByID(type);
    // The mark check needs inOut2 to be non-null. A null inOut2 takes the word path.
    if (inOut2 && *inOut2 == kDSPQueryMark)
        return AnswerDSPQuery(found, instance, inOut2);
    if (out1)
        *out1 = 0;
    if (inOut2)
        *inOut2 = 0;
    const std::int32_t answer = found.GetInstanceWordA(instance, out1);
    if (answer != kNoErr)
        return answer;
    return found.GetInstanceWordB(instance, inOut2);
}

std::int32_t CProcessGroup::HostRoutine37(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                                          std::int32_t value)
{
    // Routine 37 behaves exactly like routine 36.
    return HostRoutine36(out1, inOut2, type, instance, value);
}

std::int32_t CProcessGroup::CreateProcess(TypeID type, std::int32_t* outInstance)
{
    // Each creation reconnects the server if an earlier release dropped it.
    if (!ControlMessageServer())
        ConnectSDSServer();
    std::int32_t answer = kNoErr;
    try
    {
        // The resource file is opened only for the first live instance, only when the module was
        // not opened through WinPlugInOpen, and only if the group does not already hold it. It
        // stays open until the last instance is deleted.
        if (!IsOpenedByWinPlugInOpen() && mLiveCount == 0 && !mHoldsResourceFile)
        {
            mSavedResourceFile = OpenModuleResourceFile();
            mHoldsResourceFile = true;
            UseResourceFile(mSavedResourceFile);
        }
        // The type is asked only after the base class accepts the creation.
        answer = CProcessGroupInterface::CreateProcess(type, outInstance);
        if (answer == kNoErr)
            answer = GetTypeByID(type).CreateProcess(outInstance);
    }
    catch (...)
    {
        // A failure with no live instance gives back what this call took.
        if (mLiveCount == 0)
            ReleaseInstanceResources();
        throw;
    }
    // Only a successful creation counts as live. A failure while nothing is live gives back the
    // server and file this call may have taken.
    if (answer == kNoErr)
    {
        CountNewInstance();
        ++mLiveCount;
    }
    else if (mLiveCount == 0)
    {
        ReleaseInstanceResources();
    }
    return answer;
}

std::int32_t CProcessGroup::DeleteProcess(TypeID type, InstanceID instance)
{
    const std::int32_t answer = GetTypeByID(type).DeleteProcess(instance);
    // Only a successful deletion counts down, and the count never goes below 0. Deleting the last
    // live instance releases the server and the resource file.
    if (answer == kNoErr && mLiveCount > 0)
    {
        --mLiveCount;
        if (mLiveCount == 0)
            ReleaseInstanceResources();
    }
    return answer;
}

void CProcessGroup::ReleaseInstanceResources()
{
    // The server is always disconnected. The file is closed only if this group opened it, and the
    // flag is cleared first so the file is never closed twice.
    DisconnectSDSServer();
    if (mHoldsResourceFile)
    {
        mHoldsResourceFile = false;
        CloseModuleResourceFile(mSavedResourceFile);
    }
}

// ---- passed on to the type: events, views and the type's description ----

std::int32_t CProcessGroup::HandleNullEvent(TypeID type, InstanceID instance, EventRecord* event)
{
    return Forward(*this, type, &CProcessType::HandleNullEvent, instance, event);
}

std::int32_t CProcessGroup::GetViewRect(TypeID type, InstanceID instance, Rect* out)
{
    // The base class sees the request first, and its result is dropped in favour of the type's.
    CProcessGroupInterface::GetViewRect(type, instance, out);
    return Forward(*this, type, &CProcessType::GetViewRect, instance, out);
}

std::int32_t CProcessGroup::SetViewPort(TypeID type, InstanceID instance, OpaqueGrafPtr* port)
{
    CProcessGroupInterface::SetViewPort(type, instance, port);
    return Forward(*this, type, &CProcessType::SetViewPort, instance, port);
}

std::int32_t CProcessGroup::SetViewOrigin(TypeID type, InstanceID instance, Point origin)
{
    CProcessGroupInterface::SetViewOrigin(type, instance, origin);
    return Forward(*this, type, &CProcessType::SetViewOrigin, instance, origin);
}

std::int32_t CProcessGroup::HostRoutine25(TypeID type, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine25, out);
}

// The instance is ignored, because channel counts are asked of the type as a whole.
std::int32_t CProcessGroup::GetTypeInputCount(TypeID type, InstanceID /*instance*/, std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::GetInputChannelCount, out);
}

std::int32_t CProcessGroup::GetTypeOutputCount(TypeID type, InstanceID /*instance*/, std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::GetOutputChannelCount, out);
}

std::int32_t CProcessGroup::GetStemFormats(TypeID type, InstanceID /*instance*/, SFicPlugInStemFormats* out)
{
    return Forward(*this, type, &CProcessType::GetStemFormats, out);
}

std::int32_t CProcessGroup::HostRoutine144(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::Routine144, instance);
}

std::int32_t CProcessGroup::HostRoutine79(TypeID type, std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::Routine79, out);
}

std::int32_t CProcessGroup::GetNumControls(TypeID type, InstanceID instance, std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::GetNumControls, instance, out);
}

std::int32_t CProcessGroup::HostRoutine120(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small)
{
    return Forward(*this, type, &CProcessType::Routine120, instance, value, small);
}

std::int32_t CProcessGroup::HostRoutine129(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small)
{
    return Forward(*this, type, &CProcessType::Routine129, instance, value, small);
}

std::int32_t CProcessGroup::HostRoutine166(TypeID type, InstanceID instance, char* text, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine166, instance, text, out);
}

std::int32_t CProcessGroup::HostRoutine167(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine167, instance, out);
}

// The instance is dropped, and only the two values and out reach the type.
std::int32_t CProcessGroup::HostRoutine133(TypeID type, InstanceID /*instance*/, std::uint32_t a, std::uint32_t b,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine133, a, b, out);
}

std::int32_t CProcessGroup::GetTypeCategory(TypeID type, InstanceID instance, std::uint32_t* out)
{
    return Forward(*this, type, &CProcessType::GetCategory, instance, out);
}

std::int32_t CProcessGroup::HostRoutine15(TypeID type, InstanceID instance, EventRecord* event)
{
    return Forward(*this, type, &CProcessType::Routine15, instance, event);
}

std::int32_t CProcessGroup::HostRoutine59(TypeID type, InstanceID /*instance*/, std::int32_t /*a*/, std::int32_t /*b*/,
                                          std::int16_t* /*out*/)
{
    // Only the type is used. The instance, both values and out are left untouched.
    return GetTypeByID(type).Routine59();
}

std::int32_t CProcessGroup::DrawView(TypeID type, InstanceID instance, Rect* area)
{
    return Forward(*this, type, &CProcessType::DrawView, instance, area);
}

std::int32_t CProcessGroup::ViewMouseDown(TypeID type, InstanceID instance, EventRecord* event)
{
    return Forward(*this, type, &CProcessType::ViewMouseDown, instance, event);
}

std::int32_t CProcessGroup::ViewKeyDown(TypeID type, InstanceID instance, EventRecord* event, std::uint8_t* handled)
{
    return Forward(*this, type, &CProcessType::ViewKeyDown, instance, event, handled);
}

std::int32_t CProcessGroup::ActivateView(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::ActivateView, instance);
}

std::int32_t CProcessGroup::DeactivateView(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::DeactivateView, instance);
}

// ---- passed on to the type: formats and connections ----

std::int32_t CProcessGroup::SetInputFormat(TypeID type, InstanceID instance, std::int16_t format)
{
    return Forward(*this, type, &CProcessType::SetInputFormat, instance, format);
}

std::int32_t CProcessGroup::SetOutputFormat(TypeID type, InstanceID instance, std::int16_t format)
{
    return Forward(*this, type, &CProcessType::SetOutputFormat, instance, format);
}

std::int32_t CProcessGroup::IsInputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::IsInputConnected, instance, index, out);
}

std::int32_t CProcessGroup::IsOutputFree(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::IsOutputFree, instance, index, out);
}

std::int32_t CProcessGroup::IsOutputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::IsOutputConnected, instance, index, out);
}

std::int32_t CProcessGroup::ConnectInput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant)
{
    return Forward(*this, type, &CProcessType::ConnectInput, instance, index, conversant);
}

std::int32_t CProcessGroup::ConnectOutput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant)
{
    return Forward(*this, type, &CProcessType::ConnectOutput, instance, index, conversant);
}

std::int32_t CProcessGroup::DisconnectInput(TypeID type, InstanceID instance, std::int32_t index)
{
    return Forward(*this, type, &CProcessType::DisconnectInput, instance, index);
}

std::int32_t CProcessGroup::DisconnectOutput(TypeID type, InstanceID instance, std::int32_t index)
{
    return Forward(*this, type, &CProcessType::DisconnectOutput, instance, index);
}

// ---- passed on to the type: controls ----

std::int32_t CProcessGroup::BypassControlIndex(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::BypassControlIndex, instance, out);
}

std::int32_t CProcessGroup::IsControlAutomatable(TypeID type, InstanceID instance, std::int32_t control,
                                                 std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::IsControlAutomatable, instance, control, out);
}

std::int32_t CProcessGroup::GetControlNumSteps(TypeID type, InstanceID instance, std::int32_t control,
                                               std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetControlNumSteps, instance, control, out);
}

std::int32_t CProcessGroup::GetControlName(TypeID type, InstanceID instance, std::int32_t control, char* out)
{
    return Forward(*this, type, &CProcessType::GetControlName, instance, control, out);
}

std::int32_t CProcessGroup::ControlNameFitting(TypeID type, InstanceID instance, std::int32_t control, char* out,
                                               std::int32_t maxLength, std::uint32_t flags, std::int16_t* outResult)
{
    return Forward(*this, type, &CProcessType::ControlNameFitting, instance, control, out, maxLength, flags, outResult);
}

std::int32_t CProcessGroup::GetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetControlValue, instance, control, out);
}

std::int32_t CProcessGroup::SetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value)
{
    return Forward(*this, type, &CProcessType::SetControlValue, instance, control, value);
}

std::int32_t CProcessGroup::SetAutoTimeRamp(TypeID type, InstanceID instance, std::int32_t control,
                                            SFicAutoTimeRampData* ramp)
{
    // Handled by the type's Routine49.
    return Forward(*this, type, &CProcessType::Routine49, instance, control, ramp);
}

std::int32_t CProcessGroup::ReservedGroupCall65(TypeID type, InstanceID instance, std::int32_t value)
{
    // Handled by the type's Routine73. The next call goes to Routine74.
    return Forward(*this, type, &CProcessType::Routine73, instance, value);
}

std::int32_t CProcessGroup::ReservedGroupCall66(TypeID type, InstanceID instance, std::int32_t value)
{
    return Forward(*this, type, &CProcessType::Routine74, instance, value);
}

std::int32_t CProcessGroup::ReservedGroupCall68(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t a,
                                                std::int16_t b, std::int16_t c)
{
    // Handled by the type's Routine121, with all four values passed on.
    return Forward(*this, type, &CProcessType::Routine121, instance, value, a, b, c);
}

// ---- passed on to the type: bypass and meters ----

std::int32_t CProcessGroup::SetMasterBypass(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t on)
{
    return Forward(*this, type, &CProcessType::SetMasterBypass, instance, control, on);
}

std::int32_t CProcessGroup::BypassEngaged(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::BypassEngaged, instance, control, out);
}

std::int32_t CProcessGroup::HostRoutine50(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine50, instance, value, flag);
}

std::int32_t CProcessGroup::HostRoutine52(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::Routine52, instance, value, out);
}

std::int32_t CProcessGroup::HostRoutine135(TypeID type, InstanceID instance, std::uint32_t value, std::uint32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine135, instance, value, out);
}

std::int32_t CProcessGroup::GetNumMeters(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetNumMeters, instance, out);
}

std::int32_t CProcessGroup::GetMeterValues(TypeID type, InstanceID instance, std::int32_t first, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetMeterValues, instance, first, out);
}

std::int32_t CProcessGroup::HostRoutine55(TypeID type, InstanceID instance, std::int32_t meter, char* out)
{
    return Forward(*this, type, &CProcessType::Routine55, instance, meter, out);
}

std::int32_t CProcessGroup::GetMeterOrientation(TypeID type, InstanceID instance, std::int32_t meter,
                                                EMeterOrientation* out)
{
    return Forward(*this, type, &CProcessType::GetMeterOrientation, instance, meter, out);
}

std::int32_t CProcessGroup::GetMeterType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetMeterType, instance, meterType, out);
}

std::int32_t CProcessGroup::GetMeterOfType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t index,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetMeterOfType, instance, meterType, index, out);
}

std::int32_t CProcessGroup::HasClipped(TypeID type, InstanceID instance, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::HasClipped, instance, out);
}

std::int32_t CProcessGroup::ClearClip(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::ClearClip, instance);
}

std::int32_t CProcessGroup::HostRoutine160(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                           std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine160, instance, a, b, flag);
}

std::int32_t CProcessGroup::HostRoutine161(TypeID type, InstanceID instance, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::Routine161, instance, out);
}

std::int32_t CProcessGroup::HostRoutine162(TypeID type, InstanceID instance, std::int32_t a, void* p, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::Routine162, instance, a, p, out);
}

std::int32_t CProcessGroup::HostRoutine163(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::Routine163, instance);
}

std::int32_t CProcessGroup::HostRoutine164(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b)
{
    return Forward(*this, type, &CProcessType::Routine164, instance, a, b);
}

// ---- passed on to the type: chunks ----

std::int32_t CProcessGroup::GetNumChunks(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetNumChunks, instance, out);
}

std::int32_t CProcessGroup::GetChunkID(TypeID type, InstanceID instance, std::int32_t index, std::uint32_t* out)
{
    return Forward(*this, type, &CProcessType::GetChunkID, instance, index, out);
}

std::int32_t CProcessGroup::GetChunkName(TypeID type, InstanceID instance, std::uint32_t chunk, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::GetChunkName, instance, chunk, out);
}

std::int32_t CProcessGroup::GetChunkSize(TypeID type, InstanceID instance, std::uint32_t chunk, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetChunkSize, instance, chunk, out);
}

std::int32_t CProcessGroup::GetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    return Forward(*this, type, &CProcessType::GetChunk, instance, chunk, record);
}

std::int32_t CProcessGroup::SetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    return Forward(*this, type, &CProcessType::SetChunk, instance, chunk, record);
}

std::int32_t CProcessGroup::CompareChunk(TypeID type, InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out)
{
    return Forward(*this, type, &CProcessType::CompareChunk, instance, record, out);
}

std::int32_t CProcessGroup::HostRoutine165(TypeID type, InstanceID instance, char* text)
{
    return Forward(*this, type, &CProcessType::Routine165, instance, text);
}

std::int32_t CProcessGroup::HostRoutine171(TypeID type, InstanceID instance, void* p)
{
    return Forward(*this, type, &CProcessType::Routine171, instance, p);
}

std::int32_t CProcessGroup::GetControlChangeCount(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetControlChangeCount, instance, out);
}

// ---- passed on to the type: further routines ----

std::int32_t CProcessGroup::HostRoutine71(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine71, instance, value, flag);
}

std::int32_t CProcessGroup::HostRoutine80(TypeID type, InstanceID instance, std::int16_t* out)
{
    return Forward(*this, type, &CProcessType::Routine80, instance, out);
}

std::int32_t CProcessGroup::HostRoutine145(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine145, instance, out);
}

std::int32_t CProcessGroup::HostRoutine94(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out)
{
    return Forward(*this, type, &CProcessType::Routine94, instance, a, b, out);
}

std::int32_t CProcessGroup::HostRoutine95(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out)
{
    return Forward(*this, type, &CProcessType::Routine95, instance, a, b, out);
}

std::int32_t CProcessGroup::ReservedGroupCall119(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b,
                                                 std::int16_t c, std::int16_t* out)
{
    // Handled by the type's Routine96.
    return Forward(*this, type, &CProcessType::Routine96, instance, a, b, c, out);
}

std::int32_t CProcessGroup::ReservedGroupCall120(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b,
                                                 std::int16_t c, std::int16_t d, char* text)
{
    // Handled by the type's Routine97.
    return Forward(*this, type, &CProcessType::Routine97, instance, a, b, c, d, text);
}

std::int32_t CProcessGroup::HostRoutine101(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::Routine101, instance);
}

std::int32_t CProcessGroup::HostRoutine102(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b)
{
    return Forward(*this, type, &CProcessType::Routine102, instance, a, b);
}

std::int32_t CProcessGroup::HostRoutine103(TypeID type, InstanceID instance, std::int16_t a, std::int32_t b,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine103, instance, a, b, out);
}

std::int32_t CProcessGroup::HostRoutine104(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine104, instance, out);
}

std::int32_t CProcessGroup::HostRoutine105(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine105, instance, out);
}

// ---- passed on to the type: control values and more queries ----

std::int32_t CProcessGroup::AddToControlValue(TypeID type, InstanceID instance, std::int32_t control,
                                              std::int32_t delta)
{
    return Forward(*this, type, &CProcessType::AddToControlValue, instance, control, delta);
}

std::int32_t CProcessGroup::HostRoutine82(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine82, instance, control, out);
}

std::int32_t CProcessGroup::HostRoutine85(TypeID type, InstanceID instance, void** out)
{
    return Forward(*this, type, &CProcessType::Routine85, instance, out);
}

std::int32_t CProcessGroup::HostRoutine86(TypeID type, InstanceID instance, std::int32_t control, void** out)
{
    return Forward(*this, type, &CProcessType::Routine86, instance, control, out);
}

std::int32_t CProcessGroup::HostRoutine88(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine88, instance, control, out);
}

std::int32_t CProcessGroup::HostRoutine89(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine89, instance, control, out);
}

std::int32_t CProcessGroup::ReservedGroupCall132(TypeID type, InstanceID instance, std::int32_t control,
                                                 std::int32_t value, char* out, std::int32_t length)
{
    // Handled by the type's Routine90, with the buffer and its length passed on together.
    return Forward(*this, type, &CProcessType::Routine90, instance, control, value, out, length);
}

std::int32_t CProcessGroup::ReservedGroupCall133(TypeID type, InstanceID instance, std::int32_t control, char* text,
                                                 std::int32_t* out)
{
    // Handled by the type's Routine175.
    return Forward(*this, type, &CProcessType::Routine175, instance, control, text, out);
}

std::int32_t CProcessGroup::HostRoutine126(TypeID type, InstanceID instance, std::int32_t control, std::int16_t* out1,
                                           std::int16_t* out2)
{
    return Forward(*this, type, &CProcessType::Routine126, instance, control, out1, out2);
}

std::int32_t CProcessGroup::HostRoutine127(TypeID type, InstanceID instance, std::int32_t control, std::int16_t a,
                                           std::int16_t b)
{
    return Forward(*this, type, &CProcessType::Routine127, instance, control, a, b);
}

std::int32_t CProcessGroup::ApplyControlValue(TypeID type, InstanceID instance, std::int32_t control,
                                              std::int32_t value)
{
    return Forward(*this, type, &CProcessType::ApplyControlValue, instance, control, value);
}

std::int32_t CProcessGroup::AddToControlValueFromHost(TypeID type, InstanceID instance, std::int32_t control,
                                                      std::int32_t delta)
{
    return Forward(*this, type, &CProcessType::AddToControlValueFromHost, instance, control, delta);
}

std::int32_t CProcessGroup::GetControlAtPoint(TypeID type, InstanceID instance, Point where, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetControlAtPoint, instance, where, out);
}

std::int32_t CProcessGroup::GetControlDefaultValue(TypeID type, InstanceID instance, std::int32_t control,
                                                   std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetControlDefaultValue, instance, control, out);
}

std::int32_t CProcessGroup::HostRoutine156(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                           std::int32_t c, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine156, instance, a, b, c, out);
}

std::int32_t CProcessGroup::HostRoutine130(TypeID type, InstanceID instance, std::int32_t a)
{
    return Forward(*this, type, &CProcessType::Routine130, instance, a);
}

// ---- passed on to the type: plug-in specs, stems and files ----

std::int32_t CProcessGroup::SetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec)
{
    return Forward(*this, type, &CProcessType::SetPlugInSpec, instance, spec);
}

std::int32_t CProcessGroup::GetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec)
{
    return Forward(*this, type, &CProcessType::GetPlugInSpec, instance, spec);
}

std::int32_t CProcessGroup::HostRoutine141(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine141, instance, spec, a, out);
}

std::int32_t CProcessGroup::HostRoutine142(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine142, instance, spec, a, out);
}

std::int32_t CProcessGroup::HostRoutine143(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine143, instance, a, flag);
}

std::int32_t CProcessGroup::HostRoutine151(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b)
{
    return Forward(*this, type, &CProcessType::Routine151, instance, a, b);
}

std::int32_t CProcessGroup::HostRoutine152(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine152, instance, a, out);
}

std::int32_t CProcessGroup::HostRoutine153(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine153, instance, out);
}

std::int32_t CProcessGroup::HostRoutine154(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b)
{
    return Forward(*this, type, &CProcessType::Routine154, instance, a, b);
}

std::int32_t CProcessGroup::HostRoutine155(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine155, instance, a, out);
}

std::int32_t CProcessGroup::HostRoutine157(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine157, instance, a, flag);
}

std::int32_t CProcessGroup::GetNumStems(TypeID type, InstanceID instance, std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::GetNumStems, instance, out);
}

std::int32_t CProcessGroup::GetStemInfo(TypeID type, InstanceID instance, std::int32_t index, SFicPlugInStemInfo* out)
{
    return Forward(*this, type, &CProcessType::GetStemInfo, instance, index, out);
}

std::int32_t CProcessGroup::HostRoutine168(TypeID type, InstanceID instance, void* p)
{
    return Forward(*this, type, &CProcessType::Routine168, instance, p);
}

std::int32_t CProcessGroup::HostRoutine169(TypeID type, InstanceID instance, SFileList* a, SFileList* b)
{
    return Forward(*this, type, &CProcessType::Routine169, instance, a, b);
}

std::int32_t CProcessGroup::HostRoutine170(TypeID type, InstanceID instance, SFileList* a, SFileList* b,
                                           std::uint8_t flag)
{
    return Forward(*this, type, &CProcessType::Routine170, instance, a, b, flag);
}

std::int32_t CProcessGroup::HostRoutine173(TypeID type, InstanceID instance)
{
    return Forward(*this, type, &CProcessType::Routine173, instance);
}

std::int32_t CProcessGroup::HostRoutine172(TypeID type, InstanceID instance, IACFUnknown** out)
{
    // Passed on unchanged, so whatever the type writes to out goes back to the host as is.
    return Forward(*this, type, &CProcessType::Routine172, instance, out);
}

// ---- the group lock ----

std::int32_t CProcessGroup::AcquireGroupLock()
{
    // Any waiting and counting happen inside mLock.
    return mLock.Acquire();
}

std::int32_t CProcessGroup::TryAcquireGroupLock()
{
    return mLock.TryAcquire();
}

std::int32_t CProcessGroup::ReleaseGroupLock()
{
    return mLock.Release();
}

std::int32_t CProcessGroup::CreateGroupLock()
{
    // Zero-filled and one byte longer than the name limit, so the product name is followed by a
    // zero byte.
    unsigned char name[kLockNameMaxLength + 1] = {};
    bool named = false;
    try
    {
        // Any exception from GroupProductName is swallowed, so the group always gets a lock. It is
        // unnamed when no product name could be had.
        named = GroupProductName(name, kLockNameMaxLength) == kNoErr;
    }
    catch (...)
    {
    }
    return mLock.Create(named ? name : nullptr);
}

void CProcessGroup::DisposeGroupLock()
{
    mLock.Dispose();
}

// ---- control-message server and DSP resources ----

std::int32_t CProcessGroup::ConnectSDSServer()
{
    const HostLibraryTable& host = HostLibraries();
    std::intptr_t answer = 0;
    // Every failure returns kNoErr and leaves the service unset. Instances then run without
    // control messages, because the process routines return early when there is no object.
    if (!host.FicGestalt || host.FicGestalt(kGestaltControlMessages, &answer) != kNoErr)
        return kNoErr;
    if (!host.FicIsAlive || !host.FicIsAlive() || !host.FicNewServer || !host.FicNewObject)
        return kNoErr;
    void* server = host.FicNewServer();
    if (!server)
        return kNoErr;
    const std::int32_t standardType =
        host.FicFindStandardType ? host.FicFindStandardType(server, kStandardObjectType) : kStandardObjectType;
    // The object is stored even when FicNewObject gives null, so DisconnectSDSServer still finds
    // and deletes the server.
    SetControlMessageService(server, host.FicNewObject(server, standardType));
    return kNoErr;
}

std::int32_t CProcessGroup::DisconnectSDSServer()
{
    const HostLibraryTable& host = HostLibraries();
    void* object = ControlMessageObject();
    void* server = ControlMessageServer();
    // The service is cleared before anything is deleted, so ControlMessageObject never returns a
    // freed pointer. The object goes before its server, and repeated calls delete nothing.
    SetControlMessageService(/*server=*/nullptr, /*object=*/nullptr);
    if (object && host.FicDelete)
        host.FicDelete(object);
    if (server && host.FicDelete)
        host.FicDelete(server);
    return kNoErr;
}

void CProcessGroup::ReleaseDSPResources()
{
    // Deletes every type and its instances. Afterwards, lookups by ID or position throw
    // kErrNoSuchType.
    DeleteTypes();
}
