// VST 2 adapter: makes a plug-in instance a VST 2 plug-in. It holds the
// plug-in record the entry point hands to the host, serves the host's calls
// through the record's callbacks (all under the instance lock, none letting
// an exception out) and implements the base's host-facing slots through the
// host callback.
#pragma once

#include <cstdint>

#include "platform/HostCallback.h"
#include "core/IPlugBase.h"
#include "core/StateChunk.h"
#include "platform/VstInterface.h"

class IPlugVST : public IPlugBase
{
public:
    // The host callback, then the base's arguments. Allocation failures
    // throw std::bad_alloc (the factory turns them into a null instance).
    // [host][allocates]
    IPlugVST(HostCallback hostCallback, IPlugResources* resources, int nParams, const char* channelIOString,
             int nPresets, const char* effectName, const char* productName, const char* makerName, const char* makerUrl,
             const char* makerEmail, int version, int uniqueId, int makerId, const PluginIdentity* identity,
             int latency, bool doesMidi, bool doesChunks, const char* category, bool controllerMapping);
    ~IPlugVST() override; // [host]

    // The record handed to the host; it lives inside the instance.
    // [any thread, lock-free]
    AEffect* Record() { return &mEffect; }
    // The instance behind a record, or null. [any thread, lock-free]
    static IPlugVST* FromRecord(AEffect* effect);

    bool DoesMidi() const { return mDoesMidi; } // [any thread, lock-free]

    // ---- host-facing slots of the base (contexts as declared there) ----
    void BeginParamGesture(int index) override;                           // [editor]
    void NotifyHostParamChange(int index, double normalised) override;    // [editor][caller locks]
    void EndParamGesture(int index) override;                             // [editor]
    void RequestHostDisplayUpdate() override;                             // [host, editor]
    int HostSamplePosition() override;                                    // [audio]
    double HostTempo() override;                                          // [audio]
    double HostBeatPosition() override;                                   // [audio]
    bool HostIsPlaying() override;                                        // [audio]
    void HostTimeSignature(int* numerator, int* denominator) override;    // [audio]
    int HostId() override;                                                // [host]
    void ResizeEditorArea(int width, int height) override;                // [editor]
    void PrepareForHost() override;                                       // [host]
    void AttachEditor(EditorLink* editor) override;                       // [host][locked][allocates]
    void SetLatencyFrames(int frames) override;                           // [host][caller locks]
    bool SendMidiMessage(MidiMessage* message) override;                  // [audio]
    bool SendMidiMessages(PointerListOf<MidiMessage>* messages) override; // [audio]

    // Passes one host event back to the host in an event list of one.
    // [audio]
    void ForwardHostEvent(VstEvent* event);

    // ---- record callbacks' work, under the instance lock ----
    // One block. The host passes one buffer per output of the record;
    // replacing, the buffers that no connected output takes (after a
    // narrower speaker arrangement) get silence, accumulating they are left
    // as they are. [audio][caller locks]
    void RunHostFloatBuffers(float** in, float** out, int frames, bool accumulate);
    void RunHostDoubleBuffers(double** in, double** out, int frames);
    // The host's dispatcher request; the close request deletes this
    // instance, after which nothing here may be touched. Requests come from
    // the host's main thread, and some (editor idle, parameter texts) from
    // its user-interface thread. [host, editor][caller locks]
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float option);

private:
    // One dispatcher request as the host made it.
    struct HostRequest
    {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        void* ptr;
        float option;
    };
    // The dispatcher's requests by family. [host, editor][caller locks]
    std::intptr_t PresetRequest(const HostRequest& request);
    std::intptr_t ParameterRequest(const HostRequest& request);
    std::intptr_t ProcessingRequest(const HostRequest& request);
    std::intptr_t EditorRequest(const HostRequest& request);
    std::intptr_t IdentityRequest(const HostRequest& request);
    std::intptr_t MidiKeyName(VstMidiKeyName* key);

    std::intptr_t CallHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float option = 0.0f);
    // The host's time information for the wanted flags, or null.
    const VstTimeInfo* HostTimeInfo(std::int32_t wanted);
    void SetEditorRect(int width, int height);

    std::intptr_t GetChunk(std::int32_t index, void* ptr);
    std::intptr_t SetChunk(std::int32_t index, std::intptr_t size, void* ptr);
    std::intptr_t ProcessHostEvents(const VstEvents* events);
    std::intptr_t CanDo(const char* text) const;
    std::intptr_t PinProperties(std::int32_t index, void* ptr, bool input) const;
    void SetSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out);

    VstRect mEditorRect = {0, 0, 0, 0};
    HostCallback mHostCallback = nullptr;
    VstSpeakerArrangement mInputArrangement;
    VstSpeakerArrangement mOutputArrangement;
    bool mPrepared = false;
    bool mDoesMidi = false;
    StateChunk mProgramChunk;
    StateChunk mBankChunk;
    AEffect mEffect;
};

// The record's callbacks (C calling convention). A null record or one
// without an instance answers 0 and does nothing. Each takes the instance
// lock and lets no exception out.
// [host, editor][locked]
std::intptr_t ZENTRICE_VST_CALL VSTDispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                              std::intptr_t value, void* ptr, float option);
// [audio][locked]
void ZENTRICE_VST_CALL VSTProcessFloat(AEffect* effect, float** in, float** out, std::int32_t frames);
void ZENTRICE_VST_CALL VSTProcessAccumulate(AEffect* effect, float** in, float** out, std::int32_t frames);
void ZENTRICE_VST_CALL VSTProcessDouble(AEffect* effect, double** in, double** out, std::int32_t frames);
// Hosts set and read parameters from any of their threads, automation from
// the audio thread included. [host, editor, audio][locked]
void ZENTRICE_VST_CALL VSTSetParameter(AEffect* effect, std::int32_t index, float value);
float ZENTRICE_VST_CALL VSTGetParameter(AEffect* effect, std::int32_t index);

// Answers of the dispatcher that hosts check.
constexpr std::intptr_t kVstIdentifyAnswer = 0x4E764566; // 'NvEf'
constexpr std::intptr_t kVstTailSize = 1024;
constexpr std::intptr_t kVstVersionAnswer = 2400;
constexpr std::intptr_t kVendorSpecificAnswer = 0xBEEF;
// The bit pattern 0xBEEF0000 (negative as a 32-bit pointer-sized value).
constexpr std::intptr_t kCockosExtensionAnswer = static_cast<std::intptr_t>(static_cast<std::uint32_t>(0xBEEF0000u));
constexpr int kVendorSpecificParamDisplay = 7;
