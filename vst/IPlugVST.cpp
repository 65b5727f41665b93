// VST 2 adapter: the record, its callbacks, the dispatcher and the
// host-facing slots of the plug-in base.
#include "vst/IPlugVST.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Helpers.h"
#include "core/EditorLink.h"

namespace
{
// Header version compared in SetChunk: a bank chunk whose header version is at least this value
// skips the StoreCurrentPreset call after reading.
constexpr std::int32_t kCurrentPresetVersionWithBank = 0x10000;

// A pointer-sized request argument as an index; -1 when outside the int range.
int IndexFrom(std::intptr_t v)
{
    // On 64-bit builds a value such as 0x100000000 becomes -1 instead of wrapping to 0, so an
    // out-of-range host value never lands on a valid index by truncation.
    return (v < INT_MIN || v > INT_MAX) ? -1 : static_cast<int>(v);
}

std::int16_t ToRectCoordinate(int v)
{
    // Clamps to 0..INT16_MAX: a width of 40000 becomes 32767 and a height of -5 becomes 0, so the
    // 16-bit editor rect never holds a negative or wrapped coordinate.
    return static_cast<std::int16_t>(v < 0 ? 0 : (v > INT16_MAX ? INT16_MAX : v));
}

// Exact, case-sensitive comparison with a host text that may be
// unterminated: reads at most strlen(expected) + 1 bytes of it and stops at
// the first byte that differs, so a shorter text is never read past its
// terminator.
bool SameText(const char* text, const char* expected)
{
    // Example: expected "abc" against text "abcd" passes the loop but meets 'd' where the
    // terminator should be, so a text that only begins with the expected one is refused.
    std::size_t i = 0;
    for (; expected[i]; ++i)
    {
        if (text[i] != expected[i])
            return false;
    }
    return text[i] == '\0';
}

// A text request: value into the host's buffer, cut to the request's size;
// 0 without a buffer.
std::intptr_t AnswerText(char* text, const char* value, int size)
{
    if (!text)
        return 0;
    // Returning 1 tells the host the buffer was written; a null buffer answers 0 without copying.
    CopyText(text, value, size);
    return 1;
}

// The host's vendor version v (decimal digits) in the packed form
// major.minor.patch: (v / 10000) * 65536 + ((v % 10000) / 100) * 256 + v % 100.
int PackHostVersion(std::intptr_t answer)
{
    // Only the low 32 bits of the answer count, sign-extended into 64 bits so the sum cannot
    // overflow. Example: 30512 gives 3*65536 + 5*256 + 12 = 197900.
    const std::int64_t v = static_cast<std::int32_t>(answer);
    const std::int64_t packed = (v / 10000) * 65536 + ((v % 10000) / 100) * 256 + v % 100;
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)));
}
} // namespace

IPlugVST::IPlugVST(HostCallback hostCallback, IPlugResources* resources, int nParams, const char* channelIOString,
                   int nPresets, const char* effectName, const char* productName, const char* makerName,
                   const char* makerUrl, const char* makerEmail, int version, int uniqueId, int makerId,
                   const PluginIdentity* identity, int latency, bool doesMidi, bool doesChunks, const char* category,
                   bool controllerMapping)
    : IPlugBase(resources, nParams, channelIOString, nPresets, effectName, productName, makerName, makerUrl, makerEmail,
                version, uniqueId, makerId, identity, latency, doesMidi, doesChunks, category, controllerMapping),
      mHostCallback(hostCallback), mInputArrangement(), mOutputArrangement(), mDoesMidi(doesMidi), mEffect()
{
    // GetSpeakerArrangement hands the host pointers to these two members, which start at the full
    // channel counts.
    mInputArrangement.numChannels = NInputs();
    mOutputArrangement.numChannels = NOutputs();

    // The record is filled in full before the factory returns it; the host reads the magic, counts
    // and flags straight from it.
    mEffect.magic = kVstMagic;
    mEffect.dispatcher = &VSTDispatcher;
    mEffect.process = &VSTProcessAccumulate;
    mEffect.setParameter = &VSTSetParameter;
    mEffect.getParameter = &VSTGetParameter;
    mEffect.processReplacing = &VSTProcessFloat;
    mEffect.processDoubleReplacing = &VSTProcessDouble;
    mEffect.numPrograms = PresetCount();
    mEffect.numParams = NParams();
    mEffect.numInputs = NInputs();
    mEffect.numOutputs = NOutputs();
    // Both replacing forms are always advertised; chunk, mono and synth flags are added only when
    // the base reports chunk state, accepts 1 as the input count in LegalIO, or is an instrument.
    mEffect.flags = VstEffectFlags::CanReplacing | VstEffectFlags::CanDoubleReplacing;
    if (DoesChunks())
        mEffect.flags |= VstEffectFlags::ProgramChunks;
    if (LegalIO(1, -1, -1))
        mEffect.flags |= VstEffectFlags::CanMono;
    if (Category() == kCategoryInstrument)
        mEffect.flags |= VstEffectFlags::IsSynth;
    mEffect.initialDelay = Latency();
    mEffect.ioRatio = 1.0f;
    // FromRecord reads this back pointer, which is how every callback finds its instance from the
    // record alone.
    mEffect.object = this;
    mEffect.uniqueId = UniqueId();
    mEffect.version = PluginVersion(/*decimal=*/true);

    // Main inputs and outputs start connected and sidechain inputs disconnected until a speaker
    // arrangement narrows them; 1024 is the block size until the host sends SetBlockSize.
    ConnectInputs(0, NInputs(), /*connected=*/true);
    ConnectOutputs(0, NOutputs(), /*connected=*/true);
    ConnectSidechainInputs(0, NSidechainInputs(), /*connected=*/false);
    ChangeBlockSize(1024);
    // The host keeps every parameter as the float getParameter gives.
    SetHostGrid(FloatPositions());
}

// The two chunk buffers go with their members, then the base.
IPlugVST::~IPlugVST() = default;

IPlugVST* IPlugVST::FromRecord(AEffect* effect)
{
    // A null record gives null, so each callback answers 0 and does nothing.
    return effect ? static_cast<IPlugVST*>(effect->object) : nullptr;
}

std::intptr_t IPlugVST::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float option)
{
    // Without a host callback every host query answers 0, which HostTimeInfo turns into a null
    // pointer.
    return mHostCallback ? mHostCallback(&mEffect, opcode, index, value, ptr, option) : 0;
}

const VstTimeInfo* IPlugVST::HostTimeInfo(std::int32_t wanted)
{
    // The host returns a pointer inside the pointer-sized answer; 0 becomes null, and every caller
    // checks for it.
    return reinterpret_cast<const VstTimeInfo*>(CallHost(VstHostOpcode::GetTime, /*index=*/0, /*value=*/wanted));
}

void IPlugVST::SetEditorRect(int width, int height)
{
    mEditorRect.top = 0;
    mEditorRect.left = 0;
    mEditorRect.bottom = ToRectCoordinate(height);
    mEditorRect.right = ToRectCoordinate(width);
}

// ---- host-facing slots ----

void IPlugVST::BeginParamGesture(int index)
{
    // Gestures and automation reach the host only for an existing, automatable parameter, the same
    // test CanBeAutomated answers with.
    const IPlugParam* param = ParamAt(index);
    if (param && param->Automate())
        CallHost(VstHostOpcode::BeginEdit, index);
}

void IPlugVST::NotifyHostParamChange(int index, double normalised)
{
    const IPlugParam* param = ParamAt(index);
    if (param && param->Automate())
        CallHost(VstHostOpcode::Automate, index, /*value=*/0, /*ptr=*/nullptr, static_cast<float>(normalised));
}

void IPlugVST::EndParamGesture(int index)
{
    const IPlugParam* param = ParamAt(index);
    if (param && param->Automate())
        CallHost(VstHostOpcode::EndEdit, index);
}

void IPlugVST::RequestHostDisplayUpdate()
{
    CallHost(VstHostOpcode::UpdateDisplay);
}

int IPlugVST::HostSamplePosition()
{
    // Wanted flags 0 ask for no optional fields; a negative position also gives 0.
    const VstTimeInfo* info = HostTimeInfo(0);
    // Saturates at the int range: positions beyond it (or NaN) never reach
    // an out-of-range conversion.
    return (info && info->samplePos >= 0.0) ? TruncateToInt(info->samplePos) : 0;
}

double IPlugVST::HostTempo()
{
    const VstTimeInfo* info = HostTimeInfo(VstTimeFlags::TempoValid);
    // The host may ignore the wanted flag, so the answer's own TempoValid bit is checked; without
    // it, or with a negative tempo, 0 is returned.
    return (info && (info->flags & VstTimeFlags::TempoValid) && info->tempo >= 0.0) ? info->tempo : 0.0;
}

double IPlugVST::HostBeatPosition()
{
    const VstTimeInfo* info = HostTimeInfo(0);
    return (info && info->ppqPos >= 0.0) ? info->ppqPos : 0.0;
}

bool IPlugVST::HostIsPlaying()
{
    const VstTimeInfo* info = HostTimeInfo(0);
    return info && (info->flags & VstTimeFlags::TransportPlaying);
}

void IPlugVST::HostTimeSignature(int* numerator, int* denominator)
{
    // Both outputs are zeroed first, so a caller sees 0/0 whenever the host gives no valid time
    // signature.
    if (numerator)
        *numerator = 0;
    if (denominator)
        *denominator = 0;
    const VstTimeInfo* info = HostTimeInfo(VstTimeFlags::TimeSigValid);
    if (info && (info->flags & VstTimeFlags::TimeSigValid) && info->timeSigNumerator >= 0 &&
        info->timeSigDenominator >= 0)
    {
        if (numerator)
            *numerator = info->timeSigNumerator;
        if (denominator)
            *denominator = info->timeSigDenominator;
    }
}

int IPlugVST::HostId()
{
    // The host is queried only while HostKindValue is still kHostUnidentified; an empty product
    // name skips the version request and passes version 0 to SetHost.
    if (HostKindValue() == kHostUnidentified)
    {
        char product[VstTextSize::HostProduct] = {};
        CallHost(VstHostOpcode::GetProductString, /*index=*/0, /*value=*/0, product);
        // The host may fill the whole buffer without a terminator.
        product[sizeof product - 1] = '\0';
        int version = 0;
        if (product[0])
            version = PackHostVersion(CallHost(VstHostOpcode::GetVendorVersion));
        SetHost(product, version);
    }
    return HostKindValue();
}

void IPlugVST::ResizeEditorArea(int width, int height)
{
    if (Editor())
        SetEditorRect(width, height);
}

void IPlugVST::PrepareForHost()
{
    // mPrepared makes this run once per instance, even if Open arrives again.
    if (mPrepared)
        return;
    mPrepared = true;
    // The four listed hosts get RestrictToStereoInputs; every other host keeps the plug-in's
    // inputs as they are.
    switch (HostId())
    {
    case kHostForte:
    case kHostAudition:
    case kHostOrion:
    case kHostSawStudio:
        RestrictToStereoInputs();
        break;
    default:
        break;
    }
}

void IPlugVST::AttachEditor(EditorLink* editor)
{
    // A null editor is ignored, so HasEditor is set only when an editor exists, and the rect comes
    // from its size so EditGetRect can answer before the window opens.
    if (!editor)
        return;
    IPlugBase::AttachEditor(editor);
    mEffect.flags |= VstEffectFlags::HasEditor;
    int width = 0;
    int height = 0;
    editor->EditorSize(&width, &height);
    SetEditorRect(width, height);
}

void IPlugVST::SetLatencyFrames(int frames)
{
    IPlugBase::SetLatencyFrames(frames);
    // The record's initialDelay is kept equal to the base's latency so a host reading the record
    // sees the new value.
    mEffect.initialDelay = frames;
}

bool IPlugVST::SendMidiMessage(MidiMessage* message)
{
    if (!message)
        return false;
    // The event and its one-entry list live on this stack frame only for the host call; true only
    // when the host answers 1.
    VstMidiEvent event = {};
    event.type = VstEventType::Midi;
    event.byteSize = static_cast<std::int32_t>(sizeof event);
    event.deltaFrames = message->offset;
    event.midiData[0] = static_cast<char>(message->status);
    event.midiData[1] = static_cast<char>(message->data1);
    event.midiData[2] = static_cast<char>(message->data2);
    VstEvents list = {};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    return CallHost(VstHostOpcode::ProcessEvents, /*index=*/0, /*value=*/0, &list) == 1;
}

bool IPlugVST::SendMidiMessages(PointerListOf<MidiMessage>* messages)
{
    // "&& all" comes after the call so every message is sent even after a failure; the result is
    // false if any failed, and a null list gives true.
    bool all = true;
    if (messages)
    {
        for (int i = 0; i < messages->Count(); ++i)
            all = SendMidiMessage(messages->Get(i)) && all;
    }
    return all;
}

void IPlugVST::ForwardHostEvent(VstEvent* event)
{
    // Same one-entry list as SendMidiMessage, but the host's answer is ignored.
    VstEvents list = {};
    list.numEvents = 1;
    list.events[0] = event;
    CallHost(VstHostOpcode::ProcessEvents, /*index=*/0, /*value=*/0, &list);
}

// ---- processing ----

namespace
{
// The binding hands the host's output buffers to the connected outputs in
// order, so those from the connected count on belong to no output. They
// are silenced after the block: one may be an input the block still reads.
template <class Sample>
void SilenceUnboundOutputs(const IPlugBase& plug, Sample** out, int hostOutputs, int frames)
{
    if (!out)
        return;
    // Example: 4 host buffers with 2 of 4 outputs connected gives bound = 2, so buffers 2 and 3
    // are zeroed. Only the number of connected outputs matters, not their positions.
    int bound = 0;
    for (int c = 0; c < plug.NOutputs(); ++c)
        bound += plug.IsOutputConnected(c) ? 1 : 0;
    for (int c = bound; c < hostOutputs; ++c)
    {
        if (out[c])
            std::memset(out[c], 0, static_cast<std::size_t>(frames) * sizeof(Sample));
    }
}
} // namespace

void IPlugVST::RunHostFloatBuffers(float** in, float** out, int frames, bool accumulate)
{
    // WantMidi is sent again at every block while the plug-in handles MIDI.
    if (mDoesMidi)
        CallHost(VstHostOpcode::WantMidi, /*index=*/0, /*value=*/1);
    ProcessHostFloat(in, out, frames, accumulate);
    // Accumulating adds into the host's buffers, so unbound ones keep their content.
    if (!accumulate)
        SilenceUnboundOutputs(*this, out, mEffect.numOutputs, frames);
}

void IPlugVST::RunHostDoubleBuffers(double** in, double** out, int frames)
{
    if (mDoesMidi)
        CallHost(VstHostOpcode::WantMidi, /*index=*/0, /*value=*/1);
    // The double path binds the host buffers here itself and has no accumulating form, so unbound
    // buffers are always silenced.
    BindInputsDouble(0, NInputs(), in);
    BindOutputsDouble(0, NOutputs(), out);
    ProcessDoubleChannels(frames);
    SilenceUnboundOutputs(*this, out, mEffect.numOutputs, frames);
}

// ---- dispatcher ----

std::intptr_t IPlugVST::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float option)
{
    // The lock covers the whole request, nested handlers included.
    LockGuard lock(InstanceLock());
    const HostRequest request = {opcode, index, value, ptr, option};
    switch (opcode)
    {
    case VstOpcode::Close:
    {
        // The editor's message window goes before the instance is deleted.
        if (EditorLink* editor = Editor())
            editor->DestroyMessageWindow();
        // The lock lives inside this instance: leave it before deleting,
        // and touch nothing afterwards.
        lock.Release();
        delete this;
        return 0;
    }

    case VstOpcode::SetProgram:
    case VstOpcode::GetProgram:
    case VstOpcode::SetProgramName:
    case VstOpcode::GetProgramName:
    case VstOpcode::GetProgramNameIndexed:
        return PresetRequest(request);

    case VstOpcode::GetParamLabel:
    case VstOpcode::GetParamDisplay:
    case VstOpcode::GetParamName:
    case VstOpcode::CanBeAutomated:
    case VstOpcode::VendorSpecific:
        return ParameterRequest(request);

    case VstOpcode::Open:
    case VstOpcode::SetSampleRate:
    case VstOpcode::SetBlockSize:
    case VstOpcode::MainsChanged:
    case VstOpcode::GetInputProperties:
    case VstOpcode::GetOutputProperties:
    case VstOpcode::SetSpeakerArrangement:
    case VstOpcode::GetSpeakerArrangement:
        return ProcessingRequest(request);

    case VstOpcode::EditGetRect:
    case VstOpcode::EditOpen:
    case VstOpcode::EditClose:
    case VstOpcode::EditIdle:
    case VstOpcode::Idle:
        return EditorRequest(request);

    case VstOpcode::GetChunk:
        return GetChunk(index, ptr);
    case VstOpcode::SetChunk:
        return SetChunk(index, value, ptr);
    case VstOpcode::ProcessEvents:
        return ptr ? ProcessHostEvents(static_cast<const VstEvents*>(ptr)) : 0;
    case VstOpcode::GetMidiKeyName:
        return MidiKeyName(static_cast<VstMidiKeyName*>(ptr));

    default:
        // Every opcode not listed above goes to IdentityRequest, which answers 0 for any it does
        // not know.
        return IdentityRequest(request);
    }
}

std::intptr_t IPlugVST::PresetRequest(const HostRequest& request)
{
    char* text = static_cast<char*>(request.ptr);
    switch (request.opcode)
    {
    case VstOpcode::SetProgram:
        // Only without chunk state is the current preset stored before the new index loads; a host
        // value outside the int range arrives as -1.
        if (!DoesChunks())
            StoreCurrentPreset(nullptr);
        LoadPreset(IndexFrom(request.value));
        return 0;
    case VstOpcode::GetProgram:
        return CurrentPresetIndex();
    case VstOpcode::SetProgramName:
        if (text)
        {
            // The host's name may be unterminated: read no more than its
            // protocol size.
            char name[VstTextSize::ProgramName];
            // The local copy gives StoreCurrentPreset a terminated name of at most the protocol
            // size.
            CopyText(name, text, static_cast<int>(sizeof name));
            StoreCurrentPreset(name);
        }
        return 0;
    case VstOpcode::GetProgramName:
        if (text)
            CopyText(text, PresetName(CurrentPresetIndex()), VstTextSize::ProgramName);
        return 0;
    case VstOpcode::GetProgramNameIndexed:
        if (!text)
            return 0;
        CopyText(text, PresetName(request.index), VstTextSize::ProgramName);
        // Answers 1 only for a non-empty name, so an index with no name reads as unnamed.
        return text[0] ? 1 : 0;
    default:
        return 0;
    }
}

std::intptr_t IPlugVST::ParameterRequest(const HostRequest& request)
{
    char* text = static_cast<char*>(request.ptr);
    // Looked up once for all parameter opcodes; null for an index with no parameter.
    const IPlugParam* param = ParamAt(request.index);
    switch (request.opcode)
    {
    case VstOpcode::CanBeAutomated:
        return (param && param->Automate()) ? 1 : 0;
    case VstOpcode::VendorSpecific:
        // Only the display sub-request at index kVendorSpecificParamDisplay is served: value
        // carries the parameter index and option the normalised value to format.
        if (request.index != kVendorSpecificParamDisplay || !text)
            return 0;
        // Display text of a value the host has in mind, not the current one.
        if (const IPlugParam* shown = ParamAt(IndexFrom(request.value)))
            shown->FormatValue(request.option, /*normalised=*/true, text, VstTextSize::VendorSpecificText);
        // The answer is given even when no parameter matches and the buffer is left as it was.
        return kVendorSpecificAnswer;
    default:
        break;
    }
    // Label, display and name need both a buffer and a parameter; all three answer 0, whether
    // refused or served.
    if (ZENTRICE_REFUSE_IF(!text || !param))
        return 0;
    if (request.opcode == VstOpcode::GetParamLabel)
        CopyText(text, param->UnitLabel(), VstTextSize::ParamText);
    else if (request.opcode == VstOpcode::GetParamDisplay)
        param->FormatValue(param->Value(), /*normalised=*/false, text, VstTextSize::ParamText);
    else
        CopyText(text, param->Name(), VstTextSize::ParamText);
    return 0;
}

std::intptr_t IPlugVST::ProcessingRequest(const HostRequest& request)
{
    switch (request.opcode)
    {
    case VstOpcode::Open:
        PrepareForHost();
        // Open prepares for the host once, then announces every parameter.
        AnnounceAllParams();
        return 0;
    case VstOpcode::SetSampleRate:
        // A rate that is not a positive number would break every engine.
        if (ZENTRICE_REFUSE_IF(!(std::isfinite(request.option) && request.option > 0.0f)))
            return 0;
        ChangeSampleRate(request.option);
        OnProcessingReset();
        return 0;
    case VstOpcode::SetBlockSize:
        // The upper bound keeps the narrowing to int from wrapping on 64-bit builds; 0 or negative
        // sizes are refused.
        if (ZENTRICE_REFUSE_IF(request.value <= 0 || request.value > INT32_MAX))
            return 0;
        ChangeBlockSize(static_cast<int>(request.value));
        OnProcessingReset();
        return 0;
    case VstOpcode::MainsChanged:
        // Deactivation (value 0) also resets processing; activation does not.
        OnActiveChanged(/*active=*/request.value != 0);
        if (request.value == 0)
            OnProcessingReset();
        return 0;
    case VstOpcode::GetInputProperties:
        return PinProperties(request.index, request.ptr, /*input=*/true);
    case VstOpcode::GetOutputProperties:
        return PinProperties(request.index, request.ptr, /*input=*/false);
    case VstOpcode::SetSpeakerArrangement:
        // The input arrangement arrives in value and the output one in ptr; either may be null and
        // is then skipped, and the answer is 1 either way.
        SetSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(request.value),
                              static_cast<const VstSpeakerArrangement*>(request.ptr));
        return 1;
    case VstOpcode::GetSpeakerArrangement:
        // The host passes addresses of pointer slots; they receive pointers to members that live
        // as long as the instance.
        if (request.value)
            *reinterpret_cast<VstSpeakerArrangement**>(request.value) = &mInputArrangement;
        if (request.ptr)
            *static_cast<VstSpeakerArrangement**>(request.ptr) = &mOutputArrangement;
        return 1;
    default:
        return 0;
    }
}

std::intptr_t IPlugVST::EditorRequest(const HostRequest& request)
{
    // Idle ticks are served before the editor check, so they reach OnIdleTick even without an
    // editor.
    if (request.opcode == VstOpcode::EditIdle || request.opcode == VstOpcode::Idle)
    {
        OnIdleTick();
        return 0;
    }
    if (!Editor())
        return 0;
    switch (request.opcode)
    {
    case VstOpcode::EditGetRect:
        if (!request.ptr)
            return 0;
        *static_cast<VstRect**>(request.ptr) = &mEditorRect;
        return 1;
    case VstOpcode::EditOpen:
        // No window: the host must not show an empty frame.
        if (!Editor()->OpenEditorWindow(request.ptr))
            return 0;
        OnEditorOpened();
        return 1;
    case VstOpcode::EditClose:
        // OnEditorClosed runs while the window still exists.
        OnEditorClosed();
        Editor()->CloseEditorWindow();
        return 1;
    default:
        return 0;
    }
}

std::intptr_t IPlugVST::IdentityRequest(const HostRequest& request)
{
    char* text = static_cast<char*>(request.ptr);
    switch (request.opcode)
    {
    case VstOpcode::Identify:
        return kVstIdentifyAnswer;
    case VstOpcode::GetPlugCategory:
        // Every plug-in answers Effect here; the record's IsSynth flag is set separately.
        return VstCategory::Effect;
    case VstOpcode::GetEffectName:
        return AnswerText(text, EffectName(), VstTextSize::EffectName);
    case VstOpcode::GetVendorString:
        return AnswerText(text, MakerName(), VstTextSize::VendorString);
    case VstOpcode::GetProductString:
        return AnswerText(text, ProductName(), VstTextSize::ProductString);
    case VstOpcode::GetVendorVersion:
        // The same decimal version the constructor puts in the record.
        return PluginVersion(/*decimal=*/true);
    case VstOpcode::CanDo:
        // A null text answers 0 without comparing.
        return text ? CanDo(text) : 0;
    case VstOpcode::GetTailSize:
        return kVstTailSize;
    case VstOpcode::GetVstVersion:
        return kVstVersionAnswer;
    default:
        return 0;
    }
}

std::intptr_t IPlugVST::MidiKeyName(VstMidiKeyName* key)
{
    if (!key)
        return 0;
    // Cleared first so a NoteNameFor that writes nothing leaves an empty name; the last byte is
    // then forced to a terminator.
    key->keyName[0] = '\0';
    const bool named = NoteNameFor(key->thisKeyNumber, key->keyName);
    key->keyName[sizeof key->keyName - 1] = '\0';
    return named ? 1 : 0;
}

std::intptr_t IPlugVST::GetChunk(std::int32_t index, void* ptr)
{
    if (!ptr)
        return 0;
    // Index 0 selects the bank chunk and any other index the program chunk; the pointer handed
    // back points into that member, owned by the instance.
    StateChunk& chunk = index == 0 ? mBankChunk : mProgramChunk;
    if (!chunk.WriteChunkHeader())
        return 0;
    // For the bank only, StoreCurrentPreset runs after the header is written and before
    // WriteState.
    if (index == 0)
        StoreCurrentPreset(nullptr);
    // A failed write or an empty result answers 0 and leaves the host's pointer untouched.
    if (!WriteState(&chunk, /*withParams=*/true) || chunk.Size() <= 0)
        return 0;
    *static_cast<void**>(ptr) = chunk.Data();
    return chunk.Size();
}

std::intptr_t IPlugVST::SetChunk(std::int32_t index, std::intptr_t size, void* ptr)
{
    // The size is checked before it is narrowed to the chunk's int.
    if (ZENTRICE_REFUSE_IF(!ptr || size < 0 || size > INT32_MAX))
        return 0;
    StateChunk& chunk = index == 0 ? mBankChunk : mProgramChunk;
    if (!chunk.Assign(ptr, static_cast<int>(size)))
        return 0;
    std::int32_t version = 0;
    // DataStartAfterHeader gives the offset after the header and the header's version; ReadState
    // returns a negative position on failure.
    const int start = chunk.DataStartAfterHeader(&version);
    const int pos = ReadState(&chunk, start, /*withParams=*/true);
    // This runs before the position is checked, so it happens even when reading failed; only a
    // bank at or above kCurrentPresetVersionWithBank skips it.
    if (!(index == 0 && version >= kCurrentPresetVersionWithBank))
        StoreCurrentPreset(nullptr);
    if (pos < 0)
        return 0;
    // The editor is refreshed only after a successful read.
    RefreshEditorParams();
    return 1;
}

std::intptr_t IPlugVST::ProcessHostEvents(const VstEvents* events)
{
    // Dispatch passes only non-null lists here.
    for (std::int32_t i = 0; i < events->numEvents; ++i)
    {
        VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type == VstEventType::Midi)
        {
            // The data bytes go through uint8 so a status such as 0x90 does not turn negative.
            const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
            MidiMessage message;
            message.offset = midi->deltaFrames;
            message.status = static_cast<std::uint8_t>(midi->midiData[0]);
            message.data1 = static_cast<std::uint8_t>(midi->midiData[1]);
            message.data2 = static_cast<std::uint8_t>(midi->midiData[2]);
            OnMidiMessage(&message);
        }
        else
        {
            // Any event other than MIDI is passed back to the host unchanged.
            ForwardHostEvent(event);
        }
    }
    return 1;
}

std::intptr_t IPlugVST::CanDo(const char* text) const
{
    // Matching is exact and case-sensitive; time info is always accepted, the four MIDI abilities
    // only with mDoesMidi.
    if (SameText(text, "receiveVstTimeInfo"))
        return 1;
    if (mDoesMidi && (SameText(text, "sendVstEvents") || SameText(text, "sendVstMidiEvent") ||
                      SameText(text, "receiveVstEvents") || SameText(text, "receiveVstMidiEvent")))
        return 1;
    if (SameText(text, "hasCockosExtensions") || SameText(text, "hasCockosViewAsConfig"))
        return kCockosExtensionAnswer;
    return 0;
}

std::intptr_t IPlugVST::PinProperties(std::int32_t index, void* ptr, bool input) const
{
    const int count = input ? NInputs() : NOutputs();
    // A missing buffer or an index outside the main pins is refused.
    if (ZENTRICE_REFUSE_IF(!ptr || index < 0 || index >= count))
        return 0;
    VstPinProperties* pin = static_cast<VstPinProperties*>(ptr);
    // Labels count from 1 (index 0 gives "Input 1"); even indices, the first of each pair, are
    // flagged stereo.
    std::snprintf(pin->label, sizeof pin->label, input ? "Input %d" : "Output %d", static_cast<int>(index) + 1);
    pin->flags = VstPinFlags::IsActive;
    if (index % 2 == 0)
        pin->flags |= VstPinFlags::IsStereo;
    return 1;
}

void IPlugVST::SetSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out)
{
    // The host's channel counts are clamped to ours, so the counts of the
    // channels left over never overflow.
    auto clamp = [](std::int32_t n, int most) { return n < 0 ? 0 : (n > most ? most : n); };
    if (in)
    {
        const int n = clamp(in->numChannels, NInputs());
        ConnectInputs(0, n, true);
        ConnectInputs(n, NInputs() - n, false);
    }
    if (out)
    {
        const int n = clamp(out->numChannels, NOutputs());
        ConnectOutputs(0, n, true);
        ConnectOutputs(n, NOutputs() - n, false);
    }
}

// ---- record callbacks ----
// Each takes the instance lock for its whole call and lets no exception out.

std::intptr_t ZENTRICE_VST_CALL VSTDispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                              std::intptr_t value, void* ptr, float option)
{
    try
    {
        IPlugVST* plug = IPlugVST::FromRecord(effect);
        // Any exception from the request is caught below and answered with 0.
        return plug ? plug->Dispatch(opcode, index, value, ptr, option) : 0;
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
        return 0;
    }
}

namespace
{
// One process callback: the host's buffers bound and run under the instance
// lock; nothing escapes to the host.
template <class Sample, class Run>
void ProcessUnderLock(AEffect* effect, Sample** in, Sample** out, std::int32_t frames, Run run)
{
    try
    {
        IPlugVST* plug = IPlugVST::FromRecord(effect);
        // Negative frame counts are refused and traced; zero returns quietly, both before the lock
        // is taken.
        if (!plug || ZENTRICE_REFUSE_IF(frames < 0) || frames == 0)
            return;
        // The lock is taken only once the instance is known.
        LockGuard lock(plug->InstanceLock());
        run(plug, in, out, frames);
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
    }
}
} // namespace

void ZENTRICE_VST_CALL VSTProcessFloat(AEffect* effect, float** in, float** out, std::int32_t frames)
{
    ProcessUnderLock(effect, in, out, frames, [](IPlugVST* plug, float** i, float** o, std::int32_t n) {
        // Replacing float processing: unbound output buffers are silenced after the block.
        plug->RunHostFloatBuffers(i, o, n, /*accumulate=*/false);
    });
}

void ZENTRICE_VST_CALL VSTProcessAccumulate(AEffect* effect, float** in, float** out, std::int32_t frames)
{
    ProcessUnderLock(effect, in, out, frames, [](IPlugVST* plug, float** i, float** o, std::int32_t n) {
        // Accumulating float processing: output buffers no output takes keep their content.
        plug->RunHostFloatBuffers(i, o, n, /*accumulate=*/true);
    });
}

void ZENTRICE_VST_CALL VSTProcessDouble(AEffect* effect, double** in, double** out, std::int32_t frames)
{
    ProcessUnderLock(effect, in, out, frames, [](IPlugVST* plug, double** i, double** o, std::int32_t n) {
        plug->RunHostDoubleBuffers(i, o, n);
    });
}

void ZENTRICE_VST_CALL VSTSetParameter(AEffect* effect, std::int32_t index, float value)
{
    try
    {
        IPlugVST* plug = IPlugVST::FromRecord(effect);
        if (!plug)
            return;
        LockGuard lock(plug->InstanceLock());
        IPlugParam* param = plug->ParamAt(index);
        if (ZENTRICE_REFUSE_IF(!param))
            return;
        // The change is applied, the plug-in notified, then the editor given the value read back
        // from the parameter.
        param->SetFromNormalized(value);
        plug->OnParameterChanged(index);
        // The controls show the value as the law has quantised it.
        if (EditorLink* editor = plug->Editor())
            editor->UpdateControlsFromPlug(index, param->NormalizedValue(), /*normalised=*/true);
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
    }
}

float ZENTRICE_VST_CALL VSTGetParameter(AEffect* effect, std::int32_t index)
{
    try
    {
        IPlugVST* plug = IPlugVST::FromRecord(effect);
        if (!plug)
            return 0.0f;
        LockGuard lock(plug->InstanceLock());
        const IPlugParam* param = plug->ParamAt(index);
        if (ZENTRICE_REFUSE_IF(!param))
            return 0.0f;
        // The stored value is read back and narrowed to float, the host's form.
        return static_cast<float>(param->NormalizedValue());
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
        return 0.0f;
    }
}
