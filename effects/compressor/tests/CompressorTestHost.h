// The compressor's plug-in tests: the shared test installation and host, set up
// for Zentrice::Compressor and its layout file.
#pragma once

#include <string>

#include "effects/compressor/Compressor.h"
#include "effects/tests/PluginTestHost.h"

namespace CompressorTesting
{

struct Effect
{
    using Plugin = Zentrice::Compressor;
    static constexpr char kLayout[] = "compressor.xml";
    static constexpr float kRate = 44100.0f;
    static IPlugFactory* Factory() { return Zentrice::CompressorFactory(); }
};

using EffectTesting::kSeparator;
using EffectTesting::SilentHost;
inline std::string ShippedLayout()
{
    return EffectTesting::ShippedLayout(Effect::kLayout);
}
using TestInstall = EffectTesting::TestInstall<Effect>;
using HostedCompressor = EffectTesting::HostedPlugin<Effect>;

} // namespace CompressorTesting
