// One registrable plug-in variant as the host sees it: answers questions
// about the variant, owns the process instances made of it and forwards
// every per-instance routine to the instance named by its instance ID
// (kErrNoSuchProcess when there is none). It keeps a small cache of the resources it
// reads from the module's resource file. Virtual base of CDSPProcessType.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]); the type has no lock of its own. Out-arguments
// come from the host: a null one is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "protools/HostLibraries.h"
#include "protools/HostRecords.h"

class CProcess;
class CProcessGroup;

// A block read from the resource file: its bytes (two zero bytes follow
// them) and their count. Null data: no such resource.
struct ResourceBlock
{
    const unsigned char* data;
    std::size_t size;
};

class CProcessType
{
public:
    // The cache's size and the resource types PreloadResources reads.
    static constexpr int kResourceCacheSize = 10;
    static const FourCharCode kPreloadedResourceTypes[kResourceCacheSize];

    // [host, allocates] Sample rate and time code from the module's group;
    // an empty cache.
    CProcessType();
    CProcessType(const CProcessType&) = delete;
    CProcessType& operator=(const CProcessType&) = delete;
    // [host] Releases every instance still there, then the cached blocks.
    virtual ~CProcessType();

    // [host] The group adds the type: nothing here.
    virtual void InitializeType();
    // [host] Every instance: Terminate, then released; the list is emptied.
    virtual void DeleteAllProcesses();
    // [host] Numbering by the group.
    virtual void SetOwnerGroup(CProcessGroup* group);
    virtual void SetTypeIndex(std::int16_t index);
    virtual std::int32_t GetTypeIndex(std::int16_t* out);
    virtual std::int32_t GetNumProcesses();

    // [host] Identity and description.
    virtual std::int32_t GetTypeName(std::int32_t maxLength, unsigned char* out);
    virtual std::int32_t GetTypeID(TypeID* out);
    virtual std::int32_t GetKind(std::int32_t* out);
    virtual std::int32_t GetGestalt(std::int32_t code, std::int32_t* out);
    virtual std::int32_t GetCategory(InstanceID ignored, std::uint32_t* out);
    virtual std::int32_t GetStemFormats(SFicPlugInStemFormats* out);
    virtual std::int32_t GetInputChannelCount(std::int16_t* out) = 0;
    virtual std::int32_t GetOutputChannelCount(std::int16_t* out) = 0;
    virtual std::int32_t Routine25(std::int32_t* out);
    virtual std::int32_t Routine79(std::int16_t* out);
    virtual std::int32_t Routine59();
    virtual std::int32_t Routine133(std::uint32_t a, std::uint32_t b, std::int32_t* out);
    virtual std::int32_t Routine166(InstanceID ignored, char* byteOut, std::int32_t* wordOut);
    virtual std::int32_t Routine167(InstanceID ignored, std::int32_t* out);

    // [host] Values broadcast by the group; stored, then passed to every
    // instance: the first non-zero answer, else 0.
    virtual std::int32_t SetSampleRate(std::int32_t rate);
    virtual std::int32_t Routine125(std::int32_t value);
    virtual std::int32_t SetTimeCode(const SFicTimeCodeInfo* info);
    virtual std::int32_t Routine69(std::uint8_t flag);
    virtual std::int32_t Routine72(std::uint8_t flag);
    virtual std::int32_t Routine122(std::int32_t first, std::int32_t second);
    virtual std::int32_t GroupEventHook1();
    virtual std::int32_t GroupEventHook2();

    // [host, allocates] Instances.
    virtual std::int32_t CreateProcess(std::int32_t* outInstance);
    virtual std::int32_t DeleteProcess(InstanceID instance);
    virtual std::int32_t AddNewProcess(std::int32_t* outInstance);
    virtual std::int32_t GetInstanceWordA(InstanceID instance, std::int32_t* out);
    virtual std::int32_t GetInstanceWordB(InstanceID instance, std::int32_t* out);

    // [host] Forwarded to the instance.

    // Events, views and resource look-ups.
    virtual std::int32_t HandleNullEvent(InstanceID instance, EventRecord* event);
    virtual std::int32_t GetViewRect(InstanceID instance, Rect* out);
    virtual std::int32_t SetViewPort(InstanceID instance, OpaqueGrafPtr* port);
    virtual std::int32_t SetViewOrigin(InstanceID instance, Point origin);
    virtual std::int32_t GetNumControls(InstanceID instance, std::int16_t* out);
    virtual std::int32_t Routine108(InstanceID instance, std::int32_t selector, std::uint8_t* text);
    virtual std::int32_t Routine120(InstanceID instance, std::uint32_t kind, std::int16_t key);
    virtual std::int32_t Routine129(InstanceID instance, std::uint32_t kind, std::int16_t key);
    virtual std::int32_t Routine144(InstanceID instance);
    virtual std::int32_t Routine15(InstanceID instance, EventRecord* event);
    virtual std::int32_t DrawView(InstanceID instance, Rect* area);
    virtual std::int32_t ViewMouseDown(InstanceID instance, EventRecord* event);
    virtual std::int32_t ViewKeyDown(InstanceID instance, EventRecord* event, std::uint8_t* handled);
    virtual std::int32_t ActivateView(InstanceID instance);
    virtual std::int32_t DeactivateView(InstanceID instance);

    // Formats and connections.
    virtual std::int32_t SetInputFormat(InstanceID instance, std::int16_t format);
    virtual std::int32_t SetOutputFormat(InstanceID instance, std::int16_t format);
    virtual std::int32_t IsInputConnected(InstanceID instance, std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputFree(InstanceID instance, std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputConnected(InstanceID instance, std::int32_t index, std::uint8_t* out);
    virtual std::int32_t ConnectInput(InstanceID instance, std::int32_t index, std::int32_t conversant);
    virtual std::int32_t ConnectOutput(InstanceID instance, std::int32_t index, std::int32_t conversant);
    virtual std::int32_t DisconnectInput(InstanceID instance, std::int32_t index);
    virtual std::int32_t DisconnectOutput(InstanceID instance, std::int32_t index);

    // Controls.
    virtual std::int32_t BypassControlIndex(InstanceID instance, std::int32_t* out);
    virtual std::int32_t IsControlAutomatable(InstanceID instance, std::int32_t control, std::int16_t* out);
    virtual std::int32_t GetControlNumSteps(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t GetControlName(InstanceID instance, std::int32_t control, char* out);
    virtual std::int32_t ControlNameFitting(InstanceID instance, std::int32_t control, char* out,
                                            std::int32_t maxLength, std::uint32_t flags, std::int16_t* outResult);
    virtual std::int32_t GetControlValue(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t SetControlValue(InstanceID instance, std::int32_t control, std::int32_t value);
    virtual std::int32_t Routine49(InstanceID instance, std::int32_t control, SFicAutoTimeRampData* ramp);
    virtual std::int32_t Routine73(InstanceID instance, std::int32_t value);
    virtual std::int32_t Routine74(InstanceID instance, std::int32_t value);
    virtual std::int32_t Routine121(InstanceID instance, std::uint32_t value, std::int16_t a, std::int16_t b,
                                    std::int16_t c);

    // Bypass and meters.
    virtual std::int32_t SetMasterBypass(InstanceID instance, std::int32_t control, std::uint8_t on);
    virtual std::int32_t BypassEngaged(InstanceID instance, std::int32_t control, std::uint8_t* out);
    virtual std::int32_t Routine50(InstanceID instance, std::int32_t value, std::uint8_t flag);
    virtual std::int32_t Routine52(InstanceID instance, std::int32_t value, std::uint8_t* out);
    virtual std::int32_t Routine135(InstanceID instance, std::uint32_t value, std::uint32_t* out);
    virtual std::int32_t GetNumMeters(InstanceID instance, std::int32_t* out);
    virtual std::int32_t GetMeterValues(InstanceID instance, std::int32_t first, std::int32_t* out);
    virtual std::int32_t Routine55(InstanceID instance, std::int32_t meter, char* out);
    virtual std::int32_t GetMeterOrientation(InstanceID instance, std::int32_t meter, EMeterOrientation* out);
    virtual std::int32_t GetMeterType(InstanceID instance, EMeterType meterType, std::int32_t* out);
    virtual std::int32_t GetMeterOfType(InstanceID instance, EMeterType meterType, std::int32_t index,
                                        std::int32_t* out);
    virtual std::int32_t HasClipped(InstanceID instance, std::uint8_t* out);
    virtual std::int32_t ClearClip(InstanceID instance);
    virtual std::int32_t Routine160(InstanceID instance, std::int32_t a, std::int32_t b, std::uint8_t flag);
    virtual std::int32_t Routine161(InstanceID instance, std::uint8_t* out);
    virtual std::int32_t Routine162(InstanceID instance, std::int32_t a, void* p, std::uint8_t* out);
    virtual std::int32_t Routine163(InstanceID instance);
    virtual std::int32_t Routine164(InstanceID instance, std::int32_t a, std::int32_t b);

    // Chunks.
    virtual std::int32_t GetNumChunks(InstanceID instance, std::int32_t* out);
    virtual std::int32_t GetChunkID(InstanceID instance, std::int32_t index, std::uint32_t* out);
    virtual std::int32_t GetChunkName(InstanceID instance, std::uint32_t chunk, std::uint8_t* out);
    virtual std::int32_t GetChunkSize(InstanceID instance, std::uint32_t chunk, std::int32_t* out);
    virtual std::int32_t GetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record);
    virtual std::int32_t SetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record);
    virtual std::int32_t CompareChunk(InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out);
    virtual std::int32_t Routine165(InstanceID instance, char* text);
    virtual std::int32_t Routine171(InstanceID instance, void* p);
    virtual std::int32_t GetControlChangeCount(InstanceID instance, std::int32_t* out);

    // Further routines.
    virtual std::int32_t Routine71(InstanceID instance, std::int32_t value, std::uint8_t flag);
    virtual std::int32_t Routine80(InstanceID instance, std::int16_t* out);
    virtual std::int32_t Routine145(InstanceID instance, std::int32_t* out);
    virtual std::int32_t Routine94(InstanceID instance, std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t Routine95(InstanceID instance, std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t Routine96(InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c,
                                   std::int16_t* out);
    virtual std::int32_t Routine97(InstanceID instance, std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d,
                                   char* text);
    virtual std::int32_t Routine101(InstanceID instance);
    virtual std::int32_t Routine102(InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine103(InstanceID instance, std::int16_t a, std::int32_t b, std::int32_t* out);
    virtual std::int32_t Routine104(InstanceID instance, std::int32_t* out);
    virtual std::int32_t Routine105(InstanceID instance, std::int32_t* out);

    // Control values and more queries.
    virtual std::int32_t AddToControlValue(InstanceID instance, std::int32_t control, std::int32_t delta);
    virtual std::int32_t Routine82(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine85(InstanceID instance, void** out);
    virtual std::int32_t Routine86(InstanceID instance, std::int32_t control, void** out);
    virtual std::int32_t Routine88(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine89(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine90(InstanceID instance, std::int32_t control, std::int32_t value, char* out,
                                   std::int32_t length);
    virtual std::int32_t Routine175(InstanceID instance, std::int32_t control, char* text, std::int32_t* out);
    virtual std::int32_t Routine126(InstanceID instance, std::int32_t control, std::int16_t* out1, std::int16_t* out2);
    virtual std::int32_t Routine127(InstanceID instance, std::int32_t control, std::int16_t a, std::int16_t b);
    virtual std::int32_t ApplyControlValue(InstanceID instance, std::int32_t control, std::int32_t value);
    virtual std::int32_t AddToControlValueFromHost(InstanceID instance, std::int32_t control, std::int32_t delta);
    virtual std::int32_t GetControlAtPoint(InstanceID instance, Point where, std::int32_t* out);
    virtual std::int32_t GetControlDefaultValue(InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine156(InstanceID instance, std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t* out);
    virtual std::int32_t Routine130(InstanceID instance, std::int32_t a);

    // Plug-in specs, stems and files.
    virtual std::int32_t SetPlugInSpec(InstanceID instance, SFicPlugInSpec* spec);
    virtual std::int32_t GetPlugInSpec(InstanceID instance, SFicPlugInSpec* spec);
    virtual std::int32_t Routine141(InstanceID instance, SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine142(InstanceID instance, SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine143(InstanceID instance, std::int32_t a, std::uint8_t flag);
    virtual std::int32_t Routine151(InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine152(InstanceID instance, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine153(InstanceID instance, std::int32_t* out);
    virtual std::int32_t Routine154(InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine155(InstanceID instance, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine157(InstanceID instance, std::int32_t a, std::uint8_t flag);
    virtual std::int32_t GetNumStems(InstanceID instance, std::int32_t* out);
    virtual std::int32_t GetStemInfo(InstanceID instance, std::int32_t index, SFicPlugInStemInfo* out);
    virtual std::int32_t Routine168(InstanceID instance, void* p);
    virtual std::int32_t Routine169(InstanceID instance, SFileList* a, SFileList* b);
    virtual std::int32_t Routine170(InstanceID instance, SFileList* a, SFileList* b, std::uint8_t flag);
    virtual std::int32_t Routine173(InstanceID instance);
    virtual std::int32_t Routine172(InstanceID instance, IACFUnknown** out);

    // [host, allocates] Resources of the variant.
    virtual void PreloadResources();
    // A block made with new[] that the caller owns; null data when the
    // file holds no resource of that type under the type's name.
    virtual ResourceBlock LoadResource(FourCharCode resourceType);
    // The cached block (the cache owns it), loaded when not cached: the
    // eleventh type evicts the one used longest ago.
    virtual ResourceBlock GetCachedResource(FourCharCode resourceType);
    virtual std::int32_t GetResourceName(unsigned char* out);

    // [host] The instance with that ID (IDs of 0 or below find nothing).
    CProcess* FindProcess(InstanceID instance) const;
    // [host] Instances in list order.
    const std::vector<CProcess*>& Processes() const { return mProcesses; }

    // [host] Fields the group reads and writes.
    std::uint16_t GroupFlags() const { return mGroupFlags; }
    void SetGroupFlags(std::uint16_t flags) { mGroupFlags = flags; }
    std::int32_t Kind() const { return mKind; }
    CProcessGroup* OwnerGroup() const { return mOwnerGroup; }
    std::int16_t TypeIndex() const { return mTypeIndex; }
    std::int32_t SampleRate() const { return mSampleRate; }

protected:
    void SetKind(std::int32_t kind) { mKind = kind; }
    // Appends a made instance; removes one (false when it is not listed).
    void AppendProcess(CProcess* process);
    bool RemoveProcess(CProcess* process);
    // Terminate once, then let the instance go.
    static void ReleaseProcess(CProcess* process);
    std::int32_t Routine125Value() const { return mRoutine125Value; }

private:
    struct CacheEntry
    {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size;
        FourCharCode key;
        std::uint32_t lastUse;
    };

    // Calls operation on every instance; the first non-zero answer.
    template <typename Operation>
    std::int32_t EachProcess(Operation operation);
    // The instance's operation (a member or a callable taking the process)
    // with the arguments and its answer, 0 for one that answers nothing;
    // missing when there is no such instance: kErrNoSuchProcess, or 0 for
    // ForwardOrZero.
    template <typename Member, typename... Args>
    std::int32_t ForwardOr(std::int32_t missing, InstanceID instance, Member member, Args... args);
    template <typename Member, typename... Args>
    std::int32_t ForwardToProcess(InstanceID instance, Member member, Args... args);
    template <typename Member, typename... Args>
    std::int32_t ForwardOrZero(InstanceID instance, Member member, Args... args);
    // The instance, or throws kErrNoSuchProcess.
    CProcess& ProcessOrThrow(InstanceID instance) const;

    std::uint16_t mGroupFlags = 0;
    std::int32_t mKind = 0;
    CProcessGroup* mOwnerGroup = nullptr;
    std::int16_t mTypeIndex = -1;
    std::int32_t mSampleRate;
    std::int32_t mRoutine122Value = 0;
    std::int32_t mRoutine125Value = 0;
    std::int32_t mTimeCodeKind;
    std::int32_t mTimeCodeValue;
    std::vector<CProcess*> mProcesses;
    CacheEntry mResourceCache[kResourceCacheSize];
    // Rises with every use of the cache; the entry with the lowest last use
    // is the one used longest ago.
    std::uint32_t mUseCount = 0;
};
