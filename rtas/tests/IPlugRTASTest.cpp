// The Pro Tools adapter against a fake owning process: channel marks and
// block size at construction, gestures and values on control index + 2,
// the host's 32-bit values, host identity and transport, and the audio
// entry's binding, slicing and failure path.
#include "rtas/IPlugRTAS.h"

#include "core/IPlugFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

// Fixed answers let the tests compare exact results: BeatPosition is 3 * 960000 = 2880000, which
// HostBeatPosition should return as 2880000.0.
class FakeTransport : public RTASTransportSource
{
public:
    double Tempo() override { return 97.25; }
    std::int64_t BeatPosition() override { return 3 * 960000LL; }
    bool IsRunning() override { return true; }
};

// Controls 1 .. count; the discrete ones listed.
class FakeProcess : public RTASProcessLink
{
public:
    // Each call the adapter makes on the process is recorded in order. Begin and end record value
    // 0, so a whole sequence compares with one vector equality.
    struct Call
    {
        char kind; // 'b' begin, 'e' end, 'v' value
        int control;
        std::int32_t value;
        bool operator==(const Call& other) const
        {
            return kind == other.kind && control == other.control && value == other.value;
        }
    };

    // count is the number of valid controls, 1 .. count. Since parameter n lands on control n + 2,
    // a parameter reaches the process only when count is at least n + 2.
    explicit FakeProcess(int count) : mCount(count) {}

    bool IsValidControlIndex(int control) override { return control >= 1 && control <= mCount; }
    // mDiscrete starts at -1, which matches no control. Setting it makes that one control
    // discrete, and for it the adapter sends 0 instead of a converted value.
    bool IsContinuousControl(int control) override { return control != mDiscrete; }
    void BeginControlGesture(int control) override { calls.push_back({'b', control, 0}); }
    void EndControlGesture(int control) override { calls.push_back({'e', control, 0}); }
    void SetControlValue(int control, std::int32_t value) override { calls.push_back({'v', control, value}); }
    RTASTransportSource* TransportSource() override { return transport; }

    std::vector<Call> calls;
    RTASTransportSource* transport = nullptr;
    int mCount;
    int mDiscrete = -1;
};

// Doubles every input; throws while asked to.
class DoublingPlugin : public IPlugRTAS
{
public:
    static constexpr int kParams = 3;

    // No host and no resources are needed for these tests. Parameter 1 is set up as not
    // automatable, so the tests can show that notifications reach its control anyway.
    DoublingPlugin()
        : IPlugRTAS(/*host=*/nullptr, /*resources=*/nullptr, kParams, "Doubler",
                    static_cast<int>(FourCharCode('d', 'b', 'l', '1')), PluginIdentity::Make(1, 2), "Effect")
    {
        for (int i = 0; i < kParams; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.001, /*automate=*/i != 1, /*meta=*/false, "", "");
    }

    // Each output is twice its input, so results are easy to predict. blockLengths records every
    // block the base hands down, so a test can see how one host block was sliced.
    void ProcessBlock(double** in, double** out, int frames) override
    {
        if (throwNext)
            throw std::runtime_error("processing failed");
        for (int c = 0; c < NOutputs(); ++c)
        {
            for (int i = 0; i < frames; ++i)
                out[c][i] = 2.0 * in[c][i];
        }
        blockLengths.push_back(frames);
    }

    bool throwNext = false;
    std::vector<int> blockLengths;
};

TEST(IPlugRTASTest, StartsDisconnectedAtTheInitialBlockSize)
{
    DoublingPlugin plug;
    // The constructor's ChangeBlockSize sets this to kRTASInitialBlockSize until a process sets
    // the host's quantum.
    EXPECT_EQ(plug.BlockSize(), 1024);
    EXPECT_EQ(plug.NInputs(), 2);
    EXPECT_EQ(plug.NOutputs(), 2);
    for (int c = 0; c < 2; ++c)
    {
        // The constructor connects channel 0 (creating the marks) and then disconnects every
        // channel, so none stays connected.
        EXPECT_FALSE(plug.IsInputConnected(c));
        EXPECT_FALSE(plug.IsOutputConnected(c));
    }
    EXPECT_EQ(plug.ConnectedInputs(), 0);
    EXPECT_EQ(plug.ConnectedOutputs(), 0);
    EXPECT_EQ(plug.ConnectedSidechainInputs(), 0);
    EXPECT_EQ(plug.OwningProcess(), nullptr);
    EXPECT_STREQ(plug.MakerName(), "Morvantic");
    EXPECT_EQ(plug.PluginVersion(/*decimal=*/false), 262);
    EXPECT_EQ(plug.MakerId(), static_cast<int>(FourCharCode('M', 'R', 'V', 'T')));
    EXPECT_FALSE(plug.DoesChunks());
}

TEST(IPlugRTASTest, ControlValuesSpanTheHostsRange)
{
    // Worked cases: 0.25 * (2^32 - 1) + 0.5 = 1073741824.25, which floors to 1073741824, minus
    // 2^31 gives -1073741824. 0.75 gives 3221225471.75, which floors to 3221225471, minus 2^31
    // gives 1073741823. NaN fails x >= 0 and clamps to 0.
    const struct
    {
        double normalised;
        std::int32_t value;
    } cases[] = {
        {0.0, INT32_MIN},
        {1.0, INT32_MAX},
        {0.5, 0},
        {0.25, -1073741824},
        {0.75, 1073741823},
        {-0.5, INT32_MIN},
        {7.0, INT32_MAX},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(NormalizedToControlValue(entry.normalised), entry.value) << entry.normalised;
}

TEST(IPlugRTASTest, GesturesAndValuesReachControlIndexPlusTwo)
{
    DoublingPlugin plug;
    // A count of 4 makes controls 2 .. 4 valid for parameters 0 .. 2. Marking control 4 discrete
    // means parameter 2's value is expected as 0, not INT32_MAX.
    FakeProcess process(/*count=*/1 + DoublingPlugin::kParams);
    process.mDiscrete = 4;
    plug.SetOwningProcess(&process);

    // Every parameter, automatable or not.
    for (int index = 0; index < DoublingPlugin::kParams; ++index)
    {
        plug.BeginParamGesture(index);
        // The expected calls require this path to end in SetControlValue. For 1.0 on a continuous
        // control that is INT32_MAX.
        plug.SetParameterFromGUI(index, 1.0, /*data=*/nullptr);
        plug.EndParamGesture(index);
    }
    const std::vector<FakeProcess::Call> expected = {
        {'b', 2, 0}, {'v', 2, INT32_MAX}, {'e', 2, 0}, {'b', 3, 0}, {'v', 3, INT32_MAX},
        {'e', 3, 0}, {'b', 4, 0},         {'v', 4, 0}, {'e', 4, 0},
    };
    EXPECT_EQ(process.calls, expected);
}

TEST(IPlugRTASTest, NotificationsWithoutAControlAreDropped)
{
    DoublingPlugin plug;
    // No owning process: nothing to reach, nothing breaks.
    plug.BeginParamGesture(0);
    plug.NotifyHostParamChange(0, 0.5);
    plug.EndParamGesture(0);

    // Controls for the first parameter only; indexes outside the
    // parameters never reach the bypass (control 1) or beyond.
    FakeProcess process(/*count=*/2);
    plug.SetOwningProcess(&process);
    for (int index : {1, 2, -1, -2, DoublingPlugin::kParams, INT_MAX, INT_MIN})
    {
        plug.BeginParamGesture(index);
        plug.NotifyHostParamChange(index, 0.5);
        plug.EndParamGesture(index);
    }
    EXPECT_TRUE(process.calls.empty());
}

TEST(IPlugRTASTest, HostIsProToolsIdentifiedOnce)
{
    DoublingPlugin plug;
    // Before the first HostId call no host is known. HostId then sets the host to kRTASHostName
    // with version 0.
    EXPECT_EQ(plug.HostKindValue(), kHostUnidentified);
    EXPECT_EQ(plug.HostId(), IdentifyHost("pro tools"));
    EXPECT_EQ(plug.HostVersion(), 0);
    // Identified once: a later identity stands.
    plug.SetHost("REAPER", 7);
    EXPECT_EQ(plug.HostId(), kHostReaper);
    EXPECT_EQ(plug.HostVersion(), 7);
}

TEST(IPlugRTASTest, TransportComesFromTheProcessOrReadsZero)
{
    DoublingPlugin plug;
    FakeProcess process(/*count=*/4);
    FakeTransport transport;
    // The steps build on each other: the process set at step 1 stays set at step 2, where the
    // transport is added.
    for (int step = 0; step < 3; ++step)
    {
        // No process, a process without a MIDI client, one with.
        if (step == 1)
            plug.SetOwningProcess(&process);
        if (step == 2)
            process.transport = &transport;
        const bool has = step == 2;
        EXPECT_EQ(plug.HostTempo(), has ? 97.25 : 0.0);
        EXPECT_EQ(plug.HostBeatPosition(), has ? 2880000.0 : 0.0);
        EXPECT_EQ(plug.HostIsPlaying(), has);
        EXPECT_EQ(plug.HostSamplePosition(), 0);
        int numerator = 99;
        int denominator = 99;
        plug.HostTimeSignature(&numerator, &denominator);
        EXPECT_EQ(numerator, 0);
        EXPECT_EQ(denominator, 0);
        // Null pointers are skipped rather than written.
        plug.HostTimeSignature(nullptr, nullptr);
    }
}

TEST(IPlugRTASTest, NoHostOutputsOrEditorArea)
{
    DoublingPlugin plug;
    // No MIDI goes out to the host and no editor key is handled. A null editor is not attached,
    // and SetLatencyFrames does nothing, so latency stays at the constructor's 0.
    MidiMessage message = {0, 0x90, 60, 100};
    EXPECT_FALSE(plug.SendMidiMessage(&message));
    EXPECT_FALSE(plug.SendMidiMessages(nullptr));
    EXPECT_FALSE(plug.OnEditorKey(65, nullptr));
    plug.AttachEditor(nullptr);
    EXPECT_EQ(plug.Editor(), nullptr);
    plug.SetLatencyFrames(100);
    EXPECT_EQ(plug.Latency(), 0);
}

// A block as a process instance runs it: counts and marks, then the entry.
class RTASBlockTest : public ::testing::Test
{
protected:
    // Connect follows the order a process instance uses under the instance lock. The counts tell
    // ProcessRTASBuffers how many host pointers there are, and the marks tell the base which
    // channels are live.
    void Connect(int inputs, int outputs)
    {
        LockGuard lock(plug.InstanceLock());
        plug.SetConnectedInputs(inputs);
        plug.SetConnectedOutputs(outputs);
        plug.ConnectInputs(0, inputs, /*connected=*/true);
        plug.ConnectInputs(inputs, plug.NInputs(), /*connected=*/false);
        plug.ConnectOutputs(0, outputs, /*connected=*/true);
        plug.ConnectOutputs(outputs, plug.NOutputs(), /*connected=*/false);
    }

    // Steps of 0.125 and their doubles are exact in float, so outputs can be compared with exact
    // equality.
    static std::vector<float> Ramp(int frames, float start)
    {
        std::vector<float> v(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            v[static_cast<std::size_t>(i)] = start + 0.125f * static_cast<float>(i);
        return v;
    }

    DoublingPlugin plug;
};

TEST_F(RTASBlockTest, StereoAndMonoBlocksRunOnTheHostsBuffers)
{
    for (int channels : {2, 1})
    {
        // With two channels every channel is connected and the host's buffers go straight to
        // ProcessHostFloat. With one channel the binding path with ProcessFloatChannels runs
        // instead.
        Connect(channels, channels);
        constexpr int kFrames = 64;
        std::vector<std::vector<float>> in, out;
        for (int c = 0; c < channels; ++c)
        {
            in.push_back(Ramp(kFrames, static_cast<float>(c)));
            out.push_back(std::vector<float>(kFrames, -1.0f));
        }
        // Exactly one pointer per connected channel.
        std::vector<float*> inputs, outputs;
        for (int c = 0; c < channels; ++c)
        {
            inputs.push_back(in[static_cast<std::size_t>(c)].data());
            outputs.push_back(out[static_cast<std::size_t>(c)].data());
        }
        plug.ProcessRTASBuffers(inputs.data(), outputs.data(), /*sidechain=*/nullptr, kFrames);
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < kFrames; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)],
                          2.0f * (static_cast<float>(c) + 0.125f * static_cast<float>(i)))
                    << channels << " channels, channel " << c << ", frame " << i;
        }
    }
}

TEST_F(RTASBlockTest, BlocksLongerThanTheQuantumRunInSlices)
{
    {
        LockGuard lock(plug.InstanceLock());
        // Block size changes are made with the caller holding the lock.
        plug.ChangeBlockSize(32);
    }
    for (int channels : {2, 1})
    {
        Connect(channels, channels);
        plug.blockLengths.clear();
        std::vector<float> in = Ramp(100, 1.0f);
        std::vector<float> out(100, 0.0f);
        std::vector<float> right = in;
        std::vector<float> rightOut(100, 0.0f);
        // Two pointers are passed even in the mono run, but only the first of each array is bound,
        // so only out is checked.
        float* inputs[2] = {in.data(), right.data()};
        float* outputs[2] = {out.data(), rightOut.data()};
        plug.ProcessRTASBuffers(inputs, outputs, /*sidechain=*/nullptr, 100);
        // 100 frames at a quantum of 32 run as 32 + 32 + 32 + 4.
        EXPECT_EQ(plug.blockLengths, (std::vector<int>{32, 32, 32, 4})) << channels;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 2.0f * (1.0f + 0.125f * static_cast<float>(i))) << i;
    }
}

TEST_F(RTASBlockTest, NullArraysAndEmptyBlocksAreHarmless)
{
    Connect(2, 2);
    // Both channels are connected, yet null arrays with 64 frames must not crash.
    plug.ProcessRTASBuffers(nullptr, nullptr, nullptr, 64);
    std::vector<float> buffer(16, 1.0f);
    float* pointers[2] = {buffer.data(), buffer.data()};
    // Inputs and outputs share one buffer, so any processing would change the 1.0s (doubling would
    // give 2.0). Zero and negative frame counts must leave them untouched.
    plug.ProcessRTASBuffers(pointers, pointers, nullptr, 0);
    plug.ProcessRTASBuffers(pointers, pointers, nullptr, -5);
    for (float v : buffer)
        EXPECT_EQ(v, 1.0f);
}

TEST_F(RTASBlockTest, AFailedBlockLeavesSilenceAndTheLockFree)
{
    Connect(2, 2);
    std::vector<float> left = Ramp(48, 0.5f), right = Ramp(48, 0.25f);
    // The outputs start at 3.0, so the zeros written on failure are visible.
    std::vector<float> outLeft(48, 3.0f), outRight(48, 3.0f);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    plug.throwNext = true;
    // The exception leaves ProcessRTASBuffers after the outputs are silenced. LockGuard releases
    // the lock while unwinding.
    EXPECT_THROW(plug.ProcessRTASBuffers(inputs, outputs, nullptr, 48), std::runtime_error);
    for (int i = 0; i < 48; ++i)
    {
        ASSERT_EQ(outLeft[static_cast<std::size_t>(i)], 0.0f) << i;
        ASSERT_EQ(outRight[static_cast<std::size_t>(i)], 0.0f) << i;
    }

    // Another thread can take the lock: the failed block left it.
    std::promise<void> entered;
    std::thread other([&] {
        LockGuard lock(plug.InstanceLock());
        entered.set_value();
    });
    // If the lock is still held after 10 seconds, it is left by hand so the other thread can
    // finish and join cannot hang. The test then fails.
    const bool free = entered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!free)
        plug.InstanceLock()->Leave();
    other.join();
    EXPECT_TRUE(free);

    // The next block runs normally.
    plug.throwNext = false;
    // The zero-frame call in the failure path ended the old bindings, so this block binds afresh
    // and doubles normally.
    plug.ProcessRTASBuffers(inputs, outputs, nullptr, 48);
    EXPECT_EQ(outLeft[10], 2.0f * left[10]);
}

} // namespace
