// Pro Tools adapter: makes a plug-in instance the plug-in of a Pro Tools
// process instance. The process drives it (creation, channel counts, block
// size, blocks); the base's host-facing slots talk to that process through
// RTASProcessLink: a parameter's gestures and values go to the process's
// automation control index + 2 (control 1 is the bypass).
#pragma once

#include <cstdint>

#include "platform/HostCallback.h"
#include "core/IPlugBase.h"
#include "rtas/ControlValues.h"
#include "rtas/RTASProcessLink.h"

// The maker as every Pro Tools plug-in hands it to the base.
constexpr char kRTASMakerName[] = "Morvantic";
constexpr char kRTASMakerUrl[] = "https://www.morvantic.com";
constexpr char kRTASMakerEmail[] = "support@morvantic.com";
// The host's name as the adapter reports it.
constexpr char kRTASHostName[] = "Pro Tools";
// Block size until the process instance sets the host's quantum.
constexpr int kRTASInitialBlockSize = 1024;

class IPlugRTAS : public IPlugBase
{
public:
    // host is accepted and ignored: the factories pass on what they were
    // given. Channels "1-1+0 2-2+0", one preset, no MIDI, no chunks; every
    // channel starts disconnected, the block size at 1024. Allocation
    // failures throw std::bad_alloc. [host][allocates]
    IPlugRTAS(HostCallback host, IPlugResources* resources, int nParams, const char* effectName, int uniqueId,
              PluginIdentity identity, const char* category);
    // Closes the editor's message window first. [host]
    ~IPlugRTAS() override;

    // ---- set by the owning process instance ----
    // The process is not owned; null (the start) drops every notification.
    // [host]
    void SetOwningProcess(RTASProcessLink* process) { mOwningProcess = process; }
    RTASProcessLink* OwningProcess() const { return mOwningProcess; }
    // Channels the host connects, set before every block.
    // [host, audio][caller locks]
    void SetConnectedInputs(int count) { mConnectedInputs = count; }
    void SetConnectedOutputs(int count) { mConnectedOutputs = count; }
    void SetConnectedSidechainInputs(int count) { mConnectedSidechainInputs = count; }
    int ConnectedInputs() const { return mConnectedInputs; }
    int ConnectedOutputs() const { return mConnectedOutputs; }
    int ConnectedSidechainInputs() const { return mConnectedSidechainInputs; }

    // One block of the host's 32-bit buffers: inputs holds a pointer per
    // connected input, outputs one per connected output (null arrays bind
    // nothing). The channel layouts carry no sidechain, so sidechain is
    // accepted and not read. Under the instance lock; when processing
    // throws, the connected outputs are silenced, the bindings end and the
    // exception passes on. [audio][locked]
    void ProcessRTASBuffers(float** inputs, float** outputs, float** sidechain, int frames);

    // ---- host-facing slots of the base (contexts as declared there) ----
    void OnEditorOpened() override {}                                     // [editor]
    void OnEditorClosed() override {}                                     // [editor]
    void OnIdleTick() override {}                                         // [editor]
    void BeginParamGesture(int index) override;                           // [editor]
    void NotifyHostParamChange(int index, double normalised) override;    // [editor][caller locks]
    void EndParamGesture(int index) override;                             // [editor]
    void RequestHostDisplayUpdate() override {}                           // [host, editor]
    void OnSampleRateChanged(double) override {}                          // [host][caller locks]
    void OnBlockSizeChanged() override {}                                 // [host][caller locks]
    int HostSamplePosition() override;                                    // [audio]
    double HostTempo() override;                                          // [audio]
    double HostBeatPosition() override;                                   // [audio]
    bool HostIsPlaying() override;                                        // [audio]
    void HostTimeSignature(int* numerator, int* denominator) override;    // [audio]
    int HostId() override;                                                // [host]
    void ResizeEditorArea(int, int) override {}                           // [editor]
    void ReservedSlot48() override {}                                     // [editor]
    void OnEditorRectDrawn(const IBounds&) override {}                    // [editor]
    bool OnEditorKey(int, IMouseKeys*) override;                          // [editor]
    void PrepareForHost() override {}                                     // [host]
    void AttachEditor(EditorLink* editor) override;                       // [host][locked][allocates]
    void SetLatencyFrames(int) override {}                                // [host][caller locks]
    bool SendMidiMessage(MidiMessage* message) override;                  // [audio]
    bool SendMidiMessages(PointerListOf<MidiMessage>* messages) override; // [audio]

private:
    // The automation control of parameter index, or 0 when the parameter or
    // the control does not exist (then nothing is sent).
    int ControlOfParam(int index) const;
    void SilenceOutputs(float** outputs, int frames);

    RTASProcessLink* mOwningProcess = nullptr;
    std::int32_t mConnectedInputs = 0;
    std::int32_t mConnectedOutputs = 0;
    std::int32_t mConnectedSidechainInputs = 0;
};
