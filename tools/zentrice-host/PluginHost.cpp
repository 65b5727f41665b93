/*
 * Loads a VST 2 plug-in library, gets its effect record from the entry point, and wraps the
 * dispatcher calls a host makes for setup, parameters, state chunks, processing and the editor.
 * The plug-in calls back into AnswerPlugin, which reads and updates one process-wide HostState.
 * Open stores the rate and block size there and resets the sample position, each Process call
 * advances the position, and the time info built from it is returned on request. Every PluginHost
 * in the process shares that one state. Most methods call through mEffect directly, so Load must
 * have succeeded first; Close undoes Open and the editor in reverse order.
 */
#include "tools/zentrice-host/PluginHost.h"

#include <cstdio>
#include <cstring>

#include "platform/Library.h"

namespace
{
const char kHostVendor[] = "Zentrice";
const char kHostProduct[] = "Zentrice Host";
const std::intptr_t kHostVersion = 10600; // 1.6.0
const std::intptr_t kVstVersion = 2400;
// Limits for the plausibility check in Load; kMaxChunkBytes is 64 << 20, i.e. 64 MiB.
const std::int32_t kMaxChannels = 64;
const std::int32_t kMaxParams = 100000;
const std::intptr_t kMaxChunkBytes = std::intptr_t(64) << 20;
// Largest editor side we open a window or a picture for.
const int kMaxEditorSide = 16384;
// The entry points a host looks up when none is forced, in this order:
// plug-ins made for older hosts export only "main".
const char* const kEntryNames[] = {"VSTPluginMain", "main"};

// The host's side of the conversation; one instance per process.
struct HostState
{
    double sampleRate = 44100.0;
    std::intptr_t blockSize = 512;
    double samplePosition = 0.0;
    VstTimeInfo timeInfo{};
    HostRequestCounts counts;
};

HostState& State()
{
    // A function-local static, built on first use, which may come from within the entry-point call
    // in Load.
    static HostState state;
    return state;
}

// Copies text into a plug-in's buffer of the protocol's size.
void CopyToPlugin(void* ptr, const char* text, std::size_t size)
{
    if (!ptr || size == 0)
        return;
    char* out = static_cast<char*>(ptr);
    std::size_t n = std::strlen(text);
    // Copies at most size - 1 bytes and always terminates: with a size of 8, "Zentrice Host"
    // becomes "Zentric".
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Transport at the current sample position: playing at 120 bpm in 4/4.
VstTimeInfo* CurrentTime()
{
    HostState& state = State();
    VstTimeInfo& time = state.timeInfo;
    // Reset on every request so no field or flag from an earlier answer remains.
    time = VstTimeInfo{};
    time.samplePos = state.samplePosition;
    time.sampleRate = state.sampleRate;
    time.tempo = 120.0;
    // Seconds times beats per second: at 44100 Hz, sample position 88200 is 2 s, which at 120 bpm
    // is 4 quarter notes.
    time.ppqPos = state.samplePosition / state.sampleRate * time.tempo / 60.0;
    // Rounds down to a whole 4/4 bar: ppqPos 9.5 gives a bar start of 8.
    time.barStartPos = static_cast<double>(static_cast<long long>(time.ppqPos / 4.0)) * 4.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = VstTimeFlags::TransportPlaying | VstTimeFlags::PpqPosValid | VstTimeFlags::TempoValid |
                 VstTimeFlags::BarsValid | VstTimeFlags::TimeSigValid;
    // Points into the static state, so the answer is overwritten by the next time request.
    return &time;
}

// The effect argument is ignored; one state serves every plug-in.
std::intptr_t ZENTRICE_HOST_CALL AnswerPlugin(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr,
                                              float)
{
    HostState& state = State();
    switch (opcode)
    {
    case VstHostOpcode::Automate:
        // Parameter changes the plug-in reports are counted and answered with 0.
        ++state.counts.automates;
        return 0;
    case VstHostOpcode::Version:
        return kVstVersion;
    case VstHostOpcode::GetTime:
        return reinterpret_cast<std::intptr_t>(CurrentTime());
    case VstHostOpcode::GetSampleRate:
        // The rate is truncated to a whole number for the integer answer.
        return static_cast<std::intptr_t>(state.sampleRate);
    case VstHostOpcode::GetBlockSize:
        return state.blockSize;
    case VstHostOpcode::GetVendorString:
        CopyToPlugin(ptr, kHostVendor, VstTextSize::VendorString);
        // Answers 1 only when the plug-in passed a buffer to fill.
        return ptr ? 1 : 0;
    case VstHostOpcode::GetProductString:
        CopyToPlugin(ptr, kHostProduct, VstTextSize::ProductString);
        return ptr ? 1 : 0;
    case VstHostOpcode::GetVendorVersion:
        return kHostVersion;
    case VstHostOpcode::UpdateDisplay:
        return 1;
    case VstHostOpcode::BeginEdit:
        ++state.counts.beginEdits;
        return 1;
    case VstHostOpcode::EndEdit:
        ++state.counts.endEdits;
        return 1;
    default:
        // Any other request is answered with 0, which tells the plug-in it is unsupported.
        return 0;
    }
}

// The forced entry, or the first of kEntryNames the library exports; null
// when there is none. name receives the entry's name.
void* FindEntry(void* library, const std::string& forced, std::string& name)
{
    // A forced name is tried alone, with no fallback to kEntryNames.
    if (!forced.empty())
    {
        name = forced;
        return FindLibrarySymbol(library, forced.c_str());
    }
    for (const char* candidate : kEntryNames)
    {
        if (void* symbol = FindLibrarySymbol(library, candidate))
        {
            name = candidate;
            return symbol;
        }
    }
    return nullptr;
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    // Always eight upper-case hex digits after "0x".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}
} // namespace

PluginHost::~PluginHost()
{
    Close();
}

const HostRequestCounts& PluginHost::Counts()
{
    return State().counts;
}

bool PluginHost::Load(const std::string& path, const std::string& entry, std::string& error)
{
    // The open probe separates a missing file from a file that is not a loadable library.
    if (FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else
    {
        error = "cannot open plug-in " + path;
        return false;
    }
    void* library = LoadLibraryAt(path.c_str());
    if (!library)
    {
        error = path + " is not a loadable library";
        return false;
    }
    std::string entryName;
    void* symbol = FindEntry(library, entry, entryName);
    if (!symbol)
    {
        error = path + " has no entry point " +
                (entry.empty() ? std::string(kEntryNames[0]) + " or " + kEntryNames[1] : entry);
        return false;
    }
    const VstEntryProc entryPoint = reinterpret_cast<VstEntryProc>(symbol);
    // The plug-in receives AnswerPlugin and may call it during this call.
    AEffect* effect = entryPoint(&AnswerPlugin);
    if (!effect)
    {
        error = path + ": " + entryName + " returned no plug-in";
        return false;
    }
    // A record we do not recognise is left alone: nothing in it can be trusted.
    if (effect->magic != kVstMagic)
    {
        // Both magic values are shown in hex.
        error = path + " is not a VST 2 plug-in (record magic " + Hex(static_cast<std::uint32_t>(effect->magic)) +
                ", expected " + Hex(static_cast<std::uint32_t>(kVstMagic)) + ")";
        return false;
    }
    if (!effect->dispatcher)
    {
        error = path + ": the plug-in record has no dispatcher";
        return false;
    }
    // Counts outside these limits are refused; the record is closed through its dispatcher, and
    // mEffect stays unset.
    if (effect->numParams < 0 || effect->numParams > kMaxParams || effect->numInputs < 0 ||
        effect->numInputs > kMaxChannels || effect->numOutputs < 0 || effect->numOutputs > kMaxChannels)
    {
        error = path + ": implausible record (" + std::to_string(effect->numParams) + " parameters, " +
                std::to_string(effect->numInputs) + " inputs, " + std::to_string(effect->numOutputs) + " outputs)";
        effect->dispatcher(effect, VstOpcode::Close, 0, 0, nullptr, 0.0f);
        return false;
    }
    // mEffect is set only after every check passes; mOpen stays false until Open.
    mEffect = effect;
    return true;
}

void PluginHost::Open(double rate, int block)
{
    HostState& state = State();
    // State is set before any dispatch, so a plug-in that asks for the rate, block size or time
    // during these calls sees the new values.
    state.sampleRate = rate;
    state.blockSize = block;
    state.samplePosition = 0.0;
    // Calls follow the host order: open, sample rate, block size, mains on, start processing.
    Dispatch(VstOpcode::Open);
    Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Dispatch(VstOpcode::SetBlockSize, 0, block);
    Dispatch(VstOpcode::MainsChanged, 0, 1);
    Dispatch(VstOpcode::StartProcess);
    mOpen = true;
}

void PluginHost::Close()
{
    // Nothing is loaded after a failed Load, so the destructor does nothing then.
    if (!mEffect)
        return;
    // The editor is closed before processing stops and the plug-in closes.
    CloseEditor();
    if (mOpen)
    {
        // Stop and mains-off are sent only when Open ran.
        Dispatch(VstOpcode::StopProcess);
        Dispatch(VstOpcode::MainsChanged, 0, 0);
    }
    Dispatch(VstOpcode::Close);
    // Clearing mEffect makes a second Close a no-op.
    mEffect = nullptr;
    mOpen = false;
}

std::intptr_t PluginHost::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float option)
{
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, option);
}

std::string PluginHost::Text(std::int32_t opcode, std::int32_t index)
{
    // Far larger than any size the protocol gives, so an overlong answer
    // still lands in our buffer; we read at most up to its last byte.
    char buffer[512];
    // Zero-filling means a plug-in that writes nothing gives an empty string.
    std::memset(buffer, 0, sizeof buffer);
    Dispatch(opcode, index, 0, buffer);
    // Forces a terminator at the last byte, in case the plug-in filled the whole buffer.
    buffer[sizeof buffer - 1] = '\0';
    std::string text(buffer, std::strlen(buffer));
    for (char& c : text)
    {
        // Control characters become spaces, so a name always prints on one line.
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return text;
}

float PluginHost::GetParameter(int index)
{
    // A record without getParameter reads as 0, and one without setParameter ignores the write.
    return mEffect->getParameter ? mEffect->getParameter(mEffect, index) : 0.0f;
}

void PluginHost::SetParameter(int index, float value)
{
    if (mEffect->setParameter)
        mEffect->setParameter(mEffect, index, value);
}

bool PluginHost::GetChunk(std::vector<unsigned char>& chunk, std::string& error)
{
    void* data = nullptr;
    // The plug-in stores a pointer to its own memory in data and returns the size; the bytes are
    // copied below because that memory stays the plug-in's.
    const std::intptr_t size = Dispatch(VstOpcode::GetChunk, 0, 0, &data);
    if (size <= 0 || !data)
    {
        error = "the plug-in gave no state chunk";
        return false;
    }
    // Sizes above 64 MiB are refused before any copy.
    if (size > kMaxChunkBytes)
    {
        error = "the plug-in's state chunk claims " + std::to_string(size) + " bytes";
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    chunk.assign(bytes, bytes + size);
    return true;
}

bool PluginHost::SetChunk(std::vector<unsigned char>& chunk, std::string& error)
{
    // The size travels in the value argument and the bytes in the pointer.
    const std::intptr_t result =
        Dispatch(VstOpcode::SetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data());
    // Only a result of exactly 1 counts as accepted.
    if (result != 1)
    {
        error = "the plug-in refused its own state chunk";
        return false;
    }
    return true;
}

void PluginHost::ProcessFloat(float** inputs, float** outputs, int frames)
{
    mEffect->processReplacing(mEffect, inputs, outputs, frames);
    // The position advances after each block, so a time request during the next block sees where
    // that block starts.
    State().samplePosition += frames;
}

void PluginHost::ProcessDouble(double** inputs, double** outputs, int frames)
{
    mEffect->processDoubleReplacing(mEffect, inputs, outputs, frames);
    State().samplePosition += frames;
}

bool PluginHost::EditorSize(int& width, int& height, std::string& error)
{
    // Without the editor flag, no editor request is sent.
    if (!(mEffect->flags & VstEffectFlags::HasEditor))
    {
        error = "the plug-in has no editor";
        return false;
    }
    VstRect* rect = nullptr;
    // A zero result or a null rectangle means the plug-in has no rectangle to give.
    if (Dispatch(VstOpcode::EditGetRect, 0, 0, &rect) == 0 || !rect)
    {
        error = "the plug-in gives no editor rectangle";
        return false;
    }
    // Copied at once: the plug-in owns the rectangle.
    const VstRect copy = *rect;
    // Sides are computed from the copy: left 0 and right 640 give a width of 640.
    width = copy.right - copy.left;
    height = copy.bottom - copy.top;
    // Each side must be from 1 to 16384 pixels.
    if (width < 1 || height < 1 || width > kMaxEditorSide || height > kMaxEditorSide)
    {
        error = "implausible editor rectangle (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

void PluginHost::OpenEditor(void* parentWindow)
{
    Dispatch(VstOpcode::EditOpen, 0, 0, parentWindow);
    // The flag is set whatever the plug-in answers, so CloseEditor will still send the close
    // request.
    mEditorOpen = true;
}

void PluginHost::IdleEditor()
{
    // Idle requests are sent only while the editor is open.
    if (mEditorOpen)
        Dispatch(VstOpcode::EditIdle);
}

void PluginHost::CloseEditor()
{
    if (!mEditorOpen)
        return;
    // The flag is cleared before the close request, so a nested CloseEditor during EditClose does
    // nothing.
    mEditorOpen = false;
    Dispatch(VstOpcode::EditClose);
}
