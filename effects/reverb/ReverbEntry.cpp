// What the Zentrice Reverb 64 library tells its entry point: its plug-in is
// the reverb, and its one factory is the reverb's.
#include "effects/Factories.h"
#include "vst/VstEntry.h"

std::uint32_t ZentriceOwnPluginId()
{
    return kReverbId;
}

void ZentriceRegisterOwnFactories()
{
    RegisterFactory(Zentrice::ReverbFactory());
}
