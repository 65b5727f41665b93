// The gate's kernel: one chunk of frames through the look-ahead delay, the
// key level, the state machine and the gain, and out by the key mode. Two
// forms behind one call, which give the same samples and state bit for
// bit: RunPlain (GateKernelPlain.cpp), frame by frame, the one to learn the
// gate from; and RunSse2 (GateKernelSse2.cpp), four frames at a time, the
// one the engine runs (Run).
#pragma once

#include <algorithm>
#include <cstdint>

#include "effects/LevelFollower.h"
#include "effects/gate/QevGateDsp.h"

namespace Zentrice
{
namespace GateKernel
{

// A chunk ends where an indicator window ends, so it is never longer.
constexpr int kChunkFrames = MiniDsp::kWindowFrames;

// One chunk's audio: 1 to kChunkFrames frames; the outputs may be the
// inputs.
struct Chunk
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    int frames;
};

// What a chunk reports: the largest input and output magnitudes (for the
// indicators) and the smallest gain |dL G / dL| it applied, +infinity when
// none (a delayed left sample of 0 gives none). NaN samples count for
// nothing.
struct Peaks
{
    float input;
    float output;
    float smallest;
};

// Both forms: the chunk through the gate, with running state and settings.
// A follower, when given, is run over the chunk's inputs first (as
// LevelFollower::Process would), before any output is written.
Peaks RunPlain(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
               LevelFollower* follower);
Peaks RunSse2(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
              LevelFollower* follower);

// The form the engine runs.
inline Peaks Run(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
                 LevelFollower* follower)
{
    return RunSse2(run, settings, chunk, follower);
}

// ---------------------------------------------------------------------------
// The key modes, as a table indexed by GateMode.

// Which input magnitude keys the gate.
enum class Key
{
    kLouder, // max(|L|, |R|)
    kLeft,
    kRight,
};
// Which delayed input an output takes, and whether the gain applies to it.
enum class Source
{
    kDelayedLeft,
    kDelayedRight,
};
struct OutputRoute
{
    Source from;
    bool gated;
};
struct ModeRoute
{
    Key key;
    OutputRoute left;
    OutputRoute right;
};

constexpr bool kGated = true;
constexpr bool kUngated = false;
constexpr ModeRoute kModeRoutes[] = {
    // Linked
    {Key::kLouder, {Source::kDelayedLeft, kGated}, {Source::kDelayedRight, kGated}},
    // KeyLeftMono
    {Key::kLeft, {Source::kDelayedRight, kGated}, {Source::kDelayedRight, kGated}},
    // KeyLeft
    {Key::kLeft, {Source::kDelayedLeft, kUngated}, {Source::kDelayedRight, kGated}},
    // KeyRightMono
    {Key::kRight, {Source::kDelayedLeft, kGated}, {Source::kDelayedLeft, kGated}},
    // KeyRight
    {Key::kRight, {Source::kDelayedLeft, kGated}, {Source::kDelayedRight, kUngated}},
};

// The mode a key-mode setting stands for: any value outside the five
// behaves as KeyRightMono.
inline GateMode GateModeOf(std::int32_t keyMode)
{
    constexpr std::int32_t kModes = static_cast<std::int32_t>(sizeof kModeRoutes / sizeof kModeRoutes[0]);
    return keyMode >= 0 && keyMode < kModes ? static_cast<GateMode>(keyMode) : GateMode::KeyRightMono;
}

constexpr ModeRoute RouteOf(GateMode mode)
{
    return kModeRoutes[static_cast<int>(mode)];
}

// ---------------------------------------------------------------------------
// The gain computer, shared by both forms: the four-frame level average and
// the state machine. Its values are held in locals while a chunk runs, out
// of reach of the audio stores, so that they stay in registers.
struct GainComputer
{
    GainComputer(const QevGateDsp::RunState& run, const QevGateDsp::Settings& settings)
        : gainDb(run.gainDb), holdCounter(run.holdCounter), levelSum(run.levelSum), gateState(run.gateState),
          openThreshold(settings.openThreshold), closeThreshold(settings.closeThreshold),
          attackStep(settings.attackStep), releaseStep(settings.releaseStep), range(settings.range),
          holdLength(settings.holdLength)
    {
    }

    void StoreTo(QevGateDsp::RunState& run) const
    {
        run.gainDb = gainDb;
        run.holdCounter = holdCounter;
        run.levelSum = levelSum;
        run.gateState = gateState;
    }

    // One frame on a key level in dB; slot holds the level of four frames
    // ago and takes the new one. Returns the gain in dB.
    float Frame(float& slot, float levelDb) { return StepStateMachine(AverageLevel(slot, levelDb)); }

    // The average of the last four key levels.
    float AverageLevel(float& slot, float levelDb)
    {
        levelSum = (levelSum - slot) + levelDb;
        slot = levelDb;
        return levelSum * 0.25f;
    }

    // Open: at or above the close threshold the gain rises by the attack
    // step and the hold starts again; below it the hold runs down, then the
    // gate closes. Closed: above the open threshold the gate opens,
    // otherwise the gain falls by the release step. The gain stays put in
    // the frame the state changes and while the hold runs.
    float StepStateMachine(float level)
    {
        if (gateState == QevGateDsp::kOpen)
        {
            if (closeThreshold > level)
            {
                if (holdCounter != 0)
                    // Wraps like the hardware does for a negative length.
                    holdCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(holdCounter) - 1u);
                else
                    gateState = QevGateDsp::kClosed;
            }
            else
            {
                gainDb = std::min(gainDb + attackStep, 0.0f);
                holdCounter = holdLength;
            }
        }
        else
        {
            if (level > openThreshold)
            {
                gateState = QevGateDsp::kOpen;
                holdCounter = holdLength;
            }
            else
            {
                gainDb = std::max(gainDb - releaseStep, range);
            }
        }
        return gainDb;
    }

    float gainDb;
    std::int32_t holdCounter;
    float levelSum;
    std::int32_t gateState;
    // Settings, read only.
    float openThreshold;
    float closeThreshold;
    float attackStep;
    float releaseStep;
    float range;
    std::int32_t holdLength;
};

// One frame of the gain computer on a key magnitude, on the running state's
// level history: the key's level in dB (0 gives -192.6592, 1 and above 0)
// replaces the oldest one. Returns the gain in dB.
inline float GainDbFrame(GainComputer& computer, QevGateDsp::RunState& run, float key)
{
    float& slot = run.levelHistory[run.historyIndex];
    run.historyIndex = (run.historyIndex + 1) % QevGateDsp::kHistory;
    return computer.Frame(slot, FastLog2(key) * QevGateDsp::kDbPerUnit);
}

} // namespace GateKernel
} // namespace Zentrice
