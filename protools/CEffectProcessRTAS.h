// The process instance of a native-processing effect: when its type creates
// it, it publishes itself to the host's native engine through an adaptor
// (CAdaptorPlugIn), whose render callback hands every audio block to the
// instance's RenderBlock. It keeps the connection arrays the host's
// connection routines fill, the buffer-pointer arrays the render road fills
// and the master bypass state. The suite's instances derive from it and
// supply RenderBlock.
//
// Operations run on [host] calls under the group lock the dispatcher holds
// ([caller locks]), except the render road ([audio]), which runs on the
// engine's thread without the group lock and neither allocates nor locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "protools/CEffectProcess.h"
#include "protools/CPlugIn.h"

class CAdaptorPlugIn;
struct SAdaptorCustomRecord;

// The records the engine hands the render callback, read as machine words:
// 32 bits in the module, a pointer's width natively so that addresses fit.
using RenderWord = std::uintptr_t;

// The render context: the word at byte 8 addresses the adaptor's data
// record; from byte 12 on, one word per port (the inputs, the sidechain,
// then the outputs) addresses the port's buffer pointer.
namespace RenderContext
{
constexpr std::size_t kCustomDataWord = 2;
constexpr std::size_t kFirstPortWord = 3;
} // namespace RenderContext

// The render information: a spare buffer pointer at byte 12, the frame
// count of the call at byte 88.
namespace RenderInformation
{
constexpr std::size_t kSpareBufferWord = 3;
constexpr std::size_t kFrameCountWord = 22;
// The frames of every call when the engine's quantum does not vary.
constexpr unsigned kFixedQuantum = 32;
} // namespace RenderInformation

// [audio] The worker's render callback: one block of the instance named by
// the context's data record. Returns at once for a null context, a process
// that is no native effect instance, or one without an adaptor. No
// exception leaves it.
void PT_STDCALL AdaptorRenderCallback(void* context, void* information);

class CEffectProcessRTAS : public virtual CEffectProcess
{
public:
    // Entries of each array until SetBufferCapacity changes it.
    static constexpr std::int32_t kInitialBufferCapacity = 48;

    // [host] Capacity 48, no arrays, no adaptor.
    CEffectProcessRTAS();
    // [host] Deletes the adaptor, then frees the arrays.
    ~CEffectProcessRTAS() override;

    // [audio] This instance, for the render callback.
    CEffectProcessRTAS* AsNativeEffect() override { return this; }

    // ---- the instance's own interface
    // [host] Entries per array; changes only before InitializeProcess.
    virtual void SetBufferCapacity(std::int32_t count);
    // [host, allocates] Makes and publishes the adaptor from the 20-byte
    // record; 0, kErrOutOfMemory when none was made, or the code the adaptor threw.
    virtual std::int32_t CreateNativeAdaptor(const SNativePlugInRecord* record);
    // [audio] One block: inputs (the sidechain last) and outputs, frames
    // frames each.
    virtual void RenderBlock(float** inputs, float** outputs, unsigned frames) = 0;
    // [host] The process-mode text (terminated, at most 255 characters) may
    // be changed in place; nothing here.
    virtual void InfoTextHook(char* text);

    // ---- process operations
    // [host, allocates] The effect's initialisation, then the four arrays
    // made anew, connections cleared.
    void InitializeProcess() override;
    // [host] The adaptor deleted, the arrays freed, then the process's
    // teardown.
    void Terminate() override;
    // [host] Connections numbered 1..BufferCapacity: kErrBadConnection outside,
    // kErrInputConnected/kErrOutputConnected already connected, kErrNotConnected not connected. The sidechain
    // input tells the effect first.
    std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* out) override;
    std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* out) override;
    std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* out) override;
    std::int32_t ConnectInput(std::int32_t index, std::int32_t conversant) override;
    std::int32_t ConnectOutput(std::int32_t index, std::int32_t conversant) override;
    std::int32_t DisconnectInput(std::int32_t index) override;
    std::int32_t DisconnectOutput(std::int32_t index) override;
    // [host] The master bypass control sets the bypass state (value > 0);
    // then the process's answer.
    std::int32_t ApplyControlValue(std::int32_t control, std::int32_t value) override;
    // [host] Request 5 hands the length-prefixed text to InfoTextHook as a
    // terminated one; other requests are the effect's.
    std::int32_t Routine108(std::int32_t selector, std::uint8_t* text) override;
    // [host] The connection format offered {1, 2, 1, 44100.0}, and the
    // check of an offered one (kErrBadFormat unless 1, 2, 1 and a rate).
    std::int32_t Routine94(std::int16_t a, std::int16_t b, char* out) override;
    std::int32_t Routine95(std::int16_t a, std::int16_t b, char* out) override;
    // [host] out := 0.
    std::int32_t Routine80(std::int16_t* out) override;

    // ---- direct MIDI clients (instruments only)
    // [host] Registers a client of kind with the engine for process; the
    // conversant's maker is 'XXXX' unless source gives one. The engine's
    // answer; kErrMissingObject without the engine's function.
    std::int32_t RegisterDirectMIDIClient(std::int32_t kind, const SConversantInfoFromCDSPProcess* source,
                                          void* process, void** outClient);
    std::int32_t RegisterDirectMIDIClient(std::int32_t kind, const SConversantInfoFromCDSPProcess* source,
                                          void** outClient);
    // [host] The engine's answer; kErrMissingObject without the engine's function.
    std::int32_t UnregisterDirectMIDIClient(void* client);

    // ---- [host, audio] the fields (the arrays hold BufferCapacity entries,
    // null before InitializeProcess)
    bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
    bool IsInitialised() const { return mInitialised; }
    std::int32_t BufferCapacity() const { return mBufferCapacity; }
    float** InputBuffers() const { return mInputBuffers; }
    float** OutputBuffers() const { return mOutputBuffers; }
    std::int32_t* InputConnections() const { return mInputConnections; }
    std::int32_t* OutputConnections() const { return mOutputConnections; }
    CAdaptorPlugIn* Adaptor() const { return mAdaptor; }
    // [audio] The data record and render information of the call in
    // progress (the last one's afterwards).
    const SAdaptorCustomRecord* CustomData() const { return mCustomData; }
    const void* RenderInfo() const { return mRenderInfo; }

private:
    friend void PT_STDCALL AdaptorRenderCallback(void* context, void* information);

    // [audio] The render callback's block: buffers from the context's port
    // slots, RenderBlock, the rendered flag; a failing block silences the
    // host's outputs.
    void RenderFromEngine(const RenderWord* context, const RenderWord* information, const SAdaptorCustomRecord& record);
    void FreeArrays();
    // Whether index is the effect's sidechain input.
    bool IsSidechainInput(std::int32_t index) const;

    std::atomic<bool> mBypassed{false};
    const SAdaptorCustomRecord* mCustomData = nullptr;
    const void* mRenderInfo = nullptr;
    bool mInitialised = false;
    std::int32_t mBufferCapacity = kInitialBufferCapacity;
    float** mInputBuffers = nullptr;
    float** mOutputBuffers = nullptr;
    std::int32_t* mInputConnections = nullptr;
    std::int32_t* mOutputConnections = nullptr;
    CAdaptorPlugIn* mAdaptor = nullptr;
    SConversantInfoFromCDSPProcess mMIDIConversant = {};
};

#if PT_HOST_ABI
static_assert(sizeof(RenderWord) == 4, "render records are 32-bit words");
static_assert(RenderContext::kCustomDataWord * sizeof(RenderWord) == 8, "data record address at byte 8");
static_assert(RenderContext::kFirstPortWord * sizeof(RenderWord) == 12, "port slots from byte 12");
static_assert(RenderInformation::kSpareBufferWord * sizeof(RenderWord) == 12, "spare buffer at byte 12");
static_assert(RenderInformation::kFrameCountWord * sizeof(RenderWord) == 88, "frame count at byte 88");
#endif
