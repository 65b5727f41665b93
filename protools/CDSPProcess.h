// The layer of a process instance that the host's audio engine sees as an
// object: reference counted, holding the DSP object the engine hands over,
// and (re)activating the instance's talkers (outputs) and listeners
// (inputs) through the engine's connection functions around activation.
// Also the small routines over the connection arrays of effect instances.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]); connection-array routines touch only the arrays
// they are given.
#pragma once

#include <cstdint>

#include "protools/CProcess.h"
#include "protools/CUnknown.h"

// The DSP object the engine hands to an instance on activation: a counted
// object of the host; the instance uses only its use count and release.
struct DSPObject
{
    // The two values an activation takes from it: the instance's words B
    // and A.
    std::int32_t firstValue = 0;
    std::int32_t secondValue = 0;
    std::int32_t useCount = 0;
    // Called when the last instance lets it go; may be null.
    void (*release)(DSPObject* object) = nullptr;
};

// The owner told about activation and deactivation; may be absent.
class DSPOwner
{
public:
    virtual void InstanceActivated(CProcess* process, bool active) = 0; // [host]
    // [host] Two requests the engine passes through the instance.
    virtual std::int32_t Routine23(std::int32_t value) = 0;
    virtual std::int32_t Routine24() = 0;

protected:
    ~DSPOwner() = default;
};

// The engine's table of a process instance: the counting slots, then the
// operations through which it activates and deactivates the instance and
// asks for a few attributes. Slots in this order; no exception leaves them.
class IProcess2
{
public:
    virtual std::int32_t PT_STDCALL QueryInterface(const DOA::InterfaceId* iid, void** out) = 0; // 0 [host]
    virtual std::uint32_t PT_STDCALL AddRef() = 0;                                               // 1 [host]
    virtual std::uint32_t PT_STDCALL Release() = 0;                                              // 2 [host]
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags) = 0;                        // 3 [host]
    virtual DSPOwner* PT_STDCALL EngineDSPOwner() = 0;                                           // 4 [host]
    virtual DSPObject* PT_STDCALL EngineDSPObject() = 0;                                         // 5 [host]
    // Host errors answered as their codes, anything else as kErrUnknown.
    virtual std::int32_t PT_STDCALL EngineDeactivate() = 0;                 // 6 [host]
    virtual std::int32_t PT_STDCALL EngineActivate(DSPObject* object) = 0;  // 7 [host]
    virtual std::uint8_t PT_STDCALL EngineIsActivated() = 0;                // 8 [host]
    virtual std::int32_t PT_STDCALL EngineRoutine9() = 0;                   // 9 [host] 0
    virtual std::int32_t PT_STDCALL EngineOwnerRoutine23(std::int32_t) = 0; // 10 [host] 0 on failure
    virtual std::int32_t PT_STDCALL EngineOwnerRoutine24() = 0;             // 11 [host] 0 on failure
    virtual void PT_STDCALL EngineClearAttribute() = 0;                     // 12 [host]
    virtual std::int32_t PT_STDCALL EngineSetAttribute(std::int32_t) = 0;   // 13 [host]
    virtual std::int32_t PT_STDCALL EngineActivationValue() = 0;            // 14 [host]
    virtual std::int32_t PT_STDCALL EngineAttribute() = 0;                  // 15 [host]
    virtual std::int16_t PT_STDCALL EnginePrecisionRoutine() = 0;           // 16 [host]

protected:
    ~IProcess2() = default;
};

// The two interface ids that give the engine's table.
extern const DOA::InterfaceId kIID_IProcess;
extern const DOA::InterfaceId kIID_IProcess2;

// The instance's description handed with every connection call: its
// plug-in record (maker, product and type ids and the instance id), its
// channel counts, its sidechain and the process itself.
struct SConversantInfoFromCDSPProcess
{
    unsigned char plugInRecord[PlugInRecordField::kSize];
    std::int16_t inputCount;
    std::int16_t firstInput;
    std::int16_t outputCount;
    std::int16_t firstOutput;
    bool hasSidechain;
    std::int32_t sidechainChannel;
    class CDSPProcess* process;
};

// The engine's connection functions, one call each.
class SPIFicConnectionsAPI
{
public:
    static std::int32_t ReactivateTalker(SConversantInfoFromCDSPProcess* info, std::int32_t channel);   // [host]
    static std::int32_t DeactivateTalker(SConversantInfoFromCDSPProcess* info, std::int32_t channel);   // [host]
    static std::int32_t ReactivateListener(SConversantInfoFromCDSPProcess* info, std::int32_t channel); // [host]
    static std::int32_t DeactivateListener(SConversantInfoFromCDSPProcess* info, std::int32_t channel); // [host]
    // [host] The gestalt's answer, or false when the host has none for it.
    static bool Gestalt(FourCharCode selector, std::intptr_t* out);
    static std::int32_t PrepareForConnections(SConversantInfoFromCDSPProcess* info, std::uint16_t flag); // [host]
    static std::uint8_t PrepareForConnectionsStatus(SConversantInfoFromCDSPProcess* info);               // [host]
};

class CDSPProcess : public DOA::CUnknown, public IProcess2, public virtual CProcess
{
public:
    // [host] No DSP object, DSP index -1.
    CDSPProcess();
    ~CDSPProcess() override;

    // ---- counting: the engine's table for the two process interface ids
    std::int32_t PT_STDCALL NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out) override;
    void* PT_THISCALL DeletingDestructor(unsigned int flags) override;

    // ---- the engine's table
    std::int32_t PT_STDCALL QueryInterface(const DOA::InterfaceId* iid, void** out) override;
    std::uint32_t PT_STDCALL AddRef() override;
    std::uint32_t PT_STDCALL Release() override;
    DSPOwner* PT_STDCALL EngineDSPOwner() override { return mOwner; }
    DSPObject* PT_STDCALL EngineDSPObject() override { return GetDSPObject(); }
    std::int32_t PT_STDCALL EngineDeactivate() override;
    std::int32_t PT_STDCALL EngineActivate(DSPObject* object) override;
    std::uint8_t PT_STDCALL EngineIsActivated() override { return mActivated ? 1 : 0; }
    std::int32_t PT_STDCALL EngineRoutine9() override { return 0; }
    std::int32_t PT_STDCALL EngineOwnerRoutine23(std::int32_t value) override;
    std::int32_t PT_STDCALL EngineOwnerRoutine24() override;
    void PT_STDCALL EngineClearAttribute() override { mAttribute = 0; }
    std::int32_t PT_STDCALL EngineSetAttribute(std::int32_t value) override;
    std::int32_t PT_STDCALL EngineActivationValue() override { return mActivationValue; }
    std::int32_t PT_STDCALL EngineAttribute() override { return mAttribute; }
    // The host's precision function (gestalt 'prec') called with 0; 0
    // without one.
    std::int16_t PT_STDCALL EnginePrecisionRoutine() override;

    virtual std::int32_t GetDSPPriority() const { return kDSPPriority; }                        // [host]
    virtual double GetDSPPriorityReal() const { return static_cast<double>(GetDSPPriority()); } // [host]
    virtual DSPObject* GetDSPObject() const { return mDSPObject; }                              // [host]
    // [host] Takes the object, opens the engine's connections; 0 or the
    // failure, with everything undone on failure (a raised host error is
    // passed on). Activated only on 0.
    virtual std::int32_t Activate(DSPObject* object);
    // [host] Closes the connections and lets the object go; a failure is
    // raised, with the talkers opened again.
    virtual std::int32_t Deactivate();
    virtual void SetDSPIndex(std::int16_t index) { mDSPIndex = index; } // [host]
    virtual std::int16_t GetDSPIndex() const { return mDSPIndex; }      // [host]
    // [host] Use counts: the new object's raised, the old one's lowered
    // when it is cleared.
    virtual void SetDSPObject(std::int32_t value, DSPObject* object);
    virtual std::int32_t DeactivateTalkers();                     // [host]
    virtual std::int32_t DeactivateListeners();                   // [host]
    virtual std::int32_t ActivateTalkers();                       // [host]
    virtual std::int32_t ActivateListeners();                     // [host]
    virtual std::int16_t FirstOutputChannel() const { return 1; } // [host]
    virtual std::int16_t FirstInputChannel() const { return 1; }  // [host]

    // [host] The DSP object released when its count reaches 0; then the
    // base's teardown.
    void Terminate() override;

    // [host] 1 after a successful activation, 0 after deactivation.
    bool IsActivated() const { return mActivated; }
    std::int32_t ActivationValue() const { return mActivationValue; }
    // [host] The owner told about activation; not owned.
    void SetDSPOwner(DSPOwner* owner) { mOwner = owner; }
    // [host] The type's sidechain input number, 0 for none.
    virtual std::int32_t SidechainChannel() const;

    // ---- connection arrays of effect instances: handles indexed 1..count
    // [host] out := whether entry n exists and is 0; 0.
    static std::int32_t IsConnectionFree(const std::int32_t* entries, std::int32_t count, std::int32_t n,
                                         std::uint8_t* out);
    // [host] kErrBadConnection outside 1..count; out := entry n is set; 0.
    static std::int32_t IsConnectionMade(const std::int32_t* entries, std::int32_t count, std::int32_t n,
                                         std::uint8_t* out);
    // [host] kErrBadConnection outside; alreadyMade (kErrInputConnected input, kErrOutputConnected output) when
    // entry n is set and handle is not 0; else entry n := handle.
    static std::int32_t Connect(std::int32_t* entries, std::int32_t count, std::int32_t n, std::int32_t handle,
                                std::int32_t alreadyMade);
    // [host] kErrBadConnection outside; kErrNotConnected when entry n is 0; else entry n := 0.
    static std::int32_t Disconnect(std::int32_t* entries, std::int32_t count, std::int32_t n);
    // [host] The format record offered: 16-bit 1, 2, 1 at bytes 2, 4, 6 and
    // the rate 44100.0 as a 32-bit float at 8; 0.
    static std::int32_t OfferFormat(unsigned char* record);
    // [host] 0 for a record with those three values and a rate not 0, else
    // kErrBadFormat.
    static std::int32_t CheckFormat(const unsigned char* record);

    static constexpr std::int32_t kDSPPriority = 100;
    static constexpr std::int32_t kFormatRecordSize = 12;

private:
    // The instance's description for the connection calls.
    SConversantInfoFromCDSPProcess Conversant();
    // Runs call on channels first..first + count - 1; kErrNotInList counts as done.
    // On a failure the channels up to and including the failing one are
    // undone with undo; the failure is answered.
    using ChannelCall = std::int32_t (*)(SConversantInfoFromCDSPProcess*, std::int32_t);
    std::int32_t EachChannel(SConversantInfoFromCDSPProcess* info, std::int32_t first, std::int32_t count,
                             ChannelCall call, ChannelCall undo, bool skipConnectedInputs);
    // Whether the engine wants connection changes announced (gestalt
    // 'cmvc').
    static bool ConnectionsManaged();
    void DropDSPObject();
    // Listeners, then talkers; the listeners closed again when the talkers
    // fail.
    std::int32_t OpenConnections();
    // Instance words cleared, the owner told, the object let go.
    void ReleaseActivation();

    DSPObject* mDSPObject = nullptr;
    DSPOwner* mOwner = nullptr;
    std::int32_t mActivationValue = 0;
    std::int32_t mAttribute = 0;
    std::int16_t mDSPIndex = -1;
    bool mActivated = false;
};
