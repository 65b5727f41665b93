// The base of every process instance: one plug-in inserted in the host.
// Its type (CProcessType) finds it by its instance ID and calls these
// operations with the host's arguments. This is the part of the instance
// that its type drives: identity, the values the type passes on to every
// instance, the end of its life, and the per-instance routines the type
// forwards. Results are signed 32-bit host codes, 0 for success.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]). Out-arguments come from the host: a null one is
// left alone.
#pragma once

#include <cstdint>

#include "protools/CProcessType.h"
#include "protools/HostRecords.h"

class CProcess
{
public:
    // [host, allocates] Sample rate and time code from the module's group.
    CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    // [host] The instance goes; the type has run Terminate before.
    virtual ~CProcess();

    // [host] Called once after the type numbered the instance.
    virtual void InitializeProcess();
    // [host] Undoes InitializeProcess; runs only once (see TerminateOnce).
    virtual void Terminate();

    // [host] Identity, as the type hands it over.
    virtual void SetProcessType(CProcessType* type);
    virtual void SetTypeIndex(std::int16_t index);
    virtual std::int16_t GetTypeIndex() const;
    virtual void SetInstanceID(InstanceID id);
    virtual InstanceID GetInstanceID() const;
    virtual std::int32_t GetInstanceWordA() const;
    virtual std::int32_t GetInstanceWordB() const;

    // [host] Values the type passes on to every instance; 0.
    virtual std::int32_t SetSampleRate(std::int32_t rate);
    virtual std::int32_t Routine125(std::int32_t value);
    virtual std::int32_t SetTimeCode(const SFicTimeCodeInfo* info);
    virtual std::int32_t Routine69(std::uint8_t flag);
    virtual std::int32_t Routine72(std::uint8_t flag);
    virtual std::int32_t Routine122(std::int32_t first, std::int32_t second);

    // [host] Per-instance routines the type forwards.
    virtual std::int32_t HandleNullEvent(EventRecord* event);
    virtual void GetViewRect(Rect* out);
    virtual void SetViewPort(OpaqueGrafPtr* port);
    virtual std::int32_t SetViewOrigin(Point origin);
    virtual std::int32_t GetNumControls(std::int16_t* out);
    virtual std::int32_t Routine108(std::int32_t selector, std::uint8_t* text);
    // [host] Look-ups in the type's resources of kind: records {key, value,
    // count, count entries} of 16-bit words, most significant byte first,
    // a key of 0 ending them. Every walk stays inside the block.
    // Routine 120: -1 without a record; the record's value for key -1, else
    // the value per key / record key, rounded up.
    virtual std::int32_t Routine120(std::uint32_t kind, std::int16_t key);
    // Routine 129: 1 when the resource exists and key is -1 or a record has
    // that key, else 0.
    virtual std::int32_t Routine129(std::uint32_t kind, std::int16_t key);
    // [host] The owning type's cached resource of that kind; no data
    // without a type.
    virtual ResourceBlock GetTypeResource(FourCharCode kind);
    virtual std::int32_t Routine144();
    // [host] A reference-counted interface of the instance that the type
    // releases instead of deleting it; none here.
    virtual IACFUnknown* Routine172();

    // [host] Runs Terminate the first time only: the type's removal and a
    // later teardown never undo the instance twice.
    void TerminateOnce();
    // [host] True once TerminateOnce ran.
    bool IsTerminated() const { return mTerminated; }

    // [host] The owning type, null before SetProcessType.
    CProcessType* OwningType() const { return mType; }
    // [host] The stored values.
    std::int32_t SampleRate() const { return mSampleRate; }
    std::int32_t TimeCodeKind() const { return mTimeCodeKind; }
    std::int32_t TimeCodeValue() const { return mTimeCodeValue; }
    std::int32_t Routine127Value() const { return mRoutine127Value; }

private:
    CProcessType* mType = nullptr;
    std::int16_t mTypeIndex = -1;
    // Kept at the host's full 32-bit width: an ID of 65537 is not ID 1.
    InstanceID mInstanceID = -1;
    std::int32_t mInstanceWordA = 0;
    std::int32_t mInstanceWordB = 0;
    std::int32_t mSampleRate;
    std::int32_t mRoutine127Value = 0;
    std::int32_t mTimeCodeKind;
    std::int32_t mTimeCodeValue;
    bool mTerminated = false;
};
