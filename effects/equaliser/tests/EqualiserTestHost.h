// The equaliser's plug-in tests: the shared test installation and host, set up
// for Zentrice::Equaliser and its layout file.
#pragma once

#include <string>

#include "effects/equaliser/Equaliser.h"
#include "effects/tests/PluginTestHost.h"

namespace EqualiserTesting
{

struct Effect
{
    using Plugin = Zentrice::Equaliser;
    static constexpr char kLayout[] = "equaliser.xml";
    static constexpr float kRate = 44100.0f;
    static IPlugFactory* Factory() { return Zentrice::EqualiserFactory(); }
};

using EffectTesting::kSeparator;
using EffectTesting::SilentHost;
inline std::string ShippedLayout()
{
    return EffectTesting::ShippedLayout(Effect::kLayout);
}
using TestInstall = EffectTesting::TestInstall<Effect>;
using HostedEqualiser = EffectTesting::HostedPlugin<Effect>;

} // namespace EqualiserTesting
