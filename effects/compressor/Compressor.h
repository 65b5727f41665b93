// Zentrice::Compressor: the stereo-linked peak compressor plug-in. Its eight
// parameters (declared by compressor.xml) map onto the engine's gains,
// threshold, ratio factor, attack coefficient and release multiplier; the
// level meter follows the input or the output, the gain-reduction meter the
// engine's smallest gain of each block.
//
// Parameters: 0 on/off; 1 input gain, 2 output gain (dB); 3 threshold (dB);
// 4 ratio r = 1 - 1/ratio (log law, shown as "4.0:1", "OO:1" at the top);
// 5 attack (ms) and 6 release (s), both log2 law; 7 level meter source
// (on: input).
#pragma once

#include "effects/EffectPlugin.h"
#include "effects/compressor/CompressorMapping.h"
#include "effects/compressor/OmbriskCompressorDsp.h"

namespace Zentrice
{

class Compressor : public EffectPlugin
{
public:
    // Lowest threshold the engine is given: its detector is monotonic only
    // well above the thresholds where its gain exponent wraps.
    static constexpr double kLowestThresholdDb = -90.0;

    // Throws LayoutError when the layout is missing or faulty, and
    // std::bad_alloc when the engine cannot start.
    Compressor(HostCallback hostCallback, IPlugResources* resources);
    ~Compressor() override;

    void OnParameterChanged(int index) override;
    // The level follower and the attack and release, at the stored rate.
    void SampleRateChanged(double rate) override;

    const OmbriskCompressorDsp& Engine() const { return mEngine; }
    bool MeterSourceInput() const { return mMeterSourceInput; }

protected:
    void ProcessStage(float** in, float** out, int frames) override;

private:
    // Sends the attack or release parameter to the engine at the stored
    // rate; nothing before the parameter has been declared.
    void MapTimeParameter(int index);

    OmbriskCompressorDsp mEngine;
    bool mMeterSourceInput = true;
};

} // namespace Zentrice
