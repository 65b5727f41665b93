// Zentrice::Reverb: the comb-and-all-pass reverb plug-in. Its 5 parameters
// (declared by reverb.xml, no laws) map their normalised values onto the
// engine OmbriskVerbKernel through the engine's mapping helpers. The level
// meter follows the output, after the engine.
//
// Parameters: 0 on/off; 1 mix (wet n^2, dry 1 - n^2); 2 size (room);
// 3 brightness (damping 1 - n); 4 tone (low-pass below 0.5, high-pass from
// 0.5 up).
#pragma once

#include "effects/EffectPlugin.h"
#include "effects/reverb/OmbriskVerbKernel.h"

namespace Zentrice
{

class Reverb : public EffectPlugin
{
public:
    enum Param
    {
        kPower = 0,
        kMix,
        kSize,
        kBrightness,
        kTone,
        kParamCount
    };

    // Throws LayoutError when the layout is missing or faulty, and
    // std::runtime_error when the engine cannot start.
    Reverb(HostCallback hostCallback, IPlugResources* resources);
    ~Reverb() override;

    void OnParameterChanged(int index) override;

    const OmbriskVerbKernel& Engine() const { return mEngine; }

protected:
    void ProcessStage(float** in, float** out, int frames) override;

private:
    // About 100 kB of delay lines: the plug-in object lives on the heap.
    OmbriskVerbKernel mEngine;
};

} // namespace Zentrice
