// Band sections of the equaliser: each turns its band's shape, frequency,
// gain and Q into the five coefficients of one second-order digital filter
// (normalised so that a0 = 1, y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2).
#pragma once

#include <cstdint>

namespace Zentrice
{

class OmbriskEqSection
{
public:
    // Every design frequency is held to kMinFrequency..kMaxFrequencyRatio × rate.
    static constexpr float kMinFrequency = 1.0f;
    static constexpr float kMaxFrequencyRatio = 0.49f;

    // Coefficients start at 0; frequency, gain and Q start unset.
    OmbriskEqSection(std::int32_t shape, std::int32_t bandIndex, float sampleRate);
    virtual ~OmbriskEqSection();

    // Recomputes b0, b1, b2, a1, a2 from the fields; keeps them unchanged
    // until frequency, gain and Q have each been set once. The base designs
    // a peak.
    virtual void Update();

    void SetShape(std::int32_t shape) { mShape = shape; }
    void SetFrequency(float hz);
    void SetGain(float dB);
    void SetQ(float q);

    std::int32_t Shape() const { return mShape; }
    std::int32_t BandIndex() const { return mBandIndex; }
    float Frequency() const { return mFrequency; }
    float Gain() const { return mGain; }
    float Q() const { return mQ; }
    float SampleRate() const { return mSampleRate; }

    // The designed coefficients, read by the plug-in to send to the engine.
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

protected:
    // True once frequency, gain and Q are set and the rate can be designed at.
    bool ReadyToDesign() const;
    // The frequency the designs use: held above kMinFrequency and at or
    // below kMaxFrequencyRatio × the rate (a NaN reads as kMinFrequency).
    float DesignFrequency() const;

    void DesignPeak();

    // Stores a design computed in double precision as the float b0, b1, b2,
    // a1, a2, each the nearest float but b2 and a2: where the coefficients
    // go like 1, -2, 1 (poles and zeros near z = 1, a low band at a high
    // rate) these take up the rounding of the others, so that b0 + b1 + b2
    // and 1 + a1 + a2 stay as near their designed values as floats allow.
    // Those sums set the gain at low frequencies and how near the poles come
    // to 1, and there they are only a few float steps of 2^-24.
    void StoreDesign(const double designed[5]);

    std::int32_t mShape;
    std::int32_t mBandIndex; // 0 low, 1 and 2 peaks, 3 high; not used by the designs
    float mFrequency = 0.0f;
    float mGain = 0.0f;
    float mQ = 0.0f;
    float mSampleRate;

private:
    bool mFrequencySet = false;
    bool mGainSet = false;
    bool mQSet = false;
};

// Low band: shape 0 low shelf, shape 1 high-pass, other shapes keep the
// coefficients.
class OmbriskLF : public OmbriskEqSection
{
public:
    using OmbriskEqSection::OmbriskEqSection;
    void Update() override;

protected:
    void DesignShelf();
    void DesignHighPass();
};

// Middle bands: a peak for every shape.
class OmbriskParametric : public OmbriskEqSection
{
public:
    using OmbriskEqSection::OmbriskEqSection;
};

// High band: shape 0 high shelf modelled on an RC circuit with a gain
// potentiometer, shape 1 low-pass, other shapes keep the coefficients.
class OmbriskHF : public OmbriskEqSection
{
public:
    // The shelf's gain is held to ±kShelfGainLimit dB, where its circuit
    // model keeps positive resistances and so a stable filter.
    static constexpr float kShelfGainLimit = 18.0f;

    using OmbriskEqSection::OmbriskEqSection;
    void Update() override;

protected:
    void DesignShelf();
    void DesignLowPass();

    // Analogue shelf at the corner frequency and gain: coefficients of s², s
    // and 1 of numerator and denominator (double precision).
    static void ShelfPrototype(float frequency, float gain, double numerator[3], double denominator[3]);
    // Bilinear transform of the prototype at the given rate, into
    // {b0, b1, b2, a0, a1, a2}, divided by a0 unless a0 is exactly 0.
    static void BilinearTransform(const double numerator[3], const double denominator[3], double sampleRate,
                                  double z[6]);
};

} // namespace Zentrice
