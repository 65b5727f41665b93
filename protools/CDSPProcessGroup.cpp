/*
 * Keeps the DSP bookkeeping of a process group. Initialize creates three lists: the process DSPs
 * the group owns, the used DSPs and the DSP resources. It then starts the card driver and hands
 * the same list objects, and the group itself, to each CDSPProcessType, so the types and the group
 * share them by pointer. Process DSPs come in through AllocateProcessDSP or AdoptProcessDSP. They
 * leave when DeleteProcess finds their usage count at zero, or when ReleaseDSPResources frees
 * everything and clears the types' pointers. Load, usage and in-use queries sum or scan over the
 * DSP types, and the COM-style calls forward through Outer().
 */
#include "protools/CDSPProcessGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "protools/CDAEError.h"
#include "protools/DSIDriver.h"
#include "protools/DSPManager.h"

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
        // Every exception, a CDAEError with its own code included, becomes kErrUnknown;
        // GuardedAcquireDSPObject in the type file keeps a CDAEError's code instead.
        return kErrUnknown;
    }
}

constexpr std::int16_t kRequest13 = 13;
constexpr double kFullLoad = 100.0;

// A sum held within 16 bits.
std::int16_t Saturate16(std::int32_t value)
{
    // Clamps into [-32768, 32767], e.g. 40000 becomes 32767 and -40000 becomes -32768, so the
    // running sums never wrap.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

template <typename T>
std::unique_ptr<T> MakeList()
{
    // nothrow new yields null instead of throwing std::bad_alloc, and that null is turned into a
    // CDAEError with kErrMissingObject.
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
    // The DSPs are released and the types' list pointers cleared before the manager is let go, and
    // both happen before the base class destructors run.
    ReleaseDSPResources();
    ReleaseDSPManager();
}

std::int32_t CDSPProcessGroup::Initialize()
{
    try
    {
        // The lists exist before the driver starts, so a failure at any later step leaves them for
        // the catch block to free.
        mDSPs = MakeList<std::vector<CProcessDSP*>>();
        mUsedDSPs = MakeList<CDSPProcessType::DSPList>();
        mResources = MakeList<CDSPProcessType::DSPList>();
        const std::int16_t started = StartCardDriver();
        // A non-zero driver answer is thrown, so Initialize only ever returns kNoErr and failures
        // reach the caller as exceptions.
        if (started != kNoErr)
            throw CDAEError(started);
        CProcessGroup::Initialize();
        for (CProcessType* type : Types())
        {
            // Only CDSPProcessType instances get the lists; other types are left untouched, the
            // same filter every loop over Types() in this file uses.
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
        // Frees whatever lists exist and nulls the types' pointers, then rethrows the original
        // exception unchanged.
        ReleaseDSPResources();
        throw;
    }
    return kNoErr;
}

std::int32_t CDSPProcessGroup::DeleteProcess(TypeID type, InstanceID instance)
{
    // DSPs are reclaimed only after a successful deletion; a failed deletion returns its code and
    // leaves every DSP in place.
    const std::int32_t answer = CProcessGroup::DeleteProcess(type, instance);
    if (answer != kNoErr)
        return answer;
    return ReleaseUnusedDSPs();
}

std::int32_t CDSPProcessGroup::ReleaseUnusedDSPs()
{
    // Before Initialize or after ReleaseDSPResources there is nothing to reclaim.
    if (!mDSPs)
        return kNoErr;
    // Unused DSPs are gathered first and removed afterwards, since erasing from mDSPs while
    // iterating it would invalidate the loop.
    std::vector<CProcessDSP*> unused;
    for (CProcessDSP* dsp : *mDSPs)
    {
        // A negative usage count aborts with kErrDSPFailure before anything is removed, so the
        // list stays whole.
        if (dsp->GetDSPUsageCount() < 0)
            return kErrDSPFailure;
        if (dsp->GetDSPUsageCount() == 0)
            unused.push_back(dsp);
    }
    std::int32_t answer = kNoErr;
    for (CProcessDSP* dsp : unused)
    {
        // The DSP leaves the list before it is released and deleted, so no list entry points at
        // freed memory.
        mDSPs->erase(std::find(mDSPs->begin(), mDSPs->end(), dsp));
        dsp->ReleaseSelf();
        // Each pass overwrites answer, so the result is the answer for the last DSP released, or
        // kNoErr when none was unused.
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
            // Every DSP is released and deleted whatever its usage count, unlike
            // ReleaseUnusedDSPs.
            dsp->ReleaseSelf();
            delete dsp;
        }
    }
    // Null lists are what ReleaseUnusedDSPs, AdoptProcessDSP and AllocateProcessDSP test for to
    // detect a group that is not initialised.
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
    // Ownership passes to the group on the call itself: without a list the DSP is deleted before
    // the throw, so the caller must not touch it afterwards.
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
        // out is taken as a byte buffer limited to kInfoNameLength (16); value is not used for
        // this kind.
        return GroupProductName(static_cast<unsigned char*>(out), kInfoNameLength);
    case kInfoDSPLoad:
        // A null out still answers kNoErr, and the load is then not computed.
        if (out)
            *static_cast<std::int16_t*>(out) = GetDSPLoadPercent(value);
        return kNoErr;
    default:
        return kUnknownInfo;
    }
}

std::int16_t CDSPProcessGroup::GetDSPCyclesPerSample(DSIDSPRecord* dsp)
{
    const std::int32_t rate = GetSampleRate();
    unsigned char info[kDSPInfoRecordSize] = {};
    // A rate of 0 or less, or a failed record read, yields 0, which also keeps the division below
    // from dividing by zero.
    if (rate <= 0 || ReadDSPInfoRecord(dsp, info) != kNoErr)
        return 0;
    std::uint32_t clock = 0;
    // memcpy reads the clock word from the byte buffer without any alignment requirement, in
    // native byte order.
    std::memcpy(&clock, info + kDSPInfoClockOffset, sizeof clock);
    // E.g. clock 100,000,000 at rate 48,000: 100,000,000 / 2 = 50,000,000, then / 48,000 = 1041
    // after unsigned truncation; anything above 32767 saturates.
    return Saturate16(static_cast<std::int32_t>(clock / 2 / static_cast<std::uint32_t>(rate)));
}

std::int32_t CDSPProcessGroup::GetDSPUsage(std::int16_t* out1, std::int16_t* out2, std::int32_t value)
{
    std::int32_t sum1 = 0;
    std::int32_t sum2 = 0;
    for (CProcessType* type : Types())
    {
        CDSPProcessType* dspType = dynamic_cast<CDSPProcessType*>(type);
        std::int16_t count1 = 0;
        std::int16_t count2 = 0;
        // A type that is not a DSP type, or whose query fails, adds nothing and does not fail the
        // whole call.
        if (!dspType || dspType->GetDSPCardCounts(&count1, &count2, value) != kNoErr)
            continue;
        // Saturating after each addition keeps the sums inside 16 bits, e.g. 32000 + 1000 stays
        // 32767.
        sum1 = Saturate16(sum1 + count1);
        sum2 = Saturate16(sum2 + count2);
    }
    if (out1)
        *out1 = static_cast<std::int16_t>(sum1);
    if (out2)
        *out2 = static_cast<std::int16_t>(sum2);
    return kNoErr;
}

std::int32_t CDSPProcessGroup::GetDSPLimit(std::int32_t /*dsp*/)
{
    // GetDSPLimitForProcess passes this on, and AllocateProcessDSP hands it to SetOwner.
    return 0;
}

std::int32_t CDSPProcessGroup::GetDSPLimitForProcess(std::int32_t cardType, std::int32_t /*coreType*/,
                                                     DSIDSPRecord* /*dsp*/)
{
    return GetDSPLimit(cardType);
}

CProcessDSP* CDSPProcessGroup::NewProcessDSP(std::int32_t /*cardType*/, std::int32_t /*coreType*/,
                                             DSIDSPRecord* /*dsp*/)
{
    // With null, AllocateProcessDSP throws kErrMissingObject, so allocation only succeeds in a
    // subclass that overrides this.
    return nullptr;
}

void CDSPProcessGroup::AllocateProcessDSP(DSIDSPRecord* dsp, CProcessDSP** out, std::int32_t a, std::int32_t b)
{
    if (out)
        *out = nullptr;
    const std::int32_t cardType = DsiCardTypeOfDSP(dsp);
    const std::int32_t coreType = DsiGetDSPCoreType(dsp);
    CProcessDSP* processDSP = nullptr;
    bool setUp = false;
    try
    {
        // The limit is fetched before the object exists, so a throw here leaves nothing to undo.
        const std::int32_t limit = GetDSPLimitForProcess(cardType, coreType, dsp);
        processDSP = NewProcessDSP(cardType, coreType, dsp);
        if (!processDSP || !mDSPs)
            throw CDAEError(kErrMissingObject);
        // The DSP goes on the list before SetUp, so the catch block must take it off again if any
        // later step throws.
        mDSPs->push_back(processDSP);
        processDSP->SetUp(dsp, b);
        // setUp records that SetUp finished, so the catch block calls ReleaseSelf only to undo a
        // setup that happened.
        setUp = true;
        // A non-zero host answer is thrown and unwinds everything done above.
        const std::int32_t announced = SendHostRequest13(a, b, processDSP->GetCodeSize());
        if (announced != kNoErr)
            throw CDAEError(announced);
        processDSP->SetOwner(this, limit);
        if (out)
            *out = processDSP;
    }
    catch (...)
    {
        if (processDSP)
        {
            if (setUp)
                processDSP->ReleaseSelf();
            if (mDSPs)
                mDSPs->erase(std::remove(mDSPs->begin(), mDSPs->end(), processDSP), mDSPs->end());
            delete processDSP;
        }
        if (out)
            *out = nullptr;
        throw;
    }
}

std::int32_t CDSPProcessGroup::SendHostRequest13(std::int32_t a, std::int32_t b, std::int32_t p)
{
    // The values travel as unsigned 32-bit words; a negative a or b arrives as its
    // two's-complement bit pattern.
    return SendHostRequest(
        kRequest13, {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(p)});
}

std::int32_t CDSPProcessGroup::SendHostRequest15ForDSP(DSIDSPRecord* dsp)
{
    std::int32_t value = 0;
    // The out-value is returned only on kNoErr; otherwise the answer is thrown as a CDAEError and
    // the value is discarded.
    const std::int32_t answer = SendHostRequest15(DriverTypeOfDSP(dsp), &value);
    if (answer != kNoErr)
        throw CDAEError(answer);
    return value;
}

std::int16_t CDSPProcessGroup::GetDSPLoadPercent(std::int32_t key)
{
    double sum = 0.0;
    for (CProcessType* type : Types())
    {
        if (CDSPProcessType* dspType = dynamic_cast<CDSPProcessType*>(type))
            sum += dspType->GetDSPLoad(key);
    }
    // A load that is no number, or none, is 0.
    if (!(sum > 0.0))
        return 0;
    // E.g. loads 37.4 + 25.3 = 62.7 round to 63, and 80 + 45 = 125 is capped to 100.
    return static_cast<std::int16_t>(std::lround(std::min(sum, kFullLoad)));
}

std::int32_t CDSPProcessGroup::GetDSPManagerInfo(std::int32_t* out)
{
    // out is zeroed first, so callers see 0 when there is no manager or no getInfo entry.
    if (out)
        *out = 0;
    DSPManagerInterface* manager = TheDSPManager();
    if (!manager || !manager->functions->getInfo)
        return kNoErr;
    // The group passes its IProcessGroup face, the same pointer NondelegatingQueryInterface hands
    // out.
    return manager->functions->getInfo(manager, static_cast<IProcessGroup*>(this), out);
}

std::int32_t CDSPProcessGroup::SetDSPManagerOption(std::int32_t value)
{
    DSPManagerInterface* manager = TheDSPManager();
    if (!manager || !manager->functions->setOption)
        return kNoErr;
    return manager->functions->setOption(manager, value);
}

bool CDSPProcessGroup::IsDSPInUse(std::int32_t key)
{
    for (CProcessType* type : Types())
    {
        CDSPProcessType* dspType = dynamic_cast<CDSPProcessType*>(type);
        // Stops at the first type that reports the key.
        if (dspType && dspType->UsesDSP(key))
            return true;
    }
    return false;
}

std::int32_t CDSPProcessGroup::ReleaseProcessDSP(CProcessDSP* /*dsp*/)
{
    return kNoErr;
}

std::int32_t CDSPProcessGroup::CanAllocateDSP(std::int32_t /*value*/)
{
    return 1;
}

std::int32_t CDSPProcessGroup::NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out)
{
    // Only the IProcessGroup id is answered here, with a reference added; other ids, and a null
    // iid or out, go to CUnknown.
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
    // A count of 1 or less is never lowered further and 1 is answered, so the last reference never
    // reaches CUnknown's release.
    if (ReferenceCount() <= 1)
        return 1;
    return CUnknown::NondelegatingRelease();
}

std::int32_t CDSPProcessGroup::QueryInterface(const DOA::InterfaceId* iid, void** out)
{
    // All three IUnknown-style calls forward to the outer object's nondelegating versions, so an
    // aggregating outer object controls identity and counting.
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
    // Nothing is destroyed; the slot only returns the IProcessGroup face and leaves the object
    // alive.
    return static_cast<IProcessGroup*>(this);
}

std::int32_t CDSPProcessGroup::GuardedHostRoutine35(std::int32_t* out, char** text)
{
    // Exceptions from the group routine come back as kErrUnknown instead of leaving the call.
    return Guarded([&] { return HostRoutine35(out, text); });
}

std::int32_t CDSPProcessGroup::GuardedHostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count,
                                                     std::uint32_t* out2)
{
    return Guarded([&] { return HostRoutine136(query, out, count, out2); });
}
