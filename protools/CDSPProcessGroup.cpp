#include "protools/CDSPProcessGroup.h"

#include <algorithm>
#include <new>

#include "protools/CDAEError.h"
#include "protools/DSIDriver.h"

namespace
{
// The kinds of group information, and the answer for any other kind.
constexpr std::int32_t kInfoProductName = 1;
constexpr std::int32_t kInfoDSPLoad = 4;
constexpr std::int32_t kInfoNameLength = 16;
constexpr std::int32_t kUnknownInfo = -1;

// The answer of a guarded operation: any exception is -7401.
template <typename Operation>
std::int32_t Guarded(Operation operation)
{
    try
    {
        return operation();
    }
    catch (...)
    {
        return kErrUnknown;
    }
}

template <typename T>
std::unique_ptr<T> MakeList()
{
    std::unique_ptr<T> list(new (std::nothrow) T());
    if (!list)
        throw CDAEError(kErrMissingObject);
    return list;
}
} // namespace

const DOA::InterfaceId kIID_IProcessGroup = {
    0xE01FF6A0u, 0x3865u, 0x11D2u, {0xB4, 0xBE, 0xB8, 0x7E, 0x91, 0x8E, 0x1B, 0x5A}};

CDSPProcessGroup::CDSPProcessGroup() = default;

CDSPProcessGroup::~CDSPProcessGroup()
{
    ReleaseDSPResources();
}

std::int32_t CDSPProcessGroup::Initialize()
{
    try
    {
        mDSPs = MakeList<std::vector<CProcessDSP*>>();
        mUsedDSPs = MakeList<CDSPProcessType::DSPList>();
        mResources = MakeList<CDSPProcessType::DSPList>();
        const std::int16_t started = StartCardDriver();
        if (started != kNoErr)
            throw CDAEError(started);
        CProcessGroup::Initialize();
        for (CProcessType* type : Types())
        {
            if (CDSPProcessType* dspType = dynamic_cast<CDSPProcessType*>(type))
            {
                dspType->SetUsedDSPs(mUsedDSPs.get());
                dspType->SetDSPResources(mResources.get());
                dspType->SetDSPObjects(mDSPs.get());
                dspType->SetDSPGroup(this);
            }
        }
    }
    catch (...)
    {
        ReleaseDSPResources();
        throw;
    }
    return kNoErr;
}

std::int32_t CDSPProcessGroup::DeleteProcess(TypeID type, InstanceID instance)
{
    const std::int32_t answer = CProcessGroup::DeleteProcess(type, instance);
    if (answer != kNoErr)
        return answer;
    return ReleaseUnusedDSPs();
}

std::int32_t CDSPProcessGroup::ReleaseUnusedDSPs()
{
    if (!mDSPs)
        return kNoErr;
    std::vector<CProcessDSP*> unused;
    for (CProcessDSP* dsp : *mDSPs)
    {
        if (dsp->GetDSPUsageCount() < 0)
            return kErrDSPFailure;
        if (dsp->GetDSPUsageCount() == 0)
            unused.push_back(dsp);
    }
    std::int32_t answer = kNoErr;
    for (CProcessDSP* dsp : unused)
    {
        mDSPs->erase(std::find(mDSPs->begin(), mDSPs->end(), dsp));
        dsp->ReleaseSelf();
        answer = ReleaseProcessDSP(dsp);
        delete dsp;
    }
    return answer;
}

void CDSPProcessGroup::ReleaseDSPResources()
{
    if (mDSPs)
    {
        for (CProcessDSP* dsp : *mDSPs)
        {
            dsp->ReleaseSelf();
            delete dsp;
        }
    }
    mDSPs.reset();
    mUsedDSPs.reset();
    mResources.reset();
    // The types keep no pointer into the freed lists.
    for (CProcessType* type : Types())
    {
        if (CDSPProcessType* dspType = dynamic_cast<CDSPProcessType*>(type))
        {
            dspType->SetUsedDSPs(nullptr);
            dspType->SetDSPResources(nullptr);
            dspType->SetDSPObjects(nullptr);
            dspType->SetDSPGroup(nullptr);
        }
    }
}

void CDSPProcessGroup::AdoptProcessDSP(CProcessDSP* dsp)
{
    if (!dsp)
        return;
    if (!mDSPs)
    {
        delete dsp;
        throw CDAEError(kErrMissingObject);
    }
    mDSPs->push_back(dsp);
}

std::int32_t CDSPProcessGroup::GetGroupInfo(std::int32_t value, std::int32_t kind, void* out)
{
    switch (kind)
    {
    case kInfoProductName:
        return GroupProductName(static_cast<unsigned char*>(out), kInfoNameLength);
    case kInfoDSPLoad:
        if (out)
            *static_cast<std::int16_t*>(out) = GetDSPLoadPercent(value);
        return kNoErr;
    default:
        return kUnknownInfo;
    }
}

std::int16_t CDSPProcessGroup::GetDSPLoadPercent(std::int32_t /*key*/)
{
    return 0;
}

bool CDSPProcessGroup::IsDSPInUse(std::int32_t /*key*/)
{
    return false;
}

std::int32_t CDSPProcessGroup::ReleaseProcessDSP(CProcessDSP* /*dsp*/)
{
    return kNoErr;
}

std::int32_t CDSPProcessGroup::NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out)
{
    if (out && iid && DOA::SameInterfaceId(*iid, kIID_IProcessGroup))
    {
        *out = static_cast<IProcessGroup*>(this);
        NondelegatingAddRef();
        return kNoErr;
    }
    return CUnknown::NondelegatingQueryInterface(iid, out);
}

std::uint32_t CDSPProcessGroup::NondelegatingRelease()
{
    if (ReferenceCount() <= 1)
        return 1;
    return CUnknown::NondelegatingRelease();
}

std::int32_t CDSPProcessGroup::QueryInterface(const DOA::InterfaceId* iid, void** out)
{
    return Outer()->NondelegatingQueryInterface(iid, out);
}

std::uint32_t CDSPProcessGroup::AddRef()
{
    return Outer()->NondelegatingAddRef();
}

std::uint32_t CDSPProcessGroup::Release()
{
    return Outer()->NondelegatingRelease();
}

void* CDSPProcessGroup::DeletingDestructor(unsigned int /*flags*/)
{
    return static_cast<IProcessGroup*>(this);
}

std::int32_t CDSPProcessGroup::GuardedHostRoutine35(std::int32_t* out, char** text)
{
    return Guarded([&] { return HostRoutine35(out, text); });
}

std::int32_t CDSPProcessGroup::GuardedHostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count,
                                                     std::uint32_t* out2)
{
    return Guarded([&] { return HostRoutine136(query, out, count, out2); });
}
