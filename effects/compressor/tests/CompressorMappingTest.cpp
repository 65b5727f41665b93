#include "effects/compressor/CompressorMapping.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using EffectTesting::Bits;
using namespace Zentrice;

struct ModelCurvePoint
{
    double db;
    std::uint32_t input, left, right, s, e;
    double reduction;
};
#include "tests/reference/compressor_model.inc"

TEST(CompressorMapping, ValuesAsTheEngineTakesThem)
{
    EXPECT_EQ(CompressorGainFromDb(0.0), 1.0f);
    EXPECT_FLOAT_EQ(CompressorGainFromDb(-20.0), 0.1f);
    EXPECT_FLOAT_EQ(CompressorGainFromDb(20.0), 10.0f);
    EXPECT_EQ(CompressorGainFromDb(-2000.0), 0.0f);       // no lower limit: underflows to 0
    EXPECT_EQ(CompressorThresholdFromDb(-40.0), -0.625f); // -40 / 64
    EXPECT_EQ(CompressorRatioFactor(0.75), 0.375f);       // 4:1
    // The top of the range, 0.99, and the value one step below it both go
    // through float 0.99.
    for (double top : {0.99, 0.9899999999999999})
        EXPECT_EQ(CompressorRatioFactor(top), static_cast<float>(static_cast<double>(0.99f) * 0.5)) << top;

    // The model's values for 4:1 at -40 dBFS, 10 ms and 0.1 s at 48 kHz.
    const double gains[2] = {0.0, 0.0};
    const float mapped[6] = {
        CompressorGainFromDb(gains[0]),
        CompressorGainFromDb(gains[1]),
        CompressorThresholdFromDb(-40.0),
        CompressorRatioFactor(1.0 - 1.0 / 4.0),
        CompressorAttackCoefficient(10.0, 48000.0),
        CompressorReleaseMultiplier(0.1, 48000.0),
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Bits(mapped[i]), kModelParams[i]) << i;
}

TEST(CompressorMapping, TimeConstantsFollowTheRate)
{
    // One time constant is 480 frames at 48 kHz and 960 at 96 kHz.
    EXPECT_FLOAT_EQ(CompressorAttackCoefficient(10.0, 48000.0), -std::exp(-1.0f / 480.0f));
    EXPECT_FLOAT_EQ(CompressorAttackCoefficient(10.0, 96000.0), -std::exp(-1.0f / 960.0f));
    EXPECT_FLOAT_EQ(CompressorReleaseMultiplier(0.5, 44100.0), std::exp(-1.0f / 22050.0f));
    EXPECT_FLOAT_EQ(CompressorReleaseMultiplier(0.5, 96000.0), std::exp(-1.0f / 48000.0f));

    // Zero time: instant (exp(-inf) = 0).
    EXPECT_EQ(Bits(CompressorAttackCoefficient(0.0, 48000.0)), Bits(-0.0f));
    EXPECT_EQ(CompressorReleaseMultiplier(0.0, 48000.0), 0.0f);

    // A rate or time a host could send that gives no positive frame count
    // must not make the smoothing run away: the coefficients stay in
    // [-1, 0] and [0, 1] (here: instant).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[][2] = {{10.0, 0.0}, {10.0, -48000.0}, {-5.0, 48000.0}, {10.0, nan}, {nan, 48000.0}};
    for (const auto& b : bad)
    {
        EXPECT_EQ(Bits(CompressorAttackCoefficient(b[0], b[1])), Bits(-0.0f)) << b[0] << " ms at " << b[1];
        EXPECT_EQ(CompressorReleaseMultiplier(b[0] / 1000.0, b[1]), 0.0f) << b[0] << " ms at " << b[1];
    }
    // An infinite rate: infinitely many frames, the coefficient at its limit.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CompressorAttackCoefficient(10.0, inf), -1.0f);
    EXPECT_EQ(CompressorReleaseMultiplier(0.1, inf), 1.0f);
}

} // namespace
