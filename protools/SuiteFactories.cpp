#include "protools/SuiteFactories.h"

#include "core/IPlugFactory.h"
#include "effects/Factories.h"

namespace
{
void RegisterAll()
{
    RegisterSuiteFactories(Zentrice::CompressorFactory(), Zentrice::EqualiserFactory(), Zentrice::GateFactory(),
                           Zentrice::ReverbFactory());
}
} // namespace

void RegisterModuleFactories()
{
    RegisterFactoriesOnce(&RegisterAll);
}

std::vector<RegisteredEffect> RegisteredEffects()
{
    std::vector<RegisteredEffect> effects;
    const std::vector<FactoryNameRecord> names = FactoryNameList();
    for (const FactoryNameRecord& entry : names)
    {
        if (IPlugFactory* factory = FindFactory(entry.id))
            effects.push_back({entry.id, factory->Name()});
    }
    return effects;
}
