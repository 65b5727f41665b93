// Zentrice::Equaliser: the four-band equaliser plug-in. Its 17 parameters
// (declared by equaliser.xml) map onto four band sections, whose designs go
// to the engine as gliding biquad coefficients, and onto the engine's input
// and output gains. The level meter follows the output.
//
// Parameters: 0 on/off; 1 input gain, 2 output gain (dB); 3 low shape
// (shelf / high-pass), 4-6 low gain, frequency, Q; 7-9 first peak and 10-12
// second peak gain, frequency, Q; 13 high shape (shelf / low-pass), 14-16
// high gain, frequency, Q. Frequencies use the log law; a band's Q is
// n × 3.333 + 0.667 of its normalised position n.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/EffectPlugin.h"
#include "effects/equaliser/OmbriskEqDsp.h"
#include "effects/equaliser/OmbriskEqSection.h"

namespace Zentrice
{

class Equaliser : public EffectPlugin
{
public:
    enum Param
    {
        kPower = 0,
        kInputGain,
        kOutputGain,
        kLowShape,
        kLowGain,
        kLowFrequency,
        kLowQ,
        kPeak1Gain,
        kPeak1Frequency,
        kPeak1Q,
        kPeak2Gain,
        kPeak2Frequency,
        kPeak2Q,
        kHighShape,
        kHighGain,
        kHighFrequency,
        kHighQ,
        kParamCount
    };
    enum Band
    {
        kLowBand = 0,
        kPeak1Band,
        kPeak2Band,
        kHighBand,
        kBandCount
    };

    // Throws LayoutError when the layout is missing or faulty.
    Equaliser(HostCallback hostCallback, IPlugResources* resources);
    ~Equaliser() override;

    void OnParameterChanged(int index) override;
    void SampleRateChanged(double rate) override;

    // One SetParams of the section's five coefficients to the band's stage.
    void SendSectionCoefficients(int band, const OmbriskEqSection& section);

    // Engine id of a band's first coefficient: 2, 7, 12, 17.
    static std::int16_t BandBaseId(int band) { return OmbriskEqDsp::kCoefficientIds[band][0]; }
    // A band's Q from the normalised position of its Q parameter.
    static float BandQ(double normalised) { return static_cast<float>(normalised) * 3.333f + 0.667f; }

    const OmbriskEqSection& Section(int band) const { return *mSections[band]; }
    const OmbriskEqDsp& Engine() const { return mEngine; }

protected:
    void ProcessStage(float** in, float** out, int frames) override;

private:
    // Fields of a section set by a parameter so far.
    enum FieldBit : std::uint8_t
    {
        kFrequencySet = 1,
        kGainSet = 2,
        kQSet = 4,
        kAllSet = 7
    };

    static std::unique_ptr<OmbriskEqSection> MakeSection(int band, float sampleRate);
    // Redesigns the band and sends its coefficients to the engine.
    void UpdateBand(int band);

    OmbriskEqDsp mEngine;
    std::unique_ptr<OmbriskEqSection> mSections[kBandCount];
    std::uint8_t mFieldsSet[kBandCount] = {0, 0, 0, 0};
};

} // namespace Zentrice
