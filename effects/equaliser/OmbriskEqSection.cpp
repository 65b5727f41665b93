// Band designs of the equaliser. All but the high shelf compute in single
// precision with single-precision tan, pow and sqrt; the high shelf builds
// an analogue prototype and transforms it in double precision.
#include "effects/equaliser/OmbriskEqSection.h"

#include <cmath>

namespace Zentrice
{

namespace
{

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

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

// Second-order peak; a cut is the boost with numerator and denominator swapped.
void OmbriskEqSection::DesignPeak()
{
    const float f = DesignFrequency();
    const float A = std::pow(10.0f, std::fabs(mGain) / 20.0f);
    const float K = std::tan(kPi * f / mSampleRate);
    const float KK = K * K;
    float D;
    if (mGain >= 0.0f)
    {
        D = 1.0f + K / mQ + KK;
        b0 = (1.0f + K * A / mQ + KK) / D;
        b2 = (1.0f - K * A / mQ + KK) / D;
        a2 = (1.0f - K / mQ + KK) / D;
    }
    else // a cut, and a gain that is not a number
    {
        D = 1.0f + K * A / mQ + KK;
        b0 = (1.0f + K / mQ + KK) / D;
        b2 = (1.0f - K / mQ + KK) / D;
        a2 = (1.0f - K * A / mQ + KK) / D;
    }
    const float invD = 1.0f / D;
    b1 = 2.0f * (KK - 1.0f) * invD;
    a1 = b1;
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
    const float f = DesignFrequency();
    const float K = std::tan(kTwoPi * f / mSampleRate * 0.5f);
    const float c = static_cast<float>(std::fabs(static_cast<double>(mGain))) / 18.0f + 1.0f;
    const float K2 = K * K;
    if (mGain > 0.0f)
    {
        const float V = std::pow(10.0f, -mGain / 20.0f);
        const float s = std::sqrt(V * c);
        const float h = 1.0f / (1.0f + s * K + V * K2);
        b0 = (1.0f + K + K2) * h;
        b1 = 2.0f * (K2 - 1.0f) * h;
        b2 = (1.0f - K + K2) * h;
        a1 = 2.0f * (V * K2 - 1.0f) * h;
        a2 = (1.0f - s * K + V * K2) * h;
    }
    else // a cut, 0 dB, and a gain that is not a number
    {
        const float V = std::pow(10.0f, mGain / 20.0f);
        const float s = std::sqrt(V * c);
        const float h = 1.0f / (1.0f + K + K2);
        b0 = (1.0f + s * K + V * K2) * h;
        b1 = 2.0f * (V * K2 - 1.0f) * h;
        b2 = (1.0f - s * K + V * K2) * h;
        a1 = 2.0f * (K2 - 1.0f) * h;
        a2 = (1.0f - K + K2) * h;
    }
}

// Second-order high-pass; the gain is ignored.
void OmbriskLF::DesignHighPass()
{
    const float f = DesignFrequency();
    const float K = std::tan(kPi * f / mSampleRate);
    const float KK = K * K;
    const float D = 1.0f + K / mQ + KK;
    b0 = 1.0f / D;
    b1 = -2.0f / D;
    b2 = b0;
    a1 = 2.0f * (KK - 1.0f) / D;
    a2 = (1.0f - K / mQ + KK) / D;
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
    const float K = 1.0f / std::tan(kPi * f / mSampleRate);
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
    b0 = static_cast<float>(z[0]);
    b1 = static_cast<float>(z[1]);
    b2 = static_cast<float>(z[2]);
    a1 = static_cast<float>(z[4]);
    a2 = static_cast<float>(z[5]);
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
