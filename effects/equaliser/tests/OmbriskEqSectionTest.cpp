#include "effects/equaliser/OmbriskEqSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <memory>

namespace
{

using namespace Zentrice;

enum Kind
{
    kPeak,
    kLowShelf,
    kHighPass,
    kHighShelf,
    kLowPass,
};

const char* const kKindNames[] = {"peak", "low shelf", "high-pass", "high shelf", "low-pass"};

// Coefficients and magnitudes from tests/reference/eq_design.py. For the high
// shelf the coefficients are the double-precision values before rounding.
struct Reference
{
    Kind kind;
    float frequency, gain, q, rate;
    double coefficients[5]; // b0, b1, b2, a1, a2
    double probeHz[6];      // probeHz[3] is the frequency the design used
    double magnitude[6];
};

const Reference kReference[] = {
#include "tests/reference/eq_design_table.inc"
};

// From the same script: the corners of each band's ranges in the layout at
// every rate from 44.1 to 192 kHz, with the float64 design's magnitude at
// test frequencies from 20 Hz to 20 kHz and the bound our float
// coefficients' response is held to there.
constexpr int kMaxTestFrequencies = 48;
struct AccuracyCase
{
    Kind kind;
    float frequency, gain, q, rate;
    double boundDb;
    int count;
    double hz[kMaxTestFrequencies];
    double magnitude[kMaxTestFrequencies];
};

const AccuracyCase kAccuracy[] = {
#include "tests/reference/eq_accuracy_table.inc"
};

const float kRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};

std::unique_ptr<OmbriskEqSection> MakeSection(Kind kind, float rate)
{
    switch (kind)
    {
    case kPeak:
        return std::make_unique<OmbriskParametric>(2, 1, rate);
    case kLowShelf:
        return std::make_unique<OmbriskLF>(0, 0, rate);
    case kHighPass:
        return std::make_unique<OmbriskLF>(1, 0, rate);
    case kHighShelf:
        return std::make_unique<OmbriskHF>(0, 3, rate);
    case kLowPass:
        return std::make_unique<OmbriskHF>(1, 3, rate);
    }
    return nullptr;
}

std::unique_ptr<OmbriskEqSection> Designed(Kind kind, float hz, float dB, float q, float rate = 44100.0f)
{
    auto s = MakeSection(kind, rate);
    s->SetFrequency(hz);
    s->SetGain(dB);
    s->SetQ(q);
    s->Update();
    return s;
}

struct Coefficients
{
    float c[5];
    bool operator==(const Coefficients& o) const { return std::equal(c, c + 5, o.c); }
};

Coefficients Of(const OmbriskEqSection& s)
{
    return {{s.b0, s.b1, s.b2, s.a1, s.a2}};
}

std::ostream& operator<<(std::ostream& os, const Coefficients& k)
{
    return os << "{" << k.c[0] << ", " << k.c[1] << ", " << k.c[2] << ", " << k.c[3] << ", " << k.c[4] << "}";
}

// |H| of the designed filter at hz, in double precision.
double Magnitude(const OmbriskEqSection& s, double hz, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2;
    const std::complex<double> den = 1.0 + double(s.a1) * z1 + double(s.a2) * z2;
    return std::abs(num / den);
}

double Db(double gain)
{
    return 20.0 * std::log10(gain);
}

bool AllFinite(const OmbriskEqSection& s)
{
    return std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && std::isfinite(s.a1) &&
           std::isfinite(s.a2);
}

// Both poles inside the unit circle (exactly: 1 + a2 is formed in double).
bool Stable(const OmbriskEqSection& s)
{
    const double a1 = s.a1;
    const double a2 = s.a2;
    return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2;
}

// Reaches the high shelf's double-precision stages.
struct ShelfProbe : OmbriskHF
{
    using OmbriskHF::BilinearTransform;
    using OmbriskHF::ShelfPrototype;
};

TEST(OmbriskEqSectionTest, DesignsMatchReferenceScript)
{
    for (const Reference& r : kReference)
    {
        SCOPED_TRACE(testing::Message() << kKindNames[r.kind] << " f=" << r.frequency << " g=" << r.gain << " Q=" << r.q
                                        << " rate=" << r.rate);
        auto s = Designed(r.kind, r.frequency, r.gain, r.q, r.rate);
        const float ours[5] = {s->b0, s->b1, s->b2, s->a1, s->a2};
        // A few float roundings apart at most (tan and pow may differ by an ulp).
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(ours[i], r.coefficients[i], 1e-6 * std::max(1.0, std::fabs(r.coefficients[i]))) << "i=" << i;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(Magnitude(*s, r.probeHz[i], r.rate), r.magnitude[i], 1e-6 + 1e-4 * r.magnitude[i])
                << r.probeHz[i] << " Hz";
    }
}

TEST(OmbriskEqSectionTest, HighShelfComputesInDoublePrecision)
{
    int rows = 0;
    for (const Reference& r : kReference)
    {
        if (r.kind != kHighShelf)
            continue;
        ++rows;
        SCOPED_TRACE(testing::Message() << "f=" << r.frequency << " g=" << r.gain << " rate=" << r.rate);
        double numerator[3], denominator[3], z[6];
        const float gain = std::min(std::max(r.gain, -18.0f), 18.0f);
        ShelfProbe::ShelfPrototype(static_cast<float>(r.probeHz[3]), gain, numerator, denominator);
        ShelfProbe::BilinearTransform(numerator, denominator, r.rate, z);
        EXPECT_EQ(z[3], 1.0);
        const double ours[5] = {z[0], z[1], z[2], z[4], z[5]};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(ours[i], r.coefficients[i], 1e-12 * std::fabs(r.coefficients[i])) << "i=" << i;
    }
    EXPECT_GT(rows, 0);
}

// Within 0.1 dB of the float64 design at every rate, from 20 Hz to 20 kHz,
// over the layout's ranges. Where a design's coefficient sums
// (b0 + b1 + b2, 1 + a1 + a2) come to only a few float steps (the low band
// at 20 Hz and the first peak at 40 Hz, at 88.2 kHz and up) no float
// coefficients hold 0.1 dB; there the bound is what half a float step in
// either sum changes, which storing the design keeping those sums stays
// within and rounding each coefficient alone does not.
TEST(OmbriskEqSectionTest, StoredDesignsFollowTheDoublePrecisionDesignAtEveryRate)
{
    int cases[std::size(kRates)] = {};
    for (const AccuracyCase& c : kAccuracy)
    {
        SCOPED_TRACE(testing::Message() << kKindNames[c.kind] << " f=" << c.frequency << " g=" << c.gain << " Q=" << c.q
                                        << " rate=" << c.rate);
        auto s = Designed(c.kind, c.frequency, c.gain, c.q, c.rate);
        EXPECT_TRUE(Stable(*s)) << Of(*s);
        ASSERT_LE(c.count, kMaxTestFrequencies);
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR(Db(Magnitude(*s, c.hz[i], c.rate)), Db(c.magnitude[i]), c.boundDb) << c.hz[i] << " Hz";
        const auto rate = std::find(std::begin(kRates), std::end(kRates), c.rate);
        ASSERT_NE(rate, std::end(kRates));
        ++cases[rate - std::begin(kRates)];
    }
    for (int n : cases)
        EXPECT_GT(n, 0);
}

// The i-th of n points from lo to hi, evenly or on a log scale; n = 1 gives lo.
float Spread(float lo, float hi, int i, int n, bool logScale)
{
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    return logScale ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t;
}

// Every design of a band over its layout ranges (those of the table's
// corners) gives a stable float filter at every rate: the lowest bands at
// 176.4 and 192 kHz have 1 + a1 + a2 of about one float step, which
// rounding can bring to 0 or below.
TEST(OmbriskEqSectionTest, StoredDesignsStableOverTheLayoutRanges)
{
    for (Kind kind : {kPeak, kLowShelf, kHighPass, kHighShelf, kLowPass})
    {
        SCOPED_TRACE(kKindNames[kind]);
        float lo[3] = {std::numeric_limits<float>::max(), 0.0f, std::numeric_limits<float>::max()};
        float hi[3] = {0.0f, 0.0f, 0.0f}; // frequency, gain, Q
        for (const AccuracyCase& c : kAccuracy)
        {
            if (c.kind != kind)
                continue;
            const float v[3] = {c.frequency, c.gain, c.q};
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        }
        ASSERT_LT(lo[0], hi[0]);
        // Gains in 0.25 dB steps; the shelves have one Q, the pass filters one gain.
        const int frequencies = 160;
        const int gains = lo[1] < hi[1] ? 145 : 1;
        const int qs = lo[2] < hi[2] ? 4 : 1;
        int unstable = 0;
        for (float rate : kRates)
            for (int i = 0; i < frequencies; ++i)
                for (int j = 0; j < gains; ++j)
                    for (int k = 0; k < qs; ++k)
                    {
                        const float hz = Spread(lo[0], hi[0], i, frequencies, /*logScale=*/true);
                        const float dB = Spread(lo[1], hi[1], j, gains, /*logScale=*/false);
                        const float q = Spread(lo[2], hi[2], k, qs, /*logScale=*/false);
                        auto s = Designed(kind, hz, dB, q, rate);
                        if (!Stable(*s) && ++unstable <= 5)
                            ADD_FAILURE()
                                << "f=" << hz << " g=" << dB << " Q=" << q << " rate=" << rate << " " << Of(*s);
                    }
        EXPECT_EQ(unstable, 0);
    }
}

// The responses the equaliser is known by, checked by hand arithmetic.
TEST(OmbriskEqSectionTest, KnownResponses)
{
    // Peak: |H| at its frequency is A = 10^(12/20).
    auto peak = Designed(kPeak, 1000.0f, 12.0f, 1.0f);
    EXPECT_NEAR(Db(Magnitude(*peak, 1000.0, 44100.0)), 12.0, 5e-4);

    // Second-order high- and low-pass: |H| at the corner is Q; 20·log10(0.7071) = −3.0103 dB.
    for (Kind kind : {kHighPass, kLowPass})
    {
        SCOPED_TRACE(kKindNames[kind]);
        auto s = Designed(kind, 1000.0f, 0.0f, 0.7071f);
        EXPECT_NEAR(Db(Magnitude(*s, 1000.0, 44100.0)), -3.0103, 2e-3);
    }

    // High shelf at ±18 dB: p = 1 or 0, Ra = 22820 and Rb = 820 (or swapped);
    // at the Nyquist frequency the bilinear transform gives the analogue
    // high-frequency gain Ra·(Rb + 10000)/(Rb·(Ra + 10000))
    // = 22820·10820/(820·32820) = 9.17475, that is ±19.2518 dB.
    for (float gain : {18.0f, -18.0f})
    {
        auto s = Designed(kHighShelf, 3300.0f, gain, 1.0f);
        EXPECT_NEAR(Db(Magnitude(*s, 22050.0, 44100.0)), gain > 0 ? 19.2518 : -19.2518, 1e-3);
        // 0 Hz: numerator and denominator constants are equal; the float
        // coefficients leave about 1e-5.
        EXPECT_NEAR(Magnitude(*s, 0.0, 44100.0), 1.0, 1e-4);
    }

    // Low shelf: 10^(g/20) at 0 Hz, 1 at the Nyquist frequency.
    for (float gain : {12.0f, -12.0f})
    {
        auto s = Designed(kLowShelf, 1000.0f, gain, 1.0f);
        EXPECT_NEAR(Magnitude(*s, 0.0, 44100.0), std::pow(10.0, gain / 20.0), 1e-3 * std::pow(10.0, gain / 20.0));
        EXPECT_NEAR(Magnitude(*s, 22050.0, 44100.0), 1.0, 1e-5);
    }
}

TEST(OmbriskEqSectionTest, HighShelfCornerMovesOnlyBetween3300And18000Hz)
{
    for (float gain : {18.0f, -7.5f})
    {
        EXPECT_EQ(Of(*Designed(kHighShelf, 1000.0f, gain, 1.0f)), Of(*Designed(kHighShelf, 3300.0f, gain, 1.0f)));
        EXPECT_EQ(Of(*Designed(kHighShelf, 20000.0f, gain, 1.0f)), Of(*Designed(kHighShelf, 18000.0f, gain, 1.0f)));
        EXPECT_FALSE(Of(*Designed(kHighShelf, 3300.0f, gain, 1.0f)) == Of(*Designed(kHighShelf, 3400.0f, gain, 1.0f)));
    }
}

// At 0 dB the peak, the low shelf and the high shelf pass the signal unchanged.
TEST(OmbriskEqSectionTest, ZeroGainPassesSignal)
{
    for (Kind kind : {kPeak, kLowShelf, kHighShelf})
    {
        for (float hz : {40.0f, 1000.0f, 9000.0f})
        {
            for (float q : {0.667f, 1.0f, 4.0f})
            {
                SCOPED_TRACE(testing::Message() << kKindNames[kind] << " f=" << hz << " Q=" << q);
                auto s = Designed(kind, hz, 0.0f, q);
                // b0 = (1+K+K²)·(1/(1+K+K²)) in the low shelf may miss 1 by a rounding.
                EXPECT_FLOAT_EQ(s->b0, 1.0f);
                EXPECT_EQ(s->b1, s->a1);
                EXPECT_EQ(s->b2, s->a2);
            }
        }
    }
}

// A cut of −g dB undoes the boost of +g dB: the product of the two responses is 1.
TEST(OmbriskEqSectionTest, PeakCutIsInverseOfBoost)
{
    for (float gain : {3.0f, 12.0f, 18.0f})
    {
        for (float q : {0.667f, 4.0f})
        {
            auto boost = Designed(kPeak, 2000.0f, gain, q);
            auto cut = Designed(kPeak, 2000.0f, -gain, q);
            for (double hz : {0.0, 500.0, 2000.0, 8000.0, 22050.0})
            {
                SCOPED_TRACE(testing::Message() << "g=" << gain << " Q=" << q << " at " << hz << " Hz");
                EXPECT_NEAR(Magnitude(*boost, hz, 44100.0) * Magnitude(*cut, hz, 44100.0), 1.0, 1e-5);
            }
            // Numerator and denominator swap, both divided by their own leading term.
            EXPECT_FLOAT_EQ(cut->b2, boost->a2 / boost->b0);
            EXPECT_FLOAT_EQ(cut->a2, boost->b2 / boost->b0);
        }
    }
}

TEST(OmbriskEqSectionTest, PassFiltersIgnoreGain)
{
    for (Kind kind : {kHighPass, kLowPass})
    {
        SCOPED_TRACE(kKindNames[kind]);
        const Coefficients plain = Of(*Designed(kind, 500.0f, 0.0f, 0.7071f));
        EXPECT_EQ(Of(*Designed(kind, 500.0f, 12.0f, 0.7071f)), plain);
        EXPECT_EQ(Of(*Designed(kind, 500.0f, -18.0f, 0.7071f)), plain);
    }
}

TEST(OmbriskEqSectionTest, ShapeSelectsDesign)
{
    // Low and high band: shapes other than 0 and 1 keep the previous coefficients.
    for (Kind kind : {kLowShelf, kHighShelf})
    {
        SCOPED_TRACE(kKindNames[kind]);
        auto s = Designed(kind, 5000.0f, 6.0f, 1.0f);
        const Coefficients shelf = Of(*s);
        for (int shape : {2, -1, 1000})
        {
            s->SetShape(shape);
            s->SetFrequency(800.0f);
            s->Update();
            EXPECT_EQ(Of(*s), shelf) << "shape " << shape;
        }
        s->SetShape(1);
        s->Update();
        EXPECT_EQ(Of(*s), Of(*Designed(kind == kLowShelf ? kHighPass : kLowPass, 800.0f, 6.0f, 1.0f)));
    }

    // The peak bands design a peak whatever the shape.
    OmbriskParametric peak(7, 2, 44100.0f);
    peak.SetFrequency(1200.0f);
    peak.SetGain(-4.0f);
    peak.SetQ(2.0f);
    peak.Update();
    EXPECT_EQ(Of(peak), Of(*Designed(kPeak, 1200.0f, -4.0f, 2.0f)));
}

// A fresh section keeps coefficients 0 until frequency, gain and Q have each
// been set once; a rate it cannot design at keeps them unchanged too.
TEST(OmbriskEqSectionTest, NoDesignFromUnsetFields)
{
    const Coefficients zero = {{0, 0, 0, 0, 0}};
    for (Kind kind : {kPeak, kLowShelf, kHighPass, kHighShelf, kLowPass})
    {
        for (int unset = 0; unset < 3; ++unset)
        {
            SCOPED_TRACE(testing::Message() << kKindNames[kind] << ", unset field " << unset);
            auto s = MakeSection(kind, 44100.0f);
            s->Update();
            EXPECT_EQ(Of(*s), zero);
            if (unset != 0)
                s->SetFrequency(1000.0f);
            if (unset != 1)
                s->SetGain(6.0f);
            if (unset != 2)
                s->SetQ(1.0f);
            s->Update();
            EXPECT_EQ(Of(*s), zero);

            if (unset == 0)
                s->SetFrequency(1000.0f);
            if (unset == 1)
                s->SetGain(6.0f);
            if (unset == 2)
                s->SetQ(1.0f);
            s->Update();
            EXPECT_EQ(Of(*s), Of(*Designed(kind, 1000.0f, 6.0f, 1.0f)));
        }

        for (float rate :
             {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            SCOPED_TRACE(testing::Message() << kKindNames[kind] << ", rate " << rate);
            auto s = MakeSection(kind, rate);
            s->SetFrequency(1000.0f);
            s->SetGain(6.0f);
            s->SetQ(1.0f);
            s->Update();
            EXPECT_EQ(Of(*s), zero);
        }
    }
}

// Frequencies outside 1 Hz .. 0.49 × rate design as the nearest limit.
TEST(OmbriskEqSectionTest, FrequencyHeldWithinDesignRange)
{
    const float highest = 0.49f * 44100.0f; // 21609 Hz
    const struct
    {
        float asked, designed;
    } kCases[] = {{0.0f, 1.0f}, {-250.0f, 1.0f}, {0.25f, 1.0f}, {22050.0f, highest}, {1e9f, highest}};
    for (Kind kind : {kPeak, kLowShelf, kHighPass, kLowPass})
    {
        for (const auto& c : kCases)
        {
            SCOPED_TRACE(testing::Message() << kKindNames[kind] << " f=" << c.asked);
            auto s = Designed(kind, c.asked, 6.0f, 1.0f);
            EXPECT_EQ(Of(*s), Of(*Designed(kind, c.designed, 6.0f, 1.0f)));
        }
    }
}

// The high shelf's gain is held to ±18 dB: further out its circuit model
// needs a negative resistance (p > 1.037 or p < −0.037) and is unstable.
TEST(OmbriskEqSectionTest, HighShelfGainHeldWhereStable)
{
    for (float hz : {3300.0f, 9000.0f, 18000.0f})
    {
        const Coefficients top = Of(*Designed(kHighShelf, hz, 18.0f, 1.0f));
        const Coefficients bottom = Of(*Designed(kHighShelf, hz, -18.0f, 1.0f));
        for (float gain : {18.5f, 19.5f, 24.0f, 1e6f, std::numeric_limits<float>::max()})
        {
            SCOPED_TRACE(testing::Message() << "f=" << hz << " g=±" << gain);
            auto up = Designed(kHighShelf, hz, gain, 1.0f);
            auto down = Designed(kHighShelf, hz, -gain, 1.0f);
            EXPECT_EQ(Of(*up), top);
            EXPECT_EQ(Of(*down), bottom);
            EXPECT_TRUE(Stable(*up));
            EXPECT_TRUE(Stable(*down));
        }
    }
}

// Every design gives finite coefficients for any finite frequency, for gains
// and Qs within the controls' ranges, at the usual rates.
TEST(OmbriskEqSectionTest, FiniteCoefficientsForFiniteInputs)
{
    const float frequencies[] = {-std::numeric_limits<float>::max(),
                                 -1.0f,
                                 0.0f,
                                 1e-30f,
                                 1.0f,
                                 20.0f,
                                 1000.0f,
                                 20000.0f,
                                 23999.0f,
                                 24000.0f,
                                 96000.0f,
                                 std::numeric_limits<float>::max()};
    const float gains[] = {-24.0f, -18.0f, -0.5f, 0.0f, 0.5f, 18.0f, 24.0f};
    const float qs[] = {0.667f, 0.7071f, 4.0f};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 192000.0f};
    for (Kind kind : {kPeak, kLowShelf, kHighPass, kHighShelf, kLowPass})
        for (float rate : rates)
            for (float hz : frequencies)
                for (float gain : gains)
                    for (float q : qs)
                    {
                        auto s = Designed(kind, hz, gain, q, rate);
                        EXPECT_TRUE(AllFinite(*s)) << kKindNames[kind] << " f=" << hz << " g=" << gain << " Q=" << q
                                                   << " rate=" << rate << " " << Of(*s);
                    }
}

} // namespace
