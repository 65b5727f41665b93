// The gate kernel's two forms give the same results bit for bit: the SSE2
// form the engine runs and the plain one it is read from. Chunk by chunk at
// every chunk length, from running states and settings that take every
// branch of the state machine, and through the engine (Process and
// ProcessFollowing against ProcessPlain) at every block size from 0 to 300
// frames. Every buffer is fenced by guard values that must stay untouched.
#include "effects/gate/GateKernel.h"
#include "effects/tests/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using EffectTesting::Bits;
using EffectTesting::FromBits;
using Zentrice::LevelFollower;
using Zentrice::QevGateDsp;
namespace GateKernel = Zentrice::GateKernel;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Frames fenced before and after by a NaN pattern no computation makes.
class Fenced
{
public:
    // Eight floats of fence on each side catch any write up to eight frames past either end of the
    // block; a write further out is not seen.
    static constexpr int kGuard = 8;
    static constexpr std::uint32_t kGuardBits = 0x7FC0DEADu;

    // Allocates frames + 16 floats and sets every one to the guard bits with memcpy, so the exact
    // pattern is stored. For 0 frames only the two fences exist, and Frames() still points inside
    // the vector.
    explicit Fenced(int frames) : mData(static_cast<std::size_t>(frames + 2 * kGuard)), mFrames(frames)
    {
        for (float& v : mData)
            std::memcpy(&v, &kGuardBits, sizeof v);
    }
    // Copies frames samples starting at from[start] into the space between the fences; start +
    // frames must not pass the end of from, and 0 frames copies nothing.
    Fenced(const std::vector<float>& from, int start, int frames) : Fenced(frames)
    {
        std::memcpy(Frames(), from.data() + start, sizeof(float) * static_cast<std::size_t>(frames));
    }

    float* Frames() { return mData.data() + kGuard; }
    float At(int j) const { return mData[static_cast<std::size_t>(kGuard + j)]; }
    // The fences are compared as bit patterns because the guard is a NaN, which never compares
    // equal as a float; a write of any other value, another NaN included, fails the check.
    bool GuardsIntact() const
    {
        for (int k = 0; k < kGuard; ++k)
        {
            if (Bits(mData[static_cast<std::size_t>(k)]) != kGuardBits ||
                Bits(mData[static_cast<std::size_t>(kGuard + mFrames + k)]) != kGuardBits)
                return false;
        }
        return true;
    }

private:
    std::vector<float> mData;
    // Locates the trailing fence, which starts kGuard + mFrames floats into mData.
    int mFrames;
};

// The same bits, or both NaN: a NaN key level may carry another payload in
// one form than in the other, and it changes nothing but itself.
bool Same(float a, float b)
{
    // Equal bits already cover two NaNs with the same payload; the second test accepts differing
    // payloads. Note that +0 and -0 are not Same.
    return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

// Gain, counters, state, history index and both delay lines must match exactly, NaN payloads
// included; only the level sum and history, which a NaN key can reach, use Same.
void ExpectSameRunState(const QevGateDsp::RunState& fast, const QevGateDsp::RunState& plain)
{
    EXPECT_EQ(Bits(fast.gainDb), Bits(plain.gainDb));
    EXPECT_EQ(fast.holdCounter, plain.holdCounter);
    EXPECT_EQ(fast.gateState, plain.gateState);
    EXPECT_EQ(fast.historyIndex, plain.historyIndex);
    EXPECT_TRUE(Same(fast.levelSum, plain.levelSum)) << fast.levelSum << " " << plain.levelSum;
    for (int k = 0; k < QevGateDsp::kHistory; ++k)
        EXPECT_TRUE(Same(fast.levelHistory[k], plain.levelHistory[k])) << "history slot " << k;
    for (int k = 0; k < QevGateDsp::kDelay; ++k)
    {
        EXPECT_EQ(Bits(fast.delayLeft[k]), Bits(plain.delayLeft[k])) << "left delay " << k;
        EXPECT_EQ(Bits(fast.delayRight[k]), Bits(plain.delayRight[k])) << "right delay " << k;
    }
}

// Audio in short stretches of one level each, silence and overloads
// included, with a NaN or an infinity now and then.
std::vector<float> GatingAudio(std::mt19937& rng, int frames)
{
    // Eight amplitudes, from silence up to 4.0, which is above full scale.
    static const float kLevels[] = {0.0f, 1e-6f, 1e-4f, 3e-3f, 0.03f, 0.3f, 1.0f, 4.0f};
    // A stretch is 1 to 40 frames at one level; special draws 0, 1 and 2 give NaN, +inf and -inf,
    // so about 3 samples in 200 are not finite.
    std::uniform_int_distribution<int> level(0, 7), length(1, 40), special(0, 199);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> audio(static_cast<std::size_t>(frames));
    int i = 0;
    // The last stretch is cut short at frames. The draw order is level, then length, then special
    // for each sample, and noise only for ordinary samples because the ternary skips it; changing
    // that order shifts every later draw of the seeded generator.
    while (i < frames)
    {
        const float a = kLevels[level(rng)];
        for (int n = length(rng); n > 0 && i < frames; --n, ++i)
        {
            const int s = special(rng);
            // At level 0 the product is a zero whose sign follows the noise, so silence holds both
            // +0 and -0.
            audio[static_cast<std::size_t>(i)] = s == 0 ? kNaN : s == 1 ? kInf : s == 2 ? -kInf : a * noise(rng);
        }
    }
    return audio;
}

// ---------------------------------------------------------------------------
// Chunk by chunk: both forms from the same running state, on the same
// chunk, with the same settings.

struct KernelCase
{
    const char* name;
    // Passed raw into Settings, so values outside 0..4 reach the kernels as well.
    std::int32_t keyMode;
    // True: the outputs are the input buffers themselves.
    bool inPlace;
    double followerRate; // 0: no follower; 0.5 Hz gives an attack of 0
};

// Empty; it only carries the KernelCase parameter.
class KernelForms : public testing::TestWithParam<KernelCase>
{
};

// A running state with the gate open or closed, in the hold or not, its gain
// anywhere between the range and 0 dB (or at either), and levels and delayed
// samples of every size.
QevGateDsp::RunState RandomRunState(std::mt19937& rng, const QevGateDsp::Settings& settings)
{
    // Levels span -192.6592 dB, the reading of a key of 0, up to 0 dB. pick is reused for the gain
    // choice, the gate state and the history index.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), levelDb(-192.6592f, 0.0f);
    std::uniform_int_distribution<int> pick(0, 3), hold(0, 6);
    QevGateDsp::RunState run;
    const int gain = pick(rng);
    // pick 0 gives 0 dB, 1 gives exactly the range, and 2 or 3 give a value between the range and
    // 0; for a range of -80 and unit 0.25 that is -20 dB.
    run.gainDb = gain == 0 ? 0.0f : gain == 1 ? settings.range : settings.range * unit(rng);
    run.holdCounter = hold(rng);
    // Open for picks 0 and 1, so half the states start open.
    run.gateState = pick(rng) < 2 ? QevGateDsp::kOpen : QevGateDsp::kClosed;
    // The sum is rebuilt as the float sum of the four slots in slot order, so it agrees with the
    // history the kernels update.
    run.levelSum = 0.0f;
    for (float& slot : run.levelHistory)
    {
        slot = levelDb(rng);
        run.levelSum += slot;
    }
    run.historyIndex = pick(rng);
    // One stretch of 20 samples: the first 10 fill the left delay line and the next 10 the right
    // one.
    const std::vector<float> delayed = GatingAudio(rng, 2 * QevGateDsp::kDelay);
    std::memcpy(run.delayLeft, delayed.data(), sizeof run.delayLeft);
    std::memcpy(run.delayRight, delayed.data() + QevGateDsp::kDelay, sizeof run.delayRight);
    return run;
}

QevGateDsp::Settings RandomSettings(std::mt19937& rng, std::int32_t keyMode)
{
    // Steps run from 0.01 to 30 dB per sample; at 30 dB per sample the gain crosses a -120 dB
    // range in four frames.
    std::uniform_real_distribution<float> threshold(-90.0f, -5.0f), step(0.01f, 30.0f), range(-120.0f, -10.0f);
    // Hold lengths of -1 to 4 against counters of 0 to 6, so a counter can start beyond the hold
    // length.
    std::uniform_int_distribution<int> hold(-1, 4);
    QevGateDsp::Settings settings;
    settings.openThreshold = threshold(rng);
    // Six dB below the open threshold, as GateCloseThresholdFor gives, but without its floor.
    settings.closeThreshold = settings.openThreshold - 6.0f;
    settings.attackStep = step(rng);
    settings.releaseStep = step(rng);
    settings.range = range(rng);
    settings.holdLength = hold(rng); // -1 wraps the hold counter
    settings.keyMode = keyMode;
    return settings;
}

TEST_P(KernelForms, EveryChunkLengthGivesTheSameBits)
{
    const KernelCase& c = GetParam();
    // Each mode and placement gets its own seed, for example keyMode 2 out of place gives 1000 +
    // 14 + 0 = 1014.
    std::mt19937 rng(static_cast<std::uint32_t>(1000 + c.keyMode * 7 + (c.inPlace ? 1 : 0)));
    for (int frames = 1; frames <= GateKernel::kChunkFrames; ++frames)
    {
        for (int round = 0; round < 12; ++round)
        {
            SCOPED_TRACE(testing::Message() << frames << " frames, round " << round);
            const QevGateDsp::Settings settings = RandomSettings(rng, c.keyMode);
            QevGateDsp::RunState fastRun = RandomRunState(rng, settings);
            // A copy, so both forms start from the same bits.
            QevGateDsp::RunState plainRun = fastRun;
            const std::vector<float> left = GatingAudio(rng, frames);
            const std::vector<float> right = GatingAudio(rng, frames);
            LevelFollower fastFollower;
            LevelFollower plainFollower;
            if (c.followerRate > 0.0)
            {
                fastFollower.SetSampleRate(c.followerRate);
                plainFollower.SetSampleRate(c.followerRate);
                // Start from a level, so that it rises and falls.
                const float warm[2] = {0.2f, 0.001f};
                fastFollower.Process(warm, warm + 1, 1);
                plainFollower.Process(warm, warm + 1, 1);
            }
            LevelFollower* fastFollow = c.followerRate > 0.0 ? &fastFollower : nullptr;
            LevelFollower* plainFollow = c.followerRate > 0.0 ? &plainFollower : nullptr;

            // Each form gets its own fenced copies because in-place runs overwrite their inputs.
            Fenced fastL(left, 0, frames), fastR(right, 0, frames), plainL(left, 0, frames), plainR(right, 0, frames);
            Fenced fastOutL(frames), fastOutR(frames), plainOutL(frames), plainOutR(frames);
            Fenced& fastDestL = c.inPlace ? fastL : fastOutL;
            Fenced& fastDestR = c.inPlace ? fastR : fastOutR;
            Fenced& plainDestL = c.inPlace ? plainL : plainOutL;
            Fenced& plainDestR = c.inPlace ? plainR : plainOutR;
            // The fields are input left, input right, output left, output right and frame count.
            const GateKernel::Chunk fastChunk = {fastL.Frames(), fastR.Frames(), fastDestL.Frames(), fastDestR.Frames(),
                                                 frames};
            const GateKernel::Chunk plainChunk = {plainL.Frames(), plainR.Frames(), plainDestL.Frames(),
                                                  plainDestR.Frames(), frames};

            // Both kernels update their run state in place and return the chunk's input peak,
            // output peak and smallest gain.
            const GateKernel::Peaks fast = GateKernel::RunSse2(fastRun, settings, fastChunk, fastFollow);
            const GateKernel::Peaks plain = GateKernel::RunPlain(plainRun, settings, plainChunk, plainFollow);

            for (int j = 0; j < frames; ++j)
            {
                ASSERT_EQ(Bits(fastDestL.At(j)), Bits(plainDestL.At(j))) << "left, frame " << j;
                ASSERT_EQ(Bits(fastDestR.At(j)), Bits(plainDestR.At(j))) << "right, frame " << j;
                // Out of place, the inputs must come back exactly as they were copied in.
                if (!c.inPlace)
                {
                    ASSERT_EQ(Bits(fastL.At(j)), Bits(left[static_cast<std::size_t>(j)])) << "input kept, " << j;
                    ASSERT_EQ(Bits(fastR.At(j)), Bits(right[static_cast<std::size_t>(j)])) << "input kept, " << j;
                }
            }
            // Output fences that an in-place run never writes are checked too; they must still
            // hold nothing but guard bits.
            for (const Fenced* f : {&fastL, &fastR, &plainL, &plainR, &fastOutL, &fastOutR, &plainOutL, &plainOutR})
                ASSERT_TRUE(f->GuardsIntact());
            EXPECT_EQ(Bits(fast.input), Bits(plain.input));
            EXPECT_EQ(Bits(fast.output), Bits(plain.output));
            EXPECT_EQ(Bits(fast.smallest), Bits(plain.smallest));
            // Without a follower, both followers stay default-constructed, so this still holds.
            EXPECT_EQ(Bits(fastFollower.State()), Bits(plainFollower.State()));
            ExpectSameRunState(fastRun, plainRun);
            // Ends the test at the first failing round so that one fault does not repeat over
            // every later chunk length.
            if (HasFailure())
                return;
        }
    }
}

// The cases cover all five modes, the out-of-range modes 9 and -1, in-place and separate outputs,
// and no follower, several rates, or 0.5 Hz.
INSTANTIATE_TEST_SUITE_P(
    Modes, KernelForms,
    testing::Values(KernelCase{"linked", 0, false, 0.0}, KernelCase{"keyLeftMono", 1, true, 48000.0},
                    KernelCase{"keyLeft", 2, false, 44100.0}, KernelCase{"keyRightMono", 3, true, 0.0},
                    KernelCase{"keyRight", 4, true, 96000.0}, KernelCase{"outsideAbove", 9, false, 48000.0},
                    KernelCase{"outsideBelow", -1, true, 0.5}, KernelCase{"linkedInPlaceFollowing", 0, true, 48000.0},
                    KernelCase{"linkedZeroAttack", 0, false, 0.5}),
    [](const testing::TestParamInfo<KernelCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Through the engine: Process or ProcessFollowing against ProcessPlain, one
// block of each size from 0 to 300 frames after the other.

struct BlockCase
{
    const char* name;
    // A float, as SetParam takes it; the engine rounds it.
    float keyMode;
    bool inPlace;
    double followerRate; // 0: Process, otherwise ProcessFollowing
    float holdFrames;
    float attackStep;
    float releaseStep;
};

class EngineForms : public testing::TestWithParam<BlockCase>
{
};

// Bursts of 300 frames at -6 dB every 900 frames over a -60 dB floor, with
// the NaNs and infinities of GatingAudio: the gate opens, holds, closes and
// releases all along the run.
std::vector<float> BurstAudio(std::mt19937& rng, int frames)
{
    // Non-finite samples are kept; finite ones are clipped to magnitude 1 and scaled with their
    // sign kept. For example, -0.4 at frame 100 becomes -0.2, and at frame 400 it becomes -0.0004;
    // -0 turns into +0.
    std::vector<float> audio = GatingAudio(rng, frames);
    for (int i = 0; i < frames; ++i)
    {
        float& x = audio[static_cast<std::size_t>(i)];
        const float a = (i % 900) < 300 ? 0.5f : 1e-3f;
        if (std::isfinite(x))
            x = a * std::fmin(std::fabs(x), 1.0f) * (x < 0.0f ? -1.0f : 1.0f);
    }
    return audio;
}

TEST_P(EngineForms, EveryBlockSizeGivesTheSameBits)
{
    const BlockCase& c = GetParam();
    DspMeterRecord fastRecord{};
    DspMeterRecord plainRecord{};
    QevGateDsp fast;
    QevGateDsp plain;
    fast.SetMeterRecord(&fastRecord);
    plain.SetMeterRecord(&plainRecord);
    for (QevGateDsp* g : {&fast, &plain})
    {
        ASSERT_TRUE(g->Init());
        g->SetParam(QevGateDsp::kOpenThresholdId, -40.0f);
        g->SetParam(QevGateDsp::kCloseThresholdId, -46.0f);
        g->SetParam(QevGateDsp::kAttackStepId, c.attackStep);
        g->SetParam(QevGateDsp::kHoldLengthId, c.holdFrames);
        g->SetParam(QevGateDsp::kReleaseStepId, c.releaseStep);
        g->SetParam(QevGateDsp::kRangeId, -70.0f);
        g->SetParam(QevGateDsp::kKeyModeId, c.keyMode);
    }
    LevelFollower fastFollower;
    LevelFollower plainFollower;
    if (c.followerRate > 0.0)
    {
        fastFollower.SetSampleRate(c.followerRate);
        plainFollower.SetSampleRate(c.followerRate);
    }
    LevelFollower* fastFollow = c.followerRate > 0.0 ? &fastFollower : nullptr;

    std::mt19937 rng(77);
    // 45150 frames, the sum of the block sizes 0 to 300, so the blocks run through the audio end
    // to end.
    const int total = 301 * 300 / 2;
    const std::vector<float> left = BurstAudio(rng, total);
    const std::vector<float> right = BurstAudio(rng, total);

    int start = 0;
    int transitions = 0;
    bool wasOpen = plain.IsOpen();
    // Block size 0 is included; Process must return 0 for it like any other count.
    for (int frames = 0; frames <= 300; ++frames)
    {
        SCOPED_TRACE(testing::Message() << "block of " << frames << " at frame " << start);
        Fenced fastL(left, start, frames), fastR(right, start, frames), plainL(left, start, frames),
            plainR(right, start, frames);
        Fenced fastOutL(frames), fastOutR(frames), plainOutL(frames), plainOutR(frames);
        float* fastIn[2] = {fastL.Frames(), fastR.Frames()};
        float* plainIn[2] = {plainL.Frames(), plainR.Frames()};
        float* fastOut[2] = {fastOutL.Frames(), fastOutR.Frames()};
        float* plainOut[2] = {plainOutL.Frames(), plainOutR.Frames()};
        // In place, the input array is passed again as the output array.
        float** fastDest = c.inPlace ? fastIn : fastOut;
        float** plainDest = c.inPlace ? plainIn : plainOut;

        const int fastDone = c.followerRate > 0.0 ? fast.ProcessFollowing(fastIn, 2, fastDest, 2, frames, fastFollow)
                                                  : fast.Process(fastIn, 2, fastDest, 2, frames);
        // The plain engine always runs ProcessPlain, with the follower exactly when the fast
        // engine runs ProcessFollowing.
        const int plainDone =
            plain.ProcessPlain(plainIn, 2, plainDest, 2, frames, c.followerRate > 0.0 ? &plainFollower : nullptr);
        ASSERT_EQ(fastDone, frames);
        ASSERT_EQ(plainDone, frames);
        for (int j = 0; j < frames; ++j)
        {
            ASSERT_EQ(Bits(fastDest[0][j]), Bits(plainDest[0][j])) << "left, frame " << start + j;
            ASSERT_EQ(Bits(fastDest[1][j]), Bits(plainDest[1][j])) << "right, frame " << start + j;
        }
        for (const Fenced* f : {&fastL, &fastR, &plainL, &plainR, &fastOutL, &fastOutR, &plainOutL, &plainOutR})
            ASSERT_TRUE(f->GuardsIntact());
        ExpectSameRunState(fast.Running(), plain.Running());
        ASSERT_EQ(Bits(fastFollower.State()), Bits(plainFollower.State()));
        // The meter record's smallest gain and both indicator states must agree as well.
        ASSERT_EQ(Bits(fastRecord.smallestGain), Bits(plainRecord.smallestGain));
        ASSERT_EQ(fastRecord.state[0], plainRecord.state[0]);
        ASSERT_EQ(fastRecord.state[1], plainRecord.state[1]);
        // The run-state checks are EXPECTs that do not stop the loop, so this ends it at the first
        // block that differs.
        ASSERT_FALSE(HasFailure());
        // Every third block hands the records over, setting both smallest gains to 2, as the
        // benchmark does after each block; the same value on both keeps them comparable.
        if (frames % 3 == 0)
            fastRecord.smallestGain = plainRecord.smallestGain = 2.0f; // handed over
        // Only the state at each block's end is seen, so an open and close inside one block counts
        // as nothing.
        transitions += plain.IsOpen() != wasOpen ? 1 : 0;
        wasOpen = plain.IsOpen();
        start += frames;
    }
    // The run went through what it is meant to.
    EXPECT_GE(transitions, 10);
}

// Holds of 0 to 50 samples and steps of 0.05 to 5 dB per sample; mode 6 lies outside the GateMode
// values and behaves as KeyRightMono.
INSTANTIATE_TEST_SUITE_P(Blocks, EngineForms,
                         testing::Values(BlockCase{"linked", 0.0f, false, 0.0, 20.0f, 0.5f, 0.2f},
                                         BlockCase{"linkedInPlace", 0.0f, true, 0.0, 0.0f, 5.0f, 5.0f},
                                         BlockCase{"keyLeftMono", 1.0f, false, 48000.0, 3.0f, 1.0f, 0.05f},
                                         BlockCase{"keyLeft", 2.0f, true, 44100.0, 50.0f, 0.2f, 0.5f},
                                         BlockCase{"keyRightMono", 3.0f, false, 0.0, 7.0f, 2.0f, 1.0f},
                                         BlockCase{"keyRight", 4.0f, true, 96000.0, 1.0f, 0.1f, 0.1f},
                                         BlockCase{"outside", 6.0f, false, 48000.0, 10.0f, 1.0f, 1.0f},
                                         BlockCase{"zeroAttackFollower", 0.0f, true, 0.5, 10.0f, 1.0f, 1.0f}),
                         [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

} // namespace
