// zentrice-host: runs a VST 2 plug-in outside a host application.
//   info   - what the plug-in says about itself and its parameters;
//   render - an audio file through the plug-in into another;
//   bench  - processing time of a fixed noise signal;
//   validate - the checks a careful host makes, one line each;
//   editor - the plug-in's editor in a window, or its picture in a PNG file.
// Every failure ends with one line on stderr and a non-zero exit.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zentrice-host/Arguments.h"
#include "tools/zentrice-host/AudioFile.h"
#include "tools/zentrice-host/EditorSession.h"
#include "tools/zentrice-host/PluginHost.h"
#include "tools/zentrice-host/Validate.h"

namespace
{
// Parses the command line, then hands control to one routine per command. Each routine loads and
// opens the plug-in through PluginHost, applies the --set values where the command takes them,
// does its work and closes the host. A failure inside a routine is thrown as HostError by Fail and
// caught once in main, which prints it as a single stderr line and returns 1; argument errors
// return 2 instead. Render and bench move audio through BlockBuffers, whose pointer arrays are
// what the plug-in's process callback receives.
const double kDefaultRate = 44100.0;
// Bench reports the median of these timed passes; after sorting, index 2 of 5, so one or two
// disturbed passes do not move the result.
const int kBenchRuns = 5;

// A failure with its one-line message.
struct HostError
{
    // Printed after "zentrice-host: " with line breaks flattened by PrintError.
    std::string message;
};

// Never returns. Callers rely on the throw to skip the rest of their work, and main turns it into
// exit status 1.
void Fail(const std::string& message)
{
    throw HostError{message};
}

// Shows a four-character code with the most significant byte first and each non-printable byte as
// '.'; for example 0x41420A43 gives "AB.C".
std::string FourCharacters(std::int32_t code)
{
    std::string text;
    // Shifts of 24, 16, 8 and 0 take the bytes from the top down.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((static_cast<std::uint32_t>(code) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}

// Names of the known flag bits that are set, comma-separated in table order and empty when none
// are set; unknown bits are left out, so info also prints the raw hex value.
std::string FlagNames(std::int32_t flags)
{
    static const struct
    {
        std::int32_t bit;
        const char* name;
    } kNames[] = {
        {VstEffectFlags::HasEditor, "has-editor"},
        {VstEffectFlags::CanMono, "can-mono"},
        {VstEffectFlags::CanReplacing, "can-replace"},
        {VstEffectFlags::ProgramChunks, "program-chunks"},
        {VstEffectFlags::IsSynth, "is-synth"},
        {VstEffectFlags::NoSoundInStop, "no-sound-in-stop"},
        {VstEffectFlags::CanDoubleReplacing, "can-double-replace"},
    };
    std::string text;
    for (const auto& entry : kNames)
    {
        if (flags & entry.bit)
            text += (text.empty() ? "" : ", ") + std::string(entry.name);
    }
    return text;
}

// A load failure ends the command. Open is told announcedBlock when it is positive, else the
// processing block size, so the size announced to the plug-in can differ from the size render and
// bench actually pass.
void LoadAndOpen(PluginHost& host, const HostOptions& options, double rate)
{
    std::string error;
    if (!host.Load(options.plugin, options.entry, error))
        Fail(error);
    host.Open(rate, options.announcedBlock > 0 ? options.announcedBlock : options.block);
}

// Applies the --set values, after checking every index against the plug-in.
void ApplySettings(PluginHost& host, const HostOptions& options)
{
    // Every index is checked before any parameter changes, so one out-of-range --set leaves the
    // plug-in untouched.
    const int count = host.Record().numParams;
    for (const ParameterSetting& setting : options.settings)
    {
        if (setting.index >= count)
            Fail("parameter index " + std::to_string(setting.index) + " is out of range (the plug-in has " +
                 std::to_string(count) + " parameters)");
    }
    // Reached only when every index passed the check above.
    for (const ParameterSetting& setting : options.settings)
        host.SetParameter(setting.index, static_cast<float>(setting.value));
}

// Takes the state, moves every parameter elsewhere, restores the state and
// checks that every parameter is back.
void ChunkRoundtrip(PluginHost& host)
{
    std::string error;
    std::vector<unsigned char> chunk;
    // The state is taken before any parameter moves, so it is the state the restore must
    // reproduce.
    if (!host.GetChunk(chunk, error))
        Fail(error);
    const int count = host.Record().numParams;
    std::vector<float> before(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        before[static_cast<std::size_t>(i)] = host.GetParameter(i);
        // Sends each parameter to the opposite end: values of 0.5 and above go to 0, the rest to 1
        // (0.7 becomes 0, 0.2 becomes 1). The restore therefore has to actually change every value
        // back.
        host.SetParameter(i, before[static_cast<std::size_t>(i)] >= 0.5f ? 0.0f : 1.0f);
    }
    if (!host.SetChunk(chunk, error))
        Fail(error);
    for (int i = 0; i < count; ++i)
    {
        const float after = host.GetParameter(i);
        // Exact comparison: the restore must return each value bit for bit, not merely close to
        // it.
        if (after != before[static_cast<std::size_t>(i)])
        {
            char text[160];
            // %.9g prints enough digits to tell any two floats apart, so values differing only in
            // the last bit still show as different.
            std::snprintf(text, sizeof text, "parameter %d is %.9g after restoring the chunk, was %.9g", i,
                          static_cast<double>(after), static_cast<double>(before[static_cast<std::size_t>(i)]));
            Fail(text);
        }
    }
}

// Opens at the default rate, then prints the record's fields and each parameter's name, label,
// display text and normalised value. Always returns 0 because every failure throws.
int RunInfo(const HostOptions& options)
{
    PluginHost host;
    LoadAndOpen(host, options, kDefaultRate);
    const AEffect& record = host.Record();
    std::printf("name: %s\n", host.Text(VstOpcode::GetEffectName).c_str());
    std::printf("vendor: %s\n", host.Text(VstOpcode::GetVendorString).c_str());
    std::printf("product: %s\n", host.Text(VstOpcode::GetProductString).c_str());
    std::printf("unique id: '%s' (0x%08X)\n", FourCharacters(record.uniqueId).c_str(),
                static_cast<unsigned>(record.uniqueId));
    std::printf("version: %d\n", static_cast<int>(record.version));
    std::printf("vendor version: %ld\n", static_cast<long>(host.Dispatch(VstOpcode::GetVendorVersion)));
    std::printf("channels: %d in, %d out\n", static_cast<int>(record.numInputs), static_cast<int>(record.numOutputs));
    std::printf("flags: 0x%X (%s)\n", static_cast<unsigned>(record.flags), FlagNames(record.flags).c_str());
    std::printf("programs: %d\n", static_cast<int>(record.numPrograms));
    std::printf("latency: %d\n", static_cast<int>(record.initialDelay));
    std::printf("parameters: %d\n", static_cast<int>(record.numParams));
    for (int i = 0; i < record.numParams; ++i)
    {
        std::printf("  %d name=\"%s\" label=\"%s\" display=\"%s\" normalised=%.6f\n", i,
                    host.Text(VstOpcode::GetParamName, i).c_str(), host.Text(VstOpcode::GetParamLabel, i).c_str(),
                    host.Text(VstOpcode::GetParamDisplay, i).c_str(), static_cast<double>(host.GetParameter(i)));
    }
    host.Close();
    return 0;
}

// Host buffers for one block: one array per plug-in channel.
template <typename Sample>
struct BlockBuffers
{
    // One vector of block samples per plug-in channel, sized once and reused for every block.
    std::vector<std::vector<Sample>> inputs;
    std::vector<std::vector<Sample>> outputs;
    // These arrays hold at least one entry, so data() gives a real array even for a plug-in with
    // no channels; that lone entry then stays nullptr.
    std::vector<Sample*> inputPointers;
    std::vector<Sample*> outputPointers;

    BlockBuffers(int inputCount, int outputCount, int block)
        : inputs(static_cast<std::size_t>(inputCount), std::vector<Sample>(static_cast<std::size_t>(block))),
          outputs(static_cast<std::size_t>(outputCount), std::vector<Sample>(static_cast<std::size_t>(block))),
          inputPointers(static_cast<std::size_t>(std::max(inputCount, 1)), nullptr),
          outputPointers(static_cast<std::size_t>(std::max(outputCount, 1)), nullptr)
    {
        for (std::size_t c = 0; c < inputs.size(); ++c)
            inputPointers[c] = inputs[c].data();
        for (std::size_t c = 0; c < outputs.size(); ++c)
            outputPointers[c] = outputs[c].data();
    }
};

// The overloads pick the float or double callback from the buffer type, so RenderFrames needs no
// branch on precision.
void ProcessBlock(PluginHost& host, BlockBuffers<float>& buffers, int frames)
{
    host.ProcessFloat(buffers.inputPointers.data(), buffers.outputPointers.data(), frames);
}

void ProcessBlock(PluginHost& host, BlockBuffers<double>& buffers, int frames)
{
    host.ProcessDouble(buffers.inputPointers.data(), buffers.outputPointers.data(), frames);
}

// The whole file through the plug-in in blocks of options.block frames (the
// last one shorter). Mono input feeds both of the first two inputs; further
// inputs get silence. A mono plug-in's output fills both output channels.
template <typename Sample>
std::vector<float> RenderFrames(PluginHost& host, const AudioData& audio, int block)
{
    const AEffect& record = host.Record();
    BlockBuffers<Sample> buffers(record.numInputs, record.numOutputs, block);
    // Always interleaved stereo, two floats per frame, whatever the file's channel count.
    std::vector<float> result(static_cast<std::size_t>(audio.frames) * 2);
    const std::size_t stride = static_cast<std::size_t>(audio.channels);
    for (long start = 0; start < audio.frames; start += block)
    {
        // The last block is shorter: 1000 frames in blocks of 256 are processed as 256, 256, 256
        // and 232.
        const int frames = static_cast<int>(std::min<long>(block, audio.frames - start));
        for (std::size_t c = 0; c < buffers.inputs.size(); ++c)
        {
            std::vector<Sample>& in = buffers.inputs[c];
            // The file channel is clamped to the last one. A mono file (stride 1) feeds channel 0
            // to both inputs; a stereo file feeds 0 and 1.
            const std::size_t source = std::min<std::size_t>(c, stride - 1);
            for (int i = 0; i < frames; ++i)
                in[static_cast<std::size_t>(i)] =
                    c < 2 ? audio.samples[(static_cast<std::size_t>(start + i)) * stride + source] : Sample(0);
        }
        // Outputs are zeroed before each call, so a channel the plug-in leaves untouched comes out
        // silent rather than repeating the previous block.
        for (std::vector<Sample>& out : buffers.outputs)
            std::fill(out.begin(), out.end(), Sample(0));
        ProcessBlock(host, buffers, frames);
        const std::vector<Sample>& left = buffers.outputs[0];
        // With one output channel, right reads channel 0, so mono output is copied to both sides.
        const std::vector<Sample>& right = buffers.outputs[buffers.outputs.size() > 1 ? 1 : 0];
        for (int i = 0; i < frames; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(start + i) * 2;
            result[at] = static_cast<float>(left[static_cast<std::size_t>(i)]);
            result[at + 1] = static_cast<float>(right[static_cast<std::size_t>(i)]);
        }
    }
    return result;
}

int RunRender(const HostOptions& options)
{
    std::string error;
    AudioData audio;
    // The output path is checked first, so an unwritable destination fails before the input is
    // read or the plug-in is loaded.
    if (!CanWriteAudioPath(options.output, error) || !ReadAudioFile(options.input, audio, error))
        Fail(error);
    // Rate precedence: the option, then the file's own rate, then 44100 Hz.
    const double rate = options.rate > 0.0 ? options.rate : (audio.rate > 0.0 ? audio.rate : kDefaultRate);

    PluginHost host;
    LoadAndOpen(host, options, rate);
    const AEffect& record = host.Record();
    if (record.numOutputs < 1)
        Fail(options.plugin + " has no outputs");
    // Double precision requires both the flag and a non-null callback.
    if (options.useDouble && (!(record.flags & VstEffectFlags::CanDoubleReplacing) || !record.processDoubleReplacing))
        Fail(options.plugin + " does not process double precision");
    if (!options.useDouble && !record.processReplacing)
        Fail(options.plugin + " has no replacing process callback");
    ApplySettings(host, options);
    // Runs after the settings, so the state being restored includes the --set values.
    if (options.chunkRoundtrip)
        ChunkRoundtrip(host);

    const std::vector<float> rendered = options.useDouble ? RenderFrames<double>(host, audio, options.block)
                                                          : RenderFrames<float>(host, audio, options.block);
    // The host is closed before writing; the rendered frames are already held in this vector.
    host.Close();
    if (!WriteStereoAudioFile(options.output, rendered, audio.frames, rate, error))
        Fail(error);

    const HostRequestCounts& counts = PluginHost::Counts();
    std::printf("rendered %ld frames at %g Hz in blocks of %d (%s)\n", audio.frames, rate, options.block,
                options.useDouble ? "double" : "float");
    // Unbalanced edit gestures only warn; the render still succeeds.
    if (counts.beginEdits != counts.endEdits)
        std::fprintf(stderr, "warning: %ld edit gestures begun, %ld ended\n", counts.beginEdits, counts.endEdits);
    return 0;
}

// Our own noise: a 32-bit xorshift, the same sequence on every machine.
struct NoiseSource
{
    // A fixed nonzero seed: an xorshift state of zero would stay zero forever.
    std::uint32_t state = 0x2545F491u;

    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits are scaled into [0, 1), then shifted into [-0.5, 0.5).
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
};

int RunBench(const HostOptions& options)
{
    const double rate = options.rate > 0.0 ? options.rate : kDefaultRate;
    PluginHost host;
    LoadAndOpen(host, options, rate);
    const AEffect& record = host.Record();
    if (!record.processReplacing)
        Fail(options.plugin + " has no replacing process callback");
    ApplySettings(host, options);

    // The noise is made once, a whole number of blocks long, and cycled.
    const int block = options.block;
    // At least one frame; for example 10 seconds at 44100 Hz gives 441000.
    const long long totalFrames = std::max<long long>(1, static_cast<long long>(options.seconds * rate));
    // The cycle is capped at 2^18 frames, floored to whole blocks, and never shorter than one
    // block. With 441000 frames and block 512 it is 512 blocks of 262144 frames; with 100 frames
    // and block 512, 0 is raised to 1 block.
    const long long cycleBlocks = std::max<long long>(1, std::min<long long>(totalFrames, 1 << 18) / block);
    const std::size_t cycleFrames = static_cast<std::size_t>(cycleBlocks) * static_cast<std::size_t>(block);
    NoiseSource noise;
    // Only channels 0 and 1 receive noise; any further inputs stay silent.
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(record.numInputs), std::vector<float>(cycleFrames));
    for (std::size_t i = 0; i < cycleFrames; ++i)
    {
        for (std::size_t c = 0; c < inputs.size(); ++c)
            inputs[c][i] = c < 2 ? noise.Next() : 0.0f;
    }
    BlockBuffers<float> buffers(record.numInputs, record.numOutputs, block);

    // Each run is timed whole: reading the clock around every block would
    // add the clock's own cost to every block, most of all to small ones.
    std::vector<double> seconds;
    for (int run = 0; run < kBenchRuns; ++run)
    {
        std::size_t offset = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long long done = 0; done < totalFrames; done += block)
        {
            const int frames = static_cast<int>(std::min<long long>(block, totalFrames - done));
            for (std::size_t c = 0; c < inputs.size(); ++c)
                buffers.inputPointers[c] = inputs[c].data() + offset;
            host.ProcessFloat(buffers.inputPointers.data(), buffers.outputPointers.data(), frames);
            offset = (offset + static_cast<std::size_t>(block)) % cycleFrames;
        }
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    host.Close();

    std::sort(seconds.begin(), seconds.end());
    // The middle element of the sorted pass times.
    const double median = seconds[seconds.size() / 2];
    const double nanosecondsPerFrame = median * 1e9 / static_cast<double>(totalFrames);
    // Seconds of audio per second of processing. For example, 441000 frames at 44100 Hz is 10 s of
    // audio; a 0.05 s median gives 200. A zero median prints 0.
    const double realTimeFactor = median > 0.0 ? (static_cast<double>(totalFrames) / rate) / median : 0.0;
    std::printf("%.3f ns per stereo frame, real-time factor %.1f (median of %d runs of %lld frames at %g Hz, "
                "block %d)\n",
                nanosecondsPerFrame, realTimeFactor, kBenchRuns, totalFrames, rate, block);
    return 0;
}

// The editor opened after the --set values, as a user sees it in a host.
int RunEditor(const HostOptions& options)
{
    PluginHost host;
    LoadAndOpen(host, options, kDefaultRate);
    ApplySettings(host, options);
    std::string error;
    int width = 0;
    int height = 0;
    if (!host.EditorSize(width, height, error))
        Fail(options.plugin + ": " + error);
    std::string title = host.Text(VstOpcode::GetEffectName);
    // The window title falls back to the product string when the effect name is empty.
    if (title.empty())
        title = host.Text(VstOpcode::GetProductString);
    if (!ShowEditor(host, width, height, title, options.png, error))
        Fail(error);
    host.Close();
    // The message is printed only when a PNG path was given.
    if (!options.png.empty())
        std::printf("wrote the editor (%d x %d) to %s\n", width, height, options.png.c_str());
    return 0;
}

// One line, whatever the message holds.
void PrintError(std::string message)
{
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::replace(message.begin(), message.end(), '\r', ' ');
    std::fprintf(stderr, "zentrice-host: %s\n", message.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    // Help is recognised only as the sole argument; any other use goes through the parser.
    if (argc == 2 && argv[1] && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
    {
        std::fputs(HostUsage(), stdout);
        return 0;
    }
    HostOptions options;
    std::string error;
    // Parse errors exit with 2, the same status as the invalid_argument case below.
    if (!ParseHostArguments(argc, argv, options, error))
    {
        PrintError(error + " (try --help)");
        return 2;
    }
    try
    {
        switch (options.command)
        {
        case HostCommand::Info:
            return RunInfo(options);
        case HostCommand::Render:
            return RunRender(options);
        case HostCommand::Bench:
            return RunBench(options);
        case HostCommand::Validate:
            return RunValidate(options.plugin, options.entry, options.onlyChecks);
        case HostCommand::Editor:
            return RunEditor(options);
        }
    }
    catch (const HostError& failure)
    {
        // Falls through to return 1.
        PrintError(failure.message);
    }
    catch (const std::invalid_argument& failure)
    {
        // A malformed request found after parsing (validate --only with an unknown check).
        PrintError(std::string(failure.what()) + " (try --help)");
        return 2;
    }
    catch (const std::exception& failure)
    {
        // Exceptions from the platform or the library also become a single line and status 1.
        PrintError(failure.what());
    }
    catch (...)
    {
        PrintError("unexpected failure");
    }
    // Reached after every caught failure except invalid_argument, which returns 2.
    return 1;
}
