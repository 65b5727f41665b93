// What the compressor's plug-in tests share: a test installation (layout file
// in a Resources folder, its install folder in the registry or its
// stand-in), and a small host that drives an instance through its VST 2
// record as a host application would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/IPlugFactory.h"
#include "effects/Factories.h"
#include "effects/compressor/Compressor.h"
#include "platform/VstInterface.h"
#include "platform/tests/TestEnvironment.h"
#include "vst/IPlugVST.h"

namespace CompressorTesting
{

#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

// The layout file as shipped; tests run in effects/compressor.
inline std::string ShippedLayout()
{
    std::ifstream file("../../resources/compressor.xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An install folder holding Resources/compressor.xml with the given text,
// named by the suite's registry value while the object lives.
class TestInstall
{
public:
    explicit TestInstall(const std::string& layout = ShippedLayout()) : mKey(kSuiteRegistryKey)
    {
        mFolder = FreshTempFolder();
        MakeFolder(mFolder + kSeparator + "Resources");
        WriteTextFile(mFolder + kSeparator + "Resources" + kSeparator + "compressor.xml", layout);
        mKey.SetString(RegistryRoot::LocalMachine, kSuiteRegistryValue, mFolder);
    }

    const std::string& Folder() const { return mFolder; }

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

// An instance made by the compressor's factory and opened like a host does:
// open, sample rate, block size, mains on. Closed (and deleted) by the
// destructor.
class HostedCompressor
{
public:
    explicit HostedCompressor(float rate = 44100.0f, int block = 512)
    {
        IPlugBase* plug = Zentrice::CompressorFactory()->CreatePlugin(&SilentHost);
        mPlug = dynamic_cast<Zentrice::Compressor*>(plug);
        if (!mPlug)
        {
            delete plug;
            return;
        }
        mEffect = mPlug->Record();
        Dispatch(VstOpcode::Open);
        Dispatch(VstOpcode::SetSampleRate, 0, 0, rate);
        Dispatch(VstOpcode::SetBlockSize, 0, block);
        Dispatch(VstOpcode::MainsChanged, 0, 1);
    }
    ~HostedCompressor()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close);
    }
    HostedCompressor(const HostedCompressor&) = delete;
    HostedCompressor& operator=(const HostedCompressor&) = delete;

    bool Created() const { return mEffect != nullptr; }
    Zentrice::Compressor& Plug() { return *mPlug; }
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
                 std::vector<float>& outRight, int block)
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
    Zentrice::Compressor* mPlug = nullptr;
    AEffect* mEffect = nullptr;
};

} // namespace CompressorTesting
