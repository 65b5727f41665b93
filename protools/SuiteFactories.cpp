#include "protools/SuiteFactories.h"

#include "core/IPlugFactory.h"
#include "effects/Factories.h"

namespace
{
// An effect's factory as the module registers it: the effect's own factory
// makes the plug-ins, and the process creators of its two types are
// answered beside it.
class ModuleFactory : public IPlugFactory
{
public:
    ModuleFactory(IPlugFactory* effect, ProcessCreatorProc stereo, ProcessCreatorProc mono)
        : IPlugFactory(effect->Id(), effect->Name()), mEffect(effect), mStereo(stereo), mMono(mono)
    {
    }

    IPlugBase* CreatePlugin(HostCallback hostCallback) override { return mEffect->CreatePlugin(hostCallback); }
    ProcessCreatorProc ProcessCreator() override { return mStereo; }
    ProcessCreatorProc AltProcessCreator() override { return mMono; }

private:
    IPlugFactory* mEffect;
    ProcessCreatorProc mStereo;
    ProcessCreatorProc mMono;
};

// The module's factory of an effect, made on first use and kept for the
// life of the module.
template <std::uint32_t Code>
IPlugFactory* ModuleFactoryOf(IPlugFactory* (*effect)())
{
    static ModuleFactory factory(effect(), &CreateStereoInstance<Code>, &CreateMonoInstance<Code>);
    return &factory;
}

void RegisterAll()
{
    RegisterSuiteFactories(ModuleFactoryOf<kCompressorId>(&Zentrice::CompressorFactory),
                           ModuleFactoryOf<kEqualiserId>(&Zentrice::EqualiserFactory),
                           ModuleFactoryOf<kGateId>(&Zentrice::GateFactory),
                           ModuleFactoryOf<kReverbId>(&Zentrice::ReverbFactory));
}
} // namespace

void RegisterModuleFactories()
{
    RegisterFactoriesOnce(&RegisterAll);
}

std::vector<std::uint32_t> RegisteredEffectCodes()
{
    std::vector<std::uint32_t> codes;
    for (const FactoryNameRecord& entry : FactoryNameList())
        codes.push_back(entry.id);
    return codes;
}

bool HasEffectFactory(std::uint32_t code)
{
    return FindFactory(code) != nullptr;
}

IPlugBase* CreateEffectPlugin(std::uint32_t code)
{
    IPlugFactory* factory = FindFactory(code);
    return factory ? factory->CreatePlugin(/*hostCallback=*/nullptr) : nullptr;
}

ProcessCreatorProc StereoProcessCreator(std::uint32_t code)
{
    IPlugFactory* factory = FindFactory(code);
    return factory ? factory->ProcessCreator() : nullptr;
}

ProcessCreatorProc MonoProcessCreator(std::uint32_t code)
{
    IPlugFactory* factory = FindFactory(code);
    return factory ? factory->AltProcessCreator() : nullptr;
}
