#include "protools/CEffectProcessRTAS.h"

#include "protools/CAdaptorPlugIn.h"
#include "protools/CDAEError.h"

void PT_STDCALL AdaptorRenderCallback(void* /*context*/, void* /*information*/)
{
}

CEffectProcessRTAS::CEffectProcessRTAS() = default;

CEffectProcessRTAS::~CEffectProcessRTAS() = default;

void CEffectProcessRTAS::SetBufferCapacity(std::int32_t /*count*/)
{
}
std::int32_t CEffectProcessRTAS::CreateNativeAdaptor(const SNativePlugInRecord* /*record*/)
{
    return kNoErr;
}
void CEffectProcessRTAS::InfoTextHook(char* /*text*/)
{
}
void CEffectProcessRTAS::InitializeProcess()
{
    CEffectProcess::InitializeProcess();
}
void CEffectProcessRTAS::Terminate()
{
    CEffectProcess::Terminate();
}
std::int32_t CEffectProcessRTAS::IsInputConnected(std::int32_t /*index*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::IsOutputFree(std::int32_t /*index*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::IsOutputConnected(std::int32_t /*index*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::ConnectInput(std::int32_t /*index*/, std::int32_t /*conversant*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::ConnectOutput(std::int32_t /*index*/, std::int32_t /*conversant*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::DisconnectInput(std::int32_t /*index*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::DisconnectOutput(std::int32_t /*index*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::ApplyControlValue(std::int32_t control, std::int32_t value)
{
    return CEffectProcess::ApplyControlValue(control, value);
}
std::int32_t CEffectProcessRTAS::Routine108(std::int32_t selector, std::uint8_t* text)
{
    return CEffectProcess::Routine108(selector, text);
}
std::int32_t CEffectProcessRTAS::Routine94(std::int16_t /*a*/, std::int16_t /*b*/, char* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::Routine95(std::int16_t /*a*/, std::int16_t /*b*/, char* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::Routine80(std::int16_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::RegisterDirectMIDIClient(std::int32_t /*kind*/,
                                                          const SConversantInfoFromCDSPProcess* /*source*/,
                                                          void* /*process*/, void** /*outClient*/)
{
    return kNoErr;
}
std::int32_t CEffectProcessRTAS::RegisterDirectMIDIClient(std::int32_t kind,
                                                          const SConversantInfoFromCDSPProcess* source,
                                                          void** outClient)
{
    return RegisterDirectMIDIClient(kind, source, const_cast<SConversantInfoFromCDSPProcess*>(source), outClient);
}
std::int32_t CEffectProcessRTAS::UnregisterDirectMIDIClient(void* /*client*/)
{
    return kNoErr;
}
void CEffectProcessRTAS::RenderFromEngine(const RenderWord* /*context*/, const RenderWord* /*information*/,
                                          const SAdaptorCustomRecord& /*record*/)
{
}
void CEffectProcessRTAS::FreeArrays()
{
}
bool CEffectProcessRTAS::IsSidechainInput(std::int32_t /*index*/) const
{
    return false;
}
