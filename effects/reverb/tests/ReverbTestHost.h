// The reverb's plug-in tests: the shared test installation and host, set up
// for Zentrice::Reverb and its layout file.
#pragma once

#include <string>

#include "effects/reverb/Reverb.h"
#include "effects/tests/PluginTestHost.h"

namespace ReverbTesting
{

struct Effect
{
    using Plugin = Zentrice::Reverb;
    static constexpr char kLayout[] = "reverb.xml";
    static constexpr float kRate = 48000.0f;
    static IPlugFactory* Factory() { return Zentrice::ReverbFactory(); }
};

using EffectTesting::kSeparator;
using EffectTesting::SilentHost;
inline std::string ShippedLayout()
{
    return EffectTesting::ShippedLayout(Effect::kLayout);
}
using TestInstall = EffectTesting::TestInstall<Effect>;
using HostedReverb = EffectTesting::HostedPlugin<Effect>;

} // namespace ReverbTesting
