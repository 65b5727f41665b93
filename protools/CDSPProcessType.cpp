/*
 * Gives a process type its DSP side: instance creation and deletion paired with the DSP manager's
 * register/start and stop/unregister calls, and host requests for DSP objects and resources
 * answered from lists the owning CDSPProcessGroup hands in. Instances the manager accepts are
 * recorded in mManagedInstances, and DeleteProcess calls the manager only for those. In this class
 * the allocation paths never hand out a DSP: they report no capacity and answer kErrNoDSP or
 * kErrNoDSPAllocator. The release paths only take entries off the shared lists. The host-facing
 * calls are wrapped so that exceptions come back as error codes.
 */
#include "protools/CDSPProcessType.h"

#include <algorithm>
#include <limits>

#include "protools/GroupRoutines.h"
#include "protools/CDAEError.h"
#include "protools/CDSPProcessGroup.h"
#include "protools/CProcess.h"
#include "protools/DSIDriver.h"
#include "protools/DSPManager.h"
#include "protools/ModuleState.h"

namespace
{
constexpr TypeID kDSPTypeID = MakeFourCharCode("SDws");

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
        // Every exception becomes kErrUnknown; GuardedAcquireDSPObject instead keeps a CDAEError's
        // own code.
        return kErrUnknown;
    }
}

// The card-kind queries of the group's slot 47, and the count it is asked
// with.
constexpr std::int16_t kNewerCardQuery = 29;
constexpr std::int16_t kCardQuery = 21;
constexpr std::int32_t kCardQueryCount = 10;

// One of the DSP manager's instance calls; -7080 without the manager or
// the call.
using ManagerCall = std::int32_t (PT_STDCALL* DSPManagerTable::*)(DSPManagerInterface*, void*);
// call is a pointer to a member of the manager's function table, so one helper covers every
// instance call; a null process also gives kErrMissingService, so callers need not check
// FindProcess's result.
std::int32_t CallManager(DSPManagerInterface* manager, ManagerCall call, CProcess* process)
{
    if (!manager || !process || !(manager->functions->*call))
        return kErrMissingService;
    return (manager->functions->*call)(manager, process);
}

template <typename List, typename Item>
void RemoveFrom(List* list, Item item)
{
    if (!list)
        return;
    // Only the first matching entry is erased; a null list or a missing item is ignored.
    auto found = std::find(list->begin(), list->end(), item);
    if (found != list->end())
        list->erase(found);
}
} // namespace

// {297F5762-2366-11D2-817A-0060089A8916}
const DOA::InterfaceId kIID_IProcessType = {
    0x297F5762u, 0x2366u, 0x11D2u, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
// {51811C94-80D1-11D3-A4B0-006094EB6D0A}
const DOA::InterfaceId kIID_IProcessType2 = {
    0x51811C94u, 0x80D1u, 0x11D3u, {0xA4, 0xB0, 0x00, 0x60, 0x94, 0xEB, 0x6D, 0x0A}};

CDSPProcessType::CDSPProcessType() = default;

CDSPProcessType::~CDSPProcessType() = default;

std::int32_t CDSPProcessType::GetTypeID(TypeID* out)
{
    // Every instance of this class reports the same four-character type code.
    SetOut(out, kDSPTypeID);
    return kNoErr;
}

std::int32_t CDSPProcessType::CreateProcess(std::int32_t* outInstance)
{
    std::int32_t made = 0;
    // When the base fails, its code is returned at once and the manager is never involved.
    const std::int32_t answer = CProcessType::CreateProcess(&made);
    if (answer != kNoErr)
        return answer;
    SetOut(outInstance, made);
    // Instances opened this way skip the manager and stay out of mManagedInstances, so
    // DeleteProcess makes no manager calls for them.
    if (IsOpenedByWinPlugInOpen())
        return kNoErr;
    CProcess* process = FindProcess(made);
    DSPManagerInterface* manager = TheDSPManager();
    std::int32_t started = CallManager(manager, &DSPManagerTable::registerProcess, process);
    if (started == kNoErr)
    {
        started = CallManager(manager, &DSPManagerTable::startProcess, process);
        // A failed start is undone with dropProcess so the manager keeps no half-started instance;
        // the drop's answer is ignored and the start's error is returned.
        if (started != kNoErr)
            CallManager(manager, &DSPManagerTable::dropProcess, process);
    }
    if (started == kNoErr)
    {
        mManagedInstances.push_back(made);
        return kNoErr;
    }
    // The host hears of no instance: it goes again.
    CProcessType::DeleteProcess(made);
    SetOut(outInstance, 0);
    return started;
}

std::int32_t CDSPProcessType::DeleteProcess(InstanceID instance)
{
    auto managed = std::find(mManagedInstances.begin(), mManagedInstances.end(), instance);
    CProcess* process = FindProcess(instance);
    // The manager hears only of instances it accepted in CreateProcess that still have a process
    // object.
    if (managed != mManagedInstances.end() && process)
    {
        DSPManagerInterface* manager = TheDSPManager();
        // Throws before the instance leaves mManagedInstances or the base deletes it.
        if (!manager)
            throw CDAEError(kErrMissingService);
        // Stop comes before unregister, the reverse of CreateProcess's register-then-start; both
        // answers are ignored.
        CallManager(manager, &DSPManagerTable::stopProcess, process);
        CallManager(manager, &DSPManagerTable::unregisterProcess, process);
    }
    // The entry is dropped even when the process object is already gone, so stale ids do not pile
    // up.
    if (managed != mManagedInstances.end())
        mManagedInstances.erase(managed);
    return CProcessType::DeleteProcess(instance);
}

std::int32_t CDSPProcessType::AddNewProcess(std::int32_t* outInstance)
{
    // In this class NewProcessObject yields null, so this answers kErrMissingObject.
    CProcess* process = NewProcessObject();
    if (!process)
        return kErrMissingObject;
    // The id is chosen before the process is appended, so FreeInstanceID does not see the new
    // process.
    const InstanceID id = FreeInstanceID();
    AppendProcess(process);
    SetOut(outInstance, id);
    try
    {
        process->SetProcessType(this);
        // Only CDSPProcess instances learn their DSP owner; other CProcess kinds skip that step.
        if (CDSPProcess* dspProcess = dynamic_cast<CDSPProcess*>(process))
            dspProcess->SetDSPOwner(this);
        process->SetTypeIndex(TypeIndex());
        process->SetInstanceID(id);
        process->InitializeProcess();
        process->SetSampleRate(SampleRate());
        process->Routine125(Routine125Value());
    }
    catch (...)
    {
        // On any failure Routine144 is called, and the process is removed and released before the
        // exception goes on.
        process->Routine144();
        RemoveProcess(process);
        ReleaseProcess(process);
        throw;
    }
    return kNoErr;
}

CProcess* CDSPProcessType::NewProcessObject()
{
    return nullptr;
}

double CDSPProcessType::GetDSPLoad(std::int32_t /*key*/)
{
    return 0.0;
}

bool CDSPProcessType::UsesDSP(std::int32_t /*key*/)
{
    return false;
}

std::int32_t CDSPProcessType::GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t /*ignored*/)
{
    SetOut<std::int16_t>(out1, 0);
    SetOut<std::int16_t>(out2, 0);
    return kNoErr;
}

std::int32_t CDSPProcessType::GetDSPRequirements(std::int32_t* out1, std::int32_t* out2, std::int32_t* out3,
                                                 std::int32_t* out4)
{
    SetOut(out1, 1);
    SetOut(out2, 1);
    SetOut(out3, 0);
    SetOut(out4, 0);
    return kNoErr;
}

std::uint32_t CDSPProcessType::NondelegatingRelease()
{
    if (ReferenceCount() <= 1)
        return 1;
    return CUnknown::NondelegatingRelease();
}

InstanceID CDSPProcessType::FreeInstanceID() const
{
    // Answers the lowest free id from 1 up, e.g. with 1, 2 and 4 in use it answers 3; each step is
    // a FindProcess lookup.
    InstanceID id = 1;
    while (FindProcess(id))
        ++id;
    return id;
}

std::int32_t CDSPProcessType::NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out)
{
    // Both interface ids answer with the IProcessType2 face, so a caller asking for either one
    // gets the same pointer.
    if (out && iid && (DOA::SameInterfaceId(*iid, kIID_IProcessType) || DOA::SameInterfaceId(*iid, kIID_IProcessType2)))
    {
        *out = static_cast<IProcessType2*>(this);
        NondelegatingAddRef();
        return kNoErr;
    }
    return CUnknown::NondelegatingQueryInterface(iid, out);
}

std::int32_t CDSPProcessType::QueryInterface(const DOA::InterfaceId* iid, void** out)
{
    return Outer()->NondelegatingQueryInterface(iid, out);
}

std::uint32_t CDSPProcessType::AddRef()
{
    return Outer()->NondelegatingAddRef();
}

std::uint32_t CDSPProcessType::Release()
{
    return Outer()->NondelegatingRelease();
}

void* CDSPProcessType::DeletingDestructor(unsigned int /*flags*/)
{
    // Destroys nothing; it returns this and leaves the object alive.
    return this;
}

std::int32_t CDSPProcessType::GuardedReleaseDSPObject(void* object)
{
    return Guarded([&] { return ReleaseDSPObject(object); });
}

std::int32_t CDSPProcessType::GuardedAcquireDSPObject(void** outObject, std::int32_t ignored)
{
    try
    {
        // Unlike Guarded, a CDAEError keeps its own code here, and only other exceptions become
        // kErrUnknown.
        return AcquireDSPObject(outObject, ignored);
    }
    catch (const CDAEError& error)
    {
        return error.Code();
    }
    catch (...)
    {
        return kErrUnknown;
    }
}

std::int32_t CDSPProcessType::GuardedGetTypeName(std::int32_t maxLength, unsigned char* out)
{
    return Guarded([&] { return GetTypeName(maxLength, out); });
}

std::int32_t CDSPProcessType::ReleaseDSPResource(void* resource)
{
    return Guarded([&] { return FreeDSPResource(resource); });
}

std::int32_t CDSPProcessType::AcquireDSPResource(void** outResource, std::int32_t /*ignored*/)
{
    // A listed resource is reused only when it can be shared and has room; both checks answer 0 in
    // this class, so every call falls through to AllocateDSPResource.
    return Guarded([&] {
        if (mDSPResources)
        {
            for (void* resource : *mDSPResources)
            {
                if (CanShareDSPResource(resource) && HasRoomOnResource(0))
                {
                    SetOut(outResource, resource);
                    return static_cast<std::int32_t>(kNoErr);
                }
            }
        }
        return AllocateDSPResource(outResource);
    });
}

CProcessGroupInterface* CDSPProcessType::GetGroupInterface()
{
    return mDSPGroup;
}

std::int32_t CDSPProcessType::CallGroupRoutine46(std::int32_t* out, char** text)
{
    return Guarded([&] {
        // Both group calls check OwnerGroup first and answer kErrMissingObject when there is none.
        if (!OwnerGroup())
            return static_cast<std::int32_t>(kErrMissingObject);
        return OwnerGroup()->HostRoutine35(out, text);
    });
}

std::int32_t CDSPProcessType::CallGroupRoutine47(std::int32_t query, std::int32_t* out, std::int32_t count,
                                                 std::uint32_t* out2)
{
    return Guarded([&] {
        if (!OwnerGroup())
            return static_cast<std::int32_t>(kErrMissingObject);
        // query is narrowed to 16 bits, so out-of-range values wrap, e.g. 65557 becomes 21.
        return OwnerGroup()->HostRoutine136(static_cast<std::int16_t>(query), out, count, out2);
    });
}

std::int32_t CDSPProcessType::IsDSPObjectUnused(void* object)
{
    // A null object counts as in use (0), so ReleaseDSPObject leaves it alone.
    return object && static_cast<CProcessDSP*>(object)->GetDSPUsageCount() == 0 ? 1 : 0;
}

std::int32_t CDSPProcessType::ReleaseDSPObject(void* object)
{
    CProcessDSP* dsp = static_cast<CProcessDSP*>(object);
    // Does nothing and answers kNoErr for a null, still-used or unlisted DSP, or when no list was
    // handed in; only a DSP with zero usage on this type's list is freed.
    if (!dsp || !IsDSPObjectUnused(dsp) || !mDSPObjects ||
        std::find(mDSPObjects->begin(), mDSPObjects->end(), dsp) == mDSPObjects->end())
        return kNoErr;
    RemoveFrom(mDSPObjects, dsp);
    dsp->ReleaseSelf();
    delete dsp;
    // object is used here only as a value to find and erase in mUsedDSPs.
    return FreeDSPObject(/*id=*/0, /*slot=*/0, object);
}

std::int32_t CDSPProcessType::AcquireDSPObject(void** outObject, std::int32_t /*ignored*/)
{
    std::int32_t id = 0;
    std::int32_t extra = 0;
    // id and extra are locals, so the caller receives only the object; in this class that is null,
    // with kErrNoDSP or kErrNoDSPAllocator.
    return AllocateDSPObject(&id, outObject, &extra);
}

void CDSPProcessType::FaceSetDSPGroup(void* group)
{
    // The Face setters cast untyped pointers back, so the caller must pass the matching group or
    // list type.
    SetDSPGroup(static_cast<CDSPProcessGroup*>(group));
}

void CDSPProcessType::FaceSetUsedDSPs(void* list)
{
    SetUsedDSPs(static_cast<DSPList*>(list));
}

void CDSPProcessType::FaceSetDSPResources(void* list)
{
    SetDSPResources(static_cast<DSPList*>(list));
}

void CDSPProcessType::FaceSetDSPObjects(void* list)
{
    SetDSPObjects(static_cast<ProcessDSPList*>(list));
}

std::int32_t CDSPProcessType::NumberInstancesPerDSP()
{
    // A running number per DSP, restarting where the DSP changes.
    const DSPObject* previous = nullptr;
    // Processes on the same DSP are numbered 1, 2, 3 and so on, restarting only when consecutive
    // processes differ: DSPs A, A, B, A get 1, 2, 1, 1. Non-DSP processes are skipped without
    // breaking a run.
    std::int16_t number = 1;
    bool first = true;
    for (CProcess* process : Processes())
    {
        CDSPProcess* dspProcess = dynamic_cast<CDSPProcess*>(process);
        if (!dspProcess)
            continue;
        const DSPObject* object = dspProcess->GetDSPObject();
        if (first || object != previous)
            number = 1;
        first = false;
        previous = object;
        dspProcess->SetDSPIndex(number);
        // The counter stops at 32767 instead of wrapping, so every later instance in a very long
        // run gets 32767.
        if (number < std::numeric_limits<std::int16_t>::max())
            ++number;
    }
    return kNoErr;
}

void CDSPProcessType::InstanceActivated(CProcess* /*process*/, bool /*active*/)
{
    // Every instance is renumbered on each activation change; the arguments are not used.
    NumberInstancesPerDSP();
}

std::int32_t CDSPProcessType::Routine23(std::int32_t value)
{
    return Reserved23(value);
}

std::int32_t CDSPProcessType::Routine24()
{
    return QueryDSPCardKind();
}

std::int32_t CDSPProcessType::Reserved23(std::int32_t /*ignored*/)
{
    return kNoErr;
}

std::int32_t CDSPProcessType::QueryDSPCardKind()
{
    if (!OwnerGroup())
        return kErrMissingObject;
    // The flag picks the query kind. The answers land in locals that are dropped, so only the
    // routine's return code reaches the caller.
    const std::int16_t query = IsAccessorFlagSet() ? kNewerCardQuery : kCardQuery;
    std::int32_t answer = 0;
    std::uint32_t second = 0;
    return OwnerGroup()->HostRoutine136(query, &answer, kCardQueryCount, &second);
}

std::int32_t CDSPProcessType::AllocateDSPObject(std::int32_t* outID, void** outObject, std::int32_t* outExtra)
{
    SetOut(outID, 0);
    SetOut<void*>(outObject, nullptr);
    SetOut(outExtra, 0);
    // Never allocates: every out-value is zeroed, and the answer is kErrNoDSP with a group set or
    // kErrNoDSPAllocator without one.
    return mDSPGroup ? kErrNoDSP : kErrNoDSPAllocator;
}

std::int32_t CDSPProcessType::AllocateDSPResource(void** outResource)
{
    SetOut<void*>(outResource, nullptr);
    // Without a group or resource list the answer is kErrNoDSPAllocator; with both it is still
    // kErrNoDSP.
    if (!mDSPGroup || !mDSPResources)
        return kErrNoDSPAllocator;
    return kErrNoDSP;
}

std::uint8_t CDSPProcessType::CanShareDSPObject(std::int32_t /*id*/)
{
    return 0;
}

std::uint8_t CDSPProcessType::CanShareDSPResource(void* /*resource*/)
{
    // A native group reports no capacity on any resource.
    return 0;
}

std::uint8_t CDSPProcessType::HasRoomOnDSPObject(std::int32_t /*id*/)
{
    return 0;
}

std::uint8_t CDSPProcessType::HasRoomOnResource(std::int32_t /*id*/)
{
    return 0;
}

std::int32_t CDSPProcessType::GetExtraDSPCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t /*ignored*/)
{
    SetOut<std::int16_t>(out1, 0);
    SetOut<std::int16_t>(out2, 0);
    return kNoErr;
}

std::int32_t CDSPProcessType::UsesDSPSharing()
{
    return 0;
}

std::int32_t CDSPProcessType::FreeDSPObject(std::int32_t /*id*/, std::int32_t /*slot*/, void* object)
{
    // Removes only the first matching entry from mUsedDSPs; id and slot are not used.
    RemoveFrom(mUsedDSPs, object);
    return kNoErr;
}

std::int32_t CDSPProcessType::FreeDSPResource(void* resource)
{
    RemoveFrom(mDSPResources, resource);
    return kNoErr;
}

void* CDSPProcessType::FaceGetUsedDSPs()
{
    // The Face getters return the shared lists as untyped pointers; these are null before the
    // group hands them in and after it releases them.
    return mUsedDSPs;
}

void* CDSPProcessType::FaceGetDSPResources()
{
    return mDSPResources;
}

void* CDSPProcessType::FaceGetDSPObjects()
{
    return mDSPObjects;
}

std::int32_t CDSPProcessType::Reserved39(std::int32_t /*ignored1*/, std::int32_t /*ignored2*/)
{
    return kNoErr;
}
