/*
 * Checks OmbriskCompressorDsp bit for bit against Reference, a plain per-frame version of the same
 * steps, and against tables from an external model. Per frame, Reference adds a value from a noise
 * table, glides the input gain and meters the input. It then measures the louder gained channel,
 * runs the attack state S and envelope E, turns E into a gain G, and applies G with the glided
 * output gain before metering the output. RunScenario feeds Reference and an Engine the same
 * blocks and parameter changes, comparing output, S, E and the meter record after every block. The
 * remaining tests probe silence, edge parameters, lifecycle, non-finite recovery and range ends.
 */
#include "effects/compressor/OmbriskCompressorDsp.h"
#include "effects/tests/FloatBits.h"
#include "effects/compressor/CompressorMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using namespace Zentrice;

// One row of kModelCurve from the included model file: the level in dB, then raw float bit
// patterns for the input sample, the last left and right outputs, S and E, and the expected
// reduction in dB.
struct ModelCurvePoint
{
    double db;
    std::uint32_t input, left, right, s, e;
    double reduction;
};
#include "tests/reference/compressor_model.inc"

using Id = OmbriskCompressorDsp::ParamId;

// Same bits, or both NaN.
bool SameFloat(float a, float b)
{
    // Comparing bits keeps +0 and -0 apart; the NaN branch accepts any two NaNs, whose payloads
    // need not match.
    return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

// ---------------------------------------------------------------------------
// Plain per-frame reference of the engine, written from the algorithm with
// its own integer arithmetic (64-bit, no shifts of negative values), one
// frame at a time, no vectors.
class Reference
{
public:
    // Fills the 4096-entry table from a 32-bit linear congruential sequence starting at b = 1;
    // unsigned wraparound supplies the mod 2^32.
    Reference()
    {
        std::uint32_t b = 1;
        for (float& v : table)
        {
            b = b * 1234567u + 890123u;
            // The mask keeps the sign and some mantissa bits and the OR forces the exponent field,
            // so every entry lands in the magnitude range the NoiseTable test checks for the
            // engine's table.
            v = FromBits((b & 0x9E7F0000u) | 0x1E000000u);
        }
    }

    // Linear glide over 512 frames. Start glides from wherever current is, so a change mid-glide
    // continues from the partial value. Before any Start, remaining is 0 and Step returns the
    // target 0, which silences everything.
    struct Ramp
    {
        int remaining = 0;
        float target = 0.0f, current = 0.0f, increment = 0.0f;
        void Start(float t)
        {
            target = t;
            // Example: current 0, Start(1) gives increment 1/512, and the 512th Step returns 1.
            increment = (t - current) / 512.0f;
            remaining = 512;
        }
        float Step()
        {
            if (remaining > 0)
            {
                current += increment;
                --remaining;
                return current;
            }
            // Once the glide ends, Step returns target exactly rather than the accumulated
            // current; current keeps any rounding and becomes the start of the next glide.
            return target;
        }
    };

    // Level meter: keeps the peak over 64 frames, classes it as 0 (below 1e-4), 2 (above 0.971628)
    // or 1, and publishes a higher class at once. A lower class is published only after hold runs
    // out.
    struct Indicator
    {
        int published = 0, state = 0, hold = 0, count = 0;
        float peak = 0.0f;
        void Frame(float x)
        {
            ++count;
            if (x > peak)
                peak = x;
            if (count % 64 != 0)
                return;
            const int window = peak < 1e-4f ? 0 : (peak > 0.971628f ? 2 : 1);
            peak = 0.0f;
            // hold drops only on lower windows, and an equal window leaves it as it is. After a
            // publish, 1000 lower windows bring it to 0 and the 1001st publishes: at least 64064
            // frames.
            if (window > state || (window < state && hold == 0))
            {
                state = published = window;
                hold = 1000;
            }
            else if (window < state)
            {
                --hold;
            }
        }
    };

    // Truncates toward zero; NaN, infinities and anything outside the int32 range give INT32_MIN,
    // without the undefined behaviour of a direct cast. NaN fails both comparisons. Example: C = 1
    // gives 2^31, which is out of range, so the result is INT32_MIN.
    static std::int32_t Trunc(float x)
    {
        const double d = x;
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(static_cast<std::int64_t>(d));
    }

    // Counts leading zero bits by doubling until 2^31 is reached; a negative value (top bit set)
    // gives 0 and zero gives 31, not 32. Example: c = 2^29 doubles twice, so the result is 2.
    static int LeadingZeros(std::int32_t c)
    {
        if (c < 0)
            return 0;
        if (c == 0)
            return 31;
        int e = 0;
        for (std::int64_t v = c; v < 0x80000000LL; v *= 2)
            ++e;
        return e;
    }

    // (float) of 2^n held in an int32: 2^31 is -2^31 there.
    static float PowerOfTwoAsInt(int n) { return n == 31 ? -2147483648.0f : static_cast<float>(std::int64_t{1} << n); }

    // Ids 0 and 1 start 512-frame glides of the input and output gain; ids 2 to 5 take effect on
    // the next frame; any other id is ignored.
    void SetParam(int id, float v)
    {
        switch (id)
        {
        case 0:
            gainIn.Start(v);
            break;
        case 1:
            gainOut.Start(v);
            break;
        case 2:
            T = v;
            break;
        case 3:
            R = v;
            break;
        case 4:
            a = v;
            // Frame uses complement = 1 + a. With the default a = -1, complement is 0 and S keeps
            // its value 0 until an attack is set.
            complement = v + 1.0f;
            break;
        case 5:
            release = v;
            break;
        default:
            break;
        }
    }

    // Must be called once per frame in stream order, with EndBlock after each block's frames,
    // because the noise index, the ramps, the meters and S and E all carry over.
    void Frame(float inL, float inR, float& outL, float& outR)
    {
        // The noise goes in before the input gain on every frame, so silence still yields a tiny
        // signal; the index walks pairs and wraps after 2048 frames.
        const float L = inL + table[index];
        const float Rt = inR + table[index + 1];
        index += 2;
        if (index == 4096)
            index = 0;
        const float gIn = gainIn.Step();
        // The input meter sees the noisy samples before the input gain, with NaN counted as 0 and
        // infinity kept.
        input.Frame(std::max(std::isnan(Rt) ? 0.0f : std::fabs(Rt), std::isnan(L) ? 0.0f : std::fabs(L)));
        const float xL = L * gIn, xR = Rt * gIn;
        // A NaN in xL fails the comparison and K takes the right channel. A NaN in xR also fails
        // it, and K becomes |xR|, which is NaN. So only a right-channel NaN reaches K.
        float K = std::fabs(xL) > std::fabs(xR) ? std::fabs(xL) : std::fabs(xR);
        float N;
        // Peaks above 1 are measured as 1 but are not limited.
        if (K > 1.0f)
            K = 1.0f;
        // Below 1e-18, zero included, N is a fixed floor instead of the scaled log path.
        if (K < 1e-18f)
        {
            N = -0.4978245f;
        }
        else
        {
            // c = K^2 scaled by 2^31 and truncated; e is its leading zero count, and 2^e * C falls
            // in [0.5, 1). Example: K = 0.5 gives C = 0.25, c = 2^29 and e = 2, so 4 * C = 1. K =
            // 1 gives INT32_MIN, so e = 0.
            const float C = K * K;
            const std::int32_t c = Trunc(C * 2147483648.0f);
            const int e = LeadingZeros(c);
            N = (PowerOfTwoAsInt(e) * C) * 0.014945003f + (static_cast<float>(e) * -0.015614955f - 0.013760858f);
        }
        // over is how far the measured level lies above the threshold T, in the threshold's scaled
        // units, floored at 0.
        float over = N * 0.7525f * 4.0f - T;
        if (over < 0.0f)
            over = 0.0f;
        // One-pole attack stage: input R * 0.166 * over * (1 + a), feedback -a * S.
        S = ((R * 0.166f) * over) * complement - S * a;
        // Adding and removing 1e-18 turns values too small to change 1e-18 into exactly 0, so a
        // decaying S reaches 0.
        S = (S + 1e-18f) - 1e-18f;
        // E rises a fifth of the gap toward S per frame and otherwise scales by release. With
        // release 0, E becomes 0 on the first frame where S <= E.
        if (S > E)
            E = (S - E) * 0.2f + E;
        else
            E = E * release;
        E = (E + 1e-18f) - 1e-18f;
        // q = E * 2^31 truncated. high is floor(q / 2^24), computed with positive remainders
        // instead of shifts; h is its low 5 bits and t = low / 2^24 lies in [0, 1).
        const std::int32_t q = Trunc(E * 2147483648.0f);
        const std::int64_t high = (static_cast<std::int64_t>(q) - ((q % 16777216 + 16777216) % 16777216)) / 16777216;
        const int h = static_cast<int>(((high % 32) + 32) % 32);
        const std::int64_t low = ((static_cast<std::int64_t>(q) % 16777216) + 16777216) % 16777216;
        const float t = static_cast<float>(low * 128) * 0x1p-31f;
        // The quadratic gives 1 at t = 0 and 0.5 at t = 1, so G halves per step of high and joins
        // up across steps. Examples: E = 0 gives G = 1; E = 2^-7 gives q = 2^24, h = 1 and G =
        // 0.5. E = 0.25 gives high = 32, h = 0 and G = 1.
        const float G = (1.0f / PowerOfTwoAsInt(h)) * ((t * 0.171573f - 0.671573f) * t + 1.0f);
        // For finite nonzero K, U is about |G|. K = 0 gives 0/0 = NaN, the comparison fails, and
        // silent frames leave smallest at 1.
        const float U = std::fabs(G * K / K);
        if (U < smallest)
            smallest = U;
        // The output gain glides independently of the input gain; the output meter sees the final
        // samples.
        const float gOut = gainOut.Step();
        outL = xL * (gOut * G);
        outR = xR * (gOut * G);
        output.Frame(std::max(std::isnan(outR) ? 0.0f : std::fabs(outR), std::isnan(outL) ? 0.0f : std::fabs(outL)));
    }

    // The engine clears a gain computer that went non-finite after a block.
    void EndBlock()
    {
        // Any non-finite S or E clears both, only at block ends; this is why the Reference must
        // run the same block sizes as the engine.
        if (!std::isfinite(S) || !std::isfinite(E))
            S = E = 0.0f;
    }

    // 4096 floats: 2048 stereo frames of noise.
    float table[4096];
    int index = 0;
    Ramp gainIn, gainOut;
    Indicator input, output;
    float T = 0.0f, R = 0.0f, a = -1.0f, complement = 0.0f, release = 0.0f, S = 0.0f, E = 0.0f;
    // Lowest U seen since construction, compared with the record's smallestGain after each block.
    float smallest = 1.0f;
};

// An engine with its meter record, initialised as the plug-in does.
struct Engine
{
    // The record is attached before Init; InitResetAndSwitchingOff then finds smallest gain 1 and
    // states 0 in it.
    Engine()
    {
        dsp.SetMeterRecord(&record);
        EXPECT_TRUE(dsp.Init());
    }
    void Set(int id, float v) { dsp.SetParam(static_cast<std::int16_t>(id), v); }
    // 4:1 at -40 dBFS, 10 ms, 0.1 s at 48 kHz, 0 dB gains (the model's values).
    void SetModelParams()
    {
        // kModelParams holds raw bit patterns for ids 0 to 5.
        for (int id = 0; id < 6; ++id)
            Set(id, FromBits(kModelParams[id]));
    }
    // Through Process, or with plain set through ProcessPlain.
    void Run(std::vector<float>& l, std::vector<float>& r, std::vector<float>& outL, std::vector<float>& outR,
             bool plain = false)
    {
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {outL.data(), outR.data()};
        const int frames = static_cast<int>(l.size());
        // On a frame-count mismatch, ASSERT_EQ returns from Run early and the test fails.
        ASSERT_EQ(plain ? dsp.ProcessPlain(in, 2, out, 2, frames) : dsp.Process(in, 2, out, 2, frames), frames);
    }
    // Starting values differ from what Init leaves (states 0, gain 1), so a record Init did not
    // write would show up.
    DspMeterRecord record{{-1, -1}, 2.0f};
    OmbriskCompressorDsp dsp;
};

// ---------------------------------------------------------------------------
// Engine against the reference, sample for sample.

struct Scenario
{
    std::string name;
    int frames;
    // Block sizes are used in turn and repeat; the last block is cut to the frames left.
    std::vector<int> blocks;                                              // cycled
    std::function<void(int, float&, float&)> signal;                      // frame -> input
    // Called before each block with the block index, to change parameters on both sides at the
    // same frame.
    std::function<void(int, std::mt19937&, Reference&, Engine&)> atBlock; // block index
    // When set, the input vectors also serve as the output buffers.
    bool inPlace = false;
};

// Setting both sides together makes each change take effect at the same frame.
void SetBoth(Reference& ref, Engine& eng, int id, float v)
{
    ref.SetParam(id, v);
    eng.Set(id, v);
}

// Converts user units through the mapping helpers. The ratio is passed as the reduction per dB:
// 4:1 gives 1 - 1/4 = 0.75.
void SetTypical(Reference& ref, Engine& eng, float inDb, float outDb, float thresholdDb, float ratio, float attackMs,
                float releaseS, double rate)
{
    SetBoth(ref, eng, Id::kInputGainId, CompressorGainFromDb(inDb));
    SetBoth(ref, eng, Id::kOutputGainId, CompressorGainFromDb(outDb));
    SetBoth(ref, eng, Id::kThresholdId, CompressorThresholdFromDb(thresholdDb));
    SetBoth(ref, eng, Id::kRatioId, CompressorRatioFactor(1.0 - 1.0 / ratio));
    SetBoth(ref, eng, Id::kAttackId, CompressorAttackCoefficient(attackMs, rate));
    SetBoth(ref, eng, Id::kReleaseId, CompressorReleaseMultiplier(releaseS, rate));
}

constexpr double kPi = 3.14159265358979323846;

// The time base assumes 48 kHz. The envelope runs from 0.05 to 0.95, so peaks stay below 0.95 *
// (0.7 + 0.25) = 0.9025; the channel index shifts the 220 Hz phase by 1 radian.
float Music(int i, int channel)
{
    // Two partials and a slow envelope that crosses the threshold.
    const double t = i / 48000.0;
    const double env = 0.5 + 0.45 * std::sin(2 * kPi * 3.0 * t);
    return static_cast<float>(env *
                              (0.7 * std::sin(2 * kPi * 220.0 * t + channel) + 0.25 * std::sin(2 * kPi * 1870.0 * t)));
}

void RunScenario(const Scenario& sc, bool plain)
{
    SCOPED_TRACE(sc.name + (plain ? " (plain kernels)" : ""));
    Reference ref;
    Engine eng;
    // A fixed seed gives the Process and ProcessPlain runs the same random parameters.
    std::mt19937 random(1234);
    int done = 0;
    for (int block = 0; done < sc.frames; ++block)
    {
        // Example: with 20000 frames and the odd sizes, the last block takes only what remains.
        const int n = std::min(sc.blocks[block % sc.blocks.size()], sc.frames - done);
        if (sc.atBlock)
            sc.atBlock(block, random, ref, eng);
        std::vector<float> l(n), r(n), outL(n), outR(n), refL(n), refR(n);
        for (int i = 0; i < n; ++i)
            sc.signal(done + i, l[i], r[i]);
        // The Reference runs the whole block and then EndBlock, matching where the engine clears
        // non-finite state.
        for (int i = 0; i < n; ++i)
            ref.Frame(l[i], r[i], refL[i], refR[i]);
        ref.EndBlock();
        if (sc.inPlace)
        {
            // l and r are overwritten in place, so they are copied out for the comparison.
            eng.Run(l, r, l, r, plain);
            outL = l;
            outR = r;
        }
        else
        {
            eng.Run(l, r, outL, outR, plain);
        }
        for (int i = 0; i < n; ++i)
        {
            // Stops at the first frame that differs, printing both sides.
            ASSERT_TRUE(SameFloat(outL[i], refL[i]) && SameFloat(outR[i], refR[i]))
                << "frame " << done + i << ": " << outL[i] << " " << outR[i] << " expected " << refL[i] << " "
                << refR[i];
        }
        // State and meters are checked after every block, so a difference that does not yet show
        // in the output is still caught.
        ASSERT_TRUE(SameFloat(eng.dsp.AttackState(), ref.S)) << "block " << block;
        ASSERT_TRUE(SameFloat(eng.dsp.Envelope(), ref.E)) << "block " << block;
        ASSERT_EQ(Bits(eng.record.smallestGain), Bits(ref.smallest)) << "block " << block;
        ASSERT_EQ(eng.record.state[0], ref.input.published) << "block " << block;
        ASSERT_EQ(eng.record.state[1], ref.output.published) << "block " << block;
        done += n;
    }
}

// Process and ProcessPlain alike.
TEST(OmbriskCompressorDsp, MatchesThePerFrameAlgorithmBitForBit)
{
    // Sizes of 1 to 7 and around 256 and 512 put block edges at every point of the 512-frame
    // glides and the 64-frame meter windows.
    const std::vector<int> odd = {1, 2, 3, 5, 7, 64, 255, 256, 257, 511, 512, 1000, 4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Scenario> scenarios = {
        {"music at 4:1 through odd block sizes (noise wraps, gains glide)", 20000, odd,
         [](int i, float& l, float& r) {
             l = Music(i, 0);
             r = Music(i, 1);
         },
         [](int b, std::mt19937&, Reference& ref, Engine& eng) {
             if (b == 0)
                 SetTypical(ref, eng, /*inDb=*/0, /*outDb=*/0, -30, 4, 5, 0.05, 48000);
         }},
        {"level sweep from 2^-70 to 2^4 at 100:1 and -96 dB",
         16384,
         {512, 37},
         [](int i, float& l, float& r) {
             // The exponent is -70 + floor((i % 8192) * 74 / 8192), which peaks at -70 + 73 = 3. A
             // wobble below 2 keeps the level under 2^4.
             const float level = std::ldexp(1.0f, -70 + (i % 8192) * 74 / 8192);
             const float wobble = 1.0f + static_cast<float>(i % 97) / 97.0f;
             // The left channel alternates its sign every frame.
             l = level * wobble * ((i & 1) ? 1.0f : -1.0f);
             r = level / wobble;
         },
         [](int b, std::mt19937&, Reference& ref, Engine& eng) {
             if (b == 0)
                 SetTypical(ref, eng, 24, -24, -96, 100, 0.1, 0.01, 44100);
         }},
        {"parameters change at every block, gains restart mid-glide",
         30000,
         {300, 129, 700, 33},
         [](int i, float& l, float& r) {
             l = 1.5f * Music(i, 0);
             r = -Music(i + 17, 1);
         },
         [](int, std::mt19937& random, Reference& ref, Engine& eng) {
             std::uniform_real_distribution<float> u(0.0f, 1.0f);
             // New random values every block, with blocks shorter than 512, so gain glides restart
             // before they end.
             SetTypical(ref, eng, -24 + 48 * u(random), -24 + 48 * u(random), -60 * u(random), 1 + 99 * u(random),
                        500 * u(random), 2 * u(random), 48000);
         }},
        {"non-finite samples in either channel",
         6000,
         {256, 101, 3, 7},
         [nan, inf](int i, float& l, float& r) {
             l = Music(i, 0);
             r = Music(i, 1);
             // Prime strides, so they land in every position of a block.
             if (i % 97 == 10)
                 l = nan;
             if (i % 89 == 20)
                 r = nan;
             if (i % 101 == 30)
                 l = r = nan;
             // Infinite samples are clamped to K = 1 when they reach the detector.
             if (i % 103 == 40)
                 l = inf;
             if (i % 107 == 50)
                 r = -inf;
         },
         [](int b, std::mt19937&, Reference& ref, Engine& eng) {
             if (b == 0)
                 SetTypical(ref, eng, 6, /*outDb=*/0, -30, 8, 1, 0.1, 48000);
         }},
        {"envelope beyond a quarter: the exponent wraps as written",
         8000,
         {512, 3},
         [](int i, float& l, float& r) {
             // 0.9 for 2000 of every 3000 frames, then 1e-3; the right channel is its negative.
             l = (i % 3000 < 2000) ? 0.9f : 1e-3f;
             r = -l;
         },
         [](int b, std::mt19937&, Reference& ref, Engine& eng) {
             if (b == 0)
             {
                 // Raw engine values, bypassing the mapping helpers, chosen so that E grows past a
                 // quarter.
                 SetBoth(ref, eng, Id::kInputGainId, 1.0f);
                 SetBoth(ref, eng, Id::kOutputGainId, 1.0f);
                 SetBoth(ref, eng, Id::kThresholdId, -8.0f); // -512 dB
                 SetBoth(ref, eng, Id::kRatioId, 0.495f);
                 SetBoth(ref, eng, Id::kAttackId, -0.99f);
                 SetBoth(ref, eng, Id::kReleaseId, 0.9995f);
             }
         }},
        {"in place",
         5000,
         {512, 61},
         [](int i, float& l, float& r) {
             l = Music(i, 1);
             r = Music(i, 0);
         },
         [](int b, std::mt19937&, Reference& ref, Engine& eng) {
             if (b == 0)
                 SetTypical(ref, eng, /*inDb=*/0, 3, -20, 3, 20, 0.3, 96000);
         },
         true},
    };
    // Each scenario runs twice, through Process and through ProcessPlain, each time with a fresh
    // Reference and Engine.
    for (const Scenario& sc : scenarios)
        for (const bool plain : {false, true})
            RunScenario(sc, plain);
}

// ---------------------------------------------------------------------------
// Independent expected values from tests/reference/compressor_model.py.

TEST(OmbriskCompressorDsp, StaticCurveAt48kHzMatchesTheModel)
{
    // A fresh engine for each point, so earlier levels leave no state behind.
    for (const ModelCurvePoint& point : kModelCurve)
    {
        SCOPED_TRACE(point.db);
        Engine eng;
        eng.SetModelParams();
        std::vector<float> l(512), r(512), outL(512), outR(512);
        for (int done = 0; done < kModelCurveFrames; done += 512)
        {
            const int n = std::min(512, kModelCurveFrames - done);
            // assign also shrinks the vectors for a shorter last block.
            l.assign(n, FromBits(point.input));
            r = l;
            outL.resize(n);
            outR.resize(n);
            eng.Run(l, r, outL, outR);
        }
        EXPECT_EQ(Bits(outL.back()), point.left);
        EXPECT_EQ(Bits(outR.back()), point.right);
        EXPECT_EQ(Bits(eng.dsp.AttackState()), point.s);
        EXPECT_EQ(Bits(eng.dsp.Envelope()), point.e);

        // The curve itself: nothing below the threshold; above it about
        // 0.75 dB of reduction per dB (4:1): 7.5 dB at -30 dBFS, 30 dB at 0;
        // a peak above 0 dBFS is measured as 0 dBFS but not limited.
        const double reduction = 20.0 * std::log10(static_cast<double>(outL.back()) / FromBits(point.input));
        // Points at or below the -40 dBFS threshold must pass unchanged.
        if (point.db <= -40.0)
        {
            EXPECT_EQ(outL.back(), FromBits(point.input));
        }
        if (point.db == -30.0)
        {
            EXPECT_NEAR(reduction, -7.6, 0.15);
        }
        if (point.db >= 0.0)
        {
            EXPECT_NEAR(reduction, -30.0, 0.25);
        }
        EXPECT_NEAR(reduction, point.reduction, 0.01);
    }
}

TEST(OmbriskCompressorDsp, AttackAndReleaseTimesAt48kHz)
{
    Engine eng;
    eng.SetModelParams();
    // The first curve point serves as the quiet level; loud is -20 dBFS.
    const float quiet = FromBits(kModelCurve[0].input); // -60 dBFS
    const float loud = static_cast<float>(std::pow(10.0, -20.0 / 20.0));
    std::vector<float> envelope;
    std::vector<float> l(1), r(1), outL(1), outR(1);
    // One frame per Run so that the envelope is sampled at every frame; the loud part lasts 48000
    // frames.
    for (int i = 0; i < 120000; ++i)
    {
        l[0] = r[0] = (i >= 24000 && i < 72000) ? loud : quiet;
        eng.Run(l, r, outL, outR);
        envelope.push_back(eng.dsp.Envelope());
    }
    // Attack counts frames to reach 63.2% of the held envelope, release frames to fall to 36.8%,
    // each about one time constant.
    const float held = envelope[72000 - 1];
    int attack = 0;
    while (envelope[24000 + attack] < 0.632f * held)
        ++attack;
    int release = 0;
    while (envelope[72000 + release] > 0.368f * held)
        ++release;
    EXPECT_EQ(attack, kModelAttackFrames);
    EXPECT_EQ(release, kModelReleaseFrames);
    // Within a few percent of the set 10 ms (480 frames) and 0.1 s (4800).
    EXPECT_NEAR(attack, 480, 480 * 0.03);
    EXPECT_NEAR(release, 4800, 4800 * 0.03);
}

// ---------------------------------------------------------------------------
// Detector, gain and lifecycle edge cases.

TEST(OmbriskCompressorDsp, NoiseTable)
{
    // Init is never called here; the table is read from a freshly constructed engine.
    const OmbriskCompressorDsp dsp;
    const float* v = dsp.Noise().Values();
    // b = 1 * 1234567 + 890123 = 2124690 = 0x00206B92; AND 0x9E7F0000 =
    // 0x00200000; OR 0x1E000000 = 0x1E200000: exponent 0x3C (2^-67),
    // mantissa 0x200000 / 2^23 = 0.25.
    EXPECT_EQ(v[0], std::ldexp(1.25f, -67));
    // Next b = 0xBB565B09 (2124690 * 1234567 + 890123 mod 2^32): 0x9E560000,
    // negative, mantissa 0x560000 / 2^23 = 0.671875.
    EXPECT_EQ(v[1], -std::ldexp(1.671875f, -67));
    // Loose bounds of 1500 to 2600 negatives out of 4096 check only that the signs are mixed.
    int negative = 0;
    for (int i = 0; i < CompressorNoiseTable::kSize; ++i)
    {
        ASSERT_GE(std::fabs(v[i]), std::ldexp(1.0f, -67));
        ASSERT_LT(std::fabs(v[i]), std::ldexp(1.0f, -66));
        negative += v[i] < 0.0f;
    }
    EXPECT_GT(negative, 1500);
    EXPECT_LT(negative, 2600);
}

TEST(OmbriskCompressorDsp, SilenceIsMeasuredAsTheFloorAndPassesTheNoise)
{
    Engine eng;
    eng.SetModelParams();
    // A threshold below the silence floor, so the noise itself gets compressed.
    eng.Set(Id::kThresholdId, CompressorThresholdFromDb(-120.0)); // far below -96 dBFS
    std::vector<float> l(48000, 0.0f), r(48000, 0.0f), outL(48000), outR(48000);
    eng.Run(l, r, outL, outR);
    // A silent frame measures N = -0.4978245, i.e. about -95.9 dBFS in the
    // threshold's units (N * 0.7525 * 4 * 64 dB), 24.1 dB over -120 dBFS: at
    // 4:1 about 0.75 * 24.1 = 18.1 dB of reduction on the noise.
    const float lastNoise = eng.dsp.Noise().Values()[(2 * 47999) % 4096];
    EXPECT_NEAR(20.0 * std::log10(outL[47999] / lastNoise), -0.75 * (-0.4978245 * 4 * 0.7525 * 64 + 120), 0.3);
    // The first 1024 frames of the same silence are reused for a second engine.
    outL.resize(1024);
    outR.resize(1024);
    l.resize(1024);
    r.resize(1024);

    Engine plain;
    plain.SetModelParams();
    plain.Run(l, r, outL, outR);
    // Below the threshold: the noise goes through with gain 1 (after the
    // input gain glides from 0), and the meters see silence.
    const float* noise = plain.dsp.Noise().Values();
    // From frame 512 the input glide is over, so the output is the raw noise; 2 * 1023 + 1 stays
    // inside the table.
    for (int i = 512; i < 1024; ++i)
    {
        ASSERT_EQ(outL[i], noise[2 * i]);
        ASSERT_EQ(outR[i], noise[2 * i + 1]);
    }
    EXPECT_EQ(plain.dsp.Envelope(), 0.0f);
    EXPECT_EQ(plain.record.smallestGain, 1.0f);
    EXPECT_EQ(plain.record.state[0], MiniDsp::kSilent);
    EXPECT_EQ(plain.record.state[1], MiniDsp::kSilent);
}

TEST(OmbriskCompressorDsp, GainComputerEdgeCases)
{
    // K is about 0.5 here, well above the model threshold.
    std::vector<float> l(4800, 0.5f), r(4800, -0.5f), outL(4800), outR(4800);

    // Frames with K = 0 (the input gain still 0 before any parameter):
    // silence out, and the smallest gain stays 1.
    {
        Engine eng;
        // No parameters, so the input gain stays at 0 and every frame has K = 0.
        eng.Run(l, r, outL, outR);
        EXPECT_EQ(eng.record.smallestGain, 1.0f);
        EXPECT_EQ(outL[4799], 0.0f);
    }
    // r = 0 keeps G at 1 once S and E have decayed.
    {
        Engine eng;
        eng.SetModelParams();
        eng.Run(l, r, outL, outR);
        EXPECT_LT(outL[4799], 0.25f);
        // Ratio 0 zeroes the input to S, so S and E decay.
        eng.Set(Id::kRatioId, 0.0f);
        for (int i = 0; i < 20; ++i)
            eng.Run(l, r, outL, outR);
        // E below 2^-31 truncates to q = 0: G is exactly 1.
        EXPECT_LT(eng.dsp.Envelope(), 0x1p-31f);
        // This engine has run 21 * 4800 frames, and the noise index follows from that count.
        EXPECT_EQ(outL[4799], 0.5f + eng.dsp.Noise().Values()[(2 * (21 * 4800 - 1)) % 4096]);
    }
    // Release 0: E drops to 0 on the first frame where S <= E.
    {
        Engine eng;
        eng.SetModelParams();
        eng.Run(l, r, outL, outR);
        EXPECT_GT(eng.dsp.Envelope(), 0.0f);
        eng.Set(Id::kReleaseId, CompressorReleaseMultiplier(0.0, 48000.0));
        eng.Set(Id::kAttackId, CompressorAttackCoefficient(0.0, 48000.0)); // S follows at once
        std::vector<float> z(1, 0.0f), zr(1, 0.0f), o1(1), o2(1);
        // A single silent frame with the attack and release set this way brings S and E to 0.
        eng.Run(z, zr, o1, o2);
        EXPECT_EQ(eng.dsp.AttackState(), 0.0f);
        EXPECT_EQ(eng.dsp.Envelope(), 0.0f);
    }
    // Ids outside 0..5 change nothing; the base's SetParams applies pairs in order.
    {
        Engine eng;
        eng.SetModelParams();
        // Ids around the valid range and the int16 extremes.
        for (const std::int16_t id : {std::int16_t{-1}, std::int16_t{6}, std::int16_t{100}, std::int16_t{-32768}})
            eng.dsp.SetParam(id, 123.0f);
        EXPECT_EQ(Bits(eng.dsp.Threshold()), kModelParams[2]);
        EXPECT_EQ(Bits(eng.dsp.RatioFactor()), kModelParams[3]);
        EXPECT_EQ(Bits(eng.dsp.AttackCoefficient()), kModelParams[4]);
        EXPECT_EQ(Bits(eng.dsp.ReleaseMultiplier()), kModelParams[5]);
        // Pairs are applied in order, so the second id-2 pair wins: -0.25.
        const DspParamPair pairs[3] = {{2, -0.5f}, {3, 0.25f}, {2, -0.25f}};
        eng.dsp.SetParams(3, pairs);
        EXPECT_EQ(eng.dsp.Threshold(), -0.25f);
        EXPECT_EQ(eng.dsp.RatioFactor(), 0.25f);
    }
}

TEST(OmbriskCompressorDsp, InitResetAndSwitchingOff)
{
    Engine eng;
    // Init: smallest gain 1.0, states 0, {input, output} order.
    EXPECT_EQ(eng.record.smallestGain, 1.0f);
    EXPECT_EQ(eng.record.state[0], 0);
    EXPECT_EQ(eng.record.state[1], 0);
    eng.SetModelParams();
    // Output gain 0 keeps the output meter silent while the input meter sees 1.0.
    eng.Set(Id::kOutputGainId, 0.0f); // silent output
    std::vector<float> l(1024, 1.0f), r(1024, 0.0f), outL(1024), outR(1024);
    eng.Run(l, r, outL, outR);
    EXPECT_EQ(eng.record.state[0], MiniDsp::kClip);
    EXPECT_EQ(eng.record.state[1], MiniDsp::kSilent);
    EXPECT_LT(eng.record.smallestGain, 1.0f);
    const float s = eng.dsp.AttackState(), e = eng.dsp.Envelope();

    // Off: the meter shows no reduction and nothing, the gain computer keeps S and E.
    eng.dsp.SetEnabled(false);
    // Switching off resets the record to no reduction and state 0 at once, but leaves S and E
    // alone.
    EXPECT_FALSE(eng.dsp.Enabled());
    EXPECT_EQ(eng.record.smallestGain, 1.0f);
    EXPECT_EQ(eng.record.state[0], 0);
    EXPECT_EQ(eng.dsp.AttackState(), s);
    EXPECT_EQ(eng.dsp.Envelope(), e);
    // While suspended the indicators stay put.
    eng.Run(l, r, outL, outR);
    EXPECT_EQ(eng.record.state[0], 0);
    eng.dsp.SetEnabled(true);
    eng.Run(l, r, outL, outR);
    EXPECT_EQ(eng.record.state[0], MiniDsp::kClip);

    // Without a meter record the engine still runs.
    OmbriskCompressorDsp bare;
    // An engine with no meter record attached must still Init, Process and Reset.
    EXPECT_TRUE(bare.Init());
    bare.SetParam(Id::kInputGainId, 1.0f);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    EXPECT_EQ(bare.Process(in, 2, out, 2, 1024), 1024);
    bare.Reset();

    // Unusable arguments: nothing happens.
    float* none[2] = {nullptr, nullptr};
    // A null input array, too few channels, null output channels, and zero or negative frame
    // counts each make Process return 0.
    EXPECT_EQ(eng.dsp.Process(nullptr, 2, out, 2, 16), 0);
    EXPECT_EQ(eng.dsp.Process(in, 1, out, 2, 16), 0);
    EXPECT_EQ(eng.dsp.Process(in, 2, none, 2, 16), 0);
    EXPECT_EQ(eng.dsp.Process(in, 2, out, 2, 0), 0);
    EXPECT_EQ(eng.dsp.Process(in, 2, out, 2, -5), 0);
}

// ---------------------------------------------------------------------------
// Non-finite state and parameter range ends.

TEST(OmbriskCompressorDsp, RecoversFromNonFiniteState)
{
    // twin runs the same input without the NaN and serves as the reference for the recovery.
    Engine eng, twin;
    eng.SetModelParams();
    twin.SetModelParams();
    std::vector<float> l(512, 0.5f), r(512, 0.5f), outL(512), outR(512), twinL(512), twinR(512);
    for (int i = 0; i < 100; ++i)
    {
        eng.Run(l, r, outL, outR);
        twin.Run(l, r, twinL, twinR);
    }
    const float compressed = outL[511];
    EXPECT_LT(compressed, 0.1f);

    // A NaN in the right channel reaches K, S and E; the block's output at
    // that frame is NaN, and after the block the gain computer starts afresh.
    r[100] = std::numeric_limits<float>::quiet_NaN();
    eng.Run(l, r, outL, outR);
    // Passing l for both channels gives twin the NaN-free version of r, which matches l at every
    // frame but 100.
    twin.Run(l, l, twinL, twinR);
    EXPECT_TRUE(std::isnan(outR[100]));
    EXPECT_EQ(eng.dsp.AttackState(), 0.0f);
    EXPECT_EQ(eng.dsp.Envelope(), 0.0f);
    r[100] = 0.5f;
    // It compresses again as if nothing had happened.
    for (int i = 0; i < 100; ++i)
    {
        eng.Run(l, r, outL, outR);
        twin.Run(l, r, twinL, twinR);
    }
    // Both engines have run the same number of frames, so their noise positions line up.
    EXPECT_FLOAT_EQ(outL[511], twinL[511]);
    EXPECT_FLOAT_EQ(eng.dsp.Envelope(), twin.dsp.Envelope());

    // A non-finite ratio makes S NaN at every frame; each block still ends
    // with a clean gain computer and the output stays finite (gain 1).
    eng.Set(Id::kRatioId, std::numeric_limits<float>::infinity());
    eng.Run(l, r, outL, outR);
    EXPECT_TRUE(std::isfinite(outL[511]));
    EXPECT_EQ(eng.dsp.Envelope(), 0.0f);
    eng.Set(Id::kRatioId, FromBits(kModelParams[3]));
    for (int i = 0; i < 100; ++i)
        eng.Run(l, r, outL, outR);
    EXPECT_FLOAT_EQ(outL[511], compressed);
}

TEST(OmbriskCompressorDsp, EveryParameterAtItsRangeEndsKeepsTheOutputFinite)
{
    // Range ends of the layout's parameters (and beyond: no input gain at
    // all, instant times), at the lowest and highest common rates.
    const double inGain[] = {-2000.0, -60.0, 24.0};
    const double outGain[] = {-2000.0, 24.0};
    const double threshold[] = {-96.0, 0.0};
    const double ratio[] = {0.0, 0.99};
    const double attackMs[] = {0.0, 0.1, 1000.0};
    const double releaseS[] = {0.0, 0.01, 10.0};
    const double rates[] = {22050.0, 192000.0};
    // Silence, music with peaks near +12 dBFS, and a 300-frame square between 1 and 1e-30 that
    // keeps attack and release busy.
    const std::function<float(int)> signals[] = {
        [](int) { return 0.0f; },
        [](int i) { return 4.0f * Music(i, 0); }, // +12 dBFS peaks
        [](int i) { return (i / 300) % 2 ? 1.0f : 1e-30f; },
    };
    std::vector<float> l(512), r(512), outL(512), outR(512);
    for (double rate : rates)
        for (double ig : inGain)
            for (double og : outGain)
                for (double th : threshold)
                    for (double ra : ratio)
                        for (double at : attackMs)
                            for (double re : releaseS)
                                for (const auto& signal : signals)
                                {
                                    Engine eng;
                                    eng.Set(Id::kInputGainId, CompressorGainFromDb(ig));
                                    eng.Set(Id::kOutputGainId, CompressorGainFromDb(og));
                                    eng.Set(Id::kThresholdId, CompressorThresholdFromDb(th));
                                    eng.Set(Id::kRatioId, CompressorRatioFactor(ra));
                                    eng.Set(Id::kAttackId, CompressorAttackCoefficient(at, rate));
                                    eng.Set(Id::kReleaseId, CompressorReleaseMultiplier(re, rate));
                                    for (int done = 0; done < 2048; done += 512)
                                    {
                                        for (int i = 0; i < 512; ++i)
                                        {
                                            l[i] = signal(done + i);
                                            // The right channel is half of the left, inverted, so
                                            // the left channel sets K unless a NaN appears.
                                            r[i] = -0.5f * l[i];
                                        }
                                        eng.Run(l, r, outL, outR);
                                        for (int i = 0; i < 512; ++i)
                                            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]))
                                                << ig << " " << og << " " << th << " " << ra << " " << at << " " << re;
                                    }
                                    ASSERT_TRUE(std::isfinite(eng.dsp.Envelope()));
                                    // The smallest recorded gain must stay within [0, 1] for every
                                    // combination.
                                    ASSERT_GE(eng.record.smallestGain, 0.0f);
                                    ASSERT_LE(eng.record.smallestGain, 1.0f);
                                }
}

} // namespace
