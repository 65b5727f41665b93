// The reverb's engine: per channel a one-pole tone filter, eight damped
// feedback combs in parallel and four all-passes in series (the right
// channel's delays 23 samples longer), then a wet/dry mix. The channels are
// never mixed. The delay lengths are fixed in samples: they do not scale
// with the sample rate.
#pragma once

#include <cstdint>

#include "core/MiniDsp.h"
#include "effects/LevelFollower.h"

namespace Zentrice
{

// The plug-in's mapping of its normalised parameter values (double) onto
// engine values (float).
// Mix: wet := n^2, dry := 1 - n^2.
float ReverbWetFor(double n);
float ReverbDryFor(double n);
// Size: room := n.
float ReverbRoomFor(double n);
// Brightness: damping := 1 - n.
float ReverbDampingFor(double n);
// Tone: from 0.5 up a high-pass (mode 1) with x = (2 (n - 0.5))^5, below a
// low-pass (mode 0) with x = (2 (0.8 n + 0.1))^3; pole = e^(-pi x).
struct ReverbTone
{
    float mode;
    float pole;
};
ReverbTone ReverbToneFor(double n);

// One-pole filter in front of a channel's combs: y = b0 x + state,
// state := pole y + b1 x. Mode 0 is a low-pass with gain 1 at 0 Hz, mode 1
// a one-zero high-pass with gain 1 at the Nyquist frequency.
struct ReverbInputFilter
{
    float b0 = 0.0f;
    float b1 = 0.0f;
    float pole = 0.0f;
    float state = 0.0f;
    std::int32_t mode = 0;

    // Coefficients for pole in the current mode. A pole of 1 makes the state
    // a constant (y = x + state in the high-pass), so it is cleared then:
    // whatever it held would stay as a DC offset for good.
    void SetPole(float p);
};

struct ReverbComb
{
    float feedback = 0.0f;
    float store = 0.0f; // the damping low-pass's memory
    float damp = 0.0f;
    float dampComplement = 0.0f;
    float* line = nullptr;
    std::int32_t length = 0;
    std::int32_t index = 0;
};

struct ReverbAllpass
{
    float feedback = 0.0f;
    float* line = nullptr;
    std::int32_t length = 0;
    std::int32_t index = 0;
};

class OmbriskVerbKernel : public MiniDsp
{
public:
    // Engine parameter ids (others, negative ones included, are ignored).
    enum ParamId : std::int16_t
    {
        kRoomId = 0,   // comb feedback := value * 0.28 + 0.7
        kDampingId,    // comb damp := 0.4 * value
        kWetId,        // wet gain := value * 2, 0 below 2^-42
        kDryId,        // dry gain := value
        kFilterPoleId, // pole of both input filters
        kFilterModeId, // 0 low-pass, 1 high-pass (truncated to an integer)
    };

    static constexpr int kCombs = 8;     // per channel
    static constexpr int kAllpasses = 4; // per channel
    static constexpr int kStereoSpread = 23;
    static constexpr int kCombLengths[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpassLengths[kAllpasses] = {556, 441, 341, 225};
    static constexpr int kLineFloats = 25450; // all 24 delay lines

    // The delay lines are members, bound to their combs and all-passes
    // here, so no line is ever null and nothing is allocated later.
    OmbriskVerbKernel();
    OmbriskVerbKernel(const OmbriskVerbKernel&) = delete;
    OmbriskVerbKernel& operator=(const OmbriskVerbKernel&) = delete;

    // Default tunings (feedback 0.84, damping 0.2, all-pass 0.5, fully
    // wet), clear lines, indicators bound {input, output}. Allocates nothing.
    bool Init() override;
    // Clears the tail (delay lines, comb stores, input filter states), so
    // switching off and on again starts silent; then the base's reset.
    void Reset() override;
    // Two inputs and two outputs (the outputs may be the inputs); returns
    // the frames processed, 0 when channels are missing. A channel whose
    // reverberation turned non-finite, or whose input went beyond any signal
    // (2^64), is cleared at the end of the block. Runs ProcessSse2.
    int Process(float** in, int nIn, float** out, int nOut, int frames) override;
    // Process, then the level follower over the outputs (stepped inside the
    // loop, with the same bits). A null follower: Process.
    int ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);

    // The block in two forms that give the same outputs, states and
    // indicators bit for bit:
    // - ProcessPlain, a frame at a time in plain C++, the form to read the
    //   algorithm from (OmbriskVerbKernelPlain.cpp);
    // - ProcessSse2, the combs four to a vector (OmbriskVerbKernelSse2.cpp).
    // A non-null follower ends where follower->Process(out[0], out[1],
    // frames) after the block would.
    int ProcessPlain(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    int ProcessSse2(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);

    void SetParam(std::int16_t id, float value) override;

    // d = 0.4 * value; every comb's damp := d, its complement := 1 - d.
    void SetDamping(float value);
    // Zeroes the 24 delay lines; comb stores, indices and the input filters
    // are kept.
    void ClearDelayLines();

    const ReverbInputFilter& InputFilter(int channel) const { return mFilters[channel & 1]; }
    const ReverbComb& Comb(int i) const { return mCombs[i]; }           // 0..15, left first
    const ReverbAllpass& Allpass(int i) const { return mAllpasses[i]; } // 0..7, left first
    float WetLeft() const { return mWet[0]; }
    float WetRight() const { return mWet[1]; }
    float DryLeft() const { return mDry[0]; }
    float DryRight() const { return mDry[1]; }

private:
    template <bool kFollow>
    int ProcessSse2Frames(const float* inL, const float* inR, float* outL, float* outR, int frames,
                          LevelFollower* follower);
    // Frames up to the first of: the end of the block (remaining frames),
    // the end of the indicators' window, a delay line's wrap. Points
    // combAt and allpassAt at each line's position.
    int RunLength(int remaining, float** combAt, float** allpassAt) const;
    // Moves every line's position on by frames (a run: no line wraps
    // inside it).
    void AdvanceLines(int frames);
    // End of a block: a channel whose lines took a non-finite value, or
    // whose loudest input could overflow them later (kLoudestInput), starts
    // again silent.
    void ClearIfBroken(int channel, bool linesFinite, float loudestInput);
    // Clears a channel's combs, all-passes and input filter state.
    void ClearChannel(int channel);

    float mWet[2] = {}; // left, right
    float mDry[2] = {};
    ReverbInputFilter mFilters[2];
    ReverbComb mCombs[2 * kCombs];
    ReverbAllpass mAllpasses[2 * kAllpasses];
    float mLines[kLineFloats];
};

} // namespace Zentrice
