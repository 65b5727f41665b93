/*
 * Carries each audio block from the native engine to the instance. The render callback finds the
 * instance through the adaptor's data record in the context, and RenderFromEngine points the
 * buffer arrays at the context's port slots before RenderBlock runs. InitializeProcess makes the
 * four arrays at the capacity SetBufferCapacity left. CreateNativeAdaptor hands the connection
 * arrays to the adaptor it makes, so Terminate and the destructor both delete the adaptor before
 * freeing the arrays. Connection routines pass each array with its capacity to the group routines,
 * and the bypass control's value is copied into an atomic the audio thread reads.
 */
#include "protools/CEffectProcessRTAS.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "protools/CAdaptorPlugIn.h"
#include "protools/CDAEError.h"
#include "protools/GroupRoutines.h"
#include "protools/HostLibraries.h"

namespace
{
// Routine 108's request that lets the instance change its process-mode
// text.
constexpr std::int32_t kInfoTextRequest = 5;
// A length byte holds at most 255, so the buffer in Routine108 is one longer for the terminator.
constexpr std::int32_t kLongestText = 255;
// The maker a direct MIDI client's conversant has without a source.
constexpr FourCharCode kUnknownMaker = MakeFourCharCode("XXXX");

// The buffer a port slot of the render context addresses, or null.
float* PortBuffer(const RenderWord* context, std::size_t port)
{
    // Each port word holds the address of a slot, and the slot holds the buffer pointer, so a null
    // slot gives null instead of a read through it.
    float* const* slot = reinterpret_cast<float* const*>(context[RenderContext::kFirstPortWord + port]);
    return slot ? *slot : nullptr;
}

// A count from the engine's record held to 0..capacity.
std::size_t Bounded(std::int64_t count, std::int32_t capacity)
{
    // Negative counts become 0 and a negative capacity counts as 0; a count of 50 with capacity 48
    // gives 48.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, std::max(capacity, 0)));
}
} // namespace

void PT_STDCALL AdaptorRenderCallback(void* context, void* information)
{
    // Each link from the context to the instance is checked before use, and any null ends the call
    // without touching a buffer.
    if (!context || !information)
        return;
    const RenderWord* contextWords = static_cast<const RenderWord*>(context);
    const SAdaptorCustomRecord* record =
        reinterpret_cast<const SAdaptorCustomRecord*>(contextWords[RenderContext::kCustomDataWord]);
    if (!record || !record->process)
        return;
    // A process that is not a native effect answers null here and is skipped.
    CEffectProcessRTAS* process = record->process->AsNativeEffect();
    if (!process || !process->Adaptor())
        return;
    process->RenderFromEngine(contextWords, static_cast<const RenderWord*>(information), *record);
}

void CEffectProcessRTAS::RenderFromEngine(const RenderWord* context, const RenderWord* information,
                                          const SAdaptorCustomRecord& record)
{
    // Before InitializeProcess or after Terminate the arrays are null, and the block is dropped.
    if (!mInputBuffers || !mOutputBuffers)
        return;
    // Kept so that RenderBlock can read CustomData and RenderInfo for the call in progress.
    mCustomData = &record;
    mRenderInfo = information;

    // The context holds a slot for every port the adaptor made; only as
    // many as the arrays hold are taken.
    const std::int64_t inputPorts =
        static_cast<std::int64_t>(std::max(record.inputCount, 0)) + (record.sidechainPort != 0 ? 1 : 0);
    const std::size_t inputs = Bounded(inputPorts, mBufferCapacity);
    const std::size_t outputs = Bounded(record.outputCount, mBufferCapacity);
    // The output offset uses the unbounded count, so output slots are read where the adaptor put
    // them even when the inputs exceed the capacity.
    const std::size_t firstOutput = static_cast<std::size_t>(inputPorts);
    for (std::size_t port = 0; port < inputs; ++port)
        mInputBuffers[port] = PortBuffer(context, port);
    for (std::size_t port = 0; port < outputs; ++port)
        mOutputBuffers[port] = PortBuffer(context, firstOutput + port);

    // With a varying quantum the frame count comes from the call's information; otherwise every
    // call is 32 frames.
    const unsigned frames = record.variableQuantum != 0
                                ? static_cast<unsigned>(information[RenderInformation::kFrameCountWord])
                                : RenderInformation::kFixedQuantum;
    try
    {
        RenderBlock(mInputBuffers, mOutputBuffers, frames);
        // The rendered flag is set only when RenderBlock returns normally.
        MarkRendered();
    }
    catch (...)
    {
        // The host plays what its outputs hold: silence, not the last
        // block's audio.
        float* spare = reinterpret_cast<float*>(information[RenderInformation::kSpareBufferWord]);
        // Every output entry is pointed at the engine's spare buffer, then each real output buffer
        // is zeroed for the block's frames.
        std::fill_n(mOutputBuffers, mBufferCapacity, spare);
        for (std::size_t port = 0; port < outputs; ++port)
            if (float* buffer = PortBuffer(context, firstOutput + port))
                std::fill_n(buffer, frames, 0.0f);
    }
}

CEffectProcessRTAS::CEffectProcessRTAS() = default;

CEffectProcessRTAS::~CEffectProcessRTAS()
{
    // Adaptor first, then the arrays, for the same reason as in Terminate.
    delete mAdaptor;
    mAdaptor = nullptr;
    FreeArrays();
}

void CEffectProcessRTAS::SetBufferCapacity(std::int32_t count)
{
    // Once the arrays exist their size is fixed, so later calls and negative counts leave the
    // capacity as it is.
    if (!mInitialised && count >= 0)
        mBufferCapacity = count;
}

std::int32_t CEffectProcessRTAS::CreateNativeAdaptor(const SNativePlugInRecord* record)
{
    CAdaptorPlugIn* adaptor = nullptr;
    try
    {
        // The nothrow new gives null when allocation fails; the try still catches whatever the
        // constructor throws and turns it into a code.
        adaptor = new (std::nothrow)
            CAdaptorPlugIn(record, this, mInputConnections, mOutputConnections, &AdaptorRenderCallback);
    }
    catch (...)
    {
        return CurrentExceptionCode(OutOfMemoryAnswer::kOwnCode);
    }
    if (!adaptor)
        return kErrOutOfMemory;
    // Any earlier adaptor is replaced, and the new one is stored before it is published.
    delete mAdaptor;
    mAdaptor = adaptor;
    mAdaptor->PublishPlugIn();
    return kNoErr;
}

void CEffectProcessRTAS::InfoTextHook(char* /*text*/)
{
}

void CEffectProcessRTAS::InitializeProcess()
{
    CEffectProcess::InitializeProcess();
    // Arrays from an earlier initialisation are freed first; value-initialised new leaves every
    // buffer pointer null and every connection 0.
    FreeArrays();
    const std::size_t entries = static_cast<std::size_t>(mBufferCapacity);
    mInputBuffers = new float*[entries]();
    mOutputBuffers = new float*[entries]();
    mInputConnections = new std::int32_t[entries]();
    mOutputConnections = new std::int32_t[entries]();
    // From here on SetBufferCapacity no longer changes the capacity.
    mInitialised = true;
}

void CEffectProcessRTAS::Terminate()
{
    // The adaptor's data record points at the connection arrays: it goes
    // first.
    delete mAdaptor;
    mAdaptor = nullptr;
    FreeArrays();
    CEffectProcess::Terminate();
}

void CEffectProcessRTAS::FreeArrays()
{
    // delete[] on null does nothing, so a second call after the pointers are cleared has no
    // effect.
    delete[] mInputBuffers;
    delete[] mOutputBuffers;
    delete[] mInputConnections;
    delete[] mOutputConnections;
    mInputBuffers = nullptr;
    mOutputBuffers = nullptr;
    mInputConnections = nullptr;
    mOutputConnections = nullptr;
}

bool CEffectProcessRTAS::IsSidechainInput(std::int32_t index) const
{
    // A sidechain input of 0 means none, so index 0 never matches.
    return SidechainInput() != 0 && index == SidechainInput();
}

std::int32_t CEffectProcessRTAS::IsInputConnected(std::int32_t index, std::uint8_t* out)
{
    return IsConnectionMade(mInputConnections, mBufferCapacity, index, out);
}

std::int32_t CEffectProcessRTAS::IsOutputFree(std::int32_t index, std::uint8_t* out)
{
    return IsConnectionFree(mOutputConnections, mBufferCapacity, index, out);
}

std::int32_t CEffectProcessRTAS::IsOutputConnected(std::int32_t index, std::uint8_t* out)
{
    return IsConnectionMade(mOutputConnections, mBufferCapacity, index, out);
}

std::int32_t CEffectProcessRTAS::ConnectInput(std::int32_t index, std::int32_t conversant)
{
    // The effect hears of the sidechain before the connection routine answers, even when that
    // routine then refuses the index.
    if (IsSidechainInput(index))
        SidechainConnected();
    return Connect(mInputConnections, mBufferCapacity, index, conversant, kErrInputConnected);
}

std::int32_t CEffectProcessRTAS::ConnectOutput(std::int32_t index, std::int32_t conversant)
{
    return Connect(mOutputConnections, mBufferCapacity, index, conversant, kErrOutputConnected);
}

std::int32_t CEffectProcessRTAS::DisconnectInput(std::int32_t index)
{
    if (IsSidechainInput(index))
        SidechainDisconnected();
    return Disconnect(mInputConnections, mBufferCapacity, index);
}

std::int32_t CEffectProcessRTAS::DisconnectOutput(std::int32_t index)
{
    return Disconnect(mOutputConnections, mBufferCapacity, index);
}

std::int32_t CEffectProcessRTAS::ApplyControlValue(std::int32_t control, std::int32_t value)
{
    std::int32_t bypass = 0;
    // A bypass control index of 0 means no bypass was defined, so no control matches it.
    BypassControlIndex(&bypass);
    // Any positive value engages the bypass; the atomic lets the audio thread read the state
    // without the group lock, and the base still applies the value.
    if (bypass != 0 && control == bypass)
        mBypassed.store(value > 0, std::memory_order_relaxed);
    return CEffectProcess::ApplyControlValue(control, value);
}

std::int32_t CEffectProcessRTAS::Routine108(std::int32_t selector, std::uint8_t* text)
{
    if (selector != kInfoTextRequest)
        return CEffectProcess::Routine108(selector, text);
    if (!text)
        return kNoErr;
    char terminated[kLongestText + 1] = {};
    // The length byte is at most 255, so the copy fits and leaves the zero-filled last byte as the
    // terminator.
    std::memcpy(terminated, text + 1, text[0]);
    InfoTextHook(terminated);
    // The text is terminated again after the hook in case it wrote the last byte, then written
    // back as length-prefixed text of at most 255 characters.
    terminated[kLongestText] = '\0';
    WritePascalText(text, terminated, kLongestText);
    return kNoErr;
}

std::int32_t CEffectProcessRTAS::Routine94(std::int16_t /*a*/, std::int16_t /*b*/, char* out)
{
    return OfferFormat(reinterpret_cast<unsigned char*>(out));
}

std::int32_t CEffectProcessRTAS::Routine95(std::int16_t /*a*/, std::int16_t /*b*/, char* out)
{
    return CheckFormat(reinterpret_cast<const unsigned char*>(out));
}

std::int32_t CEffectProcessRTAS::Routine80(std::int16_t* out)
{
    SetOut<std::int16_t>(out, 0);
    return kNoErr;
}

std::int32_t CEffectProcessRTAS::RegisterDirectMIDIClient(std::int32_t kind,
                                                          const SConversantInfoFromCDSPProcess* source, void* process,
                                                          void** outClient)
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicRegisterDirectMIDIClient)
        return kErrMissingObject;
    // The conversant is cleared and given the 'XXXX' maker; a source replaces only those first
    // four bytes.
    mMIDIConversant = {};
    std::memcpy(mMIDIConversant.plugInRecord, &kUnknownMaker, sizeof kUnknownMaker);
    if (source)
        std::memcpy(mMIDIConversant.plugInRecord, source->plugInRecord, sizeof kUnknownMaker);
    return host.FicRegisterDirectMIDIClient(kind, &mMIDIConversant, process, outClient);
}

std::int32_t CEffectProcessRTAS::RegisterDirectMIDIClient(std::int32_t kind,
                                                          const SConversantInfoFromCDSPProcess* source,
                                                          void** outClient)
{
    // The source also serves as the process the client is registered for.
    return RegisterDirectMIDIClient(kind, source, const_cast<SConversantInfoFromCDSPProcess*>(source), outClient);
}

std::int32_t CEffectProcessRTAS::UnregisterDirectMIDIClient(void* client)
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicUnRegisterDirectMIDIClient)
        return kErrMissingObject;
    return host.FicUnRegisterDirectMIDIClient(client);
}
