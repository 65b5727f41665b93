// The SSE2 kernels against the plain ones, bit for bit, over every chunk
// length, and neither touching a value outside its buffers.
#include "effects/compressor/CompressorKernel.h"
#include "effects/compressor/CompressorMapping.h"
#include "effects/compressor/OmbriskCompressorDsp.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using EffectTesting::Bits;
using namespace Zentrice;
using namespace Zentrice::CompressorKernel;

constexpr double kPi = 3.14159265358979323846;
// A quiet NaN with a payload no computation here produces.
constexpr std::uint32_t kSentinel = 0x7FC0DEADu;
constexpr int kGuardFloats = 8; // two vectors' worth on either side

// The bits are copied out so that NaNs can be compared by payload; a float comparison would find
// no NaN equal to anything, itself included.
std::uint32_t BitsAt(const float* p)
{
    std::uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}

// n floats between two guard bands of sentinels; `misalign` floats more in
// front take the data off the 16-byte grid.
class Guarded
{
public:
    // Storage holds 2 * kGuardFloats + misalign + n floats, with the data starting after the front
    // guard and the misalign padding: for n = 5 and misalign 3 that is 24 floats, the data at 11
    // to 15.
    explicit Guarded(int n, int misalign = 0)
        : mStorage(static_cast<std::size_t>(2 * kGuardFloats + misalign + n)), mFirst(kGuardFloats + misalign), mSize(n)
    {
        // The data area starts as sentinels too, so a value a kernel fails to write shows up as
        // the sentinel when outputs are compared.
        for (float& v : mStorage)
            std::memcpy(&v, &kSentinel, sizeof v);
    }
    float* Data() { return mStorage.data() + mFirst; }
    const float* Data() const { return mStorage.data() + mFirst; }
    float& operator[](int i) { return Data()[i]; }

    // Every value outside the n still holds the sentinel.
    bool GuardsIntact() const
    {
        // The misalign padding counts as guard, so a write just before the data is caught even
        // when it lands in the padding.
        for (int i = 0; i < static_cast<int>(mStorage.size()); ++i)
        {
            const bool inside = i >= mFirst && i < mFirst + mSize;
            if (!inside && BitsAt(&mStorage[static_cast<std::size_t>(i)]) != kSentinel)
                return false;
        }
        return true;
    }

private:
    std::vector<float> mStorage;
    int mFirst;
    int mSize;
};

// Compared as bit patterns: NaNs with equal payloads match, while +0 and -0 differ.
bool SameBits(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (BitsAt(a + i) != BitsAt(b + i))
            return false;
    return true;
}

// Ints are compared directly and floats by their bits, so a NaN in a ramp matches only the same
// NaN.
bool SameRamp(const LinearRamp& a, const LinearRamp& b)
{
    return a.length == b.length && a.remaining == b.remaining && Bits(a.target) == Bits(b.target) &&
           Bits(a.current) == Bits(b.current) && Bits(a.increment) == Bits(b.increment);
}

// Covers every State field the kernels carry from chunk to chunk, so a state that differs after
// any frame shows up here.
bool SameState(const State& a, const State& b)
{
    return Bits(a.attackState) == Bits(b.attackState) && Bits(a.envelope) == Bits(b.envelope) &&
           Bits(a.smallestGain) == Bits(b.smallestGain) && SameRamp(a.inputGain, b.inputGain) &&
           SameRamp(a.outputGain, b.outputGain);
}

// A ramp at `current` on its way to `target` with `remaining` steps to go.
LinearRamp Ramp(float current, float target, int remaining)
{
    // The increment is always a full 512-step glide's step, whatever remaining says, so a smaller
    // remaining stands for a glide already partway through; length keeps its default.
    LinearRamp ramp;
    ramp.current = current;
    ramp.target = target;
    ramp.remaining = remaining;
    ramp.increment = (target - current) / 512.0f;
    return ramp;
}

// Everything is mapped at 48 kHz. The ratio is first turned into r = 1 - 1/ratio, so 4:1 gives r =
// 0.75 and R = 0.375. The attack complement is a + 1, the same sum SetParam stores.
Settings TypicalSettings(double thresholdDb, double ratio, double attackMs, double releaseS)
{
    const float a = CompressorAttackCoefficient(attackMs, 48000.0);
    return {CompressorThresholdFromDb(thresholdDb), CompressorRatioFactor(1.0 - 1.0 / ratio), a, a + 1.0f,
            CompressorReleaseMultiplier(releaseS, 48000.0)};
}

enum class Signal
{
    kMusic,     // two partials up to +3.5 dBFS: over 0 dBFS, the cap on K
    kSilence,   // only the noise: below 1e-18, the fixed level
    kSweep,     // 2^-70 to 2^4 within 256 frames: every leading-zero count
    kNonFinite, // NaN and infinities at prime strides in either channel
    kBursts,    // loud and quiet by turns: S above and below E
};

// The samples depend only on the index i, so the two kernels, and the two engines, each get the
// same input, and the engine test keeps a signal running across blocks by passing the running
// frame count.
void Fill(Signal signal, int i, float& l, float& r)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    switch (signal)
    {
    case Signal::kMusic:
    case Signal::kNonFinite:
        l = static_cast<float>(1.5 * std::sin(2 * kPi * 220.0 * i / 48000.0) + 0.7 * std::sin(0.31 * i));
        r = static_cast<float>(-0.9 * std::sin(2 * kPi * 1870.0 * i / 48000.0 + 1.0));
        if (signal == Signal::kNonFinite)
        {
            // Later assignments win where strides coincide: at i = 59 (59 % 7 = 3 and 59 % 17 = 8)
            // the left NaN is replaced by infinity, and i % 13 == 6 puts NaN in both channels.
            if (i % 7 == 3)
                l = nan;
            if (i % 11 == 5)
                r = nan;
            if (i % 13 == 6)
                l = r = nan;
            if (i % 17 == 8)
                l = inf;
            if (i % 19 == 9)
                r = -inf;
        }
        break;
    case Signal::kSilence:
        l = r = 0.0f;
        break;
    case Signal::kSweep:
        // The exponent is -70 + floor(74i / 256): -70 at i = 0, -33 at i = 128, 4 at i = 256. The
        // mantissa steps through 1.0 to 1.8 with i % 5, and the sign alternates from frame to
        // frame.
        l = std::ldexp(1.0f + static_cast<float>(i % 5) / 5.0f, -70 + (i * 74) / 256) * ((i & 1) ? 1.0f : -1.0f);
        r = 0.5f * l;
        break;
    case Signal::kBursts:
        // The level switches every five frames between 0.9 and 1e-3; the right channel is the
        // negative, so both channels give the same peak.
        l = (i / 5) % 2 ? 0.9f : 1e-3f;
        r = -l;
        break;
    }
}

struct KernelCase
{
    std::string name;
    Settings settings;
    State state;
    Signal signal;
    bool inPlace;
    // The same offset is used for all four sample buffers.
    int misalign; // of the inputs and outputs
};

std::vector<KernelCase> KernelCases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LinearRamp unity = Ramp(1.0f, 1.0f, 0);
    const Settings gentle = TypicalSettings(-30.0, 4.0, 5.0, 0.05);
    // An attack of 0 ms and a release of 0 s map to the instant values -0 and 0; 100:1 gives R =
    // 0.99 / 2 = 0.495.
    const Settings hard = TypicalSettings(-96.0, 100.0, 0.0, 0.0);
    // Envelopes beyond a quarter, where the gain's exponent wraps.
    const Settings deep{-8.0f, 0.495f, -0.99f, 0.01f, 0.9995f};
    // An infinite R makes the attack's drive infinite, or NaN when the overshoot is 0.
    const Settings infiniteRatio{gentle.threshold, std::numeric_limits<float>::infinity(), gentle.attack,
                                 gentle.attackComplement, gentle.release};
    return {
        {"music, gains held", gentle, {0.0f, 0.0f, 1.0f, unity, Ramp(2.0f, 2.0f, 0)}, Signal::kMusic, false, 0},
        {"music, both gains gliding, the input's glide ending inside the chunk",
         gentle,
         {0.01f, 0.02f, 2.0f, Ramp(0.5f, 1.0f, 37), Ramp(0.0f, 1.5f, 512)},
         Signal::kMusic,
         false,
         1},
        {"music, only the output gain gliding, in place",
         hard,
         {0.0f, 0.0f, 1.0f, unity, Ramp(1.0f, 0.25f, 300)},
         Signal::kMusic,
         true,
         0},
        {"silence with a tiny envelope (the denormal rounding)",
         TypicalSettings(-60.0, 4.0, 10.0, 0.1),
         {1e-20f, -3e-19f, 1.0f, unity, unity},
         Signal::kSilence,
         false,
         0},
        {"level sweep at 100:1 and -96 dB",
         hard,
         {0.0f, 0.0f, 2.0f, Ramp(16.0f, 16.0f, 0), unity},
         Signal::kSweep,
         false,
         3},
        {"bursts: the envelope rising and falling",
         TypicalSettings(-20.0, 8.0, 1.0, 0.01),
         {0.05f, 0.3f, 1.0f, unity, unity},
         Signal::kBursts,
         true,
         2},
        {"envelope beyond a quarter and below zero",
         deep,
         {0.4f, -1.0f / 128.0f, 1.0f, unity, unity},
         Signal::kBursts,
         false,
         0},
        {"non-finite samples", gentle, {0.0f, 0.1f, 1.0f, Ramp(0.0f, 1.0f, 200), unity}, Signal::kNonFinite, false, 1},
        {"non-finite state and ratio", infiniteRatio, {nan, nan, 0.5f, unity, unity}, Signal::kMusic, false, 0},
        {"input gain 0: K = 0 leaves the smallest gain",
         gentle,
         {0.0f, 0.2f, 0.75f, Ramp(0.0f, 0.0f, 0), unity},
         Signal::kMusic,
         false,
         0},
    };
}

// One run of a kernel over fresh, guarded buffers.
struct KernelRun
{
    // The run's noise buffer gets the first 2 * frames table values (left and right for each
    // frame), read from the table's start just as a freshly filled engine reads them. In place,
    // the outputs point at the inputs, and outL and outR are then only checked for untouched
    // guards.
    KernelRun(const KernelCase& c, int frames, const CompressorNoiseTable& noiseTable)
        : inL(frames, c.misalign), inR(frames, c.misalign), outL(frames, c.misalign), outR(frames, c.misalign),
          noise(2 * frames), inputPeaks(frames), outputPeaks(frames), state(c.state), frames(frames)
    {
        for (int i = 0; i < frames; ++i)
            Fill(c.signal, i, inL[i], inR[i]);
        std::memcpy(noise.Data(), noiseTable.Values(), sizeof(float) * 2 * static_cast<std::size_t>(frames));
        float* left = c.inPlace ? inL.Data() : outL.Data();
        float* right = c.inPlace ? inR.Data() : outR.Data();
        // Left input, right input, left output, right output, noise, input peaks, output peaks:
        // the same order ProcessThrough uses.
        buffers = {inL.Data(), inR.Data(), left, right, noise.Data(), inputPeaks.Data(), outputPeaks.Data()};
    }

    bool GuardsIntact() const
    {
        return inL.GuardsIntact() && inR.GuardsIntact() && outL.GuardsIntact() && outR.GuardsIntact() &&
               noise.GuardsIntact() && inputPeaks.GuardsIntact() && outputPeaks.GuardsIntact();
    }

    Guarded inL, inR, outL, outR, noise, inputPeaks, outputPeaks;
    Buffers buffers;
    State state;
    int frames;
};

TEST(CompressorKernel, Sse2MatchesPlainOverEveryChunkLength)
{
    // Both kernels read this one table, so any difference in their outputs comes from the kernels
    // alone.
    const CompressorNoiseTable noiseTable;
    for (const KernelCase& c : KernelCases())
    {
        SCOPED_TRACE(c.name);
        // Lengths from 0 up to the full chunk, so the empty chunk and every remainder after whole
        // vectors are covered.
        for (int frames = 0; frames <= kMaxFrames; ++frames)
        {
            SCOPED_TRACE(frames);
            // Each length starts from fresh runs, so no state carries over from the previous
            // length.
            KernelRun plain(c, frames, noiseTable);
            KernelRun fast(c, frames, noiseTable);
            RunPlain(c.settings, plain.state, plain.buffers, frames);
            RunSse2(c.settings, fast.state, fast.buffers, frames);
            ASSERT_TRUE(SameBits(plain.buffers.outL, fast.buffers.outL, frames));
            ASSERT_TRUE(SameBits(plain.buffers.outR, fast.buffers.outR, frames));
            ASSERT_TRUE(SameBits(plain.inputPeaks.Data(), fast.inputPeaks.Data(), frames));
            ASSERT_TRUE(SameBits(plain.outputPeaks.Data(), fast.outputPeaks.Data(), frames));
            ASSERT_TRUE(SameState(plain.state, fast.state));
            ASSERT_TRUE(plain.GuardsIntact());
            ASSERT_TRUE(fast.GuardsIntact());
        }
    }
}

TEST(CompressorKernel, EveryCaseReachesTheBranchItIsFor)
{
    // The table above is only worth its name if its cases do what they say:
    // a full chunk of each, through the plain kernel.
    const CompressorNoiseTable noiseTable;
    const std::vector<KernelCase> cases = KernelCases();
    std::vector<KernelRun> runs;
    // With the space reserved, emplace_back never moves runs that were already built.
    runs.reserve(cases.size()); // the runs' buffers stay where they are
    for (const KernelCase& c : cases)
    {
        runs.emplace_back(c, kMaxFrames, noiseTable);
        RunPlain(c.settings, runs.back().state, runs.back().buffers, kMaxFrames);
    }
    // Only the left output is searched.
    auto anyOutput = [](const KernelRun& run, auto predicate) {
        for (int i = 0; i < run.frames; ++i)
            if (predicate(run.buffers.outL[i]))
                return true;
        return false;
    };
    // Music compresses (the smallest gain falls well below 1).
    EXPECT_LT(runs[0].state.smallestGain, 0.5f);
    // The glides moved on: the input's ended, the output's runs on.
    EXPECT_EQ(runs[1].state.inputGain.remaining, 0);
    // For this to hold, kMaxFrames must be at most 512, since the output's glide started with 512
    // steps.
    EXPECT_EQ(runs[1].state.outputGain.remaining, 512 - kMaxFrames);
    // Silence gives only the noise, times gain 1.
    EXPECT_EQ(runs[3].buffers.outL[kMaxFrames - 1], noiseTable.Values()[2 * (kMaxFrames - 1)]);
    // Non-finite samples come out non-finite somewhere.
    EXPECT_TRUE(anyOutput(runs[7], [](float v) { return !std::isfinite(v); }));
    // A non-finite ratio keeps S NaN.
    EXPECT_TRUE(std::isnan(runs[8].state.attackState));
    // K = 0 throughout: the smallest gain stays.
    EXPECT_EQ(runs[9].state.smallestGain, 0.75f);
}

TEST(CompressorKernel, LargestPeakSse2MatchesPlainAndTheMaximum)
{
    std::uint32_t seed = 99;
    for (int count = 0; count <= 300; ++count)
    {
        SCOPED_TRACE(count);
        for (const int misalign : {0, 1, 3})
        {
            Guarded peaks(count, misalign);
            for (int i = 0; i < count; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                // Mostly small values, some exact zeros and one large value
                // in a varying position.
                peaks[i] = (seed >> 28) == 0 ? 0.0f : static_cast<float>(seed >> 8) * 0x1p-30f;
            }
            if (count > 0)
                peaks[static_cast<int>(seed % static_cast<std::uint32_t>(count))] = 3.0f;
            // An empty range must give 0, the value both implementations are held to.
            const float expected = count == 0 ? 0.0f : *std::max_element(peaks.Data(), peaks.Data() + count);
            EXPECT_EQ(Bits(LargestPeakPlain(peaks.Data(), count)), Bits(expected));
            EXPECT_EQ(Bits(LargestPeakSse2(peaks.Data(), count)), Bits(expected));
            EXPECT_TRUE(peaks.GuardsIntact());
        }
    }
}

// ---------------------------------------------------------------------------
// The whole engine: Process (SSE2) against ProcessPlain.

struct EnginePair
{
    // The two engines get the same records and parameters, and then differ only in the kernel
    // forms they process with.
    EnginePair()
    {
        for (int e = 0; e < 2; ++e)
        {
            dsp[e].SetMeterRecord(&record[e]);
            EXPECT_TRUE(dsp[e].Init());
        }
    }
    void Set(OmbriskCompressorDsp::ParamId id, float value)
    {
        dsp[0].SetParam(id, value);
        dsp[1].SetParam(id, value);
    }
    // A smallest gain of 2.0 is overwritten with 1.0 by Init, so the comparisons below see the
    // engines' own values.
    DspMeterRecord record[2] = {{{-1, -1}, 2.0f}, {{-1, -1}, 2.0f}};
    OmbriskCompressorDsp dsp[2];
};

TEST(CompressorKernel, ProcessMatchesProcessPlainOverEveryBlockSize)
{
    EnginePair pair;
    pair.Set(OmbriskCompressorDsp::kInputGainId, CompressorGainFromDb(6.0));
    pair.Set(OmbriskCompressorDsp::kOutputGainId, CompressorGainFromDb(-3.0));
    pair.Set(OmbriskCompressorDsp::kThresholdId, CompressorThresholdFromDb(-30.0));
    pair.Set(OmbriskCompressorDsp::kRatioId, CompressorRatioFactor(0.75));
    pair.Set(OmbriskCompressorDsp::kAttackId, CompressorAttackCoefficient(2.0, 48000.0));
    pair.Set(OmbriskCompressorDsp::kReleaseId, CompressorReleaseMultiplier(0.02, 48000.0));
    const Signal signals[] = {Signal::kMusic, Signal::kBursts, Signal::kSilence, Signal::kNonFinite, Signal::kSweep};
    int frame = 0;
    // Block sizes 0 to 300 in turn, 45 150 frames in all, so chunking is tested at every size,
    // including blocks longer than one chunk.
    for (int frames = 0; frames <= 300; ++frames)
    {
        SCOPED_TRACE(frames);
        // Now and then the gains glide again, and the power switch goes off
        // and on (the indicators then stop and start from 0).
        if (frames % 37 == 0)
            pair.Set(OmbriskCompressorDsp::kInputGainId, frames % 74 == 0 ? 0.5f : 2.0f);
        if (frames % 41 == 0)
            pair.Set(OmbriskCompressorDsp::kOutputGainId, frames % 82 == 0 ? 0.25f : 1.0f);
        // Off at blocks 0, 106 and 212, on at 53, 159 and 265, so the run starts disabled.
        if (frames % 53 == 0)
            for (OmbriskCompressorDsp& dsp : pair.dsp)
                dsp.SetEnabled(frames % 106 != 0);

        // The signal changes every 20 blocks and cycles through all five.
        const Signal signal = signals[(frames / 20) % 5];
        // In place on every third block, with misalignment from 0 to 3 floats in turn.
        const bool inPlace = frames % 3 == 0;
        const int misalign = frames % 4;
        Guarded inL[2] = {Guarded(frames, misalign), Guarded(frames, misalign)};
        Guarded inR[2] = {Guarded(frames, misalign), Guarded(frames, misalign)};
        Guarded outL[2] = {Guarded(frames, misalign), Guarded(frames, misalign)};
        Guarded outR[2] = {Guarded(frames, misalign), Guarded(frames, misalign)};
        for (int e = 0; e < 2; ++e)
            for (int i = 0; i < frames; ++i)
                Fill(signal, frame + i, inL[e][i], inR[e][i]);
        int done[2];
        for (int e = 0; e < 2; ++e)
        {
            float* in[2] = {inL[e].Data(), inR[e].Data()};
            float* out[2] = {inPlace ? inL[e].Data() : outL[e].Data(), inPlace ? inR[e].Data() : outR[e].Data()};
            OmbriskCompressorDsp& dsp = pair.dsp[e];
            // Engine 0 goes through Process and engine 1 through ProcessPlain; both must report
            // the full block.
            done[e] = e == 0 ? dsp.Process(in, 2, out, 2, frames) : dsp.ProcessPlain(in, 2, out, 2, frames);
        }
        ASSERT_EQ(done[0], frames);
        ASSERT_EQ(done[1], frames);
        // Each entry points at the pair of buffers that hold the results for that channel: the
        // inputs when in place, else the outputs.
        Guarded* results[2] = {inPlace ? inL : outL, inPlace ? inR : outR};
        for (Guarded* result : results)
            ASSERT_TRUE(SameBits(result[0].Data(), result[1].Data(), frames));
        for (int e = 0; e < 2; ++e)
            ASSERT_TRUE(inL[e].GuardsIntact() && inR[e].GuardsIntact() && outL[e].GuardsIntact() &&
                        outR[e].GuardsIntact());
        ASSERT_EQ(Bits(pair.dsp[0].AttackState()), Bits(pair.dsp[1].AttackState()));
        ASSERT_EQ(Bits(pair.dsp[0].Envelope()), Bits(pair.dsp[1].Envelope()));
        ASSERT_EQ(Bits(pair.record[0].smallestGain), Bits(pair.record[1].smallestGain));
        // The indicator states must agree too, since RunIndicatorOver feeds both sides from the
        // kernels' peaks.
        ASSERT_EQ(pair.record[0].state[0], pair.record[1].state[0]);
        ASSERT_EQ(pair.record[0].state[1], pair.record[1].state[1]);
        // Equal read positions show that both engines cut the block into the same chunks and
        // wrapped the noise at the same frame.
        ASSERT_EQ(pair.dsp[0].Noise().ReadIndex(), pair.dsp[1].Noise().ReadIndex());
        // The running frame keeps each signal going from block to block.
        frame += frames;
    }
    // The run wrapped the noise table many times (45 150 frames, 2048 a turn).
    EXPECT_GT(frame, 20 * CompressorNoiseTable::kSize / 2);
}

} // namespace
