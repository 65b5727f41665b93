// The layer of the plug-in group that talks to the host's DSP card driver:
// at initialisation it creates the group's DSP bookkeeping lists, starts
// the driver (a failure fails the group's start, everything made so far
// released) and hands the lists to every DSP type. The suite's native
// types allocate no DSPs, so the DSP list stays empty.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]); Initialize runs before the lock exists.
#pragma once

#include <cstdint>
#include <memory>

#include "protools/CDSPProcessType.h"
#include "protools/DSIDriver.h"
#include "protools/CProcessGroup.h"
#include "protools/CUnknown.h"
#include "protools/IProcessGroup.h"

class CDSPProcessGroup;

// A DSP the group handed out: its usage count, raised and lowered by the
// instances that use it.
class CProcessDSP
{
public:
    CProcessDSP() = default;
    CProcessDSP(const CProcessDSP&) = delete;
    CProcessDSP& operator=(const CProcessDSP&) = delete;
    virtual ~CProcessDSP() = default;
    // [host] Takes the driver's DSP record and the allocation's value.
    virtual void SetUp(DSIDSPRecord* /*dsp*/, std::int32_t /*value*/) {}
    // [host] Gives back what the DSP holds on its card; undoes SetUp.
    virtual void ReleaseSelf() {}
    // [host] The size of the code the DSP runs, in bytes.
    virtual std::int32_t GetCodeSize() { return 0; }
    // [host] The group that made it and the DSP's limit.
    virtual void SetOwner(CDSPProcessGroup* /*group*/, std::int32_t /*limit*/) {}

    void IncrementDSPUsage() { ++mUsage; }
    void DecrementDSPUsage() { --mUsage; }
    std::int16_t GetDSPUsageCount() const { return mUsage; }

private:
    std::int16_t mUsage = 0;
};

class CDSPProcessGroup : public CProcessGroup, public IProcessGroup, public DOA::CUnknown
{
public:
    // [host, allocates] No lists until Initialize.
    CDSPProcessGroup();
    // [host] ReleaseDSPResources, the DSP manager let go, then the process
    // group's teardown.
    ~CDSPProcessGroup() override;

    // [host, allocates] The lists, the driver's start (its failure throws
    // its code), the process group's initialisation, the lists handed to
    // every DSP type. When a step throws, the lists go and the exception
    // goes on.
    std::int32_t Initialize() override;
    // [host] The process group's deletion; when that answers 0, DSPs no
    // instance uses any more are given back (kErrDSPFailure for a negative count).
    std::int32_t DeleteProcess(TypeID type, InstanceID instance) override;
    // [host] Every DSP released, then the three lists freed.
    void ReleaseDSPResources() override;
    // [host] Kind 1: the product name cut to 16 characters; kind 4: the
    // load of the DSP value names, in percent; -1 for other kinds.
    std::int32_t GetGroupInfo(std::int32_t value, std::int32_t kind, void* out) override;

    // ---- DSP operations, in slot order ([host, caller locks])
    // The DSP's clock word (its information record, byte 68) halved and
    // divided by the sample rate; 0 at a sample rate of 0.
    virtual std::int16_t GetDSPCyclesPerSample(DSIDSPRecord* dsp);
    // The DSP counts every DSP type reports for value, summed (each sum
    // held within 16 bits).
    virtual std::int32_t GetDSPUsage(std::int16_t* out1, std::int16_t* out2, std::int32_t value);
    // 0: no limit.
    virtual std::int32_t GetDSPLimit(std::int32_t dsp);
    virtual std::int32_t GetDSPLimitForProcess(std::int32_t cardType, std::int32_t coreType, DSIDSPRecord* dsp);
    // [allocates] A new process DSP for that DSP record; null here, as the
    // suite has no DSP code to run.
    virtual CProcessDSP* NewProcessDSP(std::int32_t cardType, std::int32_t coreType, DSIDSPRecord* dsp);
    // [allocates] A process DSP on dsp, appended to the DSP list, set up,
    // its code announced to the host (request 13), told its owner and
    // limit; *out := it. kErrMissingObject without one or without the list; on any
    // failure it goes again, *out := null and the exception goes on.
    virtual void AllocateProcessDSP(DSIDSPRecord* dsp, CProcessDSP** out, std::int32_t a, std::int32_t b);
    // Host request 13 with (a, b, p).
    virtual std::int32_t SendHostRequest13(std::int32_t a, std::int32_t b, std::int32_t p);
    // The load of the DSP with that key over every type's instances, at
    // most 100 percent, rounded.
    virtual std::int16_t GetDSPLoadPercent(std::int32_t key);
    // *out := 0, then the DSP manager's information call with this group's
    // face; 0 without a manager.
    virtual std::int32_t GetDSPManagerInfo(std::int32_t* out);
    // The DSP manager's option call; 0 without a manager.
    virtual std::int32_t SetDSPManagerOption(std::int32_t value);
    // Whether an instance of any type runs on the DSP with that key.
    virtual bool IsDSPInUse(std::int32_t key);

    // ---- the face other host components call ([host, caller locks])
    // The module owns the group (its last close deletes it): releases stop
    // at the module's reference and the destroy slot leaves it alive.
    std::int32_t PT_STDCALL NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out) override;
    std::uint32_t PT_STDCALL NondelegatingRelease() override;
    std::int32_t PT_STDCALL QueryInterface(const DOA::InterfaceId* iid, void** out) override;
    std::uint32_t PT_STDCALL AddRef() override;
    std::uint32_t PT_STDCALL Release() override;
    void* PT_THISCALL DeletingDestructor(unsigned int flags) override;
    std::int32_t PT_THISCALL GuardedHostRoutine35(std::int32_t* out, char** text) override;
    std::int32_t PT_THISCALL GuardedHostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count,
                                                   std::uint32_t* out2) override;

    // [host] The lists, null before Initialize and after release.
    CDSPProcessType::DSPList* UsedDSPList() const { return mUsedDSPs.get(); }
    CDSPProcessType::DSPList* ResourceList() const { return mResources.get(); }
    std::vector<CProcessDSP*>* DSPList() const { return mDSPs.get(); }
    // [host] Appends a DSP the group owns from now on.
    void AdoptProcessDSP(CProcessDSP* dsp);
    // [host] 0 here: a native group hands out no DSP.
    virtual std::int32_t ReleaseProcessDSP(CProcessDSP* dsp);
    // [host] Host request 15 with the DSP's driver type and an out-value;
    // the out-value, or a non-zero answer thrown.
    std::int32_t SendHostRequest15ForDSP(DSIDSPRecord* dsp);
    // [host] 1: a DSP can always be asked for.
    virtual std::int32_t CanAllocateDSP(std::int32_t value);

private:
    std::int32_t ReleaseUnusedDSPs();

    std::unique_ptr<CDSPProcessType::DSPList> mUsedDSPs;
    std::unique_ptr<std::vector<CProcessDSP*>> mDSPs;
    std::unique_ptr<CDSPProcessType::DSPList> mResources;
    std::int32_t mReserved = 0;
};
