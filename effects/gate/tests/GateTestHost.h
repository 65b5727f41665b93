// The gate's plug-in tests: the shared test installation and host, set up
// for Zentrice::Gate and its layout file.
#pragma once

#include <string>

#include "effects/gate/Gate.h"
#include "effects/tests/PluginTestHost.h"

namespace GateTesting
{

struct Effect
{
    using Plugin = Zentrice::Gate;
    static constexpr char kLayout[] = "gate.xml";
    static constexpr float kRate = 48000.0f;
    static IPlugFactory* Factory() { return Zentrice::GateFactory(); }
};

using EffectTesting::kSeparator;
using EffectTesting::SilentHost;
inline std::string ShippedLayout()
{
    return EffectTesting::ShippedLayout(Effect::kLayout);
}
using TestInstall = EffectTesting::TestInstall<Effect>;
using HostedGate = EffectTesting::HostedPlugin<Effect>;

} // namespace GateTesting
