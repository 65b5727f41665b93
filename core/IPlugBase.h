// Base of every plug-in instance: parameters, presets, channel layouts and
// buffers, identity, the host's identity, the editor and the instance lock.
//
// Three parties meet here: the host adapter below implements the pure
// host-facing slots (gestures, automation, time information, MIDI out), the
// effect class above overrides the hooks (parameter changed, process a
// block, read state), and the editor calls SetParameterFromGUI and the
// gesture slots. The order of the virtual operations is fixed: both builds
// number them alike.
//
// Calling contexts. Every public operation of the plug-in base, the host
// adapters, the effect pattern and the engine base says at its declaration
// where it may be called, in these words:
//   [host]       the host's main thread, outside processing: creation,
//                opening, set-up, state, parameter and editor requests
//   [audio]      the host's audio thread, inside a processing call: no
//                allocation, no I/O, no lock but the instance lock
//   [editor]     the host's user-interface thread, from the editor
//   [controller] the controller-mapping library, on a thread of its own
//   [any thread, lock-free]  any thread; takes no lock and reads only what
//                is fixed after construction, or atomics
//   [locked]     takes the (recursive) instance lock itself
//   [caller locks]  runs under the instance lock its caller holds: the
//                host adapters hold it around every host call
//   [allocates]  may allocate: never from [audio]
// A list names every thread a call may come from: [host, editor].
#pragma once

#include <cstdint>

#include "core/Channels.h"
#include "core/GrowBuffer.h"
#include "core/Helpers.h"
#include "core/IPlugParam.h"
#include "core/VorriktClient.h"
#include "platform/Lock.h"

class EditorLink;
class IPlugResources;
class StateChunk;
struct PresetSlot;
struct IBounds;
struct IMouseKeys;

// 16-byte identifier of a plug-in: eight bytes common to the suite, then the
// maker code and the plug-in code as little-endian 32-bit words.
struct PluginIdentity
{
    unsigned char bytes[16];

    static PluginIdentity Make(std::int32_t makerCode, std::int32_t pluginCode);
};

// One MIDI event within a block.
struct MidiMessage
{
    std::int32_t offset; // frame within the block
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// Plug-in categories.
enum PluginCategory : int
{
    kCategoryEffect = 0,
    kCategoryInstrument = 1,
    kCategoryReverb = 2,
    kCategoryDynamics = 3,
    kCategoryEq = 4
};

// Category number of a category name, case-insensitive; unknown names
// (and null) give kCategoryEffect.
int CategoryFromName(const char* name);

// Longest identity text (effect, product, maker names, URL, e-mail).
constexpr int kIdentityTextLength = 127;

class IPlugBase : public Vorrikt::Client
{
public:
    // The instance owns resources from the call on, also when construction
    // fails (it is then deleted before the failure propagates). Texts are
    // cut to kIdentityTextLength characters; null reads as "". doesMidi is
    // kept by the host adapter. Allocation failures throw std::bad_alloc.
    // [host][allocates]
    IPlugBase(IPlugResources* resources, int nParams, const char* channelIOString, int nPresets, const char* effectName,
              const char* productName, const char* makerName, const char* makerUrl, const char* makerEmail, int version,
              int uniqueId, int makerId, const PluginIdentity* identity, int latency, bool doesMidi, bool doesChunks,
              const char* category, bool controllerMapping);
    IPlugBase(const IPlugBase&) = delete;
    IPlugBase& operator=(const IPlugBase&) = delete;

    // ---- slot 0 and the controller-mapping client (slots 1-21) ----
    // Slot 0, the deleting destructor: deletes this instance. [host]
    void DeleteClient() override;
    // Identity and parameter descriptions for the controller-mapping
    // library. [controller]
    void ClientEffectName(char* out) override;
    void ClientMakerName(char* out) override;
    void ClientKindText(char* out) override;
    ControllerGuid ClientIdentity() override;
    void ClientLongName(char* out) override;
    void ClientShortName(char* out) override;
    int ClientParamCount() override;
    bool ClientParamInfo(int index, ControllerParamInfo* out) override;
    float ClientParamText(int index, char* out) override;
    // Takes no lock: the library calls it where that is safe. [controller]
    void ClientSetParam(int index, float normalised) override;
    Vorrikt::Connection* ClientConnection() override; // [controller]
    int ClientParamKind(int index) override;          // [controller]

    // ---- slots 22 to 64 ----
    virtual void OnProcessingReset();           // 22 [host][locked]
    virtual void OnParameterChanged(int index); // 23 [host, editor][locked]
    virtual void ProcessWithSidechain(double** in, double** out, double** sidechain,
                                      int frames);                    // 24 [audio][caller locks]
    virtual void ProcessBlock(double** in, double** out, int frames); // 25 [audio][caller locks]
    virtual void OnEditorOpened() {}                                  // 26 [editor]
    virtual void OnEditorClosed() {}                                  // 27 [editor]
    virtual void OnIdleTick() {}                                      // 28 [editor]
    virtual void OnActiveChanged(bool active);                        // 29 [host][locked]
    virtual void OnMidiMessage(MidiMessage* message);                 // 30 [audio][caller locks]
    virtual bool NoteNameFor(int note, char* out);                    // 31 [host]
    // Slots 32, 33 and 56-64 and the parameter-chunk operations are defined
    // with the state and preset code (IPlugBaseState.cpp).
    virtual bool WriteState(StateChunk* chunk, bool withParams);        // 32 [host][locked][allocates]
    virtual int ReadState(StateChunk* chunk, int pos, bool withParams); // 33 [host][locked]
    // An editor change: normalised goes to HostGrid()'s nearest position,
    // which the parameter, the host and the controls then take.
    virtual void SetParameterFromGUI(int index, double normalised,
                                     GrowBuffer* data);                   // 34 [editor][locked][allocates]
    virtual void BeginParamGesture(int index) = 0;                        // 35 [editor]
    virtual void NotifyHostParamChange(int index, double normalised) = 0; // 36 [editor][caller locks]
    virtual void EndParamGesture(int index) = 0;                          // 37 [editor]
    virtual void RequestHostDisplayUpdate() = 0;                          // 38 [host, editor]
    virtual void OnSampleRateChanged(double rate);                        // 39 [host][caller locks]
    virtual void OnBlockSizeChanged() {}                                  // 40 [host][caller locks][allocates]
    // Host time information; no lock. [audio]
    virtual int HostSamplePosition() = 0;                                 // 41
    virtual double HostTempo() = 0;                                       // 42
    virtual double HostBeatPosition() = 0;                                // 43
    virtual bool HostIsPlaying() = 0;                                     // 44
    virtual void HostTimeSignature(int* numerator, int* denominator) = 0; // 45
    virtual int HostId();                                                 // 46 [host]
    virtual void ResizeEditorArea(int width, int height) = 0;             // 47 [editor]
    virtual void ReservedSlot48() {}                                      // 48
    virtual void OnEditorRectDrawn(const IBounds& rect);                  // 49 [editor]
    virtual bool OnEditorKey(int key, IMouseKeys* modifiers);             // 50 [editor]
    virtual void PrepareForHost() = 0;                                    // 51 [host]
    // Takes ownership of editor; null does nothing. The base reaches its
    // editor only through EditorLink (core/EditorLink.h), so this library
    // does not link the editor's.
    virtual void AttachEditor(EditorLink* editor);                           // 52 [host][locked][allocates]
    virtual void SetLatencyFrames(int frames);                               // 53 [host][caller locks]
    virtual bool SendMidiMessage(MidiMessage* message) = 0;                  // 54 [audio]
    virtual bool SendMidiMessages(PointerListOf<MidiMessage>* messages) = 0; // 55 [audio]
    virtual int PresetCount();                                               // 56 [host, editor]
    virtual int CurrentPresetIndex();                                        // 57 [host, editor]
    virtual void RemoveUninitialisedPresets();                               // 58 [host][locked]
    virtual bool LoadPresetByName(const char* name);                         // 59 [host, editor][locked]
    virtual bool LoadPreset(int index);                                      // 60 [host, editor][locked]
    virtual const char* PresetName(int index);                               // 61 [host, editor]
    virtual void StoreCurrentPreset(const char* name);                       // 62 [host][locked][allocates]
    virtual bool WritePresetList(StateChunk* chunk);                         // 63 [host][locked][allocates]
    virtual int ReadPresetList(StateChunk* chunk, int pos);                  // 64 [host][locked]

    // ---- after the numbered slots ----
    // A slice of a block the host handed over in 32 bits on every channel:
    // the plug-in may run it on the host's buffers directly and return
    // true, provided the outputs are exactly what ProcessBlock gives on the
    // 64-bit scratch (the float -> double -> float round trip is exact). in
    // and out hold NInputs() and NOutputs() pointers, already at the
    // slice's first frame; out may alias in. accumulate: add to out. false
    // (the default) runs the rest of the block on the 64-bit path.
    // [audio][caller locks]
    virtual bool ProcessFloatSlice(const float* const* in, float* const* out, int frames, bool accumulate);
    // Declared last, so that its two entries (complete and deleting
    // destructor) follow every other slot; slot 0 reaches it. [host]
    virtual ~IPlugBase();

    // ---- parameter chunk (IPlugBaseState.cpp) ----
    // Appends every parameter's plain value. [host][locked][allocates]
    bool WriteParamValues(StateChunk* chunk);
    // Reads the values back from pos; the position after the last value, or
    // -1 when the data ran out. [host][locked]
    int UnserializeParams(StateChunk* chunk, int pos);
    // "user preset N" into out (at least kPresetNameLength + 1 bytes). [host]
    void NextUserPresetName(char* out);

    // ---- parameters and identity ----
    // The parameters and the identity are fixed once construction ends; a
    // parameter's value is read and written under the lock by the calls
    // above. [any thread, lock-free]
    IPlugParam* ParamAt(int index) const; // null when out of range
    int NParams() const;
    // The stored version, or with decimal major * 1000 + minor * 100.
    int PluginVersion(bool decimal) const;
    void ChangeSampleRate(double rate);               // [host][caller locks]
    double SampleRate() const { return mSampleRate; } // [host, audio][caller locks]
    void AnnounceAllParams();                         // [host][caller locks]
    // Every parameter moves to the position of HostGrid() nearest its own,
    // where the host's copy of it lands: a fresh instance then plays as the
    // session a host saves from it and reopens. [host][locked]
    void MoveParamsOntoHostGrid();
    void RefreshEditorParams();                  // [host][caller locks]
    void SetHost(const char* name, int version); // [host]

    // [any thread, lock-free]
    const char* EffectName() const { return mEffectName; }
    const char* ProductName() const { return mProductName; }
    const char* MakerName() const { return mMakerName; }
    const char* MakerUrl() const { return mMakerUrl; }
    const char* MakerEmail() const { return mMakerEmail; }
    int UniqueId() const { return mUniqueId; }
    int MakerId() const { return mMakerId; }
    int Category() const { return mCategory; }
    const PluginIdentity& Identity() const { return mIdentity; }
    bool DoesChunks() const { return mDoesChunks; }
    bool HasSidechain() const { return mHasSidechain; }
    bool ControllerMapping() const { return mControllerMapping; }
    IPlugResources* Resources() const { return mResources; }
    EditorLink* Editor() const { return mEditor; }
    // The positions at which the host keeps parameters: every editor change
    // lands on one (SetParameterFromGUI), a typed value on the one that
    // reads back as typed. [any thread, lock-free]
    const PositionGrid& HostGrid() const { return *mHostGrid; }
    // Set by host requests. [host, audio][caller locks]
    int HostKindValue() const { return mHostKind; }
    int HostVersion() const { return mHostVersion; }
    int BlockSize() const { return mBlockSize; }
    int Latency() const { return mLatency; }

    // The instance lock; the host adapters hold it around every host call.
    // [any thread, lock-free]
    CriticalSection* InstanceLock() { return &mLock; }

    // ---- channels and processing (Channels.cpp) ----
    // True when some configuration matches every argument that is 0 or
    // more; a negative argument matches anything. [any thread, lock-free]
    bool LegalIO(int inputs, int outputs, int sidechainInputs) const;
    // Channel counts and connection marks. [host, audio][caller locks]
    int NInputs() const { return mInputChannels.CountInline(); }
    int NOutputs() const { return mOutputChannels.CountInline(); }
    int NSidechainInputs() const { return mSidechainChannels.Count(); }
    int NChannelConfigs() const { return mChannelConfigs.Count(); }
    const ChannelConfig* ChannelConfigAt(int index) const { return mChannelConfigs.Get(index); }
    bool IsInputConnected(int index) const;
    bool IsOutputConnected(int index) const;

    // Resizes the scratch buffers to frames samples, at most kMaxBlockSize
    // (longer blocks run in slices), zeroed; a negative size is ignored.
    // [host][caller locks][allocates]
    void ChangeBlockSize(int frames);

    // Connection marks; ranges are clipped to the existing channels.
    // [host][caller locks]
    void ConnectInputs(int first, int count, bool connected);
    void ConnectOutputs(int first, int count, bool connected);
    void ConnectSidechainInputs(int first, int count, bool connected);
    // Inputs from the third on disconnected; outputs from the third on
    // connected.
    void RestrictToStereoInputs();

    // Binding the host's buffers for one block: each connected channel in
    // range takes the next host pointer. host holds at least as many
    // pointers as there are connected channels in range.
    // [audio][caller locks]
    void BindInputsDouble(int first, int count, double** host);
    void BindInputsFloat(int first, int count, float** host, int frames);
    void BindOutputsDouble(int first, int count, double** host);
    void BindOutputsFloat(int first, int count, float** host);

    // Processing entries: run the block in slices of at most the block size;
    // frames <= 0 does nothing. The bindings end with the call.
    // [audio][caller locks]
    void ProcessDoubleChannels(int frames);
    void ProcessFloatChannels(int frames);    // replaces the 32-bit outputs
    void AccumulateFloatChannels(int frames); // adds to the 32-bit outputs
    // One 32-bit block from the host: the binding and ProcessFloatChannels
    // (or AccumulateFloatChannels), except that when every channel is
    // connected and given a buffer (and there is no sidechain) the slices
    // go to ProcessFloatSlice on the host's buffers, with no binding.
    // [audio][caller locks]
    void ProcessHostFloat(float** in, float** out, int frames, bool accumulate);

protected:
    // An adapter whose host sets parameters on a grid of its own names it
    // here, before the editor exists; the grid outlives the instance. [host]
    void SetHostGrid(const PositionGrid& grid) { mHostGrid = &grid; }

    // Preset slot creation and release (IPlugBaseState.cpp), called by the
    // constructor and the destructor. [host][allocates]
    void CreatePresetSlots(int n);
    void FreePresetSlots();

private:
    enum OutputMode
    {
        kOutputDouble,
        kOutputReplaceFloat,
        kOutputAccumulateFloat
    };

    void ParseChannelIO(const char* channelIOString);
    void FreeChannels();
    // Everything the instance owns, released (destructor, failed constructor).
    void ReleaseOwned();
    void RunChannels(int frames, OutputMode mode);
    // True when a 32-bit block can go to ProcessFloatSlice: every channel
    // connected and given a buffer, a block size, no sidechain.
    static constexpr int kMaxDirectChannels = 8;
    bool HostBuffersDirect(float** in, float** out, int frames) const;
    // The block from offset on, down the 64-bit path (bound, run, unbound).
    void RunHostFloatFrom(float** in, float** out, int offset, int frames, bool accumulate);
    void RunSlices(int frames, OutputMode mode);
    void RunSlice(int offset, int frames, OutputMode mode);
    void EndBlock();

    PointerListOf<ChannelConfig> mChannelConfigs;
    double mSampleRate = 44100.0;
    int mCategory = kCategoryEffect;
    IPlugResources* mResources = nullptr;
    char mEffectName[kIdentityTextLength + 1];
    char mProductName[kIdentityTextLength + 1];
    char mMakerName[kIdentityTextLength + 1];
    char mMakerUrl[kIdentityTextLength + 1];
    char mMakerEmail[kIdentityTextLength + 1];
    std::int32_t mUniqueId = 0;
    std::int32_t mMakerId = 0;
    std::int32_t mVersion = 0;
    PluginIdentity mIdentity;
    std::int32_t mHostKind = kHostUnidentified;
    std::int32_t mHostVersion = 0;
    bool mDoesChunks = false;
    bool mHasSidechain = false;
    std::int32_t mBlockSize = 0;
    std::int32_t mLatency = 0;
    PointerListOf<IPlugParam> mParams;
    EditorLink* mEditor = nullptr;
    const PositionGrid* mHostGrid = &FinePositions();
    PointerListOf<PresetSlot> mPresets;
    std::int32_t mCurrentPreset = 0;
    // Pointer arrays handed to ProcessBlock (one double* per channel) and
    // the records behind them.
    GrowBuffer mInputPointers{64};
    GrowBuffer mOutputPointers{64};
    GrowBuffer mSidechainPointers{64};
    PointerListOf<InputChannel> mInputChannels;
    PointerListOf<OutputChannel> mOutputChannels;
    PointerListOf<InputChannel> mSidechainChannels;
    CriticalSection mLock;
    bool mControllerMapping = false;
    Vorrikt::Connection* mConnection = nullptr;
};
