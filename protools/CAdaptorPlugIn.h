// The native plug-in object of one native-processing effect instance: the
// engine learns of the instance's audio ports, its worker (the render
// callback) and a small data block that the callback reads back from the
// render context. Built and published when the instance starts native
// processing; torn down by the instance's Terminate.
//
// Every operation runs on [host] calls: the host's thread that starts and
// ends native processing, under the group lock the dispatcher holds
// ([caller locks]).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/CPlugIn.h"
#include "protools/CPlugInData.h"

class CProcess;

// The data record the render callback reads (the engine's copy of the data
// block): seven words, 28 bytes in the module. The three addresses are
// pointer-wide, so that natively they hold an address too.
struct SAdaptorCustomRecord
{
    CProcess* process;            // the instance's process part
    void* firstArray;             // the creator's first array (input connections)
    void* secondArray;            // the creator's second array (output connections)
    std::int32_t inputCount;      // input channels, the sidechain not counted
    std::int32_t outputCount;     // output channels
    std::int32_t sidechainPort;   // the sidechain port number; 0: none
    std::int32_t variableQuantum; // 1 when the engine's quantum varies per call
};

// The adaptor's data block: declares the record's seven fields in order.
class S_RTASP_CustomDataAdmin : public CPlugInData
{
public:
    // [host, allocates] Registers as a data block; the record's fields are
    // declared, the record itself is made when first written.
    S_RTASP_CustomDataAdmin();
    // [host] Unregisters.
    ~S_RTASP_CustomDataAdmin() override;

    // [host, allocates] Writes every field of the record (and the engine's
    // copy once it exists); throws CDAEError on failure.
    void SetRecord(const SAdaptorCustomRecord& record);
    // [host] The fields as read back from the local record (0 where none).
    SAdaptorCustomRecord RecordValues();

    // [host] The declared fields, in record order.
    CSmartField process{};
    CSmartField firstArray{};
    CSmartField secondArray{};
    CSmartField inputCount{};
    CSmartField outputCount{};
    CSmartField sidechainPort{};
    CSmartField variableQuantum{};
};

class CAdaptorPlugIn : public CPlugIn
{
public:
    // Room for the worker's name, the terminating zero included.
    static constexpr std::size_t kNameCapacity = 64;
    // The type's gestalts the adaptor asks.
    static constexpr std::int32_t kGestaltSidechain = 5;
    static constexpr std::int32_t kGestaltStems = 41;
    static constexpr std::int32_t kGestaltVariableQuantum = 48;

    // [host, allocates] Registers the plug-in, its worker (with callback and
    // the name of the process's type), its data block and its ports, built
    // from the process's channel counts and its type's gestalts, and fills
    // the data record. Throws CDAEError kErrOutOfMemory when a port cannot be made.
    CAdaptorPlugIn(const SNativePlugInRecord* record, CProcess* process, void* firstArray, void* secondArray,
                   NativeRenderProc callback);
    // [host] Deletes the ports, publishes the plug-in without them, then
    // the data block, the worker and the plug-in unregister.
    ~CAdaptorPlugIn() override;

    // [host] What the constructor built.
    std::int16_t PortCount() const { return mPortCount; }
    std::int16_t OutputPortCount() const { return mOutputCount; }
    const char* Name() const { return mName; }
    CPlugInWorker& Worker() { return mWorker; }
    S_RTASP_CustomDataAdmin& CustomData() { return mCustomData; }

private:
    // The name of the process's type, terminated; "<unknown>" when the type
    // gives none.
    void ReadTypeName(CProcess* process);

    std::int16_t mPortCount = 0;
    std::int16_t mOutputCount = 0;
    CPlugInWorker mWorker;
    S_RTASP_CustomDataAdmin mCustomData;
    char mName[kNameCapacity] = {};
};

#if PT_HOST_ABI
static_assert(sizeof(SAdaptorCustomRecord) == 28, "the data record is seven 32-bit words");
static_assert(offsetof(SAdaptorCustomRecord, process) == 0 && offsetof(SAdaptorCustomRecord, firstArray) == 4 &&
                  offsetof(SAdaptorCustomRecord, secondArray) == 8 &&
                  offsetof(SAdaptorCustomRecord, inputCount) == 12 &&
                  offsetof(SAdaptorCustomRecord, outputCount) == 16 &&
                  offsetof(SAdaptorCustomRecord, sidechainPort) == 20 &&
                  offsetof(SAdaptorCustomRecord, variableQuantum) == 24,
              "data record fields at the engine's offsets");
#endif
