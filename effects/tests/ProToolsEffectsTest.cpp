// The four effect classes built on the Pro Tools adapter, as the Pro Tools
// module holds them: made by their factories, driven by a fake owning
// process. Natively, each renders the same input with the same settings as
// the VST 2 library of the same effect (loaded as a host loads it), and the
// 32-bit outputs must be bit for bit the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/IPlugFactory.h"
#include "editor/IEditorCanvas.h"
#include "effects/EffectPlugin.h"
#include "effects/Factories.h"
#include "effects/equaliser/tests/EqNoiseAlignment.h"
#include "effects/tests/PluginTestHost.h"
#include "platform/VstInterface.h"
#include "rtas/IPlugRTAS.h"

#ifdef ZENTRICE_COMPARE_VST_LIBRARIES
#include <dlfcn.h>
#endif

namespace
{

// The process instance as the adapter sees it: controls 1 .. count, all
// continuous, every call recorded.
class FakeProcess : public RTASProcessLink
{
public:
    explicit FakeProcess(int count) : mCount(count) {}

    bool IsValidControlIndex(int control) override { return control >= 1 && control <= mCount; }
    bool IsContinuousControl(int) override { return true; }
    void BeginControlGesture(int control) override { begun.push_back(control); }
    void EndControlGesture(int control) override { ended.push_back(control); }
    void SetControlValue(int control, std::int32_t) override { valued.push_back(control); }
    RTASTransportSource* TransportSource() override { return nullptr; }

    std::vector<int> begun, ended, valued;

private:
    int mCount;
};

struct EffectCase
{
    const char* layout;
    IPlugFactory* (*factory)();
    const char* vstLibrary; // null where no VST 2 library is built
    // Normalised settings of the first parameters (exactly representable
    // as floats, as the VST 2 host passes them).
    std::vector<float> settings;
    // Brings process-wide engine state to where a freshly loaded library
    // starts; null when there is none.
    void (*alignWithFreshLibrary)();
};

#ifdef ZENTRICE_COMPARE_VST_LIBRARIES
#define ZENTRICE_VST_LIBRARY(name) name
#else
#define ZENTRICE_VST_LIBRARY(name) nullptr
#endif

const EffectCase kCases[] = {
    {"equaliser.xml",
     &Zentrice::EqualiserFactory,
     ZENTRICE_VST_LIBRARY(ZENTRICE_EQUALISER_VST_LIBRARY),
     {1.0f, 0.75f, 0.25f, 0.625f, 0.375f, 0.5f, 0.875f},
     &AlignEqualiserNoise},
    {"compressor.xml",
     &Zentrice::CompressorFactory,
     ZENTRICE_VST_LIBRARY(ZENTRICE_COMPRESSOR_VST_LIBRARY),
     {1.0f, 0.25f, 0.75f, 0.125f, 0.5f, 0.625f},
     nullptr},
    {"gate.xml",
     &Zentrice::GateFactory,
     ZENTRICE_VST_LIBRARY(ZENTRICE_GATE_VST_LIBRARY),
     {1.0f, 0.625f, 0.25f, 0.5f, 0.375f, 0.125f, 0.0f},
     nullptr},
    {"reverb.xml",
     &Zentrice::ReverbFactory,
     ZENTRICE_VST_LIBRARY(ZENTRICE_REVERB_VST_LIBRARY),
     {1.0f, 0.75f, 0.5f, 0.25f, 0.625f},
     nullptr},
};

class ProToolsEffectsTest : public ::testing::TestWithParam<EffectCase>
{
protected:
    ProToolsEffectsTest() : mInstall(EffectTesting::ShippedLayout(GetParam().layout), GetParam().layout) {}

    // The instance as the Pro Tools module makes it: through the factory,
    // with the process's host argument.
    std::unique_ptr<IPlugRTAS> Create()
    {
        IPlugBase* plug = GetParam().factory()->CreatePlugin(/*hostCallback=*/nullptr);
        IPlugRTAS* rtas = dynamic_cast<IPlugRTAS*>(plug);
        if (!rtas)
            delete plug;
        return std::unique_ptr<IPlugRTAS>(rtas);
    }

    // A test install holding the given layout under its shipped name.
    class Install
    {
    public:
        Install(const std::string& text, const std::string& name) : mKey(kSuiteRegistryKey)
        {
            mFolder = FreshTempFolder();
            const std::string resources = mFolder + EffectTesting::kSeparator + "Resources";
            MakeFolder(resources);
            WriteTextFile(resources + EffectTesting::kSeparator + name, text);
            EffectTesting::CopyShippedImages(resources);
            mKey.SetString(RegistryRoot::LocalMachine, kSuiteRegistryValue, mFolder);
        }

    private:
        TestRegistryKey mKey;
        std::string mFolder;
    };

    Install mInstall;
};

TEST_P(ProToolsEffectsTest, StandsOnTheProToolsAdapterWithItsEditor)
{
    std::unique_ptr<IPlugRTAS> plug = Create();
    ASSERT_NE(plug, nullptr);
    EXPECT_NE(dynamic_cast<Zentrice::EffectPlugin*>(plug.get()), nullptr);
    EXPECT_EQ(plug->BlockSize(), 1024);
    EXPECT_EQ(plug->HostId(), IdentifyHost("Pro Tools"));
    EXPECT_EQ(plug->HostVersion(), 0);
    // The editor is the same code as in the VST 2 build.
    ASSERT_NE(plug->Editor(), nullptr);
    EXPECT_GT(CanvasOf(plug.get())->Width(), 0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FALSE(plug->IsInputConnected(c));
        EXPECT_FALSE(plug->IsOutputConnected(c));
    }
    // The suite's maker, as the effect pattern spells it.
    EXPECT_STREQ(plug->MakerName(), Zentrice::kMakerName);
    EXPECT_STREQ(plug->MakerUrl(), Zentrice::kMakerUrl);
    EXPECT_STREQ(plug->MakerEmail(), Zentrice::kMakerEmail);
    EXPECT_EQ(plug->PluginVersion(/*decimal=*/false), Zentrice::kEffectVersion);
    EXPECT_EQ(plug->MakerId(), Zentrice::kMakerId);
}

TEST_P(ProToolsEffectsTest, EveryParameterReachesItsControl)
{
    std::unique_ptr<IPlugRTAS> plug = Create();
    ASSERT_NE(plug, nullptr);
    const int n = plug->NParams();
    ASSERT_GT(n, 0);
    FakeProcess process(/*count=*/n + 1);
    plug->SetOwningProcess(&process);
    std::vector<int> expected;
    for (int index = 0; index < n; ++index)
    {
        plug->BeginParamGesture(index);
        plug->SetParameterFromGUI(index, 0.5, /*data=*/nullptr);
        plug->EndParamGesture(index);
        expected.push_back(index + 2);
    }
    EXPECT_EQ(process.begun, expected);
    EXPECT_EQ(process.valued, expected);
    EXPECT_EQ(process.ended, expected);
}

TEST_P(ProToolsEffectsTest, MonoBlocksReadAndWriteOneChannel)
{
    std::unique_ptr<IPlugRTAS> plug = Create();
    ASSERT_NE(plug, nullptr);
    {
        LockGuard lock(plug->InstanceLock());
        plug->ChangeBlockSize(32);
        plug->SetConnectedInputs(1);
        plug->SetConnectedOutputs(1);
        plug->ConnectInputs(0, 1, /*connected=*/true);
        plug->ConnectOutputs(0, 1, /*connected=*/true);
    }
    // One buffer each, and a block above the prepared size.
    constexpr int kFrames = 100;
    std::vector<float> in(kFrames), out(kFrames, NAN);
    for (int i = 0; i < kFrames; ++i)
        in[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    float* inputs[1] = {in.data()};
    float* outputs[1] = {out.data()};
    plug->ProcessRTASBuffers(inputs, outputs, /*sidechain=*/nullptr, kFrames);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(std::isfinite(out[static_cast<std::size_t>(i)])) << i;
}

#ifdef ZENTRICE_COMPARE_VST_LIBRARIES

std::intptr_t ZENTRICE_HOST_CALL QuietHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

// The effect's VST 2 library, loaded and opened as a host does.
class VstLibrary
{
public:
    explicit VstLibrary(const char* path) : mHandle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!mHandle)
            return;
        using Main = AEffect* (*)(HostCallback);
        auto main = reinterpret_cast<Main>(dlsym(mHandle, "VSTPluginMain"));
        mEffect = main ? main(&QuietHost) : nullptr;
    }
    ~VstLibrary()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close);
        if (mHandle)
            dlclose(mHandle);
    }
    VstLibrary(const VstLibrary&) = delete;
    VstLibrary& operator=(const VstLibrary&) = delete;

    AEffect* Effect() const { return mEffect; }
    std::intptr_t Dispatch(std::int32_t opcode, std::intptr_t value = 0, float option = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, 0, value, nullptr, option);
    }

private:
    void* mHandle;
    AEffect* mEffect = nullptr;
};

constexpr float kRate = 48000.0f;

// Stereo test signal: two detuned decaying tones with bursts, so that
// dynamics open and close.
std::vector<float> Signal(int frames, int channel)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double burst = (i / 2048) % 2 ? 0.9 : 0.02;
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(burst * std::sin(2.0 * 3.141592653589793 * (220.0 + 3.0 * channel) * t));
    }
    return v;
}

TEST_P(ProToolsEffectsTest, RendersBitForBitAsTheVstLibrary)
{
    VstLibrary vst(GetParam().vstLibrary);
    ASSERT_NE(vst.Effect(), nullptr) << dlerror();
    if (GetParam().alignWithFreshLibrary)
        GetParam().alignWithFreshLibrary();
    std::unique_ptr<IPlugRTAS> plug = Create();
    ASSERT_NE(plug, nullptr);

    // Block sizes: the host's usual quantum, and one above the prepared size.
    constexpr int kBlock = 512;
    const int lengths[] = {kBlock, kBlock, 1500, 32, kBlock};
    vst.Dispatch(VstOpcode::Open);
    vst.Dispatch(VstOpcode::SetSampleRate, 0, kRate);
    vst.Dispatch(VstOpcode::SetBlockSize, kBlock);
    vst.Dispatch(VstOpcode::MainsChanged, 1);
    {
        LockGuard lock(plug->InstanceLock());
        // The module starts on its control values, a hair from the VST 2
        // library's floats: every parameter starts where the library's does.
        for (int index = 0; index < plug->NParams(); ++index)
            plug->ParamAt(index)->SetFromNormalized(vst.Effect()->getParameter(vst.Effect(), index));
        plug->AnnounceAllParams();
        plug->ChangeSampleRate(kRate);
        plug->OnProcessingReset();
        plug->ChangeBlockSize(kBlock);
        plug->OnProcessingReset();
        plug->SetConnectedInputs(2);
        plug->SetConnectedOutputs(2);
        plug->ConnectInputs(0, 2, /*connected=*/true);
        plug->ConnectOutputs(0, 2, /*connected=*/true);
    }
    const std::vector<float>& settings = GetParam().settings;
    for (int index = 0; index < static_cast<int>(settings.size()) && index < plug->NParams(); ++index)
    {
        const float x = settings[static_cast<std::size_t>(index)];
        vst.Effect()->setParameter(vst.Effect(), index, x);
        LockGuard lock(plug->InstanceLock());
        plug->ParamAt(index)->SetFromNormalized(x);
        plug->OnParameterChanged(index);
    }

    int total = 0;
    for (int n : lengths)
        total += n;
    const std::vector<float> left = Signal(total, 0), right = Signal(total, 1);
    int offset = 0;
    bool changed = false; // the effect did work on the signal
    for (int n : lengths)
    {
        std::vector<float> inL(left.begin() + offset, left.begin() + offset + n);
        std::vector<float> inR(right.begin() + offset, right.begin() + offset + n);
        std::vector<float> vstL(static_cast<std::size_t>(n)), vstR(static_cast<std::size_t>(n));
        std::vector<float> rtasL(static_cast<std::size_t>(n)), rtasR(static_cast<std::size_t>(n));
        float* vstIn[2] = {inL.data(), inR.data()};
        float* vstOut[2] = {vstL.data(), vstR.data()};
        vst.Effect()->processReplacing(vst.Effect(), vstIn, vstOut, n);
        float* rtasIn[2] = {inL.data(), inR.data()};
        float* rtasOut[2] = {rtasL.data(), rtasR.data()};
        plug->ProcessRTASBuffers(rtasIn, rtasOut, /*sidechain=*/nullptr, n);
        changed = changed || std::memcmp(inL.data(), rtasL.data(), inL.size() * sizeof(float)) != 0;
        ASSERT_EQ(std::memcmp(vstL.data(), rtasL.data(), vstL.size() * sizeof(float)), 0) << "block at " << offset;
        ASSERT_EQ(std::memcmp(vstR.data(), rtasR.data(), vstR.size() * sizeof(float)), 0) << "block at " << offset;
        offset += n;
    }
    EXPECT_TRUE(changed);
}

#endif

INSTANTIATE_TEST_SUITE_P(Effects, ProToolsEffectsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             std::string name = info.param.layout;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
