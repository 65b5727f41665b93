#include "protools/CAdaptorPlugIn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "protools/CDAEError.h"
#include "protools/CProcess.h"
#include "protools/CProcessType.h"
#include "protools/CUnknown.h"
#include "protools/GroupRoutines.h"
#include "protools/HostLibraries.h"

namespace
{
constexpr char kUnknownName[] = "<unknown>";
// The host's answer to this gestalt is non-zero when its quantum varies.
constexpr FourCharCode kGestaltVariableQuantum = MakeFourCharCode("vqta");

// A stem's description as the instance answers it: whether it is in use,
// its stem format, a further value and its name.
struct StemInfo
{
    std::int32_t used;
    std::int32_t format;
    std::int32_t value;
    unsigned char name[256];
};

// The type's answer to a gestalt; 0 when the question fails.
std::int32_t TypeGestalt(CProcessType& type, std::int32_t code)
{
    std::int32_t answer = 0;
    return type.GetGestalt(code, &answer) == kNoErr ? answer : 0;
}

// Whether the host's engine runs a quantum that varies per call.
bool HostVariesQuantum()
{
    const HostLibraryTable& host = HostLibraries();
    std::intptr_t answer = 0;
    return host.FicGestalt && host.FicGestalt(kGestaltVariableQuantum, &answer) == 0 && answer != 0;
}

// The channels of the instance's stems that are in use.
std::int32_t StemChannels(CProcessType& type, InstanceID instance)
{
    std::int32_t stems = 0;
    if (type.GetNumStems(instance, &stems) != kNoErr)
        return 0;
    std::int32_t channels = 0;
    for (std::int32_t index = 0; index < stems; ++index)
    {
        StemInfo info = {};
        if (type.GetStemInfo(instance, index, reinterpret_cast<SFicPlugInStemInfo*>(&info)) == kNoErr && info.used >= 1)
            channels += StemFormatChannelCount(info.format);
    }
    return channels;
}

// A port numbered number; throws -9006 when none can be made.
template <class Port>
CPlugInPort* NewPort(CPlugIn* owner, std::int32_t number)
{
    CPlugInPort* port = nullptr;
    try
    {
        port = new (std::nothrow) Port(owner, number);
    }
    catch (...)
    {
        port = nullptr;
    }
    if (!port)
        throw CDAEError(kErrOutOfMemory);
    return port;
}
} // namespace

// ---- S_RTASP_CustomDataAdmin

S_RTASP_CustomDataAdmin::S_RTASP_CustomDataAdmin()
{
    CSmartStructure* owner = CurrentStructure();
    DeclarePointer(&process, owner);
    DeclarePointer(&firstArray, owner);
    DeclarePointer(&secondArray, owner);
    DeclareLong(&inputCount, owner);
    DeclareLong(&outputCount, owner);
    DeclareLong(&sidechainPort, owner);
    DeclareLong(&variableQuantum, owner);
}

S_RTASP_CustomDataAdmin::~S_RTASP_CustomDataAdmin() = default;

void S_RTASP_CustomDataAdmin::SetRecord(const SAdaptorCustomRecord& record)
{
    Write<void*>(process, record.process);
    Write<void*>(firstArray, record.firstArray);
    Write<void*>(secondArray, record.secondArray);
    Write<std::int32_t>(inputCount, record.inputCount);
    Write<std::int32_t>(outputCount, record.outputCount);
    Write<std::int32_t>(sidechainPort, record.sidechainPort);
    Write<std::int32_t>(variableQuantum, record.variableQuantum);
}

SAdaptorCustomRecord S_RTASP_CustomDataAdmin::RecordValues()
{
    SAdaptorCustomRecord record = {};
    record.process = static_cast<CProcess*>(ReadPointer(process));
    record.firstArray = ReadPointer(firstArray);
    record.secondArray = ReadPointer(secondArray);
    record.inputCount = ReadLong(inputCount);
    record.outputCount = ReadLong(outputCount);
    record.sidechainPort = ReadLong(sidechainPort);
    record.variableQuantum = ReadLong(variableQuantum);
    return record;
}

// ---- CAdaptorPlugIn

CAdaptorPlugIn::CAdaptorPlugIn(const SNativePlugInRecord* record, CProcess* process, void* firstArray,
                               void* secondArray, NativeRenderProc callback)
    : CPlugIn(record), mWorker(this, callback, mName)
{
    ReadTypeName(process);

    std::int16_t inputs = 0;
    std::int16_t outputs = 0;
    process->GetNumInputs(&inputs);
    process->GetNumOutputs(&outputs);
    std::int32_t inputCount = inputs;
    std::int32_t outputCount = outputs;

    CProcessType* type = process->OwningType();
    std::int32_t sidechainPort = 0;
    bool variableQuantum = false;
    bool stems = false;
    if (type)
    {
        stems = TypeGestalt(*type, kGestaltStems) != 0;
        if (stems)
        {
            const std::int32_t channels = StemChannels(*type, process->GetInstanceID());
            inputCount += channels;
            outputCount += channels;
        }
        sidechainPort = TypeGestalt(*type, kGestaltSidechain);
        variableQuantum = TypeGestalt(*type, kGestaltVariableQuantum) != 0 && HostVariesQuantum();
    }
    if (stems && inputCount < outputCount)
        inputCount = outputCount;
    const std::int32_t portCount = inputCount + (sidechainPort != 0 ? 1 : 0);
    mPortCount = static_cast<std::int16_t>(portCount);
    mOutputCount = static_cast<std::int16_t>(outputCount);

    for (std::int32_t number = 1; number <= portCount; ++number)
    {
        const bool sidechain = sidechainPort != 0 && number == portCount;
        mWorker.Inputs().Add(NewPort<CPlugInInput>(this, sidechain ? sidechainPort : number));
    }
    for (std::int32_t output = 1; output <= outputCount; ++output)
        mWorker.Outputs().Add(NewPort<CPlugInOutput>(this, /*n=*/0));
    mWorker.DataBlocks().Add(&mCustomData);

    mCustomData.SetRecord(SAdaptorCustomRecord{process, firstArray, secondArray, inputCount, outputCount, sidechainPort,
                                               variableQuantum ? 1 : 0});
}

CAdaptorPlugIn::~CAdaptorPlugIn()
{
    mWorker.Inputs().Clear();
    mWorker.Outputs().Clear();
    for (CSet* ports : {&Inputs(), &Outputs()})
    {
        while (ports->Count() > 0)
        {
            // A port leaves its owner's set as it goes.
            CPlugInPort* port = static_cast<CPlugInPort*>(ports->At(1));
            port->DeletingDestructor(DOA::kDeleteFreesMemory);
        }
    }
    // The engine learns that the plug-in has no ports left; a destructor
    // has no one to tell of a failure.
    PublishPlugIn();
}

void CAdaptorPlugIn::ReadTypeName(CProcess* process)
{
    // The longest length-prefixed text, so that a type that writes more
    // than asked still stays inside.
    unsigned char text[256] = {};
    CProcessType* type = process->OwningType();
    if (!type || type->GetTypeName(static_cast<std::int32_t>(kNameCapacity), text) != kNoErr)
    {
        std::memcpy(mName, kUnknownName, sizeof kUnknownName);
        return;
    }
    const std::size_t length = std::min<std::size_t>(text[0], kNameCapacity - 1);
    std::memcpy(mName, text + 1, length);
    mName[length] = '\0';
}
