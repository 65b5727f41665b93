// Band designs of the equaliser. The peak, the low shelf and the high-pass
// compute in double precision: in single precision their coefficients are
// off by several dB for low frequencies at high rates (a 20 Hz shelf at
// 192 kHz). The high shelf builds an analogue prototype and transforms it in
// double precision. The low-pass, whose corner the layout keeps at 1 kHz and
// above, computes in single precision with single-precision tan.
#include "effects/equaliser/OmbriskEqSection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zentrice
{

namespace
{

const double kPi = 3.14159265358979323846;
const float kPiFloat = 3.1415927f;

// Distance from |x| to the next float away from zero.
float Step(float x)
{
    const float m = std::fabs(x);
    return std::nextafter(m, std::numeric_limits<float>::infinity()) - m;
}

// The float nearest to designed + rounding (what the polynomial's other
// coefficients lost to rounding) when its float step is at least half of
// theirs (largestOtherStep), so that taking it up costs a step or two at
// most; otherwise the float nearest to designed.
float TakeUpRounding(double designed, double rounding, float largestOtherStep)
{
    const float nearest = static_cast<float>(designed);
    if (!(2.0f * Step(nearest) >= largestOtherStep))
        return nearest;
    return static_cast<float>(designed + rounding);
}

} // namespace

OmbriskEqSection::OmbriskEqSection(std::int32_t shape, std::int32_t bandIndex, float sampleRate)
    : mShape(shape), mBandIndex(bandIndex), mSampleRate(sampleRate)
{
}

OmbriskEqSection::~OmbriskEqSection() = default;

void OmbriskEqSection::SetFrequency(float hz)
{
    mFrequency = hz;
    mFrequencySet = true;
}

void OmbriskEqSection::SetGain(float dB)
{
    mGain = dB;
    mGainSet = true;
}

void OmbriskEqSection::SetQ(float q)
{
    mQ = q;
    mQSet = true;
}

bool OmbriskEqSection::ReadyToDesign() const
{
    // A rate of 0, negative or not finite has no frequency range to design in.
    return mFrequencySet && mGainSet && mQSet && std::isfinite(mSampleRate) && mSampleRate > 0.0f;
}

float OmbriskEqSection::DesignFrequency() const
{
    // Lower limit first: at a tiny rate the upper one wins, so π·f/r stays
    // below π/2 and tan stays finite.
    float f = mFrequency;
    if (!(f > kMinFrequency))
        f = kMinFrequency;
    const float highest = kMaxFrequencyRatio * mSampleRate;
    if (f > highest)
        f = highest;
    return f;
}

void OmbriskEqSection::Update()
{
    if (!ReadyToDesign())
        return;
    DesignPeak();
}

void OmbriskEqSection::StoreDesign(const double designed[5])
{
    b0 = static_cast<float>(designed[0]);
    b1 = static_cast<float>(designed[1]);
    a1 = static_cast<float>(designed[3]);
    b2 = TakeUpRounding(designed[2], (designed[0] - b0) + (designed[1] - b1), std::max(Step(b0), Step(b1)));
    a2 = TakeUpRounding(designed[4], designed[3] - a1, std::max(Step(1.0f), Step(a1)));
}

// Second-order peak; a cut is the boost with numerator and denominator swapped.
void OmbriskEqSection::DesignPeak()
{
    const double f = DesignFrequency();
    const double g = mGain;
    const double q = mQ;
    const double A = std::pow(10.0, std::fabs(g) / 20.0);
    const double K = std::tan(kPi * f / mSampleRate);
    const double KK = K * K;
    double D;
    double c[5];
    if (g >= 0.0)
    {
        D = 1.0 + K / q + KK;
        c[0] = (1.0 + K * A / q + KK) / D;
        c[2] = (1.0 - K * A / q + KK) / D;
        c[4] = (1.0 - K / q + KK) / D;
    }
    else // a cut, and a gain that is not a number
    {
        D = 1.0 + K * A / q + KK;
        c[0] = (1.0 + K / q + KK) / D;
        c[2] = (1.0 - K / q + KK) / D;
        c[4] = (1.0 - K * A / q + KK) / D;
    }
    c[1] = 2.0 * (KK - 1.0) * (1.0 / D);
    c[3] = c[1];
    StoreDesign(c);
}

void OmbriskLF::Update()
{
    if (!ReadyToDesign())
        return;
    if (mShape == 0)
        DesignShelf();
    else if (mShape == 1)
        DesignHighPass();
}

// Low shelf whose damping widens with the gain: 10^(g/20) at 0 Hz, 1 at the
// Nyquist frequency.
void OmbriskLF::DesignShelf()
{
    const double f = DesignFrequency();
    const double g = mGain;
    const double K = std::tan(kPi * f / mSampleRate);
    const double c = std::fabs(g) / 18.0 + 1.0;
    const double K2 = K * K;
    if (g > 0.0)
    {
        const double V = std::pow(10.0, -g / 20.0);
        const double s = std::sqrt(V * c);
        const double h = 1.0 / (1.0 + s * K + V * K2);
        const double designed[5] = {(1.0 + K + K2) * h, 2.0 * (K2 - 1.0) * h, (1.0 - K + K2) * h,
                                    2.0 * (V * K2 - 1.0) * h, (1.0 - s * K + V * K2) * h};
        StoreDesign(designed);
    }
    else // a cut, 0 dB, and a gain that is not a number
    {
        const double V = std::pow(10.0, g / 20.0);
        const double s = std::sqrt(V * c);
        const double h = 1.0 / (1.0 + K + K2);
        const double designed[5] = {(1.0 + s * K + V * K2) * h, 2.0 * (V * K2 - 1.0) * h, (1.0 - s * K + V * K2) * h,
                                    2.0 * (K2 - 1.0) * h, (1.0 - K + K2) * h};
        StoreDesign(designed);
    }
}

// Second-order high-pass; the gain is ignored.
void OmbriskLF::DesignHighPass()
{
    const double f = DesignFrequency();
    const double q = mQ;
    const double K = std::tan(kPi * f / mSampleRate);
    const double KK = K * K;
    const double D = 1.0 + K / q + KK;
    const double designed[5] = {1.0 / D, -2.0 / D, 1.0 / D, 2.0 * (KK - 1.0) / D, (1.0 - K / q + KK) / D};
    StoreDesign(designed);
}

void OmbriskHF::Update()
{
    if (!ReadyToDesign())
        return;
    if (mShape == 0)
        DesignShelf();
    else if (mShape == 1)
        DesignLowPass();
}

// Second-order low-pass; the gain is ignored.
void OmbriskHF::DesignLowPass()
{
    const float f = DesignFrequency();
    const float K = 1.0f / std::tan(kPiFloat * f / mSampleRate);
    const float KK = K * K;
    const float D = 1.0f + K / mQ + KK;
    b0 = 1.0f / D;
    b1 = 2.0f / D;
    b2 = b0;
    a1 = 2.0f * (1.0f - KK) / D;
    a2 = (1.0f - K / mQ + KK) / D;
}

void OmbriskHF::DesignShelf()
{
    // Beyond about ±19.3 dB the circuit model needs a negative resistance
    // and its filter is unstable: the gain is held to ±18 dB.
    float g = mGain;
    if (g > kShelfGainLimit)
        g = kShelfGainLimit;
    else if (g < -kShelfGainLimit)
        g = -kShelfGainLimit;

    double numerator[3];
    double denominator[3];
    ShelfPrototype(DesignFrequency(), g, numerator, denominator);
    double z[6];
    BilinearTransform(numerator, denominator, static_cast<double>(mSampleRate), z);
    const double designed[5] = {z[0], z[1], z[2], z[4], z[5]};
    StoreDesign(designed);
}

// Two capacitors that follow the corner frequency and a potentiometer that
// splits 22 kΩ between the two legs by the gain.
void OmbriskHF::ShelfPrototype(float frequency, float gain, double numerator[3], double denominator[3])
{
    float fc = frequency;
    if (fc < 3300.0f)
        fc = 3300.0f;
    if (fc > 18000.0f)
        fc = 18000.0f;
    const float t = (fc - 3300.0f) / 14700.0f;
    const double u = 1.0 - static_cast<double>(t);

    const double C1 = ((1.0 - u) * 25.0 + u * 150.0) / 1e9;
    const double C2 = ((1.0 - u) * 10.0 + u * 68.0) / 1e9;

    const float p = gain / 36.0f + 0.5f;
    const double Ra = static_cast<double>(p) * 22000.0 + 820.0;
    const double Rb = (1.0 - static_cast<double>(p)) * 22000.0 + 820.0;

    const double S = (C1 + C2) * (Ra + Rb) * 21840000.0 + Ra * Rb * C2 * 11500.0;

    numerator[0] = Ra * (Rb + 10000.0) * C1 * C2 * 9100.0 * 2400.0;
    numerator[1] = C2 * 2400.0 * 10000.0 * Ra + S;
    numerator[2] = (Ra + Rb) * 11500.0;

    denominator[0] = Rb * (Ra + 10000.0) * C1 * C2 * 9100.0 * 2400.0;
    denominator[1] = C2 * 2400.0 * 10000.0 * Rb + S;
    denominator[2] = (Ra + Rb) * 11500.0;
}

// s = (w/a)·(1 − z⁻¹)/(1 + z⁻¹), prewarped at 1e-6 Hz: the plain bilinear
// transform s = 2·r·(1 − z⁻¹)/(1 + z⁻¹) to within rounding.
void OmbriskHF::BilinearTransform(const double numerator[3], const double denominator[3], double sampleRate,
                                  double z[6])
{
    const double w = 6.283185482025147e-6;
    const double ww = 3.947841980153157e-11;
    const double a = std::tan(w / (2.0 * sampleRate));
    const double aa = a * a;

    const double* q[2] = {numerator, denominator};
    for (int k = 0; k < 2; ++k)
    {
        const double q2 = q[k][0];
        const double q1 = q[k][1];
        const double q0 = q[k][2];
        z[3 * k + 0] = q2 * ww + q1 * w * a + q0 * aa;
        z[3 * k + 1] = 2.0 * (q0 * aa - q2 * ww);
        z[3 * k + 2] = q2 * ww - q1 * w * a + q0 * aa;
    }

    const double a0 = z[3];
    if (a0 != 0.0) // a NaN is divided by as well
    {
        for (int i = 0; i < 6; ++i)
            z[i] /= a0;
    }
}

} // namespace Zentrice
