// The gate's engine: a look-ahead noise gate working in decibels. The audio
// is delayed by 10 samples while the key is measured undelayed; the gate
// opens above the open threshold and closes below the close threshold after
// a hold time; its gain moves linearly in dB between 0 dB and the range.
// The engine runs its blocks in chunks through the gate's kernel
// (GateKernel.h): a plain form to read, and the SSE2 form that runs.
#pragma once

#include <cstdint>

#include "core/MiniDsp.h"
#include "effects/LevelFollower.h"

namespace Zentrice
{

// Which channel keys the gate and which outputs it gates. Any other value
// behaves as KeyRightMono.
enum class GateMode : std::int32_t
{
    Linked = 0,       // key max(|L|, |R|); both channels gated
    KeyLeftMono = 1,  // key |L|; both outputs are the gated right channel
    KeyLeft = 2,      // key |L|; left passes ungated, right is gated
    KeyRightMono = 3, // key |R|; both outputs are the gated left channel
    KeyRight = 4,     // key |R|; left is gated, right passes ungated
};

// Nearest whole number; exact halves stay at the value truncated toward
// zero (2.5 gives 2, -2.5 gives -2).
float RoundNearest(float x);
// floor(x + 0.5).
float RoundHalfUp(float x);

// About log2(x) / 32 for 0 < x < 1: -1 at or below 0, 0 from 1 up.
float FastLog2(float x);
// About 2^(32 y) for -1 < y < 0: 1 from 0 up, 0 at or below -1.
float FastExp2(float y);

// The plug-in's mapping of its parameter values onto engine values. The
// time mappings take the sample rate the plug-in has stored, so they are
// simply run again after a rate change.
// Close threshold: threshold - 6 dB, but not below the parameter's minimum.
float GateCloseThresholdFor(double threshold, double minimum);
// Attack or release step in dB per sample from ms per 10 dB: (10000 / v)
// in single precision, divided by the rate in double.
float GateStepFor(double msPer10dB, double rate);
// Hold length in samples from ms: v * rate / 1000 in double.
float GateHoldFor(double ms, double rate);
// Key mode from the normalised value 0, 0.25, .. 1: floor(n * 4 + 0.5) in
// single precision.
float GateModeFor(double normalised);

class QevGateDsp : public MiniDsp
{
public:
    static constexpr int kDelay = 10;                  // look-ahead, samples; the plug-in's latency
    static constexpr int kHistory = 4;                 // frames in the level average
    static constexpr float kDbPerUnit = 192.6592f;     // 32 * 20 log10(2)
    static constexpr float kUnitPerDb = 0.0051905126f; // 1 / 192.6592
    // Engine parameter ids (others, negative ones included, are ignored).
    enum ParamId : std::int16_t
    {
        kOpenThresholdId = 0,  // dB
        kCloseThresholdId = 1, // dB
        kRangeId = 2,          // dB, the gain floor
        kAttackStepId = 3,     // dB per sample
        kHoldLengthId = 4,     // samples, rounded to a whole number
        kReleaseStepId = 5,    // dB per sample
        kKeyModeId = 6,        // a GateMode, rounded to a whole number
    };
    enum State
    {
        kOpen = 0,
        kClosed = 1,
    };

    // The engine values SetParam sets, at their construction values.
    struct Settings
    {
        float openThreshold = -192.6592f;
        float closeThreshold = -192.6592f;
        float attackStep = 192.6592f;
        float releaseStep = 0.0f;
        float range = -80.0f;
        std::int32_t holdLength = 0;
        std::int32_t keyMode = 0; // as set; any value outside the GateMode values behaves as KeyRightMono
    };
    // What the gate carries from one frame to the next.
    struct RunState
    {
        float gainDb = 0.0f;
        std::int32_t holdCounter = 0;
        float levelHistory[kHistory] = {}; // key levels in dB of the last four frames
        float levelSum = 0.0f;             // their sum
        std::int32_t historyIndex = 0;     // the slot the next frame's level takes
        // The last 10 inputs, oldest first.
        float delayLeft[kDelay] = {};
        float delayRight[kDelay] = {};
        std::int32_t gateState = kClosed;
    };

    QevGateDsp();

    // Takes the meter record set before (SetMeterRecord), sets its smallest
    // gain to 1 and binds the indicators {input, output}. Allocates nothing.
    bool Init() override;
    // Smallest gain back to 1, indicators cleared and suspended; the gate's
    // own state (gain, hold, level history, delay lines) is kept.
    void Reset() override;
    // Two inputs and two outputs (outputs may be the inputs); returns the
    // frames processed, 0 when the channels are missing.
    int Process(float** in, int nIn, float** out, int nOut, int frames) override;
    // Process with the level follower stepped over the inputs inside the
    // engine's loop: afterwards follower holds what follower->Process(in[0],
    // in[1], frames) before the engine would have left, bit for bit, also
    // when the outputs are the inputs. A null follower: Process.
    int ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    // ProcessFollowing on the plain kernel, frame by frame: the same
    // samples, state, record and indicators bit for bit, only slower. The
    // form to read the gate from, and the reference of its tests.
    int ProcessPlain(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    void SetParam(std::int16_t id, float value) override;
    // While the gate is off: each input channel passes to its output
    // through the look-ahead delay lines, ungated, so the output keeps the
    // latency the plug-in reports and nothing jumps when the gate is
    // switched on or off. Outputs may be the inputs, or apart from them.
    void PassDelayed(const float* inL, const float* inR, float* outL, float* outR, int frames);

    // One frame of the gain computer on a key magnitude: updates the level
    // average and the state machine, returns the linear gain.
    float GateGainComputer(float key);

    float GainDb() const { return mRun.gainDb; }
    bool IsOpen() const { return mRun.gateState == kOpen; }
    std::int32_t HoldCounter() const { return mRun.holdCounter; }
    float OpenThreshold() const { return mSettings.openThreshold; }
    float CloseThreshold() const { return mSettings.closeThreshold; }
    float AttackStep() const { return mSettings.attackStep; }
    float ReleaseStep() const { return mSettings.releaseStep; }
    float Range() const { return mSettings.range; }
    std::int32_t HoldLength() const { return mSettings.holdLength; }
    std::int32_t KeyMode() const { return mSettings.keyMode; }
    const RunState& Running() const { return mRun; }

private:
    // Runs the block chunk by chunk through kernel (GateKernel.h).
    template <class Kernel>
    int ProcessFrames(Kernel kernel, float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower);
    // Frames of the next chunk: at most one indicator window's worth, and
    // no further than the end of either indicator's window.
    int ChunkFrames(int remaining) const;
    // Clears whatever part of the running state is no longer finite.
    void ClearNonFiniteState();

    Settings mSettings;
    RunState mRun;
    DspMeterRecord* mRecord = nullptr;
};

} // namespace Zentrice
