// Pro Tools adapter: construction, the audio entry and the host-facing
// slots of the plug-in base, all reaching the owning process instance.
#include "rtas/IPlugRTAS.h"

#include <cstring>

#include "core/IPlugFactory.h"
#include "core/EditorLink.h"

namespace
{
constexpr char kRTASChannelIO[] = "1-1+0 2-2+0";
constexpr int kRTASVersion = 262;
constexpr std::int32_t kRTASMakerId = static_cast<std::int32_t>(FourCharCode('M', 'R', 'V', 'T'));
// Control 1 is the bypass; parameter n is control n + 2.
constexpr int kFirstParamControl = 2;

// The base copies the identity; the argument lives until it has.
const PluginIdentity* AddressOf(const PluginIdentity& identity)
{
    return &identity;
}
} // namespace

IPlugRTAS::IPlugRTAS(HostCallback, IPlugResources* resources, int nParams, const char* effectName, int uniqueId,
                     PluginIdentity identity, const char* category)
    : IPlugBase(resources, nParams, kRTASChannelIO, /*nPresets=*/1, effectName, /*productName=*/"", kRTASMakerName,
                kRTASMakerUrl, kRTASMakerEmail, kRTASVersion, uniqueId, kRTASMakerId, AddressOf(identity),
                /*latency=*/0, /*doesMidi=*/false, /*doesChunks=*/false, category, /*controllerMapping=*/false)
{
    // Connecting the first channel creates the marks; then every channel
    // waits disconnected for the process's counts.
    ConnectInputs(0, 0, /*connected=*/true);
    ConnectInputs(0, NInputs(), /*connected=*/false);
    ConnectOutputs(0, 0, /*connected=*/true);
    ConnectOutputs(0, NOutputs(), /*connected=*/false);
    ConnectSidechainInputs(0, 0, /*connected=*/true);
    ConnectSidechainInputs(0, NSidechainInputs(), /*connected=*/false);
    ChangeBlockSize(kRTASInitialBlockSize);
    // Pro Tools holds every parameter as a control value.
    SetHostGrid(ControlValues());
}

IPlugRTAS::~IPlugRTAS()
{
    // No timer of the editor may outlive the instance.
    if (EditorLink* editor = Editor())
        editor->DestroyMessageWindow();
}

// ---- the audio entry ----

void IPlugRTAS::ProcessRTASBuffers(float** inputs, float** outputs, float**, int frames)
{
    LockGuard lock(InstanceLock());
    try
    {
        if (mConnectedInputs == NInputs() && mConnectedOutputs == NOutputs())
        {
            // Every channel connected: the host's buffers may serve the
            // engine directly, with the outputs the binding would give.
            ProcessHostFloat(inputs, outputs, frames, /*accumulate=*/false);
            return;
        }
        BindInputsFloat(0, mConnectedInputs, inputs, frames);
        BindOutputsFloat(0, mConnectedOutputs, outputs);
        ProcessFloatChannels(frames);
    }
    catch (...)
    {
        SilenceOutputs(outputs, frames);
        // A block of no frames ends the bindings to the host's buffers.
        ProcessFloatChannels(/*frames=*/0);
        throw;
    }
}

void IPlugRTAS::SilenceOutputs(float** outputs, int frames)
{
    if (!outputs || frames <= 0)
        return;
    const int count = mConnectedOutputs < NOutputs() ? mConnectedOutputs : NOutputs();
    for (int c = 0; c < count; ++c)
    {
        if (outputs[c])
            std::memset(outputs[c], 0, static_cast<std::size_t>(frames) * sizeof(float));
    }
}

// ---- host-facing slots ----

int IPlugRTAS::ControlOfParam(int index) const
{
    if (!mOwningProcess || index < 0 || index >= NParams())
        return 0;
    const int control = index + kFirstParamControl;
    return mOwningProcess->IsValidControlIndex(control) ? control : 0;
}

void IPlugRTAS::BeginParamGesture(int index)
{
    if (const int control = ControlOfParam(index))
        mOwningProcess->BeginControlGesture(control);
}

void IPlugRTAS::EndParamGesture(int index)
{
    if (const int control = ControlOfParam(index))
        mOwningProcess->EndControlGesture(control);
}

void IPlugRTAS::NotifyHostParamChange(int index, double normalised)
{
    const int control = ControlOfParam(index);
    if (!control)
        return;
    const std::int32_t value = mOwningProcess->IsContinuousControl(control) ? NormalizedToControlValue(normalised) : 0;
    mOwningProcess->SetControlValue(control, value);
}

int IPlugRTAS::HostSamplePosition()
{
    return 0;
}

double IPlugRTAS::HostTempo()
{
    RTASTransportSource* transport = mOwningProcess ? mOwningProcess->TransportSource() : nullptr;
    return transport ? transport->Tempo() : 0.0;
}

double IPlugRTAS::HostBeatPosition()
{
    RTASTransportSource* transport = mOwningProcess ? mOwningProcess->TransportSource() : nullptr;
    return transport ? static_cast<double>(transport->BeatPosition()) : 0.0;
}

bool IPlugRTAS::HostIsPlaying()
{
    RTASTransportSource* transport = mOwningProcess ? mOwningProcess->TransportSource() : nullptr;
    return transport && transport->IsRunning();
}

void IPlugRTAS::HostTimeSignature(int* numerator, int* denominator)
{
    // No time signature is known: 0 / 0, as when a host gives none.
    if (numerator)
        *numerator = 0;
    if (denominator)
        *denominator = 0;
}

int IPlugRTAS::HostId()
{
    if (HostKindValue() == kHostUnidentified)
        SetHost(kRTASHostName, /*version=*/0);
    return HostKindValue();
}

bool IPlugRTAS::OnEditorKey(int, IMouseKeys*)
{
    return false;
}

void IPlugRTAS::AttachEditor(EditorLink* editor)
{
    // The custom view sizes itself: no editor rectangle is published.
    if (editor)
        IPlugBase::AttachEditor(editor);
}

bool IPlugRTAS::SendMidiMessage(MidiMessage*)
{
    return false;
}

bool IPlugRTAS::SendMidiMessages(PointerListOf<MidiMessage>*)
{
    return false;
}
