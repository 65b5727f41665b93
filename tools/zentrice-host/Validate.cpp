#include "tools/zentrice-host/Validate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/zentrice-host/PluginHost.h"

namespace
{
const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
const int kBlocks[] = {1, 16, 32, 64, 512, 1000, 4096};
const int kReferenceBlock = 512;
const long kRenderFrames = 9000; // not a multiple of most block sizes: short last blocks too
const unsigned char kMarker = 0xA5;
// Renders that should sound the same are compared bit for bit when the
// plug-in is deterministic. A plug-in that adds a tiny noise against
// denormals from a per-instance position (the equaliser: about ±1e-7 at each
// stage input) never matches another instance to the bit; its renders may
// then differ by this much relative to the reference's peak (-40 dB).
// Equaliser instances differ by up to -62 dB of the peak in these checks
// (-78 dB at 44.1 kHz, -62 dB at 192 kHz, all through the render): the
// recursion of a float filter whose poles sit close to 1 (low bands at high
// rates) amplifies the rounding differences the noise causes. The bound
// keeps 20 dB of margin over that.
const float kNoiseTolerance = 1e-2f;

// A failed check: the reason, one line.
struct CheckFailure
{
    std::string reason;
};

void Require(bool condition, const std::string& reason)
{
    if (!condition)
        throw CheckFailure{reason};
}

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Our own random numbers: a 32-bit xorshift, the same sequence everywhere.
struct Random
{
    std::uint32_t state;

    explicit Random(std::uint32_t seed) : state(seed ? seed : 1u) {}

    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in [0, 1].
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f); }

    // Uniform in [-0.5, 0.5).
    float Noise() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f) - 0.5f; }
};

// A plug-in instance opened the way a host opens one.
std::unique_ptr<PluginHost> OpenInstance(const std::string& path, const std::string& entry, double rate,
                                         int announcedBlock)
{
    std::unique_ptr<PluginHost> host(new PluginHost);
    std::string error;
    Require(host->Load(path, entry, error), error);
    const AEffect& record = host->Record();
    Require(record.numOutputs >= 1, "the plug-in has no outputs");
    Require(record.processReplacing != nullptr, "the plug-in has no replacing process callback");
    host->Open(rate, announcedBlock);
    return host;
}

// Planar audio, one vector per channel.
typedef std::vector<std::vector<float>> Planar;

// Deterministic noise on the first two inputs, silence on the others.
Planar NoiseInput(int channels, long frames, std::uint32_t seed)
{
    Random random(seed);
    Planar input(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
    for (long i = 0; i < frames; ++i)
    {
        for (std::size_t c = 0; c < input.size(); ++c)
            input[c][static_cast<std::size_t>(i)] = c < 2 ? random.Noise() : 0.0f;
    }
    return input;
}

// Host buffers for one block at a time, reused from block to block.
class BlockRunner
{
public:
    BlockRunner(PluginHost& host, int maxBlock)
        : mHost(host), mInputs(static_cast<std::size_t>(host.Record().numInputs),
                               std::vector<float>(static_cast<std::size_t>(maxBlock))),
          mOutputs(static_cast<std::size_t>(host.Record().numOutputs),
                   std::vector<float>(static_cast<std::size_t>(maxBlock))),
          mInputPointers(std::max<std::size_t>(mInputs.size(), 1), nullptr),
          mOutputPointers(std::max<std::size_t>(mOutputs.size(), 1), nullptr)
    {
        for (std::size_t c = 0; c < mInputs.size(); ++c)
            mInputPointers[c] = mInputs[c].data();
        for (std::size_t c = 0; c < mOutputs.size(); ++c)
            mOutputPointers[c] = mOutputs[c].data();
    }

    // Frames [start, start + frames) of input through the plug-in, appended to output.
    void Run(const Planar& input, long start, int frames, Planar& output)
    {
        for (std::size_t c = 0; c < mInputs.size(); ++c)
        {
            for (int i = 0; i < frames; ++i)
                mInputs[c][static_cast<std::size_t>(i)] =
                    c < input.size() ? input[c][static_cast<std::size_t>(start + i)] : 0.0f;
        }
        for (std::vector<float>& out : mOutputs)
            std::fill(out.begin(), out.end(), 0.0f);
        mHost.ProcessFloat(mInputPointers.data(), mOutputPointers.data(), frames);
        output.resize(mOutputs.size());
        for (std::size_t c = 0; c < mOutputs.size(); ++c)
            output[c].insert(output[c].end(), mOutputs[c].begin(), mOutputs[c].begin() + frames);
    }

private:
    PluginHost& mHost;
    Planar mInputs;
    Planar mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

// The whole input through the plug-in in blocks of block frames.
Planar Render(PluginHost& host, const Planar& input, int block)
{
    const long frames = input.empty() ? 0 : static_cast<long>(input[0].size());
    BlockRunner runner(host, block);
    Planar output;
    for (long start = 0; start < frames; start += block)
        runner.Run(input, start, static_cast<int>(std::min<long>(block, frames - start)), output);
    return output;
}

// The first non-finite sample, as "channel C frame F", or "" when all are finite.
std::string FirstNonFinite(const Planar& audio)
{
    for (std::size_t c = 0; c < audio.size(); ++c)
    {
        for (std::size_t i = 0; i < audio[c].size(); ++i)
        {
            if (!std::isfinite(audio[c][i]))
                return "channel " + std::to_string(c) + " frame " + std::to_string(i) + " is " +
                       Number(static_cast<double>(audio[c][i]));
        }
    }
    return "";
}

void RequireFinite(const Planar& audio, const std::string& what)
{
    const std::string where = FirstNonFinite(audio);
    Require(where.empty(), what + ": " + where);
}

float Peak(const Planar& audio, std::size_t from);
void Randomise(PluginHost& host, Random& random);

// How this run compares renders that should be the same.
struct Comparison
{
    bool exact = true;
    const char* text = "";
};

const Comparison kBitForBit = {true, "renders compared bit for bit"};
const Comparison kWithinNoise = {false, "renders compared within -40 dB (instances differ in their noise)"};

// The same bits in every sample (a NaN equals only the same NaN; the callers
// also demand finiteness).
bool SameBits(float a, float b)
{
    std::uint32_t x;
    std::uint32_t y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool Identical(const Planar& a, const Planar& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
    {
        if (a[c].size() != b[c].size())
            return false;
        for (std::size_t i = 0; i < a[c].size(); ++i)
        {
            if (!SameBits(a[c][i], b[c][i]))
                return false;
        }
    }
    return true;
}

// Two fresh instances render the same input, at the default settings and at
// random ones: when both pairs match to the bit the plug-in is deterministic
// and every comparison of the run is exact; otherwise the instances differ
// in their noise and comparisons allow kNoiseTolerance.
Comparison ProbeComparison(const std::string& path, const std::string& entry)
{
    for (int settings = 0; settings < 2; ++settings)
    {
        Planar first;
        for (int k = 0; k < 2; ++k)
        {
            std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, kReferenceBlock);
            if (settings == 1)
            {
                Random random(0xABCDu);
                Randomise(*host, random);
            }
            const Planar output =
                Render(*host, NoiseInput(host->Record().numInputs, kRenderFrames, 0x600DF00Du), kReferenceBlock);
            host->Close();
            RequireFinite(output, "determinism probe");
            if (k == 0)
                first = output;
            else if (!Identical(output, first))
                return kWithinNoise;
        }
    }
    return kBitForBit;
}

// The comparison of this run, probed on first use and named once.
const Comparison& ComparisonFor(const std::string& path, const std::string& entry)
{
    static std::string probedPath;
    static std::string probedEntry;
    static Comparison comparison;
    static bool probed = false;
    if (!probed || probedPath != path || probedEntry != entry)
    {
        comparison = ProbeComparison(path, entry);
        probedPath = path;
        probedEntry = entry;
        probed = true;
        std::printf("%s\n", comparison.text);
        std::fflush(stdout);
    }
    return comparison;
}

// Equality of two renders, bit for bit or within kNoiseTolerance of the
// reference's peak as the run's comparison says, with the first difference
// named.
void RequireSame(const Planar& got, const Planar& want, const std::string& what, const Comparison& comparison)
{
    Require(got.size() == want.size(), what + ": channel count differs");
    const float tolerance = kNoiseTolerance * std::max(Peak(want, 0), 1e-3f);
    for (std::size_t c = 0; c < got.size(); ++c)
    {
        Require(got[c].size() == want[c].size(), what + ": frame count differs");
        for (std::size_t i = 0; i < got[c].size(); ++i)
        {
            const float a = got[c][i];
            const float b = want[c][i];
            const bool same = comparison.exact ? SameBits(a, b) && std::isfinite(a) : std::fabs(a - b) <= tolerance;
            if (!same)
                throw CheckFailure{what + ": channel " + std::to_string(c) + " frame " + std::to_string(i) + " is " +
                                   Number(static_cast<double>(a)) + ", expected " + Number(static_cast<double>(b)) +
                                   " (" + comparison.text + ")"};
        }
    }
}

// Every parameter reads back as a number in 0..1.
void RequireParametersInRange(PluginHost& host, const std::string& when)
{
    for (int i = 0; i < host.Record().numParams; ++i)
    {
        const float value = host.GetParameter(i);
        Require(value >= 0.0f && value <= 1.0f,
                "parameter " + std::to_string(i) + " reads " + Number(static_cast<double>(value)) + " " + when);
    }
}

std::vector<float> ReadParameters(PluginHost& host)
{
    std::vector<float> values;
    for (int i = 0; i < host.Record().numParams; ++i)
        values.push_back(host.GetParameter(i));
    return values;
}

// Check 1a: a scanner opens and closes a plug-in many times in a row.
void CheckOpenClose(const std::string& path, const std::string& entry)
{
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, kReferenceBlock);
        host->Close();
    }
}

// Check 1b: instances alive together keep their own state.
void CheckConcurrentInstances(const std::string& path, const std::string& entry)
{
    const Comparison& comparison = ComparisonFor(path, entry);
    const int kCount = 4;
    std::vector<std::unique_ptr<PluginHost>> hosts;
    for (int i = 0; i < kCount; ++i)
        hosts.push_back(OpenInstance(path, entry, 48000.0, kReferenceBlock));
    const Planar input = NoiseInput(hosts[0]->Record().numInputs, kRenderFrames, 0x1234567u);
    std::vector<std::unique_ptr<BlockRunner>> runners;
    for (auto& host : hosts)
        runners.emplace_back(new BlockRunner(*host, kReferenceBlock));
    std::vector<Planar> outputs(static_cast<std::size_t>(kCount));
    // Interleaved block by block, as a host runs several tracks.
    for (long start = 0; start < kRenderFrames; start += kReferenceBlock)
    {
        const int frames = static_cast<int>(std::min<long>(kReferenceBlock, kRenderFrames - start));
        for (std::size_t k = 0; k < runners.size(); ++k)
            runners[k]->Run(input, start, frames, outputs[k]);
    }
    for (auto& host : hosts)
        host->Close();
    RequireFinite(outputs[0], "instance 0");
    for (std::size_t k = 1; k < outputs.size(); ++k)
        RequireSame(outputs[k], outputs[0], "instance " + std::to_string(k) + " against instance 0", comparison);
}

// One text request into a buffer far larger than the protocol's size, filled
// with a marker: the answer must end within size bytes and nothing past
// them may be written.
void CheckTextAnswer(PluginHost& host, std::int32_t opcode, std::int32_t index, std::size_t size,
                     const std::string& what)
{
    unsigned char buffer[1024];
    std::memset(buffer, kMarker, sizeof buffer);
    host.Dispatch(opcode, index, 0, buffer);
    for (std::size_t i = size; i < sizeof buffer; ++i)
        Require(buffer[i] == kMarker,
                what + " wrote byte " + std::to_string(i) + " (protocol size " + std::to_string(size) + ")");
    bool terminated = false;
    for (std::size_t i = 0; i < size && !terminated; ++i)
        terminated = buffer[i] == 0;
    // A request left unanswered leaves the marker untouched; only answers are judged.
    bool untouched = true;
    for (std::size_t i = 0; i < size && untouched; ++i)
        untouched = buffer[i] == kMarker;
    Require(terminated || untouched, what + " is not terminated within " + std::to_string(size) + " bytes");
}

// Check 2: what a host asks while scanning.
void CheckScanRequests(const std::string& path, const std::string& entry)
{
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, kReferenceBlock);
    CheckTextAnswer(*host, VstOpcode::GetEffectName, 0, VstTextSize::EffectName, "effect name");
    CheckTextAnswer(*host, VstOpcode::GetVendorString, 0, VstTextSize::VendorString, "vendor");
    CheckTextAnswer(*host, VstOpcode::GetProductString, 0, VstTextSize::ProductString, "product");
    CheckTextAnswer(*host, VstOpcode::GetProgramName, 0, VstTextSize::ProgramName, "program name");
    for (int p = 0; p < host->Record().numPrograms; ++p)
        CheckTextAnswer(*host, VstOpcode::GetProgramNameIndexed, p, VstTextSize::ProgramName,
                        "name of program " + std::to_string(p));

    const std::intptr_t vstVersion = host->Dispatch(VstOpcode::GetVstVersion);
    Require(vstVersion >= 2000 && vstVersion < 10000, "VST version answer " + std::to_string(vstVersion));
    Require(host->Dispatch(VstOpcode::GetVendorVersion) >= 0, "negative vendor version");
    const std::intptr_t category = host->Dispatch(VstOpcode::GetPlugCategory);
    Require(category == VstCategory::Effect, "category " + std::to_string(category) + " for an effect");

    static const char* const kCanDo[] = {"receiveVstTimeInfo",
                                         "sendVstEvents",
                                         "sendVstMidiEvent",
                                         "receiveVstEvents",
                                         "receiveVstMidiEvent",
                                         "offline",
                                         "bypass",
                                         "noRealTime",
                                         "plugAsChannelInsert",
                                         "not a can-do string",
                                         ""};
    for (const char* text : kCanDo)
    {
        char copy[64];
        std::snprintf(copy, sizeof copy, "%s", text);
        const std::intptr_t answer = host->Dispatch(VstOpcode::CanDo, 0, 0, copy);
        Require(answer >= -1 && answer <= 1, std::string("can-do \"") + text + "\" answered " + std::to_string(answer));
    }

    static const float kPositions[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < host->Record().numParams; ++i)
    {
        const std::string name = "parameter " + std::to_string(i);
        CheckTextAnswer(*host, VstOpcode::GetParamName, i, VstTextSize::ParamText, name + " name");
        CheckTextAnswer(*host, VstOpcode::GetParamLabel, i, VstTextSize::ParamText, name + " label");
        const float original = host->GetParameter(i);
        for (float position : kPositions)
        {
            host->SetParameter(i, position);
            CheckTextAnswer(*host, VstOpcode::GetParamDisplay, i, VstTextSize::ParamText,
                            name + " display at " + Number(static_cast<double>(position)));
        }
        host->SetParameter(i, original);
    }
    host->Close();
}

// Check 3: every rate and block size gives the same finite output as
// blocks of 512 on a fresh instance.
void CheckRate(const std::string& path, const std::string& entry, double rate)
{
    const Comparison& comparison = ComparisonFor(path, entry);
    Planar reference;
    {
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, kReferenceBlock);
        const Planar input = NoiseInput(host->Record().numInputs, kRenderFrames, 0xBADC0DEu);
        reference = Render(*host, input, kReferenceBlock);
        host->Close();
        RequireFinite(reference, "blocks of 512");
    }
    for (int block : kBlocks)
    {
        if (block == kReferenceBlock)
            continue;
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, block);
        const Planar input = NoiseInput(host->Record().numInputs, kRenderFrames, 0xBADC0DEu);
        const Planar output = Render(*host, input, block);
        host->Close();
        const std::string what = "blocks of " + std::to_string(block);
        RequireFinite(output, what);
        RequireSame(output, reference, what, comparison);
    }
}

// Check 3b: a host that sends more frames than it announced.
void CheckLargerThanAnnounced(const std::string& path, const std::string& entry)
{
    const Comparison& comparison = ComparisonFor(path, entry);
    const double rate = 44100.0;
    Planar reference;
    {
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, kReferenceBlock);
        reference = Render(*host, NoiseInput(host->Record().numInputs, kRenderFrames, 0xFEEDu), kReferenceBlock);
        host->Close();
    }
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, 32);
    const Planar output = Render(*host, NoiseInput(host->Record().numInputs, kRenderFrames, 0xFEEDu), 4096);
    host->Close();
    RequireFinite(output, "blocks of 4096 announced as 32");
    RequireSame(output, reference, "blocks of 4096 announced as 32", comparison);
}

// A value a careless host or automation lane might send.
float FuzzValue(Random& random)
{
    switch (random.Next() % 12)
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return -std::numeric_limits<float>::infinity();
    case 3:
        return -1.0f - random.Unit() * 1e6f;
    case 4:
        return 1.0f + random.Unit() * 1e6f;
    case 5:
        return std::numeric_limits<float>::max();
    case 6:
        return std::numeric_limits<float>::denorm_min();
    case 7:
        return -0.0f;
    default:
        return random.Unit();
    }
}

// Check 4: random, out-of-range and non-finite values set between blocks.
void CheckParameterFuzz(const std::string& path, const std::string& entry)
{
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 48000.0, 64);
    const int count = host->Record().numParams;
    const long frames = 64 * 400;
    const Planar input = NoiseInput(host->Record().numInputs, frames, 0xC0FFEEu);
    BlockRunner runner(*host, 64);
    Random random(0x5EEDu);
    for (long start = 0; start < frames; start += 64)
    {
        for (int k = 0; count > 0 && k < 4; ++k)
        {
            const int index = static_cast<int>(random.Next() % static_cast<std::uint32_t>(count));
            const float value = FuzzValue(random);
            host->SetParameter(index, value);
            const float back = host->GetParameter(index);
            Require(back >= 0.0f && back <= 1.0f, "parameter " + std::to_string(index) + " set to " +
                                                      Number(static_cast<double>(value)) + " reads " +
                                                      Number(static_cast<double>(back)));
        }
        Planar output;
        runner.Run(input, start, 64, output);
        RequireFinite(output, "block at frame " + std::to_string(start));
    }
    RequireParametersInRange(*host, "after fuzzing");
    // Texts of whatever values the fuzzing left.
    for (int i = 0; i < count; ++i)
        CheckTextAnswer(*host, VstOpcode::GetParamDisplay, i, VstTextSize::ParamText,
                        "parameter " + std::to_string(i) + " display after fuzzing");
    host->Close();
}

// Random settings of every parameter within 0..1.
void Randomise(PluginHost& host, Random& random)
{
    for (int i = 0; i < host.Record().numParams; ++i)
        host.SetParameter(i, random.Unit());
}

// Check 5a: the state chunk restores parameters and sound.
void CheckStateRoundtrip(const std::string& path, const std::string& entry)
{
    const Comparison& comparison = ComparisonFor(path, entry);
    const double rate = 44100.0;
    // The reference: the settings applied to a fresh instance.
    Planar reference;
    {
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, kReferenceBlock);
        Random random(0xABCDu);
        Randomise(*host, random);
        reference = Render(*host, NoiseInput(host->Record().numInputs, kRenderFrames, 0x77u), kReferenceBlock);
        host->Close();
    }
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, rate, kReferenceBlock);
    Random random(0xABCDu);
    Randomise(*host, random);
    const std::vector<float> saved = ReadParameters(*host);
    std::string error;
    std::vector<unsigned char> chunk;
    Require(host->GetChunk(chunk, error), error);
    Random other(0x9999u);
    Randomise(*host, other);
    Require(host->SetChunk(chunk, error), error);
    const std::vector<float> restored = ReadParameters(*host);
    for (std::size_t i = 0; i < saved.size(); ++i)
        Require(restored[i] == saved[i], "parameter " + std::to_string(i) + " is " +
                                             Number(static_cast<double>(restored[i])) + " after restoring, was " +
                                             Number(static_cast<double>(saved[i])));
    const Planar output = Render(*host, NoiseInput(host->Record().numInputs, kRenderFrames, 0x77u), kReferenceBlock);
    host->Close();
    RequireSame(output, reference, "output after restoring", comparison);
}

// Check 5b: damaged chunks neither crash nor leave a parameter out of range,
// and the instance keeps processing.
void CheckDamagedChunks(const std::string& path, const std::string& entry)
{
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, 64);
    std::string error;
    std::vector<unsigned char> good;
    Require(host->GetChunk(good, error), error);
    Random random(0xD00Du);
    const Planar input = NoiseInput(host->Record().numInputs, 64, 0x42u);
    BlockRunner runner(*host, 64);

    auto offer = [&](std::vector<unsigned char> bytes, const std::string& what) {
        // Copied into a buffer of exactly its size, so a read past it is a read past the heap block.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
        if (!bytes.empty())
            std::memcpy(exact.get(), bytes.data(), bytes.size());
        host->Dispatch(VstOpcode::SetChunk, 0, static_cast<std::intptr_t>(bytes.size()), exact.get());
        RequireParametersInRange(*host, "after " + what);
        Planar output;
        runner.Run(input, 0, 64, output);
        RequireFinite(output, "processing after " + what);
    };

    offer({}, "an empty chunk");
    host->Dispatch(VstOpcode::SetChunk, 0, 0, nullptr);
    RequireParametersInRange(*host, "after a null chunk");
    const std::size_t step = std::max<std::size_t>(1, good.size() / 512);
    for (std::size_t length = 0; length < good.size(); length += step)
        offer(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(length)),
              "a chunk cut to " + std::to_string(length) + " bytes");
    {
        std::vector<unsigned char> longer = good;
        for (int i = 0; i < 65536; ++i)
            longer.push_back(static_cast<unsigned char>(random.Next()));
        offer(longer, "an oversized chunk");
    }
    for (int trial = 0; trial < 200; ++trial)
    {
        std::vector<unsigned char> bytes(random.Next() % 4096);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random.Next());
        offer(bytes, "random chunk " + std::to_string(trial));
    }
    for (int trial = 0; trial < 300 && !good.empty(); ++trial)
    {
        std::vector<unsigned char> bytes = good;
        for (int flips = 1 + static_cast<int>(random.Next() % 8); flips > 0; --flips)
            bytes[random.Next() % bytes.size()] = static_cast<unsigned char>(random.Next());
        offer(bytes, "damaged chunk " + std::to_string(trial));
    }
    host->Close();
}

// Any subnormal sample, named.
void RequireNoDenormals(const Planar& audio, const std::string& what)
{
    for (std::size_t c = 0; c < audio.size(); ++c)
    {
        for (std::size_t i = 0; i < audio[c].size(); ++i)
            Require(std::fpclassify(audio[c][i]) != FP_SUBNORMAL,
                    what + ": channel " + std::to_string(c) + " frame " + std::to_string(i) + " is subnormal");
    }
}

float Peak(const Planar& audio, std::size_t from)
{
    float peak = 0.0f;
    for (const std::vector<float>& channel : audio)
    {
        for (std::size_t i = from; i < channel.size(); ++i)
            peak = std::max(peak, std::fabs(channel[i]));
    }
    return peak;
}

// Check 6a: silence in gives finite, normal (or zero) output.
void CheckSilence(const std::string& path, const std::string& entry)
{
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, kReferenceBlock);
    const Planar silence(static_cast<std::size_t>(host->Record().numInputs), std::vector<float>(88200, 0.0f));
    const Planar output = Render(*host, silence, kReferenceBlock);
    host->Close();
    RequireFinite(output, "silence");
    RequireNoDenormals(output, "silence");
}

// Check 6b: after a burst of noise, silence in decays to silence out
// (below -120 dBFS within 30 s) without passing through denormals.
void CheckDecay(const std::string& path, const std::string& entry)
{
    const long rate = 44100;
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, static_cast<double>(rate), kReferenceBlock);
    const int inputs = host->Record().numInputs;
    Planar input = NoiseInput(inputs, rate / 2, 0x31337u);
    for (std::vector<float>& channel : input)
        channel.resize(static_cast<std::size_t>(rate) * 30, 0.0f);
    const Planar output = Render(*host, input, kReferenceBlock);
    host->Close();
    RequireFinite(output, "decay");
    RequireNoDenormals(output, "decay");
    const float tail = Peak(output, static_cast<std::size_t>(rate) * 29);
    Require(tail < 1e-6f, "the last second after 29.5 s of silence peaks at " + Number(static_cast<double>(tail)));
}

// Check 6c: one block of NaN or infinity, then finite input: every later
// block is finite.
void CheckBadInputRecovery(const std::string& path, const std::string& entry)
{
    static const struct
    {
        float value;
        const char* name;
    } kBad[] = {{std::numeric_limits<float>::quiet_NaN(), "NaN"},
                {std::numeric_limits<float>::infinity(), "infinity"},
                {-std::numeric_limits<float>::infinity(), "-infinity"}};
    for (const auto& bad : kBad)
    {
        std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 44100.0, 256);
        const long frames = 256 * 200;
        Planar input = NoiseInput(host->Record().numInputs, frames, 0xAAAAu);
        const long badStart = 256 * 20;
        for (std::vector<float>& channel : input)
        {
            for (long i = badStart; i < badStart + 256; i += 7)
                channel[static_cast<std::size_t>(i)] = bad.value;
        }
        const Planar output = Render(*host, input, 256);
        host->Close();
        Planar after(output.size());
        for (std::size_t c = 0; c < output.size(); ++c)
            after[c].assign(output[c].begin() + badStart + 256, output[c].end());
        RequireFinite(after, std::string("after a block with ") + bad.name + " (counted from the next block)");
    }
}

// Check 7: a second thread moves parameters while the audio thread runs.
void CheckSecondThread(const std::string& path, const std::string& entry)
{
    std::unique_ptr<PluginHost> host = OpenInstance(path, entry, 48000.0, 64);
    const int count = host->Record().numParams;
    const long frames = 64 * 3000;
    const Planar input = NoiseInput(host->Record().numInputs, frames, 0x1357u);
    BlockRunner runner(*host, 64);
    std::atomic<bool> done(false);
    std::atomic<long> changes(0);
    PluginHost* shared = host.get();
    std::thread editor([&] {
        Random random(0x2468u);
        while (!done.load() && count > 0)
        {
            const int index = static_cast<int>(random.Next() % static_cast<std::uint32_t>(count));
            shared->SetParameter(index, random.Unit());
            (void)shared->GetParameter(index);
            changes.fetch_add(1);
            if ((random.Next() & 15) == 0)
                std::this_thread::yield();
        }
    });
    std::string failure;
    try
    {
        for (long start = 0; start < frames; start += 64)
        {
            Planar output;
            runner.Run(input, start, 64, output);
            const std::string where = FirstNonFinite(output);
            if (!where.empty())
            {
                failure = "block at frame " + std::to_string(start) + ": " + where;
                break;
            }
        }
    }
    catch (...)
    {
        done.store(true);
        editor.join();
        throw;
    }
    done.store(true);
    editor.join();
    Require(failure.empty(), failure);
    RequireParametersInRange(*host, "after the second thread's changes");
    host->Close();
}

struct Counts
{
    int passed = 0;
    int failed = 0;
    // Selection: with listing set, Run only records each check's name; with
    // only not empty, Run skips the checks it does not name.
    bool listing = false;
    std::vector<std::string> names;
    std::vector<std::string> only;
};

template <typename Check>
void Run(Counts& counts, const std::string& name, Check check)
{
    if (counts.listing)
    {
        counts.names.push_back(name);
        return;
    }
    if (!counts.only.empty() && std::find(counts.only.begin(), counts.only.end(), name) == counts.only.end())
        return;
    std::string reason;
    try
    {
        check();
    }
    catch (const CheckFailure& failure)
    {
        reason = failure.reason.empty() ? "failed" : failure.reason;
    }
    catch (const std::exception& failure)
    {
        reason = std::string("exception: ") + failure.what();
    }
    catch (...)
    {
        reason = "unexpected exception";
    }
    for (char& c : reason)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    if (reason.empty())
    {
        ++counts.passed;
        std::printf("ok %s\n", name.c_str());
    }
    else
    {
        ++counts.failed;
        std::printf("FAIL %s: %s\n", name.c_str(), reason.c_str());
    }
    std::fflush(stdout);
}

// The battery, in its order; Counts decides which checks run.
void RunChecks(Counts& counts, const std::string& path, const std::string& entry)
{
    Run(counts, "open and close 50 instances", [&] { CheckOpenClose(path, entry); });
    Run(counts, "4 instances at once", [&] { CheckConcurrentInstances(path, entry); });
    Run(counts, "scan requests", [&] { CheckScanRequests(path, entry); });
    for (double rate : kRates)
        Run(counts, "block sizes at " + Number(rate) + " Hz", [&] { CheckRate(path, entry, rate); });
    Run(counts, "host block larger than announced", [&] { CheckLargerThanAnnounced(path, entry); });
    Run(counts, "parameter fuzzing", [&] { CheckParameterFuzz(path, entry); });
    Run(counts, "state round trip", [&] { CheckStateRoundtrip(path, entry); });
    Run(counts, "damaged state chunks", [&] { CheckDamagedChunks(path, entry); });
    Run(counts, "silence", [&] { CheckSilence(path, entry); });
    Run(counts, "decay to silence", [&] { CheckDecay(path, entry); });
    Run(counts, "recovery after NaN and infinity", [&] { CheckBadInputRecovery(path, entry); });
    Run(counts, "parameter changes from a second thread", [&] { CheckSecondThread(path, entry); });
}
} // namespace

int RunValidate(const std::string& path, const std::string& entry, const std::vector<std::string>& only)
{
    Counts counts;
    if (!only.empty())
    {
        // Every selected name must be a check's, or nothing runs.
        counts.listing = true;
        RunChecks(counts, path, entry);
        for (const std::string& name : only)
        {
            if (std::find(counts.names.begin(), counts.names.end(), name) == counts.names.end())
            {
                std::string known;
                for (const std::string& check : counts.names)
                    known += (known.empty() ? "\"" : ", \"") + check + "\"";
                throw std::invalid_argument("unknown check \"" + name + "\" (checks: " + known + ")");
            }
        }
        counts.listing = false;
        counts.only = only;
    }
    RunChecks(counts, path, entry);
    std::printf("%d passed, %d failed\n", counts.passed, counts.failed);
    return counts.failed == 0 ? 0 : 1;
}
