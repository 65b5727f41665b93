#include "protools/CAdaptorPlugIn.h"

S_RTASP_CustomDataAdmin::S_RTASP_CustomDataAdmin() = default;

S_RTASP_CustomDataAdmin::~S_RTASP_CustomDataAdmin() = default;

void S_RTASP_CustomDataAdmin::SetRecord(const SAdaptorCustomRecord& /*record*/)
{
}

SAdaptorCustomRecord S_RTASP_CustomDataAdmin::RecordValues()
{
    return SAdaptorCustomRecord{};
}

CAdaptorPlugIn::CAdaptorPlugIn(const SNativePlugInRecord* record, CProcess* /*process*/, void* /*firstArray*/,
                               void* /*secondArray*/, NativeRenderProc callback)
    : CPlugIn(record), mWorker(this, callback, mName)
{
}

CAdaptorPlugIn::~CAdaptorPlugIn() = default;

void CAdaptorPlugIn::ReadTypeName(CProcess* /*process*/)
{
}
