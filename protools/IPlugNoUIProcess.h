// The suite's process instances: one effect inserted on a track. The host
// sees the effect process stack (controls, chunks, connections, the native
// render road); these classes bind it to one framework plug-in made by the
// effect's factory. Control 1 is the master bypass; parameter n is control
// n + 2 (id 0x206C6420 + n), a linear control over the parameter's range
// whose linear position is the parameter's normalised value, shown and
// typed as the parameter's own display.
//
// IPlugNoUIProcess joins the plug-in, the host's automation controls and
// the custom user interface; IPlugNoUIProcessRTAS, the leaf of every
// instance, makes the plug-in, sizes its block and renders.
//
// Locks: host routines arrive under the group lock; rendering holds only
// the plug-in's instance lock. Everything that changes the plug-in's
// parameters or engine takes the instance lock inside the group lock, and
// the group lock is never taken while the instance lock is held.
//
// Calling contexts as defined in core/IPlugBase.h; operations without one
// run on [host] calls under the group lock ([caller locks]).
#pragma once

#include <cstdint>
#include <string>

#include "protools/CEffectProcessRTAS.h"
#include "protools/ITemplateProcess.h"
#include "rtas/RTASProcessLink.h"

class CPlugInView;
class CPluginControl;
class StateChunk;

class IPlugNoUIProcess : public ITemplateProcess, public virtual CEffectProcess
{
public:
    // The bypass control and the first parameter control.
    static constexpr FourCharCode kBypassControlID = MakeFourCharCode("bypa");
    static constexpr FourCharCode kFirstParamControlID = 0x206C6420;
    static constexpr std::int32_t kFirstParamControl = 2;
    static constexpr char kBypassNames[] = "Master Bypass\nMastrByp\nMByp\nByp";

    // [host] No plug-in, no custom UI, the module's instance handle.
    IPlugNoUIProcess();
    // [host] The custom UI, then the plug-in.
    ~IPlugNoUIProcess() override;

    // ---- the custom UI's face
    // [host, editor] A continuous control keeps the value as its current
    // one first; then sent to the host or applied.
    std::int32_t SetControlValue(std::int32_t control, std::int32_t value) override;
    std::int32_t GetControlValue(std::int32_t control, std::int32_t* out) override;        // [host, editor]
    std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* out) override; // [host, editor]
    // [host] Kept and owned from here on (deleted with the instance); one
    // it replaces is deleted, and the editor view draws through the new
    // one.
    void SetCustomUI(ITemplateCustomUI* customUI) override;
    std::int32_t BeginControlGesture(std::int32_t control) override; // [host, editor]
    std::int32_t EndControlGesture(std::int32_t control) override;   // [host, editor]
    // [editor] The idle routine, then the group lock yielded to the host's
    // wait; the yield is left out on a thread that holds the plug-in's
    // instance lock, which must never wait for the group lock.
    void RequestIdle() override;
    void* GetModuleInstance() override { return mModuleHandle; }  // [any thread, lock-free]
    std::int16_t OpenModuleResourceFile() override;               // [host]
    void CloseModuleResourceFile(std::int16_t previous) override; // [host]
    IPlugRTAS* GetPlugin() override { return mPlugin; }           // [any thread, lock-free]
    IEditorCanvas* GetEditorCanvas() override;                    // [any thread, lock-free]

    // ---- process operations
    // [host] The host's control messages, then the custom UI's idle.
    void Idle() override;
    // [host, allocates] The editor's rectangle (top 0, left 0, its height
    // and width) from the custom UI, made on first need; untouched without a
    // plug-in. The custom UI's window errors pass on; std::bad_alloc when it
    // cannot be made.
    void GetViewRect(Rect* out) override;
    // [host, allocates] The root view takes the port; a port opens the
    // editor in the port's window (the view enabled, every control
    // redrawn), no port closes it (the view disabled). The custom UI's
    // window errors pass on.
    void SetViewPort(OpaqueGrafPtr* port) override;
    // [host, allocates] A plain root view of the editor's size holding the
    // disabled editor view "!NoUIView[('NoID')]", which draws through the
    // custom UI. Null without a plug-in; on any failure null, with the
    // custom UI and everything made deleted.
    CPlugInView* CreateView() override;
    // [host] The custom UI hears of the value (it follows the parameters
    // itself).
    void NotifyControlView(std::int32_t control, std::int32_t value) override;
    // [host][locked] A control's value reaches its parameter: the
    // normalised value, the editor and the effect's change hook, under the
    // plug-in's instance lock. The bypass and controls of no parameter are
    // left alone.
    void ControlValueToAlgorithm(std::int32_t control) override;
    // [host] The parameter control of the editor control under the packed
    // point (vertical low, horizontal high); out untouched over the
    // background, a control of no parameter, or without an editor. 0.
    std::int32_t GetControlAtPoint(Point where, std::int32_t* out) override;
    // [host, allocates] The effect group's base name, empty under another
    // group.
    std::string GetBaseName() override;

    // ---- effect process operations
    // [host, allocates][locked] The bypass, a control per parameter, the
    // channel counts and sample rate handed to the plug-in, then every
    // parameter announced to the effect. Nothing without a plug-in.
    void CreateEffectControls() override;
    // [host][locked] The plug-in's sidechain input follows.
    void SidechainConnected() override;
    void SidechainDisconnected() override;

    // [host] The view fields, for the view code. The editor view is null
    // once the root view it lives in is gone.
    ITemplateCustomUI* CustomUI() const { return mCustomUI; }
    CPlugInView* View() const;

protected:
    // [host, audio] The parameter of a control, or -1.
    int ParamOfControl(std::int32_t control);
    // [host] The instance owns plugin from here on; it reaches the
    // instance through the process link.
    void AdoptPlugin(IPlugRTAS* plugin);
    // [host, audio][caller locks] The plug-in's connected counts and marks:
    // channels 0 .. count - 1 connected, the rest not.
    void ConnectPluginChannels(int inputs, int outputs);
    // [host, audio] The instance's channel counts.
    int InputCount();
    int OutputCount();

private:
    // What the plug-in reaches of its process.
    class Link : public RTASProcessLink
    {
    public:
        explicit Link(IPlugNoUIProcess& process) : mProcess(process) {}
        bool IsValidControlIndex(int control) override;
        bool IsContinuousControl(int control) override;
        void BeginControlGesture(int control) override;
        void EndControlGesture(int control) override;
        void SetControlValue(int control, std::int32_t value) override;
        RTASTransportSource* TransportSource() override;

    private:
        IPlugNoUIProcess& mProcess;
    };

    void AddOwnedControl(CPluginControl* control);
    // The custom UI, made when missing; its rectangle kept. False without a
    // plug-in.
    bool PrepareCustomUI();
    // The editor opened in the port's window / closed, the view following.
    void OpenEditorView(OpaqueGrafPtr* port);
    void CloseEditorView();

    // The view rectangle as the custom UI reports it.
    struct ViewRect
    {
        std::int16_t top;
        std::int16_t left;
        std::int16_t bottom;
        std::int16_t right;
    };

    Link mLink{*this};
    void* mDrawingPort = nullptr;
    ITemplateCustomUI* mCustomUI = nullptr;
    ViewRect mViewRect = {};
    CPlugInView* mView = nullptr;
    // The root view mView lives in: mView is valid while it is the
    // instance's root view.
    CPlugInView* mViewRoot = nullptr;
    IPlugRTAS* mPlugin = nullptr;
    void* mModuleHandle = nullptr;
    void* mMidiClient = nullptr;
};

class IPlugNoUIProcessRTAS : public IPlugNoUIProcess, public CEffectProcessRTAS
{
public:
    // The host's quantum when it names none.
    static constexpr std::int32_t kDefaultBlockSize = 32;
    // The plug-in's state chunk is kept under the maker's name.
    static constexpr char kStateChunkName[] = "Morvantic";

    // [host, allocates] The block size from the host's quantum, then the
    // plug-in from the factory of typeID (a mono type's: typeID - 1),
    // prepared for it. Without a factory or plug-in the instance has none.
    // The plug-in's exceptions pass on, with everything made freed.
    explicit IPlugNoUIProcessRTAS(FourCharCode typeID);
    ~IPlugNoUIProcessRTAS() override;

    // [audio] One block: the bypass copies inputs 0 and 1 to the outputs;
    // otherwise the plug-in processes it in slices of its prepared block
    // size, under its instance lock. No allocation; the plug-in's
    // exceptions pass to the render callback with the outputs silenced.
    void RenderBlock(float** inputs, float** outputs, unsigned frames) override;

    // [host] 1 for the bypass, the parameter's automate flag for a
    // parameter control, else 0.
    std::int32_t IsControlAutomatable(std::int32_t control, std::int16_t* out) override;
    // [host, allocates] The plug-in's state chunk (chunk ID = type ID) of a
    // plug-in with chunk support; every other chunk is the effect's.
    std::int32_t GetChunkSize(std::uint32_t chunk, std::int32_t* out) override;
    std::int32_t GetChunk(std::uint32_t chunk, SFicPlugInChunk* record) override;
    std::int32_t SetChunk(std::uint32_t chunk, SFicPlugInChunk* record) override;

    // [any thread, lock-free]
    FourCharCode TypeID() const { return mTypeID; }
    std::int32_t BlockSize() const { return mBlockSize; }

    // [host] The host's largest block: the engine's maximum quantum when the
    // host answers gestalt 'vqta', else 32.
    static std::int32_t HostBlockSize();

private:
    // GetChunk's answer when the plug-in writes no state.
    static constexpr std::int32_t kStateNotWritten = 1;

    // Whether chunk is the plug-in's state chunk.
    bool IsStateChunk(std::uint32_t chunk);
    // The record size of the plug-in's state, written into state.
    std::int32_t StateChunkSize(StateChunk* state);

    FourCharCode mTypeID;
    std::int32_t mBlockSize = kDefaultBlockSize;
    // The state chunk size the host was last told.
    std::int32_t mStateChunkSize = kChunkHeaderSize;
};
