#include "protools/CDSPProcessType.h"

#include "protools/CDAEError.h"
#include "protools/CProcess.h"
#include "protools/ModuleLifetime.h"

namespace
{
constexpr TypeID kDSPTypeID = MakeFourCharCode("SDws");

template <typename T>
void SetOut(T* out, T value)
{
    if (out)
        *out = value;
}
} // namespace

CDSPProcessType::CDSPProcessType() = default;

CDSPProcessType::~CDSPProcessType() = default;

std::int32_t CDSPProcessType::GetTypeID(TypeID* out)
{
    SetOut(out, kDSPTypeID);
    return kNoErr;
}

std::int32_t CDSPProcessType::CreateProcess(std::int32_t* outInstance)
{
    std::int32_t made = 0;
    const std::int32_t answer = CProcessType::CreateProcess(&made);
    if (answer != kNoErr)
        return answer;
    if (outInstance)
        *outInstance = made;
    if (IsOpenedByWinPlugInOpen())
        return kNoErr;
    if (HostLibraries().GetDSPManager && HostLibraries().GetDSPManager())
        return kNoErr;
    // No manager to run the instance on a card: it goes again.
    CProcessType::DeleteProcess(made);
    return kErrMissingService;
}

std::int32_t CDSPProcessType::AddNewProcess(std::int32_t* outInstance)
{
    CProcess* process = NewProcessObject();
    if (!process)
        return kErrMissingObject;
    const InstanceID id = FreeInstanceID();
    AppendProcess(process);
    SetOut(outInstance, id);
    try
    {
        process->SetProcessType(this);
        process->SetTypeIndex(TypeIndex());
        process->SetInstanceID(id);
        process->InitializeProcess();
        process->SetSampleRate(SampleRate());
        process->Routine125(Routine125Value());
    }
    catch (...)
    {
        process->Routine144();
        RemoveProcess(process);
        ReleaseProcess(process);
        throw;
    }
    return kNoErr;
}

CProcess* CDSPProcessType::NewProcessObject()
{
    return nullptr;
}

std::int32_t CDSPProcessType::GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2)
{
    SetOut<std::int16_t>(out1, 0);
    SetOut<std::int16_t>(out2, 0);
    return kNoErr;
}

std::int32_t CDSPProcessType::GetDSPRequirements(std::int32_t* out1, std::int32_t* out2, std::int32_t* out3,
                                                 std::int32_t* out4)
{
    SetOut(out1, 1);
    SetOut(out2, 1);
    SetOut(out3, 0);
    SetOut(out4, 0);
    return kNoErr;
}

std::uint32_t CDSPProcessType::NondelegatingRelease()
{
    if (ReferenceCount() <= 1)
        return 1;
    return CUnknown::NondelegatingRelease();
}

InstanceID CDSPProcessType::FreeInstanceID() const
{
    InstanceID id = 1;
    while (FindProcess(id))
        ++id;
    return id;
}
