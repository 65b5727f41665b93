#include "protools/CEffectType.h"

#include "protools/CDAEError.h"

CEffectType::CEffectType(FourCharCode typeID, FourCharCode productID, std::uint32_t category)
    : mTypeID(typeID), mProductID(productID), mCategory(category)
{
}

CEffectType::~CEffectType() = default;

std::int32_t CEffectType::GetTypeID(::TypeID* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetTypeName(std::int32_t /*maxLength*/, unsigned char* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetStemFormats(SFicPlugInStemFormats* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetInputChannelCount(std::int16_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetOutputChannelCount(std::int16_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetGestalt(std::int32_t /*code*/, std::int32_t* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetResourceName(unsigned char* /*out*/)
{
    return kNoErr;
}
std::int32_t CEffectType::Routine15(InstanceID /*instance*/, EventRecord* /*event*/)
{
    return kNoErr;
}
std::int32_t CEffectType::GetChunk(InstanceID /*instance*/, std::uint32_t /*chunk*/, SFicPlugInChunk* /*record*/)
{
    return kNoErr;
}
std::int32_t CEffectType::SetChunk(InstanceID /*instance*/, std::uint32_t /*chunk*/, SFicPlugInChunk* /*record*/)
{
    return kNoErr;
}
std::int32_t CEffectType::CompareChunk(InstanceID /*instance*/, SFicPlugInChunk* /*record*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}
void CEffectType::AddGestalt(std::int32_t /*code*/)
{
}
CProcess* CEffectType::NewProcessObject()
{
    return nullptr;
}
void CEffectType::SetName(const char* /*name*/)
{
}
void CEffectType::SetStemFormats(std::int32_t /*input*/, std::int32_t /*output*/, std::int32_t /*extra*/)
{
}
void CEffectType::SetChannelCounts(std::int32_t /*inputs*/, std::int32_t /*outputs*/)
{
}
std::uint32_t CEffectType::HostDataWord() const
{
    return 0;
}
void CEffectType::SetResourceName(const char* /*name*/)
{
}
void CEffectType::InsertGestalt(std::int32_t /*code*/)
{
}

CEffectTypeRTAS::CEffectTypeRTAS(FourCharCode typeID, FourCharCode productID, std::uint32_t category)
    : CProcessType(), CEffectType(typeID, productID, category)
{
}

CEffectTypeRTAS::~CEffectTypeRTAS() = default;

void CEffectTypeRTAS::AddGestalt(std::int32_t /*code*/)
{
}
std::int32_t CEffectTypeRTAS::CreateProcess(std::int32_t* /*outInstance*/)
{
    return kNoErr;
}
std::int32_t CEffectTypeRTAS::DeleteProcess(InstanceID /*instance*/)
{
    return kNoErr;
}
