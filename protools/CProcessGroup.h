// The working core of the module's plug-in group: the list of registered
// process types, finding a type by its four-character type ID, passing
// every routine that names a type on to that type, broadcasting group-wide
// settings to all types, creating and deleting instances together with the
// resources that live while any instance exists (the host's
// control-message server and the module's resource file), ordering and
// numbering the types, and the group lock the dispatcher holds around host
// calls.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]), except the lock operations themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "protools/CProcessGroupInterface.h"
#include "protools/GroupLock.h"

class CProcessType;

class CProcessGroup : public CProcessGroupInterface
{
public:
    // Thrown by AddProcessType for a missing type or type list.
    struct AddProcessTypeEx
    {
    };

    // [host, allocates] No types, no lock, no control-message server.
    CProcessGroup();
    // [host] Deletes the types with their instances, the control-message
    // server, the lock, and lets the card driver library go.
    ~CProcessGroup() override;

    // [host, allocates] Binds the card driver's optional functions, makes
    // the type list and the types, orders and numbers them, makes the lock.
    std::int32_t Initialize() override;

    // ---- type list
    // [host, allocates] Registers the types; nothing here.
    virtual void CreateTypes();
    // [host, allocates] InitializeType, then appended; throws
    // AddProcessTypeEx for a null type or before the list exists. The list
    // owns the type from here on (also when this throws).
    void AddProcessType(CProcessType* type);
    // [host] Listed types first, each part in its order; then numbered.
    virtual void SortTypes();
    // [host] Every type: owner := this group, position from 1.
    virtual void NumberTypes();
    // [host] Every type's instances, then the type, then the list.
    virtual void DeleteTypes();
    // [host] The type with that ID: FindTypeByID, or throws kErrNoSuchType.
    virtual CProcessType& GetTypeByID(TypeID type);
    // [host] The first type whose GetTypeID answers type, or null.
    virtual CProcessType* FindTypeByID(TypeID type);
    // [host] The type at that 1-based position, compared at the host's
    // full 32-bit width, or throws kErrNoSuchType.
    CProcessType& GetTypeByPosition(std::int32_t position);
    // [host] The product name as a length-prefixed text of at most
    // maxLength characters.
    virtual std::int32_t GroupProductName(unsigned char* out, std::int32_t maxLength) = 0;
    // [host] The types in list order; empty before Initialize.
    const std::vector<CProcessType*>& Types() const;

    // ---- group-level routines
    std::int32_t GetTypeName(TypeID type, std::int32_t maxLength, char* out) override;
    std::int32_t SetSampleRate(std::int32_t rate) override;
    std::int32_t SetTimeCode(SFicTimeCodeInfo* info) override;
    std::int32_t HostRoutine125(std::int32_t value) override;
    std::int32_t HostRoutine16() override;
    std::int32_t HostRoutine18() override;
    std::int32_t HostRoutine69(std::uint8_t flag) override;
    std::int32_t HostRoutine72(std::uint8_t flag) override;
    std::int32_t HostRoutine122(std::int32_t a, std::int32_t b) override;
    std::int32_t GetNumListedTypes(std::int16_t* out) override;
    std::int32_t ListTypesOfKind(std::int32_t kind) override;
    std::int32_t GetTypeKind(TypeID type, std::int32_t* out) override;
    std::int32_t GetGestalt(TypeID type, std::int32_t code, std::int32_t* inOut) override;
    std::int32_t GetProcessModeText(TypeID type, InstanceID instance, std::int32_t selector,
                                    std::uint8_t* out) override;
    // Routines 36 and 37: the instance's two kept words; when *inOut2 holds
    // the DSP query's mark, the instance's answer to it instead (a DSP
    // instance's number on its DSP; kErrNoSuchProcess without the instance).
    std::int32_t HostRoutine36(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                               std::int32_t value) override;
    std::int32_t HostRoutine37(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                               std::int32_t value) override;
    std::int32_t CreateProcess(TypeID type, std::int32_t* outInstance) override;
    std::int32_t DeleteProcess(TypeID type, InstanceID instance) override;

    // ---- routines passed on to the type
    // Events, views and the type's description.
    std::int32_t HandleNullEvent(TypeID type, InstanceID instance, EventRecord* event) override;
    std::int32_t GetViewRect(TypeID type, InstanceID instance, Rect* out) override;
    std::int32_t SetViewPort(TypeID type, InstanceID instance, OpaqueGrafPtr* port) override;
    std::int32_t SetViewOrigin(TypeID type, InstanceID instance, Point origin) override;
    std::int32_t HostRoutine25(TypeID type, std::int32_t* out) override;
    std::int32_t GetTypeInputCount(TypeID type, InstanceID instance, std::int16_t* out) override;
    std::int32_t GetTypeOutputCount(TypeID type, InstanceID instance, std::int16_t* out) override;
    std::int32_t GetStemFormats(TypeID type, InstanceID instance, SFicPlugInStemFormats* out) override;
    std::int32_t HostRoutine144(TypeID type, InstanceID instance) override;
    std::int32_t HostRoutine79(TypeID type, std::int16_t* out) override;
    std::int32_t GetNumControls(TypeID type, InstanceID instance, std::int16_t* out) override;
    std::int32_t HostRoutine120(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small) override;
    std::int32_t HostRoutine129(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small) override;
    std::int32_t HostRoutine166(TypeID type, InstanceID instance, char* text, std::int32_t* out) override;
    std::int32_t HostRoutine167(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t HostRoutine133(TypeID type, InstanceID instance, std::uint32_t a, std::uint32_t b,
                                std::int32_t* out) override;
    std::int32_t GetTypeCategory(TypeID type, InstanceID instance, std::uint32_t* out) override;
    std::int32_t HostRoutine15(TypeID type, InstanceID instance, EventRecord* event) override;
    std::int32_t HostRoutine59(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                               std::int16_t* out) override;
    std::int32_t DrawView(TypeID type, InstanceID instance, Rect* area) override;
    std::int32_t ViewMouseDown(TypeID type, InstanceID instance, EventRecord* event) override;
    std::int32_t ViewKeyDown(TypeID type, InstanceID instance, EventRecord* event, std::uint8_t* handled) override;
    std::int32_t ActivateView(TypeID type, InstanceID instance) override;
    std::int32_t DeactivateView(TypeID type, InstanceID instance) override;

    // Formats and connections.
    std::int32_t SetInputFormat(TypeID type, InstanceID instance, std::int16_t format) override;
    std::int32_t SetOutputFormat(TypeID type, InstanceID instance, std::int16_t format) override;
    std::int32_t IsInputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out) override;
    std::int32_t IsOutputFree(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out) override;
    std::int32_t IsOutputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out) override;
    std::int32_t ConnectInput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant) override;
    std::int32_t ConnectOutput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant) override;
    std::int32_t DisconnectInput(TypeID type, InstanceID instance, std::int32_t index) override;
    std::int32_t DisconnectOutput(TypeID type, InstanceID instance, std::int32_t index) override;

    // Controls.
    std::int32_t BypassControlIndex(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t IsControlAutomatable(TypeID type, InstanceID instance, std::int32_t control,
                                      std::int16_t* out) override;
    std::int32_t GetControlNumSteps(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out) override;
    std::int32_t GetControlName(TypeID type, InstanceID instance, std::int32_t control, char* out) override;
    std::int32_t ControlNameFitting(TypeID type, InstanceID instance, std::int32_t control, char* out,
                                    std::int32_t maxLength, std::uint32_t flags, std::int16_t* outResult) override;
    std::int32_t GetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out) override;
    std::int32_t SetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value) override;
    std::int32_t SetAutoTimeRamp(TypeID type, InstanceID instance, std::int32_t control,
                                 SFicAutoTimeRampData* ramp) override;
    std::int32_t ReservedGroupCall65(TypeID type, InstanceID instance, std::int32_t value) override;
    std::int32_t ReservedGroupCall66(TypeID type, InstanceID instance, std::int32_t value) override;
    std::int32_t ReservedGroupCall68(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t a,
                                     std::int16_t b, std::int16_t c) override;

    // Bypass and meters.
    std::int32_t SetMasterBypass(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t on) override;
    std::int32_t BypassEngaged(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t* out) override;
    std::int32_t HostRoutine50(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag) override;
    std::int32_t HostRoutine52(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t* out) override;
    std::int32_t HostRoutine135(TypeID type, InstanceID instance, std::uint32_t value, std::uint32_t* out) override;
    std::int32_t GetNumMeters(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t GetMeterValues(TypeID type, InstanceID instance, std::int32_t first, std::int32_t* out) override;
    std::int32_t HostRoutine55(TypeID type, InstanceID instance, std::int32_t meter, char* out) override;
    std::int32_t GetMeterOrientation(TypeID type, InstanceID instance, std::int32_t meter,
                                     EMeterOrientation* out) override;
    std::int32_t GetMeterType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t* out) override;
    std::int32_t GetMeterOfType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t index,
                                std::int32_t* out) override;
    std::int32_t HasClipped(TypeID type, InstanceID instance, std::uint8_t* out) override;
    std::int32_t ClearClip(TypeID type, InstanceID instance) override;
    std::int32_t HostRoutine160(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                std::uint8_t flag) override;
    std::int32_t HostRoutine161(TypeID type, InstanceID instance, std::uint8_t* out) override;
    std::int32_t HostRoutine162(TypeID type, InstanceID instance, std::int32_t a, void* p, std::uint8_t* out) override;
    std::int32_t HostRoutine163(TypeID type, InstanceID instance) override;
    std::int32_t HostRoutine164(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b) override;

    // Chunks.
    std::int32_t GetNumChunks(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t GetChunkID(TypeID type, InstanceID instance, std::int32_t index, std::uint32_t* out) override;
    std::int32_t GetChunkName(TypeID type, InstanceID instance, std::uint32_t chunk, std::uint8_t* out) override;
    std::int32_t GetChunkSize(TypeID type, InstanceID instance, std::uint32_t chunk, std::int32_t* out) override;
    std::int32_t GetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    std::int32_t SetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    std::int32_t CompareChunk(TypeID type, InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out) override;
    std::int32_t HostRoutine165(TypeID type, InstanceID instance, char* text) override;
    std::int32_t HostRoutine171(TypeID type, InstanceID instance, void* p) override;
    std::int32_t GetControlChangeCount(TypeID type, InstanceID instance, std::int32_t* out) override;

    // Further routines.
    std::int32_t HostRoutine71(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag) override;
    std::int32_t HostRoutine80(TypeID type, InstanceID instance, std::int16_t* out) override;
    std::int32_t HostRoutine145(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t HostRoutine94(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out) override;
    std::int32_t HostRoutine95(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out) override;
    std::int32_t ReservedGroupCall119(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c,
                                      std::int16_t* out) override;
    std::int32_t ReservedGroupCall120(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c,
                                      std::int16_t d, char* text) override;
    std::int32_t HostRoutine101(TypeID type, InstanceID instance) override;
    std::int32_t HostRoutine102(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b) override;
    std::int32_t HostRoutine103(TypeID type, InstanceID instance, std::int16_t a, std::int32_t b,
                                std::int32_t* out) override;
    std::int32_t HostRoutine104(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t HostRoutine105(TypeID type, InstanceID instance, std::int32_t* out) override;

    // Control values and more queries.
    std::int32_t AddToControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t delta) override;
    std::int32_t HostRoutine82(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out) override;
    std::int32_t HostRoutine85(TypeID type, InstanceID instance, void** out) override;
    std::int32_t HostRoutine86(TypeID type, InstanceID instance, std::int32_t control, void** out) override;
    std::int32_t HostRoutine88(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out) override;
    std::int32_t HostRoutine89(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out) override;
    std::int32_t ReservedGroupCall132(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value,
                                      char* out, std::int32_t length) override;
    std::int32_t ReservedGroupCall133(TypeID type, InstanceID instance, std::int32_t control, char* text,
                                      std::int32_t* out) override;
    std::int32_t HostRoutine126(TypeID type, InstanceID instance, std::int32_t control, std::int16_t* out1,
                                std::int16_t* out2) override;
    std::int32_t HostRoutine127(TypeID type, InstanceID instance, std::int32_t control, std::int16_t a,
                                std::int16_t b) override;
    std::int32_t ApplyControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value) override;
    std::int32_t AddToControlValueFromHost(TypeID type, InstanceID instance, std::int32_t control,
                                           std::int32_t delta) override;
    std::int32_t GetControlAtPoint(TypeID type, InstanceID instance, Point where, std::int32_t* out) override;
    std::int32_t GetControlDefaultValue(TypeID type, InstanceID instance, std::int32_t control,
                                        std::int32_t* out) override;
    std::int32_t HostRoutine156(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b, std::int32_t c,
                                std::int32_t* out) override;
    std::int32_t HostRoutine130(TypeID type, InstanceID instance, std::int32_t a) override;

    // Plug-in specs, stems and files.
    std::int32_t SetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec) override;
    std::int32_t GetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec) override;
    std::int32_t HostRoutine141(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                std::int32_t* out) override;
    std::int32_t HostRoutine142(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                std::int32_t* out) override;
    std::int32_t HostRoutine143(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag) override;
    std::int32_t HostRoutine151(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b) override;
    std::int32_t HostRoutine152(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out) override;
    std::int32_t HostRoutine153(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t HostRoutine154(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b) override;
    std::int32_t HostRoutine155(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out) override;
    std::int32_t HostRoutine157(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag) override;
    std::int32_t GetNumStems(TypeID type, InstanceID instance, std::int32_t* out) override;
    std::int32_t GetStemInfo(TypeID type, InstanceID instance, std::int32_t index, SFicPlugInStemInfo* out) override;
    std::int32_t HostRoutine168(TypeID type, InstanceID instance, void* p) override;
    std::int32_t HostRoutine169(TypeID type, InstanceID instance, SFileList* a, SFileList* b) override;
    std::int32_t HostRoutine170(TypeID type, InstanceID instance, SFileList* a, SFileList* b,
                                std::uint8_t flag) override;
    std::int32_t HostRoutine173(TypeID type, InstanceID instance) override;
    std::int32_t HostRoutine172(TypeID type, InstanceID instance, IACFUnknown** out) override;

    // ---- the group lock ([host], outside the lock)
    std::int32_t AcquireGroupLock() override;
    std::int32_t TryAcquireGroupLock() override;
    std::int32_t ReleaseGroupLock() override;
    // [host] Nesting := 0 and a lock from the host's manager, named after
    // GroupProductName. kErrLockManagerVersion for a manager too old, kErrNoGroupLock without a lock.
    virtual std::int32_t CreateGroupLock();
    virtual void DisposeGroupLock();
    // [host] The lock, for tests.
    const GroupLock& Lock() const { return mLock; }

    // ---- control-message server and DSP resources
    // [host] A server and its standard object when the host offers them.
    virtual std::int32_t ConnectSDSServer();
    virtual std::int32_t DisconnectSDSServer();
    // [host] The types go.
    virtual void ReleaseDSPResources();

    // [host] Instances created by this group and not yet deleted.
    std::int32_t LiveInstanceCount() const { return mLiveCount; }

private:
    // Calls operation on every type; the first non-zero answer.
    template <typename Operation>
    std::int32_t EachType(Operation operation);
    // Gives back what the first live instance took.
    void ReleaseInstanceResources();

    std::unique_ptr<std::vector<CProcessType*>> mTypes;
    std::int32_t mLiveCount = 0;
    std::int32_t mReserved = 0;
    GroupLock mLock;
    // The file current before the group opened the module's resource file,
    // and whether the group holds that open.
    std::int16_t mSavedResourceFile = 0;
    bool mHoldsResourceFile = false;
};
