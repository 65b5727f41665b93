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
#include "protools/CProcessGroup.h"
#include "protools/CUnknown.h"
#include "protools/IProcessGroup.h"

// A DSP the group handed out: its usage count, raised and lowered by the
// instances that use it.
class CProcessDSP
{
public:
    CProcessDSP() = default;
    CProcessDSP(const CProcessDSP&) = delete;
    CProcessDSP& operator=(const CProcessDSP&) = delete;
    virtual ~CProcessDSP() = default;
    // [host] Gives back what the DSP holds on its card.
    virtual void ReleaseSelf() {}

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
    // [host] ReleaseDSPResources, then the process group's teardown.
    ~CDSPProcessGroup() override;

    // [host, allocates] The lists, the driver's start (its failure throws
    // its code), the process group's initialisation, the lists handed to
    // every DSP type. When a step throws, the lists go and the exception
    // goes on.
    std::int32_t Initialize() override;
    // [host] The process group's deletion; when that answers 0, DSPs no
    // instance uses any more are given back (-7150 for a negative count).
    std::int32_t DeleteProcess(TypeID type, InstanceID instance) override;
    // [host] Every DSP released, then the three lists freed.
    void ReleaseDSPResources() override;
    // [host] Kind 1: the product name cut to 16 characters; kind 4: the
    // load of the DSP value names, in percent; -1 for other kinds.
    std::int32_t GetGroupInfo(std::int32_t value, std::int32_t kind, void* out) override;
    // [host] The load of the DSP with that key, at most 100 percent; 0 as no
    // instance of a native group runs on a DSP.
    virtual std::int16_t GetDSPLoadPercent(std::int32_t key);
    // [host] Whether an instance runs on the DSP with that key.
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

private:
    std::int32_t ReleaseUnusedDSPs();

    std::unique_ptr<CDSPProcessType::DSPList> mUsedDSPs;
    std::unique_ptr<std::vector<CProcessDSP*>> mDSPs;
    std::unique_ptr<CDSPProcessType::DSPList> mResources;
    std::int32_t mReserved = 0;
};
