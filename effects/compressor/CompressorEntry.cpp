// What the Zentrice Compressor 64 library tells its entry point: its plug-in
// is the compressor, and its one factory is the compressor's.
#include "effects/Factories.h"
#include "vst/VstEntry.h"

std::uint32_t ZentriceOwnPluginId()
{
    return kCompressorId;
}

void ZentriceRegisterOwnFactories()
{
    RegisterFactory(Zentrice::CompressorFactory());
}
