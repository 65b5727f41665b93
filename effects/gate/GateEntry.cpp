// What the Zentrice Gate 64 library tells its entry point: its plug-in is
// the gate, and its one factory is the gate's.
#include "effects/Factories.h"
#include "vst/VstEntry.h"

std::uint32_t ZentriceOwnPluginId()
{
    return kGateId;
}

void ZentriceRegisterOwnFactories()
{
    RegisterFactory(Zentrice::GateFactory());
}
