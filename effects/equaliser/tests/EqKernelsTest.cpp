// The two versions of each of the equaliser's kernels against each other,
// bit for bit, with sentinel values around every buffer that must stay.
// The cascade: samples, level, stage state and finiteness for every block
// size from 0 to 300 frames, in every state the SSE2 version treats apart
// (gliding, a glide ending inside the block, settled, short settled
// stretches, a noise read wrapping, a non-finite input). The indicators'
// peak: every length from 0 to 300 frames, with NaNs and infinities about.
#include "effects/equaliser/EqKernels.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using EffectTesting::Bits;
using Zentrice::BiquadStage;
using Zentrice::EqCascadeCache;
using Zentrice::EqNoiseTable;
using Zentrice::kEqStageCount;
using Zentrice::LevelFollower;
using Zentrice::LinearRamp;

constexpr int kLargestBlock = 300;
constexpr int kGuard = 16;
constexpr std::uint32_t kSentinel = 0x7FC0DEADu; // a NaN no computation yields

// Four stages in signal order, what the fast version keeps, and the level.
struct Cascade
{
    BiquadStage stage[kEqStageCount];
    EqCascadeCache cache;
    LevelFollower follower;

    BiquadStage* const order[kEqStageCount] = {&stage[0], &stage[1], &stage[2], &stage[3]};

    Cascade() = default;
    // The copy points at its own stages.
    Cascade(const Cascade& other)
        : stage{other.stage[0], other.stage[1], other.stage[2], other.stage[3]}, cache(other.cache),
          follower(other.follower)
    {
    }
};

// A block's channel with sentinel values before and after it.
struct GuardedChannel
{
    std::vector<float> values;
    explicit GuardedChannel(int frames) : values(static_cast<std::size_t>(frames + 2 * kGuard))
    {
        for (float& v : values)
            std::memcpy(&v, &kSentinel, sizeof v);
    }
    float* Data() { return values.data() + kGuard; }
    bool GuardsIntact(int frames) const
    {
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const bool inside = i >= kGuard && i < static_cast<std::size_t>(kGuard + frames);
            if (!inside && Bits(values[i]) != kSentinel)
                return false;
        }
        return true;
    }
};

// Equal bits, or both NaN: after a non-finite input the two versions may
// carry different NaN payloads (the operand order of a commutative
// operation decides which one survives).
bool Same(float a, float b)
{
    return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

float Signal(int i, int channel)
{
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (static_cast<float>(h % 20001u) - 10000.0f) / 9000.0f;
}

// Stable peak-like designs, a little different per stage and per call.
void Design(BiquadStage& stage, int s, float scale)
{
    const float c[5] = {(1.02f + 0.01f * static_cast<float>(s)) * scale, -1.6f * scale, 0.7f * scale,
                        -1.58f + 0.02f * static_cast<float>(s), 0.69f};
    stage.SetCoefficients(c);
}

// Runs the plain version over frames of the signal, to bring a cascade
// into a state (glides moved on, noise read positions moved).
void Advance(Cascade& c, int frames, int start)
{
    std::vector<float> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        l[static_cast<std::size_t>(i)] = Signal(start + i, 0);
        r[static_cast<std::size_t>(i)] = Signal(start + i, 1);
    }
    Zentrice::RunCascadePlain(c.order, c.cache, l.data(), r.data(), l.data(), r.data(), frames, &c.follower);
}

// The fast version's settled passes start from the cache: a settled
// cascade gets there the way the engine does, through a fast block in which
// the last glide ends.
void Settle(Cascade& c)
{
    for (int k = 0; k < 3 && !c.cache.settled; ++k)
    {
        std::vector<float> l(600, 0.1f), r(600, -0.1f);
        Zentrice::RunCascadeSse2(c.order, c.cache, l.data(), r.data(), l.data(), r.data(), 600, &c.follower);
    }
}

int FramesBeforeWrap(const Cascade& c)
{
    int n = EqNoiseTable::kSize;
    for (const BiquadStage& s : c.stage)
        n = std::min(n, (EqNoiseTable::kSize - s.Noise().ReadIndex()) / 2);
    return n;
}

struct Scenario
{
    const char* name;
    void (*prepare)(Cascade&);
    bool nonFinite = false; // a NaN and an infinity in the block's input
};

const Scenario kScenarios[] = {
    {"gliding",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Advance(c, 40, 0);
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 0.97f);
         c.stage[0].StartRamp(BiquadStage::kInputGain, 0.8f);
         c.stage[3].StartRamp(BiquadStage::kOutputGain, 1.3f);
     }},
    {"glideEndsInside",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Settle(c);
         // Stages 0 and 2 end their glides 5 frames in, stage 1's input
         // gain 457 frames in.
         for (int s = 0; s < kEqStageCount; s += 2)
             Design(c.stage[s], s, 0.95f);
         Advance(c, LinearRamp::kLength - 60, 0);
         c.stage[1].StartRamp(BiquadStage::kInputGain, 0.5f);
         Advance(c, 55, 1000);
         c.cache.settled = false;
     }},
    {"settled",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Settle(c);
     }},
    {"settledBeforeNoiseWrap",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Settle(c);
         Advance(c, FramesBeforeWrap(c) - 5, 0);
     }},
    {"glidingBeforeNoiseWrap",
     [](Cascade& c) {
         Advance(c, FramesBeforeWrap(c) - 9, 0);
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Design(c.stage[2], 2, 0.9f);
     }},
    {"settledNonFinite",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Settle(c);
     },
     true},
    {"glidingNonFinite",
     [](Cascade& c) {
         for (int s = 0; s < kEqStageCount; ++s)
             Design(c.stage[s], s, 1.0f);
         Design(c.stage[1], 1, 0.9f);
     },
     true},
};

void ExpectSameStages(const Cascade& plain, const Cascade& fast, const std::string& where)
{
    for (int s = 0; s < kEqStageCount; ++s)
    {
        const BiquadStage& a = plain.stage[s];
        const BiquadStage& b = fast.stage[s];
        ASSERT_EQ(a.Noise().ReadIndex(), b.Noise().ReadIndex()) << where << " stage " << s;
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_TRUE(Same(a.X1(c), b.X1(c))) << where << " stage " << s << " x1 " << c;
            ASSERT_TRUE(Same(a.X2(c), b.X2(c))) << where << " stage " << s << " x2 " << c;
            ASSERT_TRUE(Same(a.Y1(c), b.Y1(c))) << where << " stage " << s << " y1 " << c;
            ASSERT_TRUE(Same(a.Y2(c), b.Y2(c))) << where << " stage " << s << " y2 " << c;
        }
        for (int r = 0; r < BiquadStage::kRampCount; ++r)
        {
            ASSERT_EQ(a.Ramp(r).remaining, b.Ramp(r).remaining) << where << " stage " << s << " ramp " << r;
            ASSERT_EQ(Bits(a.Ramp(r).current), Bits(b.Ramp(r).current)) << where << " stage " << s << " ramp " << r;
            ASSERT_EQ(Bits(a.Ramp(r).target), Bits(b.Ramp(r).target)) << where << " stage " << s << " ramp " << r;
        }
    }
}

// One block through both versions from equal states, in place or from
// separate inputs; both must agree on everything and keep the guards.
void RunBlockBoth(Cascade& plain, Cascade& fast, int frames, int start, bool inPlace, bool nonFinite,
                  const std::string& where)
{
    GuardedChannel inL(frames), inR(frames), plainL(frames), plainR(frames), fastL(frames), fastR(frames);
    for (int i = 0; i < frames; ++i)
    {
        inL.Data()[i] = Signal(start + i, 0);
        inR.Data()[i] = Signal(start + i, 1);
    }
    if (nonFinite && frames > 0)
    {
        inL.Data()[frames / 2] = std::numeric_limits<float>::quiet_NaN();
        inR.Data()[frames - 1] = std::numeric_limits<float>::infinity();
    }
    if (inPlace)
    {
        plainL = inL;
        plainR = inR;
        fastL = inL;
        fastR = inR;
    }
    const float* pInL = inPlace ? plainL.Data() : inL.Data();
    const float* pInR = inPlace ? plainR.Data() : inR.Data();
    const float* fInL = inPlace ? fastL.Data() : inL.Data();
    const float* fInR = inPlace ? fastR.Data() : inR.Data();
    const bool plainFinite = Zentrice::RunCascadePlain(plain.order, plain.cache, pInL, pInR, plainL.Data(),
                                                       plainR.Data(), frames, &plain.follower);
    const bool fastFinite = Zentrice::RunCascadeSse2(fast.order, fast.cache, fInL, fInR, fastL.Data(), fastR.Data(),
                                                     frames, &fast.follower);

    ASSERT_EQ(plainFinite, fastFinite) << where;
    for (int i = 0; i < frames; ++i)
    {
        ASSERT_TRUE(Same(plainL.Data()[i], fastL.Data()[i])) << where << " left, frame " << i;
        ASSERT_TRUE(Same(plainR.Data()[i], fastR.Data()[i])) << where << " right, frame " << i;
    }
    ASSERT_TRUE(Same(plain.follower.State(), fast.follower.State())) << where << " level";
    for (GuardedChannel* channel : {&inL, &inR, &plainL, &plainR, &fastL, &fastR})
        ASSERT_TRUE(channel->GuardsIntact(frames)) << where << " guard values overwritten";
    ExpectSameStages(plain, fast, where);
}

TEST(EqKernels, CascadeSse2MatchesPlainForEveryBlockSizeAndState)
{
    int settledBlocks = 0;
    for (const Scenario& scenario : kScenarios)
    {
        Cascade prepared;
        scenario.prepare(prepared);
        for (int frames = 0; frames <= kLargestBlock; ++frames)
        {
            for (bool inPlace : {false, true})
            {
                Cascade plain(prepared);
                Cascade fast(prepared);
                settledBlocks += fast.cache.settled ? 1 : 0;
                // Three blocks: the size under test, then sizes that carry
                // the state on across the two kinds of pass.
                const int sizes[3] = {frames, 7, frames / 2 + 1};
                int start = 0;
                for (int b = 0; b < 3; ++b)
                {
                    const std::string where = std::string(scenario.name) + ", block " + std::to_string(b) + " of " +
                                              std::to_string(sizes[b]) + " frames (size " + std::to_string(frames) +
                                              (inPlace ? ", in place)" : ")");
                    RunBlockBoth(plain, fast, sizes[b], start, inPlace, scenario.nonFinite && b == 0, where);
                    if (testing::Test::HasFatalFailure())
                        return;
                    start += sizes[b];
                }
            }
        }
    }
    // The settled scenarios did reach the settled passes.
    EXPECT_GT(settledBlocks, 0);
}

// A finite block after a non-finite one: both versions report the memories
// non-finite, as the engine needs to clear them.
TEST(EqKernels, CascadeBothVersionsReportNonFiniteMemories)
{
    for (bool settled : {false, true})
    {
        Cascade plain;
        for (int s = 0; s < kEqStageCount; ++s)
            Design(plain.stage[s], s, 1.0f);
        if (settled)
            Settle(plain);
        Cascade fast(plain);
        std::vector<float> l(64, 0.25f), r(64, 0.25f);
        l[10] = std::numeric_limits<float>::infinity();
        std::vector<float> l2 = l, r2 = r;
        EXPECT_FALSE(
            Zentrice::RunCascadePlain(plain.order, plain.cache, l.data(), r.data(), l.data(), r.data(), 64, nullptr));
        EXPECT_FALSE(
            Zentrice::RunCascadeSse2(fast.order, fast.cache, l2.data(), r2.data(), l2.data(), r2.data(), 64, nullptr));
    }
}

TEST(EqKernels, LargestMagnitudeSse2MatchesPlainForEveryLength)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), -0.0f,
                              3e38f, -1e-40f};
    for (int frames = 0; frames <= kLargestBlock; ++frames)
    {
        // A loudest frame in every position of the groups of four and of
        // the rest, on either channel; specials sprinkled in some runs.
        for (int variant = 0; variant < 6; ++variant)
        {
            GuardedChannel a(frames), b(frames);
            for (int i = 0; i < frames; ++i)
            {
                a.Data()[i] = 0.5f * Signal(i + 31 * variant, 0);
                b.Data()[i] = 0.5f * Signal(i + 31 * variant, 1);
            }
            if (frames > 0)
            {
                float* loud = variant % 2 == 0 ? a.Data() : b.Data();
                loud[(variant * 7 + frames / 3) % frames] = -0.75f;
                if (variant >= 3)
                {
                    a.Data()[(variant * 5) % frames] = specials[variant % 5];
                    b.Data()[frames - 1] = specials[(variant + 2) % 5];
                }
            }
            const float plain = Zentrice::LargestMagnitudePlain(a.Data(), b.Data(), frames);
            const float fast = Zentrice::LargestMagnitudeSse2(a.Data(), b.Data(), frames);
            ASSERT_EQ(Bits(plain), Bits(fast)) << frames << " frames, variant " << variant;
            ASSERT_TRUE(a.GuardsIntact(frames) && b.GuardsIntact(frames)) << frames << " frames";
        }
    }
    // Hand-checked: the louder magnitude, NaN skipped, infinity kept.
    const float a[5] = {0.25f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.125f};
    const float b[5] = {-0.75f, 0.5f, 0.0f, -0.0f, 0.0f};
    EXPECT_EQ(Zentrice::LargestMagnitudeSse2(a, b, 5), 0.75f);
    EXPECT_EQ(Zentrice::LargestMagnitudeSse2(a + 2, b + 2, 3), 0.125f);
    const float inf[1] = {-std::numeric_limits<float>::infinity()};
    EXPECT_EQ(Zentrice::LargestMagnitudeSse2(b, inf, 1), std::numeric_limits<float>::infinity());
}

} // namespace
