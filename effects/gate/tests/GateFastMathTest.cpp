// The gate's number helpers: FastLog2 and FastExp2 against the float32
// numpy model (tests/reference/gate_fastmath.py) and against the exact
// functions, the rounding helpers, the int conversion, and the plug-in's
// parameter mapping.
#include "effects/gate/QevGateDsp.h"
#include "effects/tests/FloatBits.h"

#include "effects/gate/GateSimd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
#include "tests/reference/gate_fastmath_table.inc"

using namespace Zentrice;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GateFastMath, FastLog2AndFastExp2MatchTheModelBitForBit)
{
    for (const auto& row : kFastLog2Table)
        EXPECT_EQ(Bits(FastLog2(FromBits(row[0]))), row[1]) << "x = " << FromBits(row[0]);
    for (const auto& row : kFastExp2Table)
        EXPECT_EQ(Bits(FastExp2(FromBits(row[0]))), row[1]) << "y = " << FromBits(row[0]);
    EXPECT_TRUE(std::isnan(FastLog2(kNaN)));
    EXPECT_TRUE(std::isnan(FastExp2(kNaN)));
}

// The four-lane versions take their reduction counts from the exponent in
// one go; over a sweep of every 8191st bit pattern (all signs, exponents,
// denormals, infinities and NaNs) each lane equals the scalar function.
TEST(GateFastMath, FourLaneVersionsEqualTheScalarOnesBitForBit)
{
    for (std::uint64_t start = 0; start <= 0xFFFFFFFFull; start += 4 * 8191)
    {
        alignas(16) std::uint32_t in[4];
        for (int k = 0; k < 4; ++k)
            in[k] = static_cast<std::uint32_t>(start + static_cast<std::uint64_t>(k) * 8191);
        __m128 v;
        std::memcpy(&v, in, sizeof v);
        alignas(16) float log2[4];
        alignas(16) float exp2[4];
        _mm_store_ps(log2, GateSimd::FastLog2(GateSimd::Abs(v)));
        _mm_store_ps(exp2, GateSimd::FastExp2(v));
        for (int k = 0; k < 4; ++k)
        {
            const float x = FromBits(in[k]);
            const float magnitude = FromBits(in[k] & 0x7FFFFFFFu);
            const float wantLog2 = FastLog2(magnitude);
            const float wantExp2 = FastExp2(x);
            // NaN in, NaN out (its bits may differ).
            EXPECT_TRUE(std::isnan(wantLog2) ? std::isnan(log2[k]) : Bits(log2[k]) == Bits(wantLog2))
                << std::hex << in[k];
            EXPECT_TRUE(std::isnan(wantExp2) ? std::isnan(exp2[k]) : Bits(exp2[k]) == Bits(wantExp2))
                << std::hex << in[k];
        }
    }
}

// About log2(x)/32 and 2^(32 y): within 0.014 of log2 (0.08 dB) and 1.1 %
// of 2^(32 y) over the ranges the gate uses.
TEST(GateFastMath, ApproximationsStayCloseToTheExactFunctions)
{
    for (double e = -9.0; e < 0.0; e += 0.01)
    {
        const float x = static_cast<float>(std::pow(10.0, e));
        EXPECT_NEAR(FastLog2(x) * 32.0, std::log2(static_cast<double>(x)), 0.014) << x;
    }
    for (double y = -0.999; y < 0.0; y += 0.001)
    {
        const float yf = static_cast<float>(y);
        EXPECT_NEAR(FastExp2(yf) / std::exp2(32.0 * yf), 1.0, 0.011) << y;
    }
    // A key of 0 reads -192.6592 dB, full scale and above 0 dB.
    EXPECT_EQ(FastLog2(0.0f) * QevGateDsp::kDbPerUnit, -192.6592f);
    EXPECT_EQ(FastLog2(1.0f) * QevGateDsp::kDbPerUnit, 0.0f);
    EXPECT_EQ(FastLog2(8.0f) * QevGateDsp::kDbPerUnit, 0.0f);
}

TEST(GateFastMath, RoundingHelpers)
{
    struct Case
    {
        float x, nearest, halfUp;
    };
    const Case cases[] = {
        {2.5f, 2.0f, 3.0f},
        {-2.5f, -2.0f, -2.0f},
        {0.5f, 0.0f, 1.0f},
        {-0.5f, 0.0f, 0.0f},
        {2.4f, 2.0f, 2.0f},
        {2.6f, 3.0f, 3.0f},
        {-2.6f, -3.0f, -3.0f},
        {1.5f, 1.0f, 2.0f},
        {7.0f, 7.0f, 7.0f},
        {-1e-30f, 0.0f, 0.0f},
        {3e9f, 3e9f, 3e9f},
        {-3e9f, -3e9f, -3e9f},
        {8388607.5f, 8388607.0f, 8388608.0f},
        {kInf, kInf, kInf},
        {-kInf, -kInf, -kInf},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RoundNearest(c.x), c.nearest) << c.x;
        EXPECT_EQ(RoundHalfUp(c.x), c.halfUp) << c.x;
    }
    EXPECT_TRUE(std::isnan(RoundNearest(kNaN)));
}

// Outside the int32 range and for NaN the conversion gives -2^31, in every
// build and without undefined behaviour.
TEST(GateFastMath, TruncateToInt32)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case
    {
        float x;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {-0.5f, 0},
        {2147483520.0f, 2147483520}, // largest float below 2^31
        {2147483648.0f, kMin},       // 2^31
        {-2147483648.0f, kMin},      // -2^31 itself is in range
        {-2147483904.0f, kMin},      // next float below -2^31
        {1e30f, kMin},
        {-1e30f, kMin},
        {kInf, kMin},
        {-kInf, kMin},
        {kNaN, kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToInt32(c.x), c.expected) << c.x;
}

TEST(GateFastMath, ParameterMapping)
{
    // Close threshold: 6 dB under, held at the parameter's minimum; at the
    // minimum it equals the open threshold.
    EXPECT_EQ(GateCloseThresholdFor(-40.0, -80.0), -46.0f);
    EXPECT_EQ(GateCloseThresholdFor(-77.0, -80.0), -80.0f);
    EXPECT_EQ(GateCloseThresholdFor(-80.0, -80.0), -80.0f);
    EXPECT_EQ(GateCloseThresholdFor(-74.0, -80.0), -80.0f); // -80 is not greater than -80

    // v ms per 10 dB at 48 kHz: 10000 / (v * 48000) dB per frame; the time
    // mappings follow whatever rate they are given.
    EXPECT_FLOAT_EQ(GateStepFor(1.0, 48000.0), 10000.0f / 48000.0f);
    EXPECT_FLOAT_EQ(GateStepFor(1.0, 44100.0), 10000.0f / 44100.0f);
    EXPECT_FLOAT_EQ(GateStepFor(250.0, 96000.0), 40.0f / 96000.0f);
    EXPECT_EQ(GateHoldFor(10.0, 48000.0), 480.0f);
    EXPECT_EQ(GateHoldFor(10.0, 44100.0), 441.0f);
    EXPECT_FLOAT_EQ(GateHoldFor(0.1, 44100.0), 4.41f);

    // The mode switch writes 0, 0.25, .. 1.
    const double normalised[] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.124, 0.125, 0.6249};
    const float modes[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 1.0f, 2.0f};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(GateModeFor(normalised[k]), modes[k]) << normalised[k];
}

} // namespace
