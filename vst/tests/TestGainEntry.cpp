// What the TestGainPlugin library tells its entry point.
#include "vst/VstEntry.h"
#include "vst/tests/TestGainPlugin.h"

std::uint32_t ZentriceOwnPluginId()
{
    return kTestGainId;
}

void ZentriceRegisterOwnFactories()
{
    RegisterFactory(TestGainFactory());
}
