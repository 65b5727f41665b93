/*
 * Binds one plug-in made by a factory to the host's effect process. The process builds a bypass
 * control and one control per parameter, and carries control values into the parameters under the
 * plug-in's instance lock. It shows an editor view that draws through a lazily made custom UI,
 * renders audio blocks and keeps the plug-in's state in a chunk. A thread-local count of held
 * instance locks lets RequestIdle skip yielding the group lock. GetChunkSize must run before
 * GetChunk, because the size it records caps what GetChunk will write.
 */
#include "protools/IPlugNoUIProcess.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/StateChunk.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/IControl.h"
#include "rtas/IPlugRTAS.h"
#include "protools/CDAEError.h"
#include "protools/CEffectGroup.h"
#include "protools/CPluginControl.h"
#include "protools/ChunkDataParser.h"
#include "protools/GroupRoutines.h"
#include "protools/HostLibraries.h"
#include "protools/IPlugCustomUI.h"
#include "protools/IPlugNoUIView.h"
#include "protools/ITemplateCustomUI.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/SuiteFactories.h"
#include "protools/ViewDescription.h"

namespace
{
// The host's variable quantum, and where its largest block is found.
constexpr FourCharCode kGestaltVariableQuantum = MakeFourCharCode("vqta");
// HostBlockSize looks these two names up at run time; the decorated name is a stdcall export
// taking no arguments, which matches MaximumQuantumProc.
constexpr char kEngineLibrary[] = "DAE.DLL";
constexpr char kMaximumQuantumFunction[] = "_FicGetMaximumRTASQuantum@0";
using MaximumQuantumProc = std::int32_t(PT_STDCALL*)();

// Channels a block binds at most.
constexpr int kMaxRenderChannels = 8;
// The bypass copies at most the first two channels.
constexpr int kBypassChannels = 2;

// The editor's view in the root view, and its view ID.
constexpr char kEditorViewDescription[] = "!NoUIView[('NoID')]";

// Instance locks this thread holds on a road through the process: a
// thread holding one must not wait for the group lock.
thread_local int tInstanceLockDepth = 0;

// The plug-in's instance lock, counted for this thread.
class InstanceLock
{
public:
    // The guard is built before the body runs, so the depth rises only once the lock is taken; a
    // null plugin still counts one level.
    explicit InstanceLock(IPlugRTAS* plugin) : mGuard(plugin ? plugin->InstanceLock() : nullptr)
    {
        ++tInstanceLockDepth;
    }
    // The body runs before mGuard is destroyed, so the count drops just before the lock is
    // released.
    ~InstanceLock() { --tInstanceLockDepth; }
    // Not copyable, so each lock raises and lowers the count exactly once.
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    LockGuard mGuard;
};

// The caller holds the instance lock already.
class HeldInstanceLock
{
public:
    // Counts a lock without taking it, for paths entered with the instance lock already held; a
    // RequestIdle reached from them then skips the yield.
    HeldInstanceLock() { ++tInstanceLockDepth; }
    ~HeldInstanceLock() { --tInstanceLockDepth; }
    HeldInstanceLock(const HeldInstanceLock&) = delete;
    HeldInstanceLock& operator=(const HeldInstanceLock&) = delete;
};

// Expects low <= high; for example Clamp(10, 0, 8) gives 8 and Clamp(-1, 0, 8) gives 0.
int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// ---------------------------------------------------------------------------
// IPlugNoUIProcess

IPlugNoUIProcess::IPlugNoUIProcess() : mModuleHandle(ModuleHandle())
{
}

IPlugNoUIProcess::~IPlugNoUIProcess()
{
    // The editor view outlives this part (the root view goes with CProcess):
    // it must not draw through the deleted custom UI.
    if (IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(View()))
        view->SetCustomUI(nullptr);
    // Cleared first: a custom UI that tells its process of its end finds
    // none to delete again. It closes an open editor while the plug-in and
    // its canvas still exist.
    ITemplateCustomUI* customUI = mCustomUI;
    mCustomUI = nullptr;
    delete customUI;
    // The custom UI is deleted before the plug-in, and mPlugin is reset so it is not left pointing
    // at the freed plug-in.
    delete mPlugin;
    mPlugin = nullptr;
}

// A null plugin is accepted: mPlugin stays null, and every member that checks it then does
// nothing.
void IPlugNoUIProcess::AdoptPlugin(IPlugRTAS* plugin)
{
    mPlugin = plugin;
    if (mPlugin)
        mPlugin->SetOwningProcess(&mLink);
}

IEditorCanvas* IPlugNoUIProcess::GetEditorCanvas()
{
    return CanvasOf(mPlugin);
}

// If GetNumInputs leaves count untouched, the answer is 0.
int IPlugNoUIProcess::InputCount()
{
    std::int16_t count = 0;
    GetNumInputs(&count);
    return count;
}

int IPlugNoUIProcess::OutputCount()
{
    std::int16_t count = 0;
    GetNumOutputs(&count);
    return count;
}

// For example, with NInputs() 4 and inputs 2, channels 0 and 1 are marked connected and channels 2
// and 3 not; outputs follow the same pattern.
void IPlugNoUIProcess::ConnectPluginChannels(int inputs, int outputs)
{
    if (!mPlugin)
        return;
    mPlugin->SetConnectedInputs(inputs);
    mPlugin->ConnectInputs(0, inputs, /*connected=*/true);
    mPlugin->ConnectInputs(inputs, mPlugin->NInputs() - inputs, /*connected=*/false);
    mPlugin->SetConnectedOutputs(outputs);
    mPlugin->ConnectOutputs(0, outputs, /*connected=*/true);
    mPlugin->ConnectOutputs(outputs, mPlugin->NOutputs() - outputs, /*connected=*/false);
}

// The current value is stored before the base class handles the value, so ControlValueToAlgorithm
// reads the new value through GetCurrentValue.
std::int32_t IPlugNoUIProcess::SetControlValue(std::int32_t control, std::int32_t value)
{
    if (IsValidControlIndex(control) && GetControl(control).IsContinuous())
        GetControl(control).SetCurrentValue(value);
    return CProcess::SetControlValue(control, value);
}

std::int32_t IPlugNoUIProcess::GetControlValue(std::int32_t control, std::int32_t* out)
{
    return CProcess::GetControlValue(control, out);
}

std::int32_t IPlugNoUIProcess::GetControlDefaultValue(std::int32_t control, std::int32_t* out)
{
    return CProcess::GetControlDefaultValue(control, out);
}

// The view receives the new pointer before the old custom UI is deleted, so it never holds a freed
// one; passing the current custom UI again deletes nothing.
void IPlugNoUIProcess::SetCustomUI(ITemplateCustomUI* customUI)
{
    ITemplateCustomUI* replaced = std::exchange(mCustomUI, customUI);
    if (IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(View()))
        view->SetCustomUI(customUI);
    if (replaced != customUI)
        delete replaced;
}

std::int32_t IPlugNoUIProcess::BeginControlGesture(std::int32_t control)
{
    return CProcess::BeginControlGesture(control);
}

std::int32_t IPlugNoUIProcess::EndControlGesture(std::int32_t control)
{
    return CProcess::EndControlGesture(control);
}

// Pending events are handled first; the group lock is yielded only when this thread holds no
// counted instance lock and the process belongs to a group.
void IPlugNoUIProcess::RequestIdle()
{
    HandleNullEvent(/*event=*/nullptr);
    CProcessGroupInterface* group = PlugInGroup();
    if (tInstanceLockDepth > 0 || !group)
        return;
    group->YieldGroupLock();
}

std::int16_t IPlugNoUIProcess::OpenModuleResourceFile()
{
    return ::OpenModuleResourceFile();
}

void IPlugNoUIProcess::CloseModuleResourceFile(std::int16_t previous)
{
    ::CloseModuleResourceFile(previous);
}

void IPlugNoUIProcess::Idle()
{
    // The base idle runs first, so the custom UI idles after the host's control messages have been
    // applied.
    CProcess::Idle();
    if (mCustomUI)
        mCustomUI->IdleCustomUI();
}

CPlugInView* IPlugNoUIProcess::View() const
{
    // If the host's root view is no longer the one CreateView returned, the editor view inside it
    // may be gone, so null is returned instead.
    return mViewRoot && RootView() == mViewRoot ? mView : nullptr;
}

bool IPlugNoUIProcess::PrepareCustomUI()
{
    if (!mPlugin)
        return false;
    if (!mCustomUI)
    {
        // A null result becomes std::bad_alloc, so CreateView's catch clause frees what was made.
        mCustomUI = CreateCustomUI(this);
        if (!mCustomUI)
            throw std::bad_alloc();
    }
    // The rectangle is fetched on every call, so a size change in the custom UI shows up in the
    // next GetViewRect or CreateView.
    mCustomUI->GetCustomUIRect(&mViewRect.left, &mViewRect.top, &mViewRect.right, &mViewRect.bottom);
    return true;
}

void IPlugNoUIProcess::GetViewRect(Rect* out)
{
    if (!PrepareCustomUI() || !out)
        return;
    // Copied field by field by name, because ViewRect keeps the order top, left, bottom, right
    // rather than the order of Rect.
    out->top = mViewRect.top;
    out->left = mViewRect.left;
    out->bottom = mViewRect.bottom;
    out->right = mViewRect.right;
}

CPlugInView* IPlugNoUIProcess::CreateView()
{
    // The unique_ptr deletes the root view if anything below throws; it is released only on
    // success.
    std::unique_ptr<CPlugInView> root;
    try
    {
        if (!PrepareCustomUI())
            return nullptr;
        root.reset(new CNoResourceView);
        // right and bottom serve as width and height, so the layout assumes left and top are 0;
        // for example, a rectangle of 0, 0, 400, 300 gives a 400 by 300 root view with the editor
        // view at 0, 0.
        SetViewSize(root.get(), mViewRect.right, mViewRect.bottom);
        mView = AddViewFromDescription(root.get(), kEditorViewDescription, /*x=*/0, /*y=*/0, mViewRect.right,
                                       mViewRect.bottom, /*enabled=*/false);
        if (IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(mView))
            view->SetCustomUI(mCustomUI);
    }
    catch (...)
    {
        delete std::exchange(mCustomUI, nullptr);
        mView = nullptr;
        mViewRoot = nullptr;
        return nullptr;
    }
    // mViewRoot is set only after success, so View() returns null until a root view fully exists.
    mViewRoot = root.get();
    return root.release();
}

void IPlugNoUIProcess::SetViewPort(OpaqueGrafPtr* port)
{
    mDrawingPort = port;
    // The base class takes the port before the editor opens or closes in it.
    CProcess::SetViewPort(port);
    if (port)
        OpenEditorView(port);
    else
        CloseEditorView();
}

void IPlugNoUIProcess::OpenEditorView(OpaqueGrafPtr* port)
{
    if (!mCustomUI)
        return;
    // Without a PortWindow routine, the custom UI opens with a null window.
    const auto portWindow = HostLibraries().PortWindow;
    mCustomUI->OpenCustomUI(portWindow ? portWindow(port) : nullptr);
    if (CPlugInView* view = View())
        view->SetEnabled(true);
    // The whole editor rectangle is drawn once the view is enabled.
    mCustomUI->DrawCustomUI(mViewRect.left, mViewRect.top, mViewRect.right, mViewRect.bottom);
}

void IPlugNoUIProcess::CloseEditorView()
{
    if (mCustomUI)
        mCustomUI->CloseCustomUI();
    if (CPlugInView* view = View())
        view->SetEnabled(false);
}

void IPlugNoUIProcess::NotifyControlView(std::int32_t control, std::int32_t value)
{
    if (mCustomUI)
        mCustomUI->ControlChanged(control, value);
}

int IPlugNoUIProcess::ParamOfControl(std::int32_t control)
{
    if (!mPlugin || !IsValidControlIndex(control))
        return -1;
    // The subtraction is done in 64 bits so that a control near INT32_MIN cannot overflow. Control
    // 2 gives parameter 0; control 5 with three parameters gives 3, which is not below 3, so the
    // result is -1; control 1 (the bypass) gives -1.
    const std::int64_t param = static_cast<std::int64_t>(control) - kFirstParamControl;
    return param >= 0 && param < mPlugin->NParams() ? static_cast<int>(param) : -1;
}

void IPlugNoUIProcess::ControlValueToAlgorithm(std::int32_t control)
{
    std::int32_t bypass = 0;
    // The bypass index is fetched so the bypass can be skipped; it has no parameter.
    BypassControlIndex(&bypass);
    if (!IsValidControlIndex(control) || control == bypass)
        return;
    const CPluginControl& plain = GetControl(control);
    // A control that is not continuous sends 0.0.
    const double t = plain.IsContinuous() ? ControlValueToNormalized(plain.GetCurrentValue()) : 0.0;
    const int param = ParamOfControl(control);
    if (param < 0)
        return;
    // The lock is taken only after every check has passed, so ignored controls never lock.
    InstanceLock lock(mPlugin);
    IPlugParam* parameter = mPlugin->ParamAt(param);
    parameter->SetFromNormalized(t);
    if (EditorLink* editor = mPlugin->Editor())
        editor->UpdateControlsFromPlug(param, parameter->NormalizedValue(), /*normalised=*/true);
    mPlugin->OnParameterChanged(param);
}

std::int32_t IPlugNoUIProcess::GetControlAtPoint(Point where, std::int32_t* out)
{
    IEditorCanvas* editor = GetEditorCanvas();
    if (!editor)
        return kNoErr;
    const int index = editor->ControlIndexAt(where.h, where.v);
    // An index of 0 or below is treated as no control, and out is left untouched.
    if (index <= 0)
        return kNoErr;
    const IControl* control = editor->ControlAt(index);
    if (!control || control->Bindings().Count() == 0)
        return kNoErr;
    // Only the first binding counts; for example, a binding to parameter 3 reports control 5.
    const int param = control->Bindings().EffectiveParamIndex(0);
    if (param >= 0)
        SetOut(out, param + kFirstParamControl);
    return kNoErr;
}

std::string IPlugNoUIProcess::GetBaseName()
{
    CEffectGroup* group = dynamic_cast<CEffectGroup*>(PlugInGroup());
    if (!group)
        return std::string();
    // The zero-filled buffer keeps the string terminated even when GetBaseName writes nothing.
    char name[CEffectGroup::kBaseNameSize] = {};
    group->GetBaseName(name);
    return name;
}

void IPlugNoUIProcess::AddOwnedControl(CPluginControl* control)
{
    // The control is freed if AddHostControl throws, and released once the host holds it.
    std::unique_ptr<CPluginControl> owned(control);
    AddHostControl(owned.get());
    owned.release();
}

void IPlugNoUIProcess::CreateEffectControls()
{
    if (!mPlugin)
        return;
    // The bypass is added first so it takes control 1; parameter i then becomes control i + 2 with
    // ID kFirstParamControlID + i, so three parameters give controls 2, 3 and 4.
    AddOwnedControl(new CPluginControl_OnOff(kBypassControlID, kBypassNames, /*defaultValue=*/0,
                                             /*automatable=*/true, /*onText=*/nullptr, /*offText=*/nullptr));
    DefineMasterBypass();
    // The plug-in, and with it every parameter, outlives the controls' use:
    // it goes only with the instance.
    for (int i = 0; i < mPlugin->NParams(); ++i)
        AddOwnedControl(
            new CPluginControl_Param(kFirstParamControlID + static_cast<FourCharCode>(i), *mPlugin->ParamAt(i)));
    // The lock is held only for the engine calls, not while controls are being added.
    InstanceLock lock(mPlugin);
    ConnectPluginChannels(InputCount(), OutputCount());
    mPlugin->ChangeSampleRate(static_cast<double>(SampleRate()));
    // The engine hears every parameter's value once, as a VST 2 host's
    // open makes it.
    mPlugin->AnnounceAllParams();
}

void IPlugNoUIProcess::SidechainConnected()
{
    // The base class updates its own state first; the plug-in then gets one sidechain channel, so
    // with NSidechainInputs() 2, channel 0 is marked connected and channel 1 not.
    CEffectProcess::SidechainConnected();
    if (!mPlugin)
        return;
    InstanceLock lock(mPlugin);
    mPlugin->SetConnectedSidechainInputs(1);
    mPlugin->ConnectSidechainInputs(0, 1, /*connected=*/true);
    mPlugin->ConnectSidechainInputs(1, mPlugin->NSidechainInputs() - 1, /*connected=*/false);
}

void IPlugNoUIProcess::SidechainDisconnected()
{
    CEffectProcess::SidechainDisconnected();
    if (!mPlugin)
        return;
    InstanceLock lock(mPlugin);
    mPlugin->SetConnectedSidechainInputs(0);
    // Every sidechain channel is marked disconnected and the connected count is 0.
    mPlugin->ConnectSidechainInputs(0, mPlugin->NSidechainInputs(), /*connected=*/false);
}

// ---- what the plug-in reaches

bool IPlugNoUIProcess::Link::IsValidControlIndex(int control)
{
    return mProcess.IsValidControlIndex(control);
}

bool IPlugNoUIProcess::Link::IsContinuousControl(int control)
{
    // Validity is checked first, so GetControl is never reached with a bad index.
    return mProcess.IsValidControlIndex(control) && mProcess.GetControl(control).IsContinuous();
}

void IPlugNoUIProcess::Link::BeginControlGesture(int control)
{
    mProcess.BeginControlGesture(control);
}

void IPlugNoUIProcess::Link::EndControlGesture(int control)
{
    mProcess.EndControlGesture(control);
}

void IPlugNoUIProcess::Link::SetControlValue(int control, std::int32_t value)
{
    // The plug-in calls this under its instance lock.
    HeldInstanceLock held;
    // A RequestIdle reached from inside this call sees a nonzero depth and does not wait for the
    // group lock.
    mProcess.SetControlValue(control, value);
}

RTASTransportSource* IPlugNoUIProcess::Link::TransportSource()
{
    // Only an instrument's direct MIDI client has one.
    return nullptr;
}

// ---------------------------------------------------------------------------
// IPlugNoUIProcessRTAS

std::int32_t IPlugNoUIProcessRTAS::HostBlockSize()
{
    std::intptr_t variable = 0;
    // variable stays 0 when FicGestalt is missing or gives no answer, and the default of 32 is
    // returned.
    if (const auto gestalt = HostLibraries().FicGestalt)
        gestalt(kGestaltVariableQuantum, &variable);
    const ModulePlatformTable& platform = ModulePlatform();
    if (variable == 0 || !platform.loadLibrary || !platform.findFunction)
        return kDefaultBlockSize;
    // The engine's library is loaded in the host already: the load finds
    // that one and only raises its count.
    void* engine = platform.loadLibrary(kEngineLibrary);
    if (!engine)
        return kDefaultBlockSize;
    // The library is freed after the call, which balances the load; a missing function or an
    // answer of 0 or less also falls back to 32.
    const auto maximum = reinterpret_cast<MaximumQuantumProc>(platform.findFunction(engine, kMaximumQuantumFunction));
    const std::int32_t frames = maximum ? maximum() : 0;
    if (platform.freeLibrary)
        platform.freeLibrary(engine);
    return frames > 0 ? frames : kDefaultBlockSize;
}

IPlugNoUIProcessRTAS::IPlugNoUIProcessRTAS(FourCharCode typeID) : mTypeID(typeID)
{
    mBlockSize = HostBlockSize();
    // A mono type's ID is its plug-in's code + 1.
    const std::uint32_t code = HasEffectFactory(typeID) ? typeID : typeID - 1;
    IPlugBase* made = CreateEffectPlugin(code);
    IPlugRTAS* plugin = dynamic_cast<IPlugRTAS*>(made);
    // A made object that is not an IPlugRTAS is deleted; the instance then has no plug-in and
    // GetPlugin() returns null.
    if (!plugin)
    {
        delete made;
        return;
    }
    AdoptPlugin(plugin);
    // The state chunk is registered only for a plug-in that handles chunks, which is what
    // IsStateChunk checks later.
    if (plugin->DoesChunks())
        RegisterChunk(typeID, kStateChunkName);
    InstanceLock lock(plugin);
    ConnectPluginChannels(InputCount(), OutputCount());
    plugin->PrepareForHost();
    plugin->RemoveUninitialisedPresets();
    plugin->ChangeBlockSize(mBlockSize);
}

IPlugNoUIProcessRTAS::~IPlugNoUIProcessRTAS() = default;

void IPlugNoUIProcessRTAS::RenderBlock(float** inputs, float** outputs, unsigned frames)
{
    // With a capacity of 10 and 2 inputs, capacity becomes 8 and nIn 2; a frame count above
    // INT_MAX is cut to INT_MAX.
    const int capacity = Clamp(BufferCapacity(), 0, kMaxRenderChannels);
    const int nIn = Clamp(InputCount(), 0, capacity);
    const int nOut = Clamp(OutputCount(), 0, capacity);
    const int length = frames > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
    if (!inputs || !outputs || length == 0)
        return;
    if (IsBypassed())
    {
        // Copies min(2, nIn, nOut) channels, so nIn 1 and nOut 2 copies only channel 0; memmove is
        // skipped for buffers processed in place.
        for (int c = 0; c < kBypassChannels && c < nIn && c < nOut; ++c)
        {
            if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
                std::memmove(outputs[c], inputs[c], static_cast<std::size_t>(length) * sizeof(float));
        }
        return;
    }
    IPlugRTAS* plugin = GetPlugin();
    if (!plugin)
        return;
    // The sidechain input is numbered from 1; 0 means none.
    const std::int32_t sidechainInput = SidechainInput();
    // With sidechainInput 3, sidechain points at inputs + 2, so sidechain[0] is input channel 2.
    float** sidechain = IsSidechainConnected() && sidechainInput >= 1 && sidechainInput <= BufferCapacity()
                            ? inputs + (sidechainInput - 1)
                            : nullptr;

    // The marks change only with the channel counts; then under the
    // instance lock, uncounted: the render road never asks for idle time,
    // and a thread-local count could allocate on first use.
    if (plugin->ConnectedInputs() != nIn || plugin->ConnectedOutputs() != nOut)
    {
        LockGuard lock(plugin->InstanceLock());
        ConnectPluginChannels(nIn, nOut);
    }
    // Blocks above the prepared size run in slices inside the plug-in.
    plugin->ProcessRTASBuffers(inputs, outputs, sidechain, length);
}

std::int32_t IPlugNoUIProcessRTAS::IsControlAutomatable(std::int32_t control, std::int16_t* out)
{
    std::int32_t bypass = 0;
    BypassControlIndex(&bypass);
    const int param = ParamOfControl(control);
    std::int16_t automatable = 0;
    // The bypass check requires an index of 1 or more. ParamOfControl returns -1 without a
    // plug-in, so GetPlugin() is dereferenced only when a plug-in exists. Any other control
    // reports 0.
    if (control >= 1 && control == bypass)
        automatable = 1;
    else if (param >= 0)
        automatable = GetPlugin()->ParamAt(param)->Automate() ? 1 : 0;
    SetOut(out, automatable);
    return kNoErr;
}

bool IPlugNoUIProcessRTAS::IsStateChunk(std::uint32_t chunk)
{
    // False without a plug-in, even when the chunk ID matches.
    return chunk == mTypeID && GetPlugin() && GetPlugin()->DoesChunks();
}

std::int32_t IPlugNoUIProcessRTAS::StateChunkSize(StateChunk* state)
{
    const bool wrote = GetPlugin()->WriteState(state, /*withParams=*/false);
    // When WriteState fails, the size is the header alone.
    return kChunkHeaderSize + (wrote ? state->Size() : 0);
}

std::int32_t IPlugNoUIProcessRTAS::GetChunkSize(std::uint32_t chunk, std::int32_t* out)
{
    if (!IsStateChunk(chunk))
        return CEffectProcess::GetChunkSize(chunk, out);
    StateChunk state;
    // The size is stored here because GetChunk compares against it.
    mStateChunkSize = StateChunkSize(&state);
    SetOut(out, mStateChunkSize);
    return kNoErr;
}

std::int32_t IPlugNoUIProcessRTAS::GetChunk(std::uint32_t chunk, SFicPlugInChunk* record)
{
    if (!IsStateChunk(chunk))
        return CEffectProcess::GetChunk(chunk, record);
    StateChunk state;
    // The state is written afresh rather than reused from GetChunkSize.
    if (!GetPlugin()->WriteState(&state, /*withParams=*/false) || !record)
        return kStateNotWritten;
    // The host made the record as large as the last size it was told.
    const std::int32_t total = kChunkHeaderSize + state.Size();
    // For example, if the host was told 100 bytes and the state now needs 110, the call fails
    // instead of writing past the record.
    if (total > mStateChunkSize)
        return kErrChunkWriteFailed;
    record->totalSize = total;
    if (state.Size() > 0)
        std::memcpy(ChunkRecordData(record), state.Data(), static_cast<std::size_t>(state.Size()));
    return kNoErr;
}

std::int32_t IPlugNoUIProcessRTAS::SetChunk(std::uint32_t chunk, SFicPlugInChunk* record)
{
    if (!IsStateChunk(chunk))
        return CEffectProcess::SetChunk(chunk, record);
    // A record shorter than the header is rejected; otherwise the payload length is totalSize
    // minus the header.
    if (!record || record->totalSize < kChunkHeaderSize)
        return kErrForeignChunk;
    StateChunk state;
    // ReadState runs only when Assign succeeds; either way the call returns kNoErr.
    if (state.Assign(ChunkRecordData(record), record->totalSize - kChunkHeaderSize))
        GetPlugin()->ReadState(&state, /*pos=*/0, /*withParams=*/false);
    return kNoErr;
}

CProcess* NewSuiteInstance(std::uint32_t typeID)
{
    // The nothrow form returns null only when allocation fails; exceptions from the constructor
    // still propagate.
    return new (std::nothrow) IPlugNoUIProcessRTAS(typeID);
}
