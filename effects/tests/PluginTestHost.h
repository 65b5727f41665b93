// What the effects' plug-in tests share: a test installation (layout file in
// a Resources folder, its install folder in the registry or its stand-in),
// and a small host that drives an instance through its VST 2 record as a
// host application would.
//
// Parameterised on a description of the effect, e.g.:
//   struct Effect {
//       using Plugin = Zentrice::Gate;           // the plug-in class
//       static constexpr char kLayout[] = "gate.xml";
//       static constexpr float kRate = 48000.0f;  // default sample rate
//       static IPlugFactory* Factory();
//   };
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/IPlugFactory.h"
#include "effects/Factories.h"
#include "platform/VstInterface.h"
#include "platform/tests/TestEnvironment.h"
#include "vst/IPlugVST.h"

namespace EffectTesting
{

#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

// A layout file as shipped; tests run in effects/<effect>.
inline std::string ShippedLayout(const std::string& name)
{
    std::ifstream file("../../resources/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An install folder holding Resources/<layout> with the given text, named
// by the suite's registry value while the object lives.
template <class Desc>
class TestInstall
{
public:
    explicit TestInstall(const std::string& layout = ShippedLayout(Desc::kLayout)) : mKey(kSuiteRegistryKey)
    {
        mFolder = FreshTempFolder();
        MakeFolder(mFolder + kSeparator + "Resources");
        WriteTextFile(LayoutPath(), layout);
        mKey.SetString(RegistryRoot::LocalMachine, kSuiteRegistryValue, mFolder);
    }

    const std::string& Folder() const { return mFolder; }
    std::string LayoutPath() const { return mFolder + kSeparator + "Resources" + kSeparator + Desc::kLayout; }

private:
    TestRegistryKey mKey;
    std::string mFolder;
};

// The host callback: answers nothing.
inline std::intptr_t ZENTRICE_HOST_CALL SilentHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*,
                                                   float)
{
    return 0;
}

// An instance made by the effect's factory; opened like a host does (open,
// sample rate, block size, mains on) unless told not to. Closed (and
// deleted) by the destructor.
template <class Desc>
class HostedPlugin
{
public:
    using Plugin = typename Desc::Plugin;

    explicit HostedPlugin(float rate = Desc::kRate, int block = 512, bool open = true)
    {
        IPlugBase* plug = Desc::Factory()->CreatePlugin(&SilentHost);
        mPlug = dynamic_cast<Plugin*>(plug);
        if (!mPlug)
        {
            delete plug;
            return;
        }
        mEffect = mPlug->Record();
        if (!open)
            return;
        Dispatch(VstOpcode::Open);
        Dispatch(VstOpcode::SetSampleRate, 0, 0, rate);
        Dispatch(VstOpcode::SetBlockSize, 0, block);
        Dispatch(VstOpcode::MainsChanged, 0, 1);
    }
    ~HostedPlugin()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close);
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool Created() const { return mEffect != nullptr; }
    Plugin& Plug() { return *mPlug; }
    const auto& Engine() { return mPlug->Engine(); }
    AEffect* Effect() { return mEffect; }

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           float option = 0.0f, void* ptr = nullptr)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, option);
    }
    void Set(int index, float normalised) { mEffect->setParameter(mEffect, index, normalised); }
    // Sets a parameter to the normalised position of a plain value.
    void SetValue(int index, double value)
    {
        Set(index, static_cast<float>(mPlug->ParamAt(index)->ToNormalized(value)));
    }

    // Runs a stereo signal through processReplacing in blocks of block frames.
    void Process(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
                 std::vector<float>& outRight, int block = 512)
    {
        outLeft.assign(left.size(), 0.0f);
        outRight.assign(right.size(), 0.0f);
        for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t>(block))
        {
            const std::size_t n = std::min(left.size() - start, static_cast<std::size_t>(block));
            float* in[2] = {const_cast<float*>(left.data() + start), const_cast<float*>(right.data() + start)};
            float* out[2] = {outLeft.data() + start, outRight.data() + start};
            mEffect->processReplacing(mEffect, in, out, static_cast<std::int32_t>(n));
        }
    }

private:
    Plugin* mPlug = nullptr;
    AEffect* mEffect = nullptr;
};

// A broken installation gives no instance, and nothing is thrown: no layout
// file, an unreadable one, one with an invalid parameter type.
template <class Desc>
void ExpectBrokenInstallationsCreateNothing()
{
    const struct
    {
        const char* name;
        const char* layout; // null: no layout file at all
    } cases[] = {
        {"no layout file", nullptr},
        {"unreadable layout", "<layout><resource"},
        {"invalid parameter type", "<layout><resource fn=\"b.png\"/>"
                                   "<parameter id=\"0\" name=\"Power\" type=\"switch\"/></layout>"},
    };
    for (const auto& c : cases)
    {
        TestInstall<Desc> install(c.layout ? c.layout : "");
        if (!c.layout)
            std::remove(install.LayoutPath().c_str());
        EXPECT_EQ(Desc::Factory()->CreatePlugin(&SilentHost), nullptr) << c.name;
    }
}

} // namespace EffectTesting
