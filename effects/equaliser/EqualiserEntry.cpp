// What the Zentrice EQ 64 library tells its entry point: its plug-in is the
// equaliser, and its one factory is the equaliser's.
#include "effects/Factories.h"
#include "vst/VstEntry.h"

std::uint32_t ZentriceOwnPluginId()
{
    return kEqualiserId;
}

void ZentriceRegisterOwnFactories()
{
    RegisterFactory(Zentrice::EqualiserFactory());
}
