// The reverb's block a frame at a time in plain C++: the form to read the
// algorithm from. ProcessSse2 gives the same bits faster.
#include "effects/reverb/OmbriskVerbKernel.h"

#include <cmath>

#include "effects/reverb/ReverbSteps.h"

namespace Zentrice
{

namespace
{
using namespace ReverbSteps;

// One frame of a channel's eight combs, in parallel on the input y: their
// outputs summed in comb order. Each line moves on by one, back to its
// start at its length.
float CombsFrame(ReverbComb* combs, float y)
{
    float sum = 0.0f;
    for (int c = 0; c < OmbriskVerbKernel::kCombs; ++c)
    {
        ReverbComb& comb = combs[c];
        sum = sum + CombStep(comb.line[comb.index], comb.store, comb.damp, comb.dampComplement, comb.feedback, y);
        comb.index = comb.index + 1 == comb.length ? 0 : comb.index + 1;
    }
    return sum;
}

// One frame of a channel's four all-passes, in series on v.
float AllpassesFrame(ReverbAllpass* allpasses, float v)
{
    for (int a = 0; a < OmbriskVerbKernel::kAllpasses; ++a)
    {
        ReverbAllpass& allpass = allpasses[a];
        v = AllpassStep(allpass.line[allpass.index], allpass.feedback, v);
        allpass.index = allpass.index + 1 == allpass.length ? 0 : allpass.index + 1;
    }
    return v;
}
} // namespace

int OmbriskVerbKernel::ProcessPlain(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    // Per channel: did everything that entered its lines stay finite, and
    // its loudest input of the block (see kLoudestInput).
    bool linesFinite[2] = {true, true};
    float loudest[2] = {0.0f, 0.0f};
    for (int i = 0; i < frames; ++i)
    {
        // Both inputs are read before an output is written: the outputs may
        // be the inputs.
        const float input[2] = {in[0][i], in[1][i]};
        float output[2];
        for (int channel = 0; channel < 2; ++channel)
        {
            const float y = FilterStep(mFilters[channel], input[channel] * kInputScale);
            float reverberation = CombsFrame(mCombs + channel * kCombs, y);
            reverberation = AllpassesFrame(mAllpasses + channel * kAllpasses, reverberation);
            output[channel] = Mix(input[channel], mDry[channel], reverberation, mWet[channel]);
            linesFinite[channel] = linesFinite[channel] && std::isfinite(y) && std::isfinite(reverberation);
            loudest[channel] = PeakOf(loudest[channel], std::fabs(input[channel]));
        }
        out[0][i] = output[0];
        out[1][i] = output[1];
        IndicatorFrame(kInputSide, FramePeak(input[0], input[1]));
        IndicatorFrame(kOutputSide, FramePeak(output[0], output[1]));
    }
    if (follower)
        follower->Process(out[0], out[1], frames);
    ClearIfBroken(0, linesFinite[0], loudest[0]);
    ClearIfBroken(1, linesFinite[1], loudest[1]);
    return frames;
}

} // namespace Zentrice
