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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protools/CProcessType.h"
#include "protools/HostRecords.h"

class CEffectProcessRTAS;
class CPlugInView;
class CPluginControl;

// The control message exchanged with the host's control-message service:
// 32-bit header fields in the machine's byte order, the total size at 36,
// the payload from 38.
namespace ControlMessage
{
constexpr std::size_t kDestination = 0;
constexpr std::size_t kType = 4;
constexpr std::size_t kSubtype = 8;
constexpr std::size_t kManufacturer = 12;
constexpr std::size_t kProtocol = 16;
constexpr std::size_t kSource = 20;
constexpr std::size_t kSize = 36;
constexpr std::size_t kPayload = 38;
// Sizes of the messages with a value, a touch state, and none.
constexpr std::int16_t kValueSize = 42;
constexpr std::int16_t kTouchSize = 44;
constexpr std::int16_t kPlainSize = 38;
// A received highlight: the byte at 38, 16-bit values at 40 and 42, a
// 32-bit value at 54.
constexpr std::int16_t kHighlightSize = 58;
// Room for the largest message.
constexpr std::size_t kCapacity = 64;

constexpr FourCharCode kCurrentValue = MakeFourCharCode("CURV");
constexpr FourCharCode kGetValue = MakeFourCharCode("GETV");
constexpr FourCharCode kSetValue = MakeFourCharCode("SETV");
constexpr FourCharCode kValue = MakeFourCharCode("CAVL");
constexpr FourCharCode kHighlight = MakeFourCharCode("CHIL");
constexpr FourCharCode kTouch = MakeFourCharCode("CTCH");
constexpr FourCharCode kFirstTouch = MakeFourCharCode("GIAC");
constexpr FourCharCode kMaker = MakeFourCharCode("DGDN");
constexpr FourCharCode kControlProtocol = MakeFourCharCode("Ctrl");
} // namespace ControlMessage

class CProcess
{
public:
    // [host, allocates] Sample rate and time code from the module's group.
    CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    // [host] The instance goes; the type has run Terminate before.
    virtual ~CProcess();

    // [host, allocates] Called once after the type numbered the instance
    // and the controls exist: the view tree (CreateView; none when the
    // module was opened through WinPlugInOpen, kErrMissingObject when it makes none),
    // then, with the host's control-message service, the per-control
    // arrays, the control names and their listeners. A host error is
    // raised.
    virtual void InitializeProcess();
    // [host] Undoes InitializeProcess and deletes the view tree; runs only
    // once (see TerminateOnce).
    virtual void Terminate();

    // ---- the controls, numbered from 1
    // [host, allocates] Appends and owns a control; a null one raises
    // kErrMissingObject.
    void AddHostControl(CPluginControl* control);
    // [host] Control n; raises kErrBadControl outside 1..count.
    CPluginControl& GetControl(std::int32_t control) const;
    // [host] Whether 1 <= n <= count.
    bool IsValidControlIndex(std::int32_t control) const;
    // [host] The number of controls.
    std::int32_t ControlCount() const { return static_cast<std::int32_t>(mControls.size()); }

    // ---- the host's control-message service (absent: nothing is sent)
    // [host] Drains the messages for the module's listeners, at most for
    // two host ticks: values shown, values asked for answered, highlights
    // passed to the view.
    virtual void Idle();

    // Reserving names and making listeners.
    // [host, allocates] Reserves the instance's name under parent: the base
    // name, "/Inst" and the group's running instance number.
    virtual std::int32_t RegisterControlNames(std::int32_t parent);
    // [host] Reserves every control's name under the instance's name; then
    // fetches the root name id.
    virtual std::int32_t GetControlNameIds();
    // [host] Three listeners per control ('CURV', 'GETV', 'SETV'); kErrMissingObject
    // when the host makes none.
    virtual std::int32_t CreateControlListeners();
    virtual void FreeBaseName();           // [host]
    virtual void FreeControlNames();       // [host]
    virtual void DeleteControlListeners(); // [host]

    // Hooks and gestures.
    // [host] The view's element for the control shows value / the highlight;
    // no view here.
    virtual void NotifyControlView(std::int32_t control, std::int32_t value);
    virtual void UpdateControlView(std::int32_t control, std::uint8_t highlight, std::int16_t first,
                                   std::int16_t second, std::int32_t third);
    // [host] The control's value reaches the algorithm; nothing here.
    virtual void ControlValueToAlgorithm(std::int32_t control);
    // [host] The first of nested gestures on a control sends the press, the
    // last end the release; an end without a begin is ignored.
    virtual std::int32_t BeginControlGesture(std::int32_t control);
    virtual std::int32_t EndControlGesture(std::int32_t control);
    // [host] A message of a kind Idle does not serve; 0.
    virtual std::int32_t HandleControlMessage(const std::uint8_t* message, std::int16_t size);

    // Names and counts.
    // [host, allocates] The name the host knows the instance's kind by.
    virtual std::string GetBaseName();
    // [host] The name a control is reserved under: its 31-character name.
    virtual std::int32_t GetControlMessageName(std::int32_t control, char* out);
    // [host] The host's name id of control n (0 without one), of the
    // instance, and its touch count; for the host and tests.
    std::int32_t ControlNameId(std::int32_t control) const;
    std::int32_t InstanceNameId() const { return mInstanceNameId; }
    std::int32_t TouchCount(std::int32_t control) const;

    // ---- control queries
    // [host] Control queries the host's control routines answer (the
    // bracketed default for a control outside the list).
    // The display text of value as a length-prefixed text of at most
    // length (and 255) characters [empty]; nothing at all for a negative
    // length.
    virtual std::int32_t GetControlValueText(std::int32_t control, std::int32_t value, std::uint8_t* out,
                                             std::int32_t length);
    // The control value of a typed text; a text that does not parse is
    // answered as its host error [out 0].
    virtual std::int32_t ControlValueFromText(std::int32_t control, std::int32_t* out, const char* text);
    // Whether the key may be typed into the control's value [false].
    virtual std::int32_t IsControlKeyValid(std::int32_t control, std::int16_t key, std::uint8_t* out);
    // The control's default follows value [nothing].
    virtual std::int32_t SetControlDefaultValue(std::int32_t control, std::int32_t value);
    // The control's id; 'NONE' and kErrBadControl for a control outside the list
    // (no view to ask).
    virtual std::int32_t GetControlViewID(std::int32_t control, FourCharCode* out);

    // ---- identity, channels and the values the type passes on
    // [host] Identity, as the type hands it over.
    virtual void SetProcessType(CProcessType* type);
    virtual void SetTypeIndex(std::int16_t index);
    virtual std::int16_t GetTypeIndex() const;
    virtual void SetInstanceID(InstanceID id);
    virtual InstanceID GetInstanceID() const;
    virtual std::int32_t GetInstanceWordA() const;
    virtual std::int32_t GetInstanceWordB() const;

    // [host] The instance's channel counts (its input and output formats);
    // 0.
    virtual std::int32_t GetNumInputs(std::int16_t* out);
    virtual std::int32_t GetNumOutputs(std::int16_t* out);

    // [host] Values the type passes on to every instance; 0.
    virtual std::int32_t SetSampleRate(std::int32_t rate);
    virtual std::int32_t Routine125(std::int32_t value);
    virtual std::int32_t SetTimeCode(const SFicTimeCodeInfo* info);
    virtual std::int32_t Routine69(std::uint8_t flag);
    virtual std::int32_t Routine72(std::uint8_t flag);
    virtual std::int32_t Routine122(std::int32_t first, std::int32_t second);

    // ---- per-instance routines the type forwards
    // [host] Per-instance routines the type forwards.
    virtual std::int32_t HandleNullEvent(EventRecord* event);
    // [host] The view routines reach the root view (see CPlugInView.h);
    // without one they do nothing and answer 0 (handled := 0). The view's
    // rectangle is left untouched without a view. SetViewOrigin answers 1
    // and does nothing when the module was opened through WinPlugInOpen.
    // ViewMouseDown [yields]: the instance may be gone when it returns.
    virtual void GetViewRect(Rect* out);
    virtual void SetViewPort(OpaqueGrafPtr* port);
    virtual std::int32_t SetViewOrigin(Point origin);
    virtual std::int32_t DrawView(Rect* area);
    virtual std::int32_t ViewMouseDown(EventRecord* event);
    virtual std::int32_t ViewKeyDown(EventRecord* event, std::uint8_t* handled);
    virtual std::int32_t ActivateView();
    virtual std::int32_t DeactivateView();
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

    // ---- the rest of the per-instance routines
    // [host] The rest of the per-instance routines, with the answers of an
    // instance that has no controls, view, meters, chunks or stems yet:
    // 0 and a cleared out-argument, kErrForeignChunk for chunks, kErrDefault or kErrUnsupported where
    // the host expects a refusal.

    // Formats and connections.
    virtual std::int32_t SetInputFormat(std::int16_t format);
    virtual std::int32_t SetOutputFormat(std::int16_t format);
    virtual std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* out);
    virtual std::int32_t ConnectInput(std::int32_t index, std::int32_t conversant);
    virtual std::int32_t ConnectOutput(std::int32_t index, std::int32_t conversant);
    virtual std::int32_t DisconnectInput(std::int32_t index);
    virtual std::int32_t DisconnectOutput(std::int32_t index);

    // Controls.
    virtual std::int32_t BypassControlIndex(std::int32_t* out);
    virtual std::int32_t IsControlAutomatable(std::int32_t control, std::int16_t* out);
    virtual std::int32_t GetControlNumSteps(std::int32_t control, std::int32_t* out);
    virtual std::int32_t GetControlName(std::int32_t control, char* out);
    virtual std::int32_t ControlNameFitting(std::int32_t control, char* out, std::int32_t maxLength,
                                            std::uint32_t flags, std::int16_t* outResult);
    virtual std::int32_t GetControlValue(std::int32_t control, std::int32_t* out);
    virtual std::int32_t SetControlValue(std::int32_t control, std::int32_t value);
    virtual std::int32_t Routine49(std::int32_t control, SFicAutoTimeRampData* ramp);
    virtual std::int32_t Routine73(std::int32_t value);
    virtual std::int32_t Routine74(std::int32_t value);
    // Routine 121: entry index of an item of the record, read as record.value
    // items of record.key entries each: item page for key -1, else the
    // items of page page when a page holds key / record.key items; 0 past
    // the items or the record's entries, -1 without a record.
    virtual std::int32_t Routine121(std::uint32_t kind, std::int16_t key, std::int16_t page, std::int16_t index);

    // Bypass and meters.
    virtual std::int32_t SetMasterBypass(std::int32_t control, std::uint8_t on);
    virtual std::int32_t BypassEngaged(std::int32_t control, std::uint8_t* out);
    virtual std::int32_t Routine50(std::int32_t value, std::uint8_t flag);
    virtual std::int32_t Routine52(std::int32_t value, std::uint8_t* out);
    virtual std::int32_t GetNumMeters(std::int32_t* out);
    virtual std::int32_t GetMeterValues(std::int32_t first, std::int32_t* out);
    virtual std::int32_t Routine55(std::int32_t meter, char* out);
    virtual std::int32_t GetMeterOrientation(std::int32_t meter, EMeterOrientation* out);
    virtual std::int32_t GetMeterType(EMeterType meterType, std::int32_t* out);
    virtual std::int32_t GetMeterOfType(EMeterType meterType, std::int32_t index, std::int32_t* out);
    virtual std::int32_t HasClipped(std::uint8_t* out);
    virtual std::int32_t ClearClip();
    virtual std::int32_t Routine160(std::int32_t a, std::int32_t b, std::uint8_t flag);
    virtual std::int32_t Routine161(std::uint8_t* out);
    virtual std::int32_t Routine162(std::int32_t a, void* p, std::uint8_t* out);
    virtual std::int32_t Routine163();
    virtual std::int32_t Routine164(std::int32_t a, std::int32_t b);

    // Chunks.
    virtual std::int32_t GetNumChunks(std::int32_t* out);
    virtual std::int32_t GetChunkID(std::int32_t index, std::uint32_t* out);
    virtual std::int32_t GetChunkName(std::uint32_t chunk, std::uint8_t* out);
    virtual std::int32_t GetChunkSize(std::uint32_t chunk, std::int32_t* out);
    virtual std::int32_t GetChunk(std::uint32_t chunk, SFicPlugInChunk* record);
    virtual std::int32_t SetChunk(std::uint32_t chunk, SFicPlugInChunk* record);
    virtual std::int32_t CompareChunk(SFicPlugInChunk* record, std::uint8_t* out);
    virtual std::int32_t Routine165(char* text);
    virtual std::int32_t Routine171(void* p);

    // Further routines.
    virtual std::int32_t Routine71(std::int32_t value, std::uint8_t flag);
    virtual std::int32_t Routine80(std::int16_t* out);
    virtual std::int32_t Routine94(std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t Routine95(std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t Routine96(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t* out);
    virtual std::int32_t Routine97(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d, char* text);
    virtual std::int32_t Routine101();
    virtual std::int32_t Routine102(std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine103(std::int16_t a, std::int32_t b, std::int32_t* out);
    virtual std::int32_t Routine104(std::int32_t* out);
    virtual std::int32_t Routine105(std::int32_t* out);

    // More control queries.
    virtual std::int32_t Routine82(std::int32_t control, std::int32_t* out);
    // Routine 85: the instance's name id; routine 86: control n's name id,
    // 0 outside 1..count (both 0 without the control-message service).
    virtual std::int32_t Routine85(void** out);
    virtual std::int32_t Routine86(std::int32_t control, void** out);
    virtual std::int32_t Routine88(std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine89(std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine90(std::int32_t control, std::int32_t value, char* out, std::int32_t length);
    virtual std::int32_t Routine175(std::int32_t control, char* text, std::int32_t* out);
    virtual std::int32_t Routine126(std::int32_t control, std::int16_t* out1, std::int16_t* out2);
    virtual std::int32_t Routine127(std::int32_t control, std::int16_t a, std::int16_t b);
    virtual std::int32_t GetControlAtPoint(Point where, std::int32_t* out);
    virtual std::int32_t Routine156(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t* out);

    // Plug-in specs, stems and files.
    virtual std::int32_t Routine141(SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine142(SFicPlugInSpec* spec, std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine143(std::int32_t a, std::uint8_t flag);
    virtual std::int32_t Routine151(std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine152(std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine153(std::int32_t* out);
    virtual std::int32_t Routine154(std::int32_t a, std::int32_t b);
    virtual std::int32_t Routine155(std::int32_t a, std::int32_t* out);
    virtual std::int32_t Routine157(std::int32_t a, std::uint8_t flag);
    virtual std::int32_t GetNumStems(std::int32_t* out);
    virtual std::int32_t GetStemInfo(std::int32_t index, SFicPlugInStemInfo* out);
    virtual std::int32_t Routine168(void* p);
    virtual std::int32_t Routine169(SFileList* a, SFileList* b);
    virtual std::int32_t Routine170(SFileList* a, SFileList* b, std::uint8_t flag);
    virtual std::int32_t Routine173();

    // Control values and changes.
    // Routine 135: 0, or the bypass control's index when the type's
    // category shares a bit with mask; the type's answer.
    virtual std::int32_t Routine135(std::uint32_t mask, std::uint32_t* out);
    virtual std::int32_t GetControlChangeCount(std::int32_t* out);
    // Routine 145: routine 80's answer, widened.
    virtual std::int32_t Routine145(std::int32_t* out);
    // The value plus delta, saturated at the control range's ends, then set
    // (as the host does) or applied (as the host's own change).
    virtual std::int32_t AddToControlValue(std::int32_t control, std::int32_t delta);
    virtual std::int32_t AddToControlValueFromHost(std::int32_t control, std::int32_t delta);
    // Counts every applied change.
    virtual std::int32_t ApplyControlValue(std::int32_t control, std::int32_t value);
    virtual std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* out);
    virtual std::int32_t Routine130(std::int32_t value);

    // The host's 52-byte plug-in record, copied whole each way.
    virtual std::int32_t SetPlugInSpec(SFicPlugInSpec* spec);
    virtual std::int32_t GetPlugInSpec(SFicPlugInSpec* spec);

    // ---- for the type, the render road and the view
    // [audio] The instance as a native effect, or null: the render
    // callback's type test, one call instead of a cast across the
    // virtual bases.
    virtual CEffectProcessRTAS* AsNativeEffect() { return nullptr; }

    // [host] Runs Terminate the first time only: the type's removal and a
    // later teardown never undo the instance twice.
    void TerminateOnce();
    // [host] True once TerminateOnce ran.
    bool IsTerminated() const { return mTerminated; }
    // [audio] A block was rendered: the meters have fresh levels to read.
    void MarkRendered() { mRendered.store(true, std::memory_order_relaxed); }
    // [host] Whether a block was rendered since the meters' last refresh
    // (true at construction), and the refresh's clearing of it.
    bool WasRendered() const { return mRendered.load(std::memory_order_relaxed); }
    void ClearRendered() { mRendered.store(false, std::memory_order_relaxed); }

    // [host, allocates] The instance's root view, owned by the instance from
    // InitializeProcess on: an empty plain view here, null when the module
    // was opened through WinPlugInOpen. Null makes InitializeProcess fail.
    virtual CPlugInView* CreateView();
    // [host] The root view the view routines reach; null before
    // InitializeProcess, after Terminate and without a view.
    CPlugInView* RootView() const { return mRootView; }

    // [host] The owning type, null before SetProcessType.
    CProcessType* OwningType() const { return mType; }
    // [host] The stored values.
    std::int32_t SampleRate() const { return mSampleRate; }
    std::int32_t TimeCodeKind() const { return mTimeCodeKind; }
    std::int32_t TimeCodeValue() const { return mTimeCodeValue; }
    std::int32_t Routine127Value() const { return mRoutine127Value; }

protected:
    // [host] The channel counts kept in the format fields.
    void SetChannelCounts(std::int16_t inputs, std::int16_t outputs)
    {
        mInputFormat = inputs;
        mOutputFormat = outputs;
    }
    // [host] Changes the instance word pair (DSP activation).
    void SetInstanceWords(std::int32_t a, std::int32_t b)
    {
        mInstanceWordA = a;
        mInstanceWordB = b;
    }

private:
    // What a listener hands back with a message: the instance and control.
    struct TaskValue
    {
        CProcess* process;
        std::int32_t control;
    };
    // Whether the per-control arrays cover control n.
    bool HasControlEntry(std::int32_t control) const;
    // Sends a message of type / subtype to destination with size bytes,
    // payload already written from 38; the host's answer.
    std::int32_t Dispatch(std::uint8_t* message, FourCharCode type, FourCharCode subtype, std::int32_t destination,
                          std::int16_t size);
    std::int32_t DispatchValue(FourCharCode type, std::int32_t control, std::int32_t value);
    std::int32_t DispatchTouch(std::int32_t control, std::int16_t state);
    // Serves one received message; false when it named no live control.
    void ServeMessage(const std::uint8_t* message, std::int16_t size, const void* taskValue);
    void FreeControlArrays();
    void DeleteRootView();

    CProcessType* mType = nullptr;
    std::int16_t mTypeIndex = -1;
    // Kept at the host's full 32-bit width: an ID of 65537 is not ID 1.
    InstanceID mInstanceID = -1;
    std::int32_t mInstanceWordA = 0;
    std::int32_t mInstanceWordB = 0;
    std::int16_t mInputFormat = 0;
    std::int16_t mOutputFormat = 0;
    std::int32_t mSampleRate;
    std::int32_t mRoutine127Value = 0;
    std::int32_t mTimeCodeKind;
    std::int32_t mTimeCodeValue;
    std::int32_t mControlChangeCount = 0;
    std::int32_t mRoutine130Value = 0;
    unsigned char mPlugInSpec[PlugInRecordField::kSize] = {};
    bool mTerminated = false;
    // Set by the render road, cleared by the meters' refresh.
    std::atomic<bool> mRendered{true};
    std::vector<CPluginControl*> mControls;
    CPlugInView* mRootView = nullptr;
    // Host name ids: the instance's and the empty name's.
    std::int32_t mInstanceNameId = 0;
    std::int32_t mRootNameId = 0;
    // Per-control arrays, (count + 1) entries each while the host has a
    // control-message service, entry 0 unused; never resized once made, so
    // the listeners' task values stay where the host was told.
    std::vector<std::int32_t> mNameIds;
    std::vector<void*> mCurrentListeners;
    std::vector<void*> mGetListeners;
    std::vector<void*> mSetListeners;
    std::vector<std::int32_t> mTouchCounts;
    std::vector<TaskValue> mTaskValues;
};
