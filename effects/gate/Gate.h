// Zentrice::Gate: the look-ahead noise gate plug-in. Its 7 parameters
// (declared by gate.xml) map onto the engine QevGateDsp through the
// engine's mapping helpers. The level meter follows the input, the second
// meter shows the engine's smallest gain of each block. The engine's
// look-ahead is the plug-in's reported latency.
//
// Parameters: 0 on/off; 1 threshold (dB, db law); 2 attack (ms per 10 dB,
// log10 law); 3 hold (ms, log law); 4 release (ms per 10 dB, log10 law);
// 5 range (dB, db law); 6 key mode (enum of the five GateMode values).
#pragma once

#include <cstdint>

#include "effects/EffectPlugin.h"
#include "effects/gate/QevGateDsp.h"

namespace Zentrice
{

class Gate : public EffectPlugin
{
public:
    enum Param
    {
        kPower = 0,
        kThreshold,
        kAttack,
        kHold,
        kRelease,
        kRange,
        kKeyMode,
        kParamCount
    };

    // Throws LayoutError when the layout is missing or faulty, and
    // std::runtime_error when the engine cannot start.
    Gate(HostCallback hostCallback, IPlugResources* resources);
    ~Gate() override;

    void OnParameterChanged(int index) override;
    // The level follower and the time constants (attack, hold, release)
    // follow the stored rate.
    void SampleRateChanged(double rate) override;

    const QevGateDsp& Engine() const { return mEngine; }

protected:
    void ProcessStage(float** in, float** out, int frames) override;
    // Off, the audio still passes through the look-ahead delay: the
    // reported latency holds whether the gate is on or off.
    void BypassStage(float** in, float** out, int frames) override;

private:
    // Maps a time parameter (attack, hold, release) at the stored rate.
    void MapTimeParameter(int index, double value);

    QevGateDsp mEngine;
    // Time parameters that have reached the engine (bit = 1 << index): only
    // these are mapped again at a rate change, so the engine keeps its
    // construction values until the host announces the parameters.
    std::uint8_t mTimesMapped = 0;
};

} // namespace Zentrice
