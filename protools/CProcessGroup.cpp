#include "protools/CProcessGroup.h"

#include <algorithm>
#include <cstring>

#include "protools/CDAEError.h"
#include "protools/CProcessType.h"
#include "protools/DSIDriver.h"
#include "protools/ModuleLifetime.h"

namespace
{
constexpr TypeID kGroupTypeID = MakeFourCharCode("????");
constexpr TypeID kBlankTypeID = MakeFourCharCode("    ");
constexpr FourCharCode kGestaltControlMessages = MakeFourCharCode("hsds");
constexpr std::int32_t kStandardObjectType = 57;
constexpr std::int8_t kReadPermission = 1;
// Routine 108's request for the mode text, and the text for stereo types.
constexpr std::int32_t kModeTextRequest = 2;
constexpr char kStereoModeText[] = "stereo mode";
constexpr std::size_t kModeTextMaxLength = 31;
constexpr std::int16_t kStereoChannels = 2;
// The longest product name the lock's name takes.
constexpr std::int32_t kLockNameMaxLength = 63;

// Module-wide: one group exists per module.
void* gSDSServer = nullptr;
void* gSDSObject = nullptr;
std::int16_t gRunningInstanceNumber = 0;
std::int16_t gResourceFileOpenCount = 0;
std::int16_t gResourceFileReference = 0;

bool IsListed(const CProcessType& type)
{
    return type.GroupFlags() != 0 || type.Kind() == 0;
}

// The type's operation for a routine, called with the remaining arguments.
template <typename Member, typename... Args>
std::int32_t Forward(CProcessGroup& group, TypeID type, Member member, Args... args)
{
    return (group.GetTypeByID(type).*member)(args...);
}

void UseResourceFile(std::int16_t reference)
{
    if (HostLibraries().UseResourceFile)
        HostLibraries().UseResourceFile(reference);
}
} // namespace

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
    BindOptionalDSIFunctions();
    mTypes.reset(new std::vector<CProcessType*>());
    CProcessGroupInterface::Initialize();
    CreateTypes();
    SortTypes();
    // A group without a lock still works: the lock operations only count.
    CreateGroupLock();
    return kNoErr;
}

void CProcessGroup::CreateTypes()
{
}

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
        type->InitializeType();
        mTypes->push_back(type);
    }
    catch (...)
    {
        delete type;
        throw;
    }
}

const std::vector<CProcessType*>& CProcessGroup::Types() const
{
    static const std::vector<CProcessType*> kNoTypes;
    return mTypes ? *mTypes : kNoTypes;
}

void CProcessGroup::SortTypes()
{
    if (!mTypes)
        return;
    std::stable_partition(mTypes->begin(), mTypes->end(), [](CProcessType* type) { return IsListed(*type); });
    NumberTypes();
}

void CProcessGroup::NumberTypes()
{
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
    std::unique_ptr<std::vector<CProcessType*>> types = std::move(mTypes);
    for (CProcessType* type : *types)
    {
        type->DeleteAllProcesses();
        delete type;
    }
}

CProcessType& CProcessGroup::GetTypeByID(TypeID type)
{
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
        if (candidate->TypeIndex() == position)
            return *candidate;
    }
    throw CDAEError(kErrNoSuchType);
}

template <typename Operation>
std::int32_t CProcessGroup::EachType(Operation operation)
{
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
    return Forward(*this, type, &CProcessType::GetTypeName, maxLength, text);
}

std::int32_t CProcessGroup::SetSampleRate(std::int32_t rate)
{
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
    CProcessGroupInterface::HostRoutine122(a, b);
    return EachType([a, b](CProcessType& type) { return type.Routine122(a, b); });
}

std::int32_t CProcessGroup::GetNumListedTypes(std::int16_t* out)
{
    const auto listed = std::count_if(Types().begin(), Types().end(), [](CProcessType* t) { return IsListed(*t); });
    if (out)
        *out = static_cast<std::int16_t>(listed);
    return kNoErr;
}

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
    if (!found)
        return kErrNoSuchType;
    return found->GetGestalt(code, inOut);
}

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
    if (out)
    {
        const std::size_t length = std::min(std::strlen(kStereoModeText), kModeTextMaxLength);
        out[0] = static_cast<std::uint8_t>(length);
        std::memcpy(out + 1, kStereoModeText, length);
    }
    return kNoErr;
}

std::int32_t CProcessGroup::CreateProcess(TypeID type, std::int32_t* outInstance)
{
    if (!gSDSServer)
        ConnectSDSServer();
    std::int32_t answer = kNoErr;
    try
    {
        if (!IsOpenedByWinPlugInOpen() && mLiveCount == 0 && !mHoldsResourceFile)
        {
            mSavedResourceFile = OpenModuleResourceFile();
            mHoldsResourceFile = true;
            UseResourceFile(mSavedResourceFile);
        }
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
    if (answer == kNoErr)
    {
        ++gRunningInstanceNumber;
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
    DisconnectSDSServer();
    if (mHoldsResourceFile)
    {
        mHoldsResourceFile = false;
        CloseModuleResourceFile(mSavedResourceFile);
    }
}

std::int32_t CProcessGroup::HandleNullEvent(TypeID type, InstanceID instance, EventRecord* event)
{
    return Forward(*this, type, &CProcessType::HandleNullEvent, instance, event);
}

std::int32_t CProcessGroup::GetViewRect(TypeID type, InstanceID instance, Rect* out)
{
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

std::int32_t CProcessGroup::HostRoutine133(TypeID type, InstanceID /*instance*/, std::uint32_t a, std::uint32_t b,
                                           std::int32_t* out)
{
    return Forward(*this, type, &CProcessType::Routine133, a, b, out);
}

std::int32_t CProcessGroup::GetTypeCategory(TypeID type, InstanceID instance, std::uint32_t* out)
{
    return Forward(*this, type, &CProcessType::GetCategory, instance, out);
}

std::int32_t CProcessGroup::AcquireGroupLock()
{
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
    unsigned char name[kLockNameMaxLength + 1] = {};
    bool named = false;
    try
    {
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

std::int32_t CProcessGroup::ConnectSDSServer()
{
    const HostLibraryTable& host = HostLibraries();
    std::intptr_t answer = 0;
    if (!host.FicGestalt || host.FicGestalt(kGestaltControlMessages, &answer) != kNoErr)
        return kNoErr;
    if (!host.FicIsAlive || !host.FicIsAlive() || !host.FicNewServer || !host.FicNewObject)
        return kNoErr;
    gSDSServer = host.FicNewServer();
    if (!gSDSServer)
        return kNoErr;
    const std::int32_t standardType =
        host.FicFindStandardType ? host.FicFindStandardType(gSDSServer, kStandardObjectType) : kStandardObjectType;
    gSDSObject = host.FicNewObject(gSDSServer, standardType);
    return kNoErr;
}

std::int32_t CProcessGroup::DisconnectSDSServer()
{
    const HostLibraryTable& host = HostLibraries();
    if (gSDSObject && host.FicDelete)
        host.FicDelete(gSDSObject);
    gSDSObject = nullptr;
    if (gSDSServer && host.FicDelete)
        host.FicDelete(gSDSServer);
    gSDSServer = nullptr;
    return kNoErr;
}

void CProcessGroup::ReleaseDSPResources()
{
    DeleteTypes();
}

std::int16_t CProcessGroup::OpenModuleResourceFile()
{
    const HostLibraryTable& host = HostLibraries();
    const std::int16_t previous = host.CurrentResourceFile ? host.CurrentResourceFile() : 0;
    if (gResourceFileOpenCount == 0)
    {
        const std::int16_t reference =
            host.OpenResourceFile ? host.OpenResourceFile(GetModuleFileRecord(), kReadPermission) : 0;
        if (reference <= 0)
            throw CDAEError(kErrHostAnsweredFalse);
        gResourceFileReference = reference;
        UseResourceFile(reference);
    }
    else if (previous != gResourceFileReference)
    {
        UseResourceFile(gResourceFileReference);
    }
    ++gResourceFileOpenCount;
    return previous;
}

void CProcessGroup::CloseModuleResourceFile(std::int16_t previous)
{
    --gResourceFileOpenCount;
    if (gResourceFileOpenCount <= 0)
    {
        gResourceFileOpenCount = 0;
        if (gResourceFileReference > 0 && HostLibraries().CloseResourceFile)
            HostLibraries().CloseResourceFile(gResourceFileReference);
        gResourceFileReference = 0;
    }
    UseResourceFile(previous);
}

std::int16_t CProcessGroup::ModuleResourceFileOpenCount()
{
    return gResourceFileOpenCount;
}

std::int16_t CProcessGroup::RunningInstanceNumber()
{
    return gRunningInstanceNumber;
}

void* CProcessGroup::ControlMessageServer()
{
    return gSDSServer;
}

void* CProcessGroup::ControlMessageObject()
{
    return gSDSObject;
}

void CProcessGroup::ResetModuleWideState()
{
    gSDSServer = nullptr;
    gSDSObject = nullptr;
    gRunningInstanceNumber = 0;
    gResourceFileOpenCount = 0;
    gResourceFileReference = 0;
}
