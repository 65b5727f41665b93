#include "effects/compressor/CompressorMath.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using namespace Zentrice::CompressorMath;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(CompressorMath, TruncationGivesMinusTwoPow31OutsideTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float x;
        std::int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.99f, 1},
        {-1.99f, -1},
        {2147483520.0f, 2147483520}, // largest float below 2^31
        {2147483648.0f, kMin},       // 2^31: outside
        {3e9f, kMin},
        {-2147483648.0f, kMin}, // -2^31: inside, and exactly -2^31
        {-2147483904.0f, kMin}, // next float below -2^31: outside
        {-2147483520.0f, -2147483520},
        {inf, kMin},
        {-inf, kMin},
        {nan, kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateToInt32(c.x), c.expected) << c.x;
}

TEST(CompressorMath, IntegerHelpersCoverTheWholeRange)
{
    // Leading zeros in steps of 16, 8, 4, 2, 1: a negative c has none, and
    // both 0 and 1 give 31 (the steps cannot count a 32nd).
    const struct
    {
        std::int32_t c;
        int zeros;
    } zeros[] = {
        {kMin, 0}, {-1, 0},      {0, 31},       {1, 31},         {2, 30},
        {3, 30},   {0xFFFF, 16}, {0x10000, 15}, {0x40000000, 1}, {0x7FFFFFFF, 1},
    };
    for (const auto& z : zeros)
        EXPECT_EQ(LeadingZeroSteps(z.c), z.zeros) << z.c;

    EXPECT_EQ(PowerOfTwoInt32(0), 1);
    EXPECT_EQ(PowerOfTwoInt32(30), 0x40000000);
    EXPECT_EQ(PowerOfTwoInt32(31), kMin); // 2^31 wraps

    const struct
    {
        std::int32_t v;
        int n;
        std::int32_t expected;
    } shifts[] = {
        {kMin, 24, -128}, // -2^31 / 2^24
        {-1, 31, -1},     {-(1 << 24), 24, -1}, {0x1F000000, 24, 31}, {0x7FFFFFFF, 31, 0}, {12345, 0, 12345},
    };
    for (const auto& s : shifts)
        EXPECT_EQ(ShiftRightArithmetic(s.v, s.n), s.expected) << s.v << " >> " << s.n;
}

TEST(CompressorMath, LevelDetector)
{
    // Below 1e-18 the level is fixed.
    EXPECT_EQ(LevelFromPeak(0.0f), -0.4978245f);
    EXPECT_EQ(LevelFromPeak(9e-19f), -0.4978245f);
    // K = 1: C * 2^31 = 2^31 is outside, c = -2^31, e = 0, w = 1:
    // N = (1 * 1) * 0.014945003 + (0 * -0.015614955 - 0.013760858).
    EXPECT_EQ(LevelFromPeak(1.0f), 0.014945003f + (0.0f * -0.015614955f - 0.013760858f));
    // K = 0.5: C = 0.25, c = 2^29, e = 2, w = 4: N = 1 * 0.014945003 + (2 * -0.015614955 - 0.013760858).
    EXPECT_EQ(LevelFromPeak(0.5f), 0.014945003f + (2.0f * -0.015614955f - 0.013760858f));
    // K = 2^-16: C * 2^31 = 2^-1, c = 0, e = 31, w = -2^31: N = -0.5 * 0.014945003 + (31 * -0.015614955 - 0.013760858).
    EXPECT_EQ(LevelFromPeak(0x1p-16f), -0.5f * 0.014945003f + (31.0f * -0.015614955f - 0.013760858f));
    // A NaN peak: c = -2^31, e = 0, and the NaN carries through.
    EXPECT_TRUE(std::isnan(LevelFromPeak(std::numeric_limits<float>::quiet_NaN())));
    // About 0.015615 * log2(K^2) across the range (within the linear term's error).
    for (float k = 1e-4f; k < 1.0f; k *= 1.37f)
        EXPECT_NEAR(LevelFromPeak(k), 0.015615f * std::log2(k * k), 0.0015f) << k;
}

TEST(CompressorMath, GainFromEnvelope)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float envelope;
        float gain;
    } cases[] = {
        {0.0f, 1.0f},                // q = 0
        {1.0f / 128.0f, 0.5f},       // q = 2^24: h = 1, t = 0
        {3.0f / 128.0f, 0.125f},     // h = 3
        {31.0f / 128.0f, -0x1p-31f}, // h = 31: 1 / (float)(1 << 31) = -2^-31
        {0.25f, 1.0f},               // q = 2^29: h = 32 & 31 = 0
        {1.0f, 1.0f},                // q outside: -2^31, h = -128 & 31 = 0, t = 0
        {-1.0f / 128.0f, -0x1p-31f}, // q = -2^24: h = -1 & 31 = 31
        {nan, 1.0f},                 // q = -2^31
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(GainFromEnvelope(c.envelope)), Bits(c.gain)) << c.envelope;

    // Halfway through a halving: q = 2^23, t = 2^30 * 2^-31 = 0.5:
    // G = (0.5 * 0.171573 - 0.671573) * 0.5 + 1.
    EXPECT_EQ(GainFromEnvelope(0.5f / 128.0f), (0.5f * 0.171573f - 0.671573f) * 0.5f + 1.0f);
    // Close to 2^(-128 E) over the envelopes the compressor reaches.
    for (float e = 0.0f; e < 0.2f; e += 0.00037f)
        EXPECT_NEAR(std::log2(GainFromEnvelope(e)), -128.0f * e, 0.01f) << e;
}

TEST(CompressorMath, DenormalRoundingIsSkippedOnlyWhereItChangesNothing)
{
    auto rounded = [](float v) { return (v + kDenormalGuard) - kDenormalGuard; };
    // Every float of the three binades above the skip limit, both signs.
    for (std::uint32_t bits = Bits(kGuardNeutral); bits < Bits(0x1p-30f); ++bits)
    {
        for (const float v : {FromBits(bits), -FromBits(bits)})
        {
            ASSERT_EQ(Bits(rounded(v)), Bits(v)) << v;
            ASSERT_EQ(Bits(RoundDenormal(v)), Bits(v));
        }
    }
    // Below the limit the rounding itself runs; above, random samples.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any(0, 0xFFFFFFFFu);
    for (int i = 0; i < 200000; ++i)
    {
        const float v = FromBits(any(random));
        const float expected = rounded(v);
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(RoundDenormal(v)));
        else
            ASSERT_EQ(Bits(RoundDenormal(v)), Bits(expected)) << v;
    }
    for (const float v : {0.0f, -0.0f, 1e-20f, -1e-20f, 1e-18f, 3e-18f, 0x1p-34f, -0x1p-34f})
        EXPECT_EQ(Bits(RoundDenormal(v)), Bits(rounded(v))) << v;
    EXPECT_EQ(RoundDenormal(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

} // namespace
