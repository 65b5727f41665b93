// The stand-in render host: drives the Pro Tools module's audio road under
// 32-bit Wine as the host's native engine does, and compares every effect
// with the VST 2 build of the same effect, rendered in this process.
//
// It loads the module with the stand-in host libraries, hands it a host
// callback whose request 18 answers an object service of its own (the
// registrations, messages, host copies of the data blocks and the worker's
// render callback are kept), lists the eight types, creates each in mono and
// stereo, sets its controls, renders audio through the worker's callback
// with a render context and render information built from what the module
// registered, and deletes the instance again. The module's imports of the
// C runtime's and the system's allocation functions are rerouted through
// counters, so that an allocation on the render road is seen.
//
// Usage: StandInRender check|bench MODULE STAND-IN-DIRECTORY INSTALL-FOLDER
//        StandInRender render MODULE STAND-IN-DIRECTORY INSTALL-FOLDER
//                      EFFECT RATE IN.f32 OUT.f32 [INDEX=VALUE ...]
// The directory holds DAE.dll; DigiExt.dll, DSI.dll and DSPManager.dll lie
// beside this program. INSTALL-FOLDER holds Resources/ with the layouts and
// images; the registry value "InstallDir" points there while the program
// runs. "check" compares and checks, "bench" times the module's render
// against the VST 2 build's, "render" renders a file of interleaved stereo
// floats through the stereo type of EFFECT (compressor, equaliser, gate or
// reverb) with parameters INDEX at normalised VALUE.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/IPlugFactory.h"
#include "effects/Factories.h"
#include "effects/equaliser/BiquadStage.h"
#include "effects/equaliser/Equaliser.h"
#include "platform/VstInterface.h"
#include "protools/tests/standin/StandInCalls.h"
#include "protools/tests/standin/StandInReference.h"
#include "vst/IPlugVST.h"

using StandIn::Check;
using StandIn::Code;
using StandIn::Export;
using StandIn::HostValue;
using StandIn::Normalised;
using StandIn::Word;

namespace
{

// Not the group's default of 44100, so that a rate that does not reach the
// plug-in shows.
constexpr int kSampleRate = 48000;
// The test signal's largest magnitude.
constexpr double kSignalPeak = 0.7;
constexpr int kMaxChannels = 2;

// ---- allocation counting

// Allocations the module asked for through its imports.
long gModuleAllocations = 0;

using MallocProc = void*(__cdecl*)(std::size_t);
using CallocProc = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocProc = void*(__cdecl*)(void*, std::size_t);
using AlignedMallocProc = void*(__cdecl*)(std::size_t, std::size_t);
using AlignedReallocProc = void*(__cdecl*)(void*, std::size_t, std::size_t);
using StrdupProc = char*(__cdecl*)(const char*);
using HeapAllocProc = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocProc = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using LocalAllocProc = HLOCAL(WINAPI*)(UINT, SIZE_T);
using GlobalAllocProc = HGLOBAL(WINAPI*)(UINT, SIZE_T);
using VirtualAllocProc = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);

MallocProc gMalloc;
CallocProc gCalloc;
ReallocProc gRealloc;
AlignedMallocProc gAlignedMalloc;
AlignedReallocProc gAlignedRealloc;
StrdupProc gStrdup;
HeapAllocProc gHeapAlloc;
HeapReAllocProc gHeapReAlloc;
LocalAllocProc gLocalAlloc;
GlobalAllocProc gGlobalAlloc;
VirtualAllocProc gVirtualAlloc;

void* __cdecl CountMalloc(std::size_t size)
{
    ++gModuleAllocations;
    return gMalloc(size);
}
void* __cdecl CountCalloc(std::size_t count, std::size_t size)
{
    ++gModuleAllocations;
    return gCalloc(count, size);
}
void* __cdecl CountRealloc(void* block, std::size_t size)
{
    ++gModuleAllocations;
    return gRealloc(block, size);
}
void* __cdecl CountAlignedMalloc(std::size_t size, std::size_t alignment)
{
    ++gModuleAllocations;
    return gAlignedMalloc(size, alignment);
}
void* __cdecl CountAlignedRealloc(void* block, std::size_t size, std::size_t alignment)
{
    ++gModuleAllocations;
    return gAlignedRealloc(block, size, alignment);
}
char* __cdecl CountStrdup(const char* text)
{
    ++gModuleAllocations;
    return gStrdup(text);
}
LPVOID WINAPI CountHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    ++gModuleAllocations;
    return gHeapAlloc(heap, flags, size);
}
LPVOID WINAPI CountHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size)
{
    ++gModuleAllocations;
    return gHeapReAlloc(heap, flags, block, size);
}
HLOCAL WINAPI CountLocalAlloc(UINT flags, SIZE_T size)
{
    ++gModuleAllocations;
    return gLocalAlloc(flags, size);
}
HGLOBAL WINAPI CountGlobalAlloc(UINT flags, SIZE_T size)
{
    ++gModuleAllocations;
    return gGlobalAlloc(flags, size);
}
LPVOID WINAPI CountVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    ++gModuleAllocations;
    return gVirtualAlloc(address, size, type, protect);
}

struct ImportHook
{
    const char* name;
    void* counter;
    void** original;
};

const ImportHook kImportHooks[] = {
    {"malloc", reinterpret_cast<void*>(&CountMalloc), reinterpret_cast<void**>(&gMalloc)},
    {"calloc", reinterpret_cast<void*>(&CountCalloc), reinterpret_cast<void**>(&gCalloc)},
    {"realloc", reinterpret_cast<void*>(&CountRealloc), reinterpret_cast<void**>(&gRealloc)},
    {"_aligned_malloc", reinterpret_cast<void*>(&CountAlignedMalloc), reinterpret_cast<void**>(&gAlignedMalloc)},
    {"_aligned_realloc", reinterpret_cast<void*>(&CountAlignedRealloc), reinterpret_cast<void**>(&gAlignedRealloc)},
    {"_strdup", reinterpret_cast<void*>(&CountStrdup), reinterpret_cast<void**>(&gStrdup)},
    {"HeapAlloc", reinterpret_cast<void*>(&CountHeapAlloc), reinterpret_cast<void**>(&gHeapAlloc)},
    {"HeapReAlloc", reinterpret_cast<void*>(&CountHeapReAlloc), reinterpret_cast<void**>(&gHeapReAlloc)},
    {"LocalAlloc", reinterpret_cast<void*>(&CountLocalAlloc), reinterpret_cast<void**>(&gLocalAlloc)},
    {"GlobalAlloc", reinterpret_cast<void*>(&CountGlobalAlloc), reinterpret_cast<void**>(&gGlobalAlloc)},
    {"VirtualAlloc", reinterpret_cast<void*>(&CountVirtualAlloc), reinterpret_cast<void**>(&gVirtualAlloc)},
};

// Reroutes the module's imports of the allocation functions above through
// the counters, by rewriting its import address table; answers the names
// rerouted.
std::vector<std::string> CountModuleAllocations(HMODULE module)
{
    std::vector<std::string> rerouted;
    unsigned char* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return rerouted;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         library->Name != 0; ++library)
    {
        const DWORD namesAt = library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + namesAt);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses)
        {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            for (const ImportHook& hook : kImportHooks)
            {
                if (std::strcmp(name, hook.name) != 0)
                    continue;
                DWORD protection = 0;
                if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                                    &protection))
                    continue;
                *hook.original = reinterpret_cast<void*>(static_cast<std::uintptr_t>(addresses->u1.Function));
                addresses->u1.Function = Word(hook.counter);
                VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection, &protection);
                rerouted.push_back(name);
            }
        }
    }
    return rerouted;
}

// ---- the host's object service

// A message as the module hands it over: its word count and its words.
struct HostMessage
{
    std::int32_t count;
    const std::uint32_t* words;
};

enum ObjectKind : std::int32_t
{
    kPlugInObject = 3,
    kInputPortObject = 4,
    kOutputPortObject = 5,
    kWorkerObject = 7,
    kDataBlockObject = 8
};

// Words that open a message.
constexpr std::uint32_t kDescription = 1;
constexpr std::uint32_t kBeginUpdate = 2;
constexpr std::uint32_t kEndUpdate = 3;

// The largest data record the service copies.
constexpr std::uint32_t kLargestRecord = 4096;
// The largest list a description may hold.
constexpr std::uint32_t kLargestList = 64;

struct ObjectMessage
{
    void* object;
    std::vector<std::uint32_t> words;
};

// A list in a description: its count, then the members.
struct ListReader
{
    const std::vector<std::uint32_t>& words;
    std::size_t at;
    bool ok = true;

    std::uint32_t Next()
    {
        if (at >= words.size())
        {
            ok = false;
            return 0;
        }
        return words[at++];
    }
    std::vector<std::uint32_t> List()
    {
        const std::uint32_t count = Next();
        std::vector<std::uint32_t> members;
        if (count > kLargestList)
        {
            ok = false;
            return members;
        }
        for (std::uint32_t i = 0; i < count && ok; ++i)
            members.push_back(Next());
        return members;
    }
};

// What a plug-in's description says.
struct PlugInDescription
{
    std::uint32_t record[5] = {};
    std::vector<std::uint32_t> inputs, outputs, workers;
};

// What a worker's description says.
struct WorkerDescription
{
    void* callback = nullptr;
    std::vector<std::uint32_t> data, inputs, outputs, fourth;
    const char* name = nullptr;
};

// The host object service: the module reaches its three operations through
// a table of member functions of the 32-bit Windows member-function
// convention, so the class declares exactly those three virtual operations
// and nothing else.
class ObjectService
{
public:
    virtual std::int16_t __thiscall RegisterObject(void* object, std::int32_t kind)
    {
        registered[object] = kind;
        ++registrations;
        return 0;
    }
    virtual std::int16_t __thiscall UnregisterObject(void* object)
    {
        registered.erase(object);
        hostCopies.erase(object);
        ++unregistrations;
        return 0;
    }
    virtual std::int16_t __thiscall SendObjectMessage(void* object, const HostMessage* message)
    {
        if (!message || message->count < 0 || message->count > 1024 || (message->count > 0 && !message->words))
        {
            ++badMessages;
            return -1;
        }
        ObjectMessage kept{object, std::vector<std::uint32_t>(message->words, message->words + message->count)};
        const auto kind = registered.find(object);
        if (kind != registered.end() && kind->second == kDataBlockObject)
            StoreHostCopy(object, kept.words);
        messages.push_back(std::move(kept));
        return 0;
    }

    // The last description of a plug-in (false when there is none).
    bool DescribedPlugIn(void* plugIn, PlugInDescription* out) const
    {
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        {
            if (m->object != plugIn || m->words.empty() || m->words[0] != kDescription)
                continue;
            ListReader reader{m->words, 1};
            for (std::uint32_t& word : out->record)
                word = reader.Next();
            out->inputs = reader.List();
            out->outputs = reader.List();
            out->workers = reader.List();
            return reader.ok && reader.at == m->words.size();
        }
        return false;
    }
    // The last description of a worker.
    bool DescribedWorker(void* worker, WorkerDescription* out) const
    {
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        {
            if (m->object != worker || m->words.empty() || m->words[0] != kDescription)
                continue;
            ListReader reader{m->words, 1};
            out->callback = reinterpret_cast<void*>(static_cast<std::uintptr_t>(reader.Next()));
            const bool fourLists = reader.Next() == 4;
            out->data = reader.List();
            out->inputs = reader.List();
            out->outputs = reader.List();
            out->fourth = reader.List();
            out->name = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(reader.Next()));
            const std::uint32_t zero = reader.Next();
            return reader.ok && fourLists && zero == 0 && reader.at == m->words.size();
        }
        return false;
    }
    // The port number a port last described, -1 when it described none.
    long PortNumber(std::uint32_t port, void* owner) const
    {
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        {
            if (Word(m->object) == port && m->words.size() == 3 && m->words[0] == kDescription)
                return m->words[1] == Word(owner) ? static_cast<long>(m->words[2]) : -1;
        }
        return -1;
    }
    // The host's copy of a data block's record, null when it has none.
    const std::uint32_t* HostCopy(std::uint32_t block, std::uint32_t* size) const
    {
        const auto copy = hostCopies.find(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)));
        if (copy == hostCopies.end())
            return nullptr;
        *size = static_cast<std::uint32_t>(copy->second.size() * 4);
        return copy->second.data();
    }
    // Objects registered as kind.
    std::vector<void*> Registered(std::int32_t kind) const
    {
        std::vector<void*> objects;
        for (const auto& entry : registered)
        {
            if (entry.second == kind)
                objects.push_back(entry.first);
        }
        return objects;
    }

    std::map<void*, std::int32_t> registered;
    std::vector<ObjectMessage> messages;
    std::map<void*, std::vector<std::uint32_t>> hostCopies;
    int registrations = 0;
    int unregistrations = 0;
    int badMessages = 0;

private:
    // A data block's description: 1, its kind, the record size, the address
    // of the block's shared-record pointer, where the host stores the
    // address of its own copy.
    void StoreHostCopy(void* block, const std::vector<std::uint32_t>& words)
    {
        if (words.size() != 4 || words[0] != kDescription || words[2] == 0 || words[2] > kLargestRecord ||
            words[3] == 0)
        {
            ++badMessages;
            return;
        }
        // A block described again keeps its copy.
        std::vector<std::uint32_t>& copy = hostCopies[block];
        const std::size_t size = (words[2] + 3) / 4;
        if (copy.size() != size)
            copy.assign(size, 0u);
        *reinterpret_cast<std::uint32_t**>(static_cast<std::uintptr_t>(words[3])) = copy.data();
    }
};

ObjectService gService;

// The host callback handed over through routine 14: request 18 answers the
// object service; the others are refused.
std::int16_t __stdcall HostRequest(std::int16_t selector, void* /*component*/, void** handle)
{
    if (selector != 18 || !handle)
        return -1;
    *handle = &gService;
    return 0;
}

// ---- the test signal

// Two channels: a sine per channel plus noise from a fixed generator, in
// loud and quiet stretches, so that dynamics open and close and tails ring.
std::vector<float> TestSignal(int frames, int channel)
{
    std::vector<float> signal(static_cast<std::size_t>(frames));
    std::uint32_t seed = 12345u + 977u * static_cast<std::uint32_t>(channel);
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double tone = std::sin(2.0 * 3.141592653589793 * (220.0 + 110.0 * channel) * i / kSampleRate);
        const double level = (i / 2048) % 2 ? 0.02 : 0.7;
        signal[static_cast<std::size_t>(i)] = static_cast<float>(level * (0.8 * tone + 0.2 * noise));
    }
    return signal;
}

constexpr std::int32_t kBypassOn = INT32_MAX;
constexpr std::int32_t kBypassOff = INT32_MIN;

// ---- the effects

struct Effect
{
    const char* name;
    const char* stereoType; // the mono type is this code + 1
    IPlugFactory* (*factory)();
    // Normalised settings of the first parameters.
    std::vector<double> settings;
};

const Effect kEffects[] = {
    {"compressor", "mzcp", &Zentrice::CompressorFactory, {1.0, 0.25, 0.75, 0.125, 0.5, 0.625}},
    {"equaliser", "mzeq", &Zentrice::EqualiserFactory, {1.0, 0.75, 0.25, 0.625, 0.375, 0.5, 0.875}},
    {"gate", "mzgt", &Zentrice::GateFactory, {1.0, 0.625, 0.25, 0.5, 0.375, 0.125, 0.0}},
    {"reverb", "mzvr", &Zentrice::ReverbFactory, {1.0, 0.75, 0.5, 0.25, 0.625}},
};

std::uint32_t TypeId(const Effect& effect, int channels)
{
    const char* c = effect.stereoType;
    const std::uint32_t stereo = (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
    return channels == 1 ? stereo + 1 : stereo;
}

// ---- the VST 2 build of an effect, in this process

class Reference : public StandIn::VstReference
{
public:
    // Made through the effect's factory on the VST 2 adapter and opened
    // through its record; a mono reference gets mono speaker arrangements.
    // start, when given, holds a module instance's first control values of
    // the parameters: the reference starts on them instead of its floats.
    Reference(const Effect& effect, int channels, int blockSize, int rate = kSampleRate,
              const std::vector<std::int32_t>* start = nullptr)
        : StandIn::VstReference(effect.factory)
    {
        if (!Made())
            return;
        // The rate before the open announces the values, as the module's
        // instance hears them: the equaliser's first design lands at once
        // at that rate instead of gliding over from the default rate's.
        Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        Dispatch(VstOpcode::SetBlockSize, 0, blockSize);
        for (std::size_t p = 0; start && p < start->size(); ++p)
            SetParameter(static_cast<int>(p), Normalised((*start)[p]));
        Dispatch(VstOpcode::Open);
        VstSpeakerArrangement in = {}, out = {};
        in.type = out.type = channels == 1 ? VstSpeakerArrangementType::Mono : VstSpeakerArrangementType::Stereo;
        in.numChannels = out.numChannels = channels;
        Dispatch(VstOpcode::SetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out);
        Dispatch(VstOpcode::MainsChanged, 0, 1);
    }

    // One block through the record's processReplacing; a mono reference's
    // second channels are a silent input and a scratch output.
    void Process(float* const* in, float* const* out, int channels, int frames)
    {
        if (channels == 1 && mSilence.size() < static_cast<std::size_t>(frames))
        {
            mSilence.assign(static_cast<std::size_t>(frames), 0.0f);
            mScratch.resize(static_cast<std::size_t>(frames));
        }
        float* inputs[2] = {in[0], channels == 2 ? in[1] : mSilence.data()};
        float* outputs[2] = {out[0], channels == 2 ? out[1] : mScratch.data()};
        AEffect* effect = Record();
        effect->processReplacing(effect, inputs, outputs, frames);
    }

private:
    std::vector<float> mSilence, mScratch;
};

// ---- the module

struct StandInLibraries
{
    void (*handedProcs)(void**, void**) = nullptr;
    void (*setQuantum)(std::int32_t, std::int32_t) = nullptr;
    int (*lockDepth)() = nullptr;

    // 'vqta' answered with variable (below 0: not answered), and the
    // largest quantum.
    void SetQuantum(std::int32_t variable, std::int32_t maximum) const { setQuantum(variable, maximum); }
};

// One instance of a type as the native engine knows it: the objects it
// registered, the worker's callback and the host's copy of its data record.
struct Instance
{
    std::uint32_t type = 0;
    std::int32_t id = 0;
    int channels = 0;
    void* plugIn = nullptr;
    void* worker = nullptr;
    void* callback = nullptr;
    const std::uint32_t* record = nullptr;
    std::vector<void*> objects; // everything it registered
    int ports = 0;              // inputs, then outputs
};

// The record fields the render callback reads.
enum RecordWord
{
    kRecordProcess = 0,
    kRecordFirstArray = 1,
    kRecordSecondArray = 2,
    kRecordInputCount = 3,
    kRecordOutputCount = 4,
    kRecordSidechain = 5,
    kRecordVariableQuantum = 6,
    kRecordWords = 7
};

class Module
{
public:
    explicit Module(HMODULE library) : mRoutines(Export<void*>(library, "_PI_GetRoutineDescriptor")) {}

    const StandIn::Routines& Routines() const { return mRoutines; }

    // Creates an instance of type and finds what it registered.
    bool Create(std::uint32_t type, int channels, bool variableQuantum, Instance* instance)
    {
        const std::map<void*, std::int32_t> before = gService.registered;
        instance->type = type;
        instance->channels = channels;
        if (!Check(mRoutines.Call(19, {type, Word(&instance->id)}) == 0 && instance->id > 0,
                   "routine 19 makes an instance", static_cast<long>(type), instance->id))
            return false;
        std::map<std::int32_t, int> kinds;
        for (const auto& entry : gService.registered)
        {
            if (before.count(entry.first))
                continue;
            instance->objects.push_back(entry.first);
            ++kinds[entry.second];
            if (entry.second == kPlugInObject)
                instance->plugIn = entry.first;
            if (entry.second == kWorkerObject)
                instance->worker = entry.first;
        }
        Check(kinds[kPlugInObject] == 1 && kinds[kWorkerObject] == 1 && kinds[kDataBlockObject] == 1,
              "an instance registers one plug-in, one worker and one data block", kinds[kPlugInObject],
              kinds[kWorkerObject]);
        Check(kinds[kInputPortObject] == channels && kinds[kOutputPortObject] == channels,
              "an instance registers a port per channel each way", kinds[kInputPortObject], kinds[kOutputPortObject]);
        return CheckDescriptions(variableQuantum, instance);
    }

    // Deletes the instance: everything it registered unregisters, and its
    // plug-in's last description holds no ports.
    void Delete(const Instance& instance)
    {
        Check(mRoutines.Call(20, {instance.type, static_cast<std::uint32_t>(instance.id)}) == 0,
              "routine 20 deletes the instance", static_cast<long>(instance.type));
        int left = 0;
        for (void* object : instance.objects)
            left += gService.registered.count(object) ? 1 : 0;
        Check(left == 0, "nothing of a deleted instance stays registered", left);
        PlugInDescription last;
        Check(gService.DescribedPlugIn(instance.plugIn, &last) && last.inputs.empty() && last.outputs.empty(),
              "the plug-in's last description holds no ports", static_cast<long>(last.inputs.size()),
              static_cast<long>(last.outputs.size()));
    }

    // The values of the parameters' controls (control 2 on).
    std::vector<std::int32_t> ParameterValues(const Instance& instance) const
    {
        const std::uint32_t id = static_cast<std::uint32_t>(instance.id);
        std::int16_t count = 0;
        Check(mRoutines.Call(40, {instance.type, id, Word(&count)}) == 0, "routine 40 counts the controls");
        std::vector<std::int32_t> values;
        for (std::uint32_t control = 2; control <= static_cast<std::uint32_t>(count); ++control)
        {
            std::int32_t value = 0;
            Check(mRoutines.Call(45, {instance.type, id, control, Word(&value)}) == 0, "routine 45 reads a control",
                  static_cast<long>(control));
            values.push_back(value);
        }
        return values;
    }

    // Sets a control and reads it back.
    void SetControl(const Instance& instance, std::uint32_t control, std::int32_t value)
    {
        const std::uint32_t id = static_cast<std::uint32_t>(instance.id);
        Check(mRoutines.Call(46, {instance.type, id, control, static_cast<std::uint32_t>(value)}) == 0,
              "routine 46 sets a control", static_cast<long>(control));
        std::int32_t back = value ^ 1;
        Check(mRoutines.Call(45, {instance.type, id, control, Word(&back)}) == 0 && back == value,
              "a control reads back what was set", static_cast<long>(control), back);
    }

    // One call of the worker's callback: the render context holds the
    // record's address at byte 8 and from byte 12 one slot per port (the
    // inputs, then the outputs), each pointing at the port's buffer
    // pointer; the render information the spare buffer at byte 12 and the
    // frames at byte 88. Answers the module's allocations during the call.
    // A callback given in place of the worker's times the host's own part.
    long Render(const Instance& instance, float* const* in, float* const* out, int hostFrames, void* callback = nullptr)
    {
        float* portBuffers[2 * kMaxChannels] = {};
        std::uint32_t context[3 + 2 * kMaxChannels] = {};
        context[2] = Word(instance.record);
        for (int c = 0; c < instance.channels; ++c)
        {
            portBuffers[c] = in[c];
            portBuffers[instance.channels + c] = out[c];
        }
        for (int p = 0; p < instance.ports; ++p)
            context[3 + p] = Word(&portBuffers[p]);
        std::uint32_t information[32] = {};
        information[12 / 4] = Word(mSpare);
        information[88 / 4] = static_cast<std::uint32_t>(hostFrames);
        const std::uint32_t words[2] = {Word(context), Word(information)};
        const long before = gModuleAllocations;
        int stackWords = -1;
        StandIn::CallWords(callback ? callback : instance.callback, words, 2, &stackWords);
        const long made = gModuleAllocations - before;
        if (stackWords != 0)
            Check(false, "the render callback removes its two arguments", stackWords);
        return made;
    }

private:
    // The messages of the instance's objects: the plug-in describes its
    // record, ports and worker; the worker its callback, data block and
    // ports; the data block's record reached the host's copy.
    bool CheckDescriptions(bool variableQuantum, Instance* instance)
    {
        PlugInDescription plugIn;
        if (!Check(gService.DescribedPlugIn(instance->plugIn, &plugIn), "the plug-in describes itself"))
            return false;
        Check(plugIn.record[0] == Code("MRVT") && plugIn.record[2] == instance->type &&
                  plugIn.record[4] == static_cast<std::uint32_t>(instance->id),
              "the plug-in's record: maker, type and instance", static_cast<long>(plugIn.record[2]),
              static_cast<long>(plugIn.record[4]));
        const std::uint32_t product = instance->channels == 1 ? instance->type - 1 : instance->type;
        Check(plugIn.record[1] == product, "the plug-in's record: product", static_cast<long>(plugIn.record[1]));
        const int channels = instance->channels;
        if (!Check(plugIn.inputs.size() == static_cast<std::size_t>(channels) &&
                       plugIn.outputs.size() == static_cast<std::size_t>(channels) && plugIn.workers.size() == 1 &&
                       plugIn.workers[0] == Word(instance->worker),
                   "the plug-in lists its ports and its worker", static_cast<long>(plugIn.inputs.size()),
                   static_cast<long>(plugIn.outputs.size())))
            return false;
        for (int c = 0; c < channels; ++c)
        {
            Check(gService.PortNumber(plugIn.inputs[static_cast<std::size_t>(c)], instance->plugIn) == c + 1 &&
                      gService.PortNumber(plugIn.outputs[static_cast<std::size_t>(c)], instance->plugIn) == c + 1,
                  "ports are numbered from 1 and name their plug-in", c);
        }
        WorkerDescription worker;
        if (!Check(gService.DescribedWorker(instance->worker, &worker) && worker.callback && worker.data.size() == 1,
                   "the worker describes its callback and its data block"))
            return false;
        Check(worker.inputs == plugIn.inputs && worker.outputs == plugIn.outputs && worker.fourth.empty(),
              "the worker lists the plug-in's ports");
        // The worker carries the type's name as a terminated string.
        unsigned char typeName[64] = {};
        mRoutines.Call(5, {instance->type, 63, Word(typeName)});
        Check(worker.name && typeName[0] > 0 && std::strlen(worker.name) == typeName[0] &&
                  std::memcmp(worker.name, typeName + 1, typeName[0]) == 0,
              "the worker is named after its type", typeName[0]);
        std::uint32_t size = 0;
        instance->record = gService.HostCopy(worker.data[0], &size);
        if (!Check(instance->record && size == 4 * kRecordWords, "the host holds a copy of the 28-byte record",
                   static_cast<long>(size)))
            return false;
        const std::uint32_t* record = instance->record;
        Check(record[kRecordFirstArray] != 0 && record[kRecordSecondArray] != 0 &&
                  record[kRecordFirstArray] != record[kRecordSecondArray],
              "the record: the instance's two connection arrays");
        Check(record[kRecordProcess] != 0 && record[kRecordInputCount] == static_cast<std::uint32_t>(channels) &&
                  record[kRecordOutputCount] == static_cast<std::uint32_t>(channels) && record[kRecordSidechain] == 0,
              "the record: process, channel counts, no sidechain", static_cast<long>(record[kRecordInputCount]),
              static_cast<long>(record[kRecordSidechain]));
        Check(record[kRecordVariableQuantum] == (variableQuantum ? 1u : 0u), "the record's variable-quantum flag",
              static_cast<long>(record[kRecordVariableQuantum]));
        instance->callback = worker.callback;
        instance->ports = 2 * channels;
        return true;
    }

    StandIn::Routines mRoutines;
    float mSpare[4096] = {};
};

// ---- the equaliser's noise

// The equaliser adds up to ±1e-7 of noise at every stage's input, read from
// a table whose start depends on how many tables the process filled before
// (a cycle of 16 starts). The module and this program count their tables
// apart, so their instances read their noise from different starts unless
// the counts happen to agree.
constexpr int kNoisePhases = Zentrice::EqNoiseTable::kSize / Zentrice::EqNoiseTable::kStartSpacing;
constexpr double kNoiseAmplitude = 2147483648.0 * 4.656612927e-17; // the table's largest magnitude
// The glides of the first settings are over, and their tails gone, from here.
constexpr std::size_t kGlidesOver = 4096;

// Makes tables until the next one made starts at phase.
void SetEqualiserNoisePhase(int phase)
{
    auto table = std::make_unique<Zentrice::EqNoiseTable>();
    int next = (table->ReadIndex() / Zentrice::EqNoiseTable::kStartSpacing + 1) % kNoisePhases;
    while (next != phase)
    {
        table = std::make_unique<Zentrice::EqNoiseTable>();
        next = (next + 1) % kNoisePhases;
    }
}

// Sum of magnitudes of a stage's impulse response (its b0, b1, b2, a1, a2
// targets), in double: the largest gain its filter gives a signal bounded
// by 1.
double ImpulseSum(const Zentrice::BiquadStage& stage)
{
    using S = Zentrice::BiquadStage;
    const double b0 = stage.Ramp(S::kB0).target, b1 = stage.Ramp(S::kB1).target, b2 = stage.Ramp(S::kB2).target;
    const double a1 = stage.Ramp(S::kA1).target, a2 = stage.Ramp(S::kA2).target;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
    for (int n = 0; n < (1 << 18); ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sum += std::fabs(y);
    }
    return std::isfinite(sum) ? sum : HUGE_VAL;
}

// The largest output difference of two renders of the settled equaliser
// whose noise starts differ. At stage s the two noise values differ by at
// most twice the amplitude, and the roundings of the stage's dozen
// operations (each at most half a unit in the last place, relative 2^-24,
// of a value below the stage's peak) may differ; both pass through the
// stage's filter and output gain and through every later stage, each
// bounded by its gains and its impulse-response sum.
double EqualiserNoiseBound(const Reference& reference, double inputPeak)
{
    using S = Zentrice::BiquadStage;
    const auto* equaliser = dynamic_cast<const Zentrice::Equaliser*>(reference.Plug());
    if (!equaliser)
        return 0;
    const Zentrice::OmbriskEqDsp& engine = equaliser->Engine();
    constexpr int kStages = Zentrice::OmbriskEqDsp::kStageCount;
    double gainIn[kStages], filterSum[kStages], gainOut[kStages], coefficientSum[kStages];
    for (int s = 0; s < kStages; ++s)
    {
        const S& stage = engine.Stage(s);
        gainIn[s] = std::fabs(stage.Ramp(S::kInputGain).target);
        gainOut[s] = std::fabs(stage.Ramp(S::kOutputGain).target);
        filterSum[s] = ImpulseSum(stage);
        coefficientSum[s] = 1.0;
        for (S::RampIndex r : S::kCoefficientRamps)
            coefficientSum[s] += std::fabs(stage.Ramp(r).target);
    }
    constexpr double kHalfUlp = 1.0 / 16777216.0;
    constexpr double kRoundings = 12;
    double bound = 0;
    double peakIn = inputPeak; // bound of the stage's input
    for (int s = 0; s < kStages; ++s)
    {
        const double x = gainIn[s] * peakIn + kNoiseAmplitude;
        const double stagePeak = x * filterSum[s] * coefficientSum[s] * std::max(1.0, gainOut[s]);
        double after = filterSum[s] * gainOut[s];
        for (int k = s + 1; k < kStages; ++k)
            after *= gainIn[k] * filterSum[k] * gainOut[k];
        bound += (2 * kNoiseAmplitude + 2 * kRoundings * kHalfUlp * stagePeak) * after;
        peakIn = x * filterSum[s] * gainOut[s];
    }
    return bound;
}

// ---- comparisons

// Channel buffers of one render, with room after the frames that must stay
// as they were.
struct Buffers
{
    static constexpr int kGuard = 64;
    std::vector<float> channel[kMaxChannels];

    Buffers(int frames, float fill)
    {
        for (std::vector<float>& c : channel)
            c.assign(static_cast<std::size_t>(frames + kGuard), fill);
    }
    float* const* Pointers()
    {
        mPointers[0] = channel[0].data();
        mPointers[1] = channel[1].data();
        return mPointers;
    }

private:
    float* mPointers[kMaxChannels];
};

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// How a render's outputs compare with the reference's.
struct Difference
{
    long differing = 0; // samples whose bits differ
    double largest = 0; // largest magnitude of a difference
    long firstFrame = -1;
};

// Audio of one or two channels.
struct Audio
{
    std::vector<float> channel[kMaxChannels];
};

// How a render's outputs compare with the reference's, from frame `from` on.
Difference Compare(const Audio& module, const Audio& reference, int channels, std::size_t from = 0)
{
    Difference d;
    for (int c = 0; c < channels; ++c)
    {
        const std::vector<float>& m = module.channel[c];
        const std::vector<float>& r = reference.channel[c];
        for (std::size_t i = from; i < m.size() && i < r.size(); ++i)
        {
            if (SameBits(m[i], r[i]))
                continue;
            if (d.firstFrame < 0)
                d.firstFrame = static_cast<long>(i);
            ++d.differing;
            const bool finite = std::isfinite(m[i]) && std::isfinite(r[i]);
            d.largest = std::max(d.largest, finite ? std::fabs(static_cast<double>(m[i]) - r[i]) : HUGE_VAL);
        }
    }
    return d;
}

// The settings of an effect: host values on the module's controls.
void ApplySettings(Module& module, const Instance& instance, const Effect& effect)
{
    for (std::size_t p = 0; p < effect.settings.size(); ++p)
        module.SetControl(instance, static_cast<std::uint32_t>(p + 2), HostValue(effect.settings[p]));
}

// The same settings on the reference: the normalised values the module
// makes of the host values.
void ApplySettings(Reference& reference, const Effect& effect)
{
    for (std::size_t p = 0; p < effect.settings.size(); ++p)
        reference.SetParameter(static_cast<int>(p), Normalised(HostValue(effect.settings[p])));
}

// A module render: the test signal in host calls of hostFrames, of which
// the module renders moduleFrames; the frames after those must stay as
// they were.
struct ModuleRender
{
    Audio audio;
    // The parameters' control values of the fresh instance: where it
    // started, a hair from the VST 2 build's floats.
    std::vector<std::int32_t> start;
    long allocations = 0;
    long calls = 0;
    bool guardsKept = true;
};

ModuleRender RenderModule(Module& module, const Instance& instance, int totalFrames, int hostFrames, int moduleFrames)
{
    const int channels = instance.channels;
    ModuleRender result;
    std::vector<float> signal[kMaxChannels];
    for (int c = 0; c < channels; ++c)
    {
        signal[c] = TestSignal(totalFrames, c);
        result.audio.channel[c].assign(static_cast<std::size_t>(totalFrames), 0.0f);
    }
    Buffers in(hostFrames, 0.0f), out(hostFrames, NAN);
    for (int at = 0; at + moduleFrames <= totalFrames; at += moduleFrames)
    {
        for (int c = 0; c < channels; ++c)
        {
            std::copy_n(signal[c].begin() + at, moduleFrames, in.channel[c].begin());
            std::fill(out.channel[c].begin(), out.channel[c].end(), NAN);
        }
        result.allocations += module.Render(instance, in.Pointers(), out.Pointers(), hostFrames);
        ++result.calls;
        for (int c = 0; c < channels; ++c)
        {
            std::copy_n(out.channel[c].begin(), moduleFrames, result.audio.channel[c].begin() + at);
            for (std::size_t i = static_cast<std::size_t>(moduleFrames); i < out.channel[c].size(); ++i)
                result.guardsKept = result.guardsKept && std::isnan(out.channel[c][i]);
        }
    }
    return result;
}

// The reference's render of the same signal and settings from the module
// render's start, in slices of at most blockSize; for the equaliser
// *noiseBound receives the bound of its settled design.
Audio RenderReference(const Effect& effect, int channels, int blockSize, int totalFrames, const ModuleRender& module,
                      double* noiseBound = nullptr)
{
    Audio result;
    Reference reference(effect, channels, blockSize, kSampleRate, &module.start);
    if (!Check(reference.Made(), "the VST 2 build makes its instance", channels))
        return result;
    ApplySettings(reference, effect);
    std::vector<float> signal[kMaxChannels];
    for (int c = 0; c < channels; ++c)
    {
        signal[c] = TestSignal(totalFrames, c);
        result.channel[c].assign(static_cast<std::size_t>(totalFrames), 0.0f);
    }
    for (int at = 0; at < totalFrames; at += blockSize)
    {
        float* in[kMaxChannels] = {};
        float* out[kMaxChannels] = {};
        for (int c = 0; c < channels; ++c)
        {
            in[c] = signal[c].data() + at;
            out[c] = result.channel[c].data() + at;
        }
        reference.Process(in, out, channels, std::min(blockSize, totalFrames - at));
    }
    if (noiseBound)
        *noiseBound = EqualiserNoiseBound(reference, kSignalPeak);
    return result;
}

// ---- the check

constexpr int kCheckFrames = 8192;

struct Road
{
    Module& module;
    const StandInLibraries& standIns;
    long renderAllocations = 0;
    long renderCalls = 0;

    void Count(const ModuleRender& render)
    {
        renderAllocations += render.allocations;
        renderCalls += render.calls;
    }
};

// One way the host renders: its quantum and the frames it hands over.
struct RenderCase
{
    const char* what;
    std::int32_t variableQuantumAnswer; // the host's 'vqta' answer; below 0: none
    std::int32_t largestQuantum;        // the host's largest quantum
    int hostFrames;                     // the count in the render information

    // Only with a variable quantum does the module prepare the host's
    // largest quantum and render the count it is handed; otherwise 32
    // frames, whatever the count says.
    bool VariableQuantum() const { return variableQuantumAnswer > 0; }
    int BlockSize() const { return VariableQuantum() ? largestQuantum : 32; }
    int ModuleFrames() const { return VariableQuantum() ? hostFrames : 32; }
    int TotalFrames() const { return kCheckFrames / ModuleFrames() * ModuleFrames(); }
};

// The host's fixed quantum of 32 frames, without and with a 'vqta' answer
// of 0 (the count in the render information then says more), and a
// variable quantum whose calls hand over more frames than the prepared
// block size.
const RenderCase kRenderCases[] = {{"fixed 32-frame quantum", -1, 64, 96},
                                   {"'vqta' 0, quantum 64", 0, 64, 96},
                                   {"200 frames, block size 64", 1, 64, 200}};

// The module's render of one effect type in one case, set as the reference.
ModuleRender RenderEffect(Road& road, const Effect& effect, int channels, const RenderCase& c)
{
    road.standIns.SetQuantum(c.variableQuantumAnswer, c.largestQuantum);
    Instance instance;
    ModuleRender render;
    if (!road.module.Create(TypeId(effect, channels), channels, c.VariableQuantum(), &instance))
        return render;
    const std::vector<std::int32_t> start = road.module.ParameterValues(instance);
    ApplySettings(road.module, instance, effect);
    render = RenderModule(road.module, instance, c.TotalFrames(), c.hostFrames, c.ModuleFrames());
    render.start = start;
    road.Count(render);
    Check(render.guardsKept, "the module writes only the frames it renders", channels);
    road.module.Delete(instance);
    return render;
}

// Bit for bit as the VST 2 build, and the effect did work on the signal.
void CheckDeterministic(const Effect& effect, int channels, const RenderCase& c, const ModuleRender& render)
{
    const Audio reference = RenderReference(effect, channels, c.BlockSize(), c.TotalFrames(), render);
    const Difference d = Compare(render.audio, reference, channels);
    std::printf("%-10s %d ch, %-26s %ld samples differ, largest %.3g\n", effect.name, channels, c.what, d.differing,
                d.largest);
    Check(d.differing == 0, "the module renders bit for bit as the VST 2 build", d.differing, d.firstFrame);
    const std::vector<float> input = TestSignal(c.TotalFrames(), 0);
    Check(std::memcmp(input.data(), render.audio.channel[0].data(), input.size() * sizeof(float)) != 0,
          "the effect changes the signal", channels);
}

// The equaliser: against a freshly loaded VST 2 build (noise start 0) the
// difference stays within the noise bound once the glides are over; with
// the reference reading its noise from the module's start it is bit for
// bit the same.
void CheckEqualiser(const Effect& effect, int channels, const RenderCase& c, const ModuleRender& render)
{
    double bound = 0;
    SetEqualiserNoisePhase(0);
    const Audio fresh = RenderReference(effect, channels, c.BlockSize(), c.TotalFrames(), render, &bound);
    const Difference d = Compare(render.audio, fresh, channels);
    const Difference settled = Compare(render.audio, fresh, channels, kGlidesOver);
    int matching = -1;
    for (int phase = 0; phase < kNoisePhases && matching < 0; ++phase)
    {
        SetEqualiserNoisePhase(phase);
        if (Compare(render.audio, RenderReference(effect, channels, c.BlockSize(), c.TotalFrames(), render), channels)
                .differing == 0)
            matching = phase;
    }
    std::printf("%-10s %d ch, %-26s %ld samples differ, largest %.3g (%.3g after the glides, bound %.3g); "
                "bit for bit at noise start %d\n",
                effect.name, channels, c.what, d.differing, d.largest, settled.largest, bound, matching);
    Check(bound > 0 && settled.largest <= bound, "the equaliser's noise stays within its bound",
          static_cast<long>(settled.largest * 1e9), static_cast<long>(bound * 1e9));
    Check(matching >= 0, "the equaliser renders bit for bit at the module's noise start");
}

void CheckEffect(Road& road, const Effect& effect)
{
    const bool equaliser = std::strcmp(effect.name, "equaliser") == 0;
    for (int channels = 1; channels <= 2; ++channels)
    {
        for (const RenderCase& c : kRenderCases)
        {
            const ModuleRender render = RenderEffect(road, effect, channels, c);
            if (render.calls == 0)
                continue; // no instance: already reported
            if (equaliser)
                CheckEqualiser(effect, channels, c, render);
            else
                CheckDeterministic(effect, channels, c, render);
        }
    }
}

// Bypass on: the output is the input, bit for bit; then off again.
void CheckBypass(Road& road, const Effect& effect, int channels)
{
    road.standIns.SetQuantum(-1, 32);
    Instance instance;
    if (!road.module.Create(TypeId(effect, channels), channels, /*variableQuantum=*/false, &instance))
        return;
    ApplySettings(road.module, instance, effect);
    road.module.SetControl(instance, 1, kBypassOn);
    std::uint8_t engaged = 0;
    Check(road.module.Routines().Call(
              51, {instance.type, static_cast<std::uint32_t>(instance.id), 0, Word(&engaged)}) == 0 &&
              engaged == 1,
          "the bypass is engaged", engaged);
    constexpr int kFrames = 4096;
    const ModuleRender on = RenderModule(road.module, instance, kFrames, /*hostFrames=*/32, /*moduleFrames=*/32);
    road.Count(on);
    for (int c = 0; c < channels; ++c)
    {
        const std::vector<float> input = TestSignal(kFrames, c);
        Check(std::memcmp(input.data(), on.audio.channel[c].data(), input.size() * sizeof(float)) == 0,
              "bypassed, the output is the input", channels, c);
    }
    road.module.SetControl(instance, 1, kBypassOff);
    const ModuleRender off = RenderModule(road.module, instance, kFrames, /*hostFrames=*/32, /*moduleFrames=*/32);
    road.Count(off);
    const std::vector<float> input = TestSignal(kFrames, 0);
    Check(std::memcmp(input.data(), off.audio.channel[0].data(), input.size() * sizeof(float)) != 0,
          "released, the effect works again", channels);
    road.module.Delete(instance);
}

// The eight types as the host lists them.
void CheckTypes(const Module& module)
{
    Check(module.Routines().Call(91, {3}) == 0, "routine 91 lists the types of kind 3");
    std::int16_t count = 0;
    Check(module.Routines().Call(22, {Word(&count)}) == 0 && count == 8, "eight types are listed", count);
    int found = 0;
    for (std::uint32_t index = 1; index <= static_cast<std::uint32_t>(count); ++index)
    {
        std::uint32_t maker = 0, product = 0, type = 0;
        module.Routines().Call(6, {index, Word(&maker), Word(&product), Word(&type)});
        for (const Effect& effect : kEffects)
        {
            for (int channels = 1; channels <= 2; ++channels)
                found +=
                    maker == Code("MRVT") && type == TypeId(effect, channels) && product == TypeId(effect, 2) ? 1 : 0;
        }
    }
    Check(found == 8, "the mono and stereo type of each effect", found);
}

void RunChecks(Road& road)
{
    CheckTypes(road.module);
    for (const Effect& effect : kEffects)
    {
        CheckEffect(road, effect);
        for (int channels = 1; channels <= 2; ++channels)
            CheckBypass(road, effect, channels);
    }
    std::printf("render road: %ld callback calls, %ld allocations by the module\n", road.renderCalls,
                road.renderAllocations);
    Check(road.renderCalls > 0 && road.renderAllocations == 0, "the render road allocates nothing",
          road.renderAllocations);
}

// ---- the benchmark

double Seconds()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Nanoseconds per stereo frame of the module's render and of the VST 2
// build's, blocks of blockSize, the best of several alternating runs; and
// of the stand-in host's own part of the module's render (the context and
// the call, to a callback that returns at once).
struct Timing
{
    double module = 0;
    double reference = 0;
    double host = 0;
};

void __stdcall ReturnAtOnce(void*, void*)
{
}

Timing TimeEffect(Road& road, const Effect& effect, int blockSize)
{
    // 512 frames: a variable quantum of 512; 32 frames: the fixed quantum.
    const bool variableQuantum = blockSize != 32;
    road.standIns.SetQuantum(variableQuantum ? 1 : -1, blockSize);
    Instance instance;
    Timing timing;
    if (!road.module.Create(TypeId(effect, 2), 2, variableQuantum, &instance))
        return timing;
    Reference reference(effect, 2, blockSize);
    if (!Check(reference.Made(), "the VST 2 build makes its instance"))
    {
        road.module.Delete(instance);
        return timing;
    }
    ApplySettings(road.module, instance, effect);
    ApplySettings(reference, effect);
    constexpr int kFramesPerRun = 1 << 16;
    const int blocks = kFramesPerRun / blockSize;
    std::vector<float> signal[2] = {TestSignal(kFramesPerRun, 0), TestSignal(kFramesPerRun, 1)};
    std::vector<float> out[2] = {std::vector<float>(kFramesPerRun), std::vector<float>(kFramesPerRun)};
    double best[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    for (int run = 0; run < 9; ++run)
    {
        for (int which = 0; which < 3; ++which)
        {
            const double start = Seconds();
            for (int b = 0; b < blocks; ++b)
            {
                float* in[2] = {signal[0].data() + b * blockSize, signal[1].data() + b * blockSize};
                float* o[2] = {out[0].data() + b * blockSize, out[1].data() + b * blockSize};
                if (which == 0)
                    road.module.Render(instance, in, o, blockSize);
                else if (which == 1)
                    reference.Process(in, o, 2, blockSize);
                else
                    road.module.Render(instance, in, o, blockSize, reinterpret_cast<void*>(&ReturnAtOnce));
            }
            best[which] = std::min(best[which], Seconds() - start);
        }
    }
    road.module.Delete(instance);
    timing.module = best[0] * 1e9 / kFramesPerRun;
    timing.reference = best[1] * 1e9 / kFramesPerRun;
    timing.host = best[2] * 1e9 / kFramesPerRun;
    return timing;
}

// Gross regressions only: shared machines are noisy.
constexpr double kLargestBenchRatio = 1.5;

void RunBenchmark(Road& road)
{
    std::printf("%-11s %6s %14s %14s %7s %18s\n", "effect", "block", "module ns/fr", "VST 2 ns/fr", "ratio",
                "of which host ns/fr");
    for (const Effect& effect : kEffects)
    {
        for (int blockSize : {512, 32})
        {
            const Timing t = TimeEffect(road, effect, blockSize);
            const double ratio = t.reference > 0 ? t.module / t.reference : HUGE_VAL;
            std::printf("%-11s %6d %14.2f %14.2f %7.3f %18.2f\n", effect.name, blockSize, t.module, t.reference, ratio,
                        t.host);
            Check(ratio <= kLargestBenchRatio, "the module's render costs about what the VST 2 build's does",
                  static_cast<long>(ratio * 1000), blockSize);
        }
    }
}

// ---- a file through the module

// The largest block of a file render: the host's variable quantum.
constexpr int kFileBlock = 512;

struct Setting
{
    int index;
    double normalised;
};

// Renders a file of interleaved stereo 32-bit floats through the stereo
// type of effect, in host calls of up to 512 frames, and writes the
// module's output alike; prints the largest difference from the VST 2
// build rendering the same in this process.
bool RenderFile(Module& module, const StandInLibraries& standIns, const Effect& effect, int rate, const char* inPath,
                const char* outPath, const std::vector<Setting>& settings)
{
    std::vector<float> input;
    if (std::FILE* file = std::fopen(inPath, "rb"))
    {
        float frame[2];
        while (std::fread(frame, sizeof frame, 1, file) == 1)
            input.insert(input.end(), frame, frame + 2);
        std::fclose(file);
    }
    if (!Check(!input.empty(), "the input file holds stereo frames"))
        return false;
    standIns.SetQuantum(1, kFileBlock);
    Instance instance;
    if (!module.Create(TypeId(effect, 2), 2, /*variableQuantum=*/true, &instance))
        return false;
    Reference reference(effect, 2, kFileBlock, rate);
    if (!Check(reference.Made(), "the VST 2 build makes its instance"))
    {
        module.Delete(instance);
        return false;
    }
    for (const Setting& setting : settings)
    {
        const std::int32_t value = HostValue(setting.normalised);
        module.SetControl(instance, static_cast<std::uint32_t>(setting.index + 2), value);
        reference.SetParameter(setting.index, Normalised(value));
    }
    const std::size_t frames = input.size() / 2;
    std::vector<float> output(input.size());
    double largest = 0;
    Buffers in(kFileBlock, 0.0f), out(kFileBlock, 0.0f), vst(kFileBlock, 0.0f);
    for (std::size_t at = 0; at < frames; at += kFileBlock)
    {
        const int n = static_cast<int>(std::min<std::size_t>(kFileBlock, frames - at));
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < 2; ++c)
                in.channel[c][static_cast<std::size_t>(i)] = input[2 * (at + static_cast<std::size_t>(i)) + c];
        }
        module.Render(instance, in.Pointers(), out.Pointers(), n);
        reference.Process(in.Pointers(), vst.Pointers(), 2, n);
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const float y = out.channel[c][static_cast<std::size_t>(i)];
                output[2 * (at + static_cast<std::size_t>(i)) + c] = y;
                largest =
                    std::max(largest, std::fabs(static_cast<double>(y) - vst.channel[c][static_cast<std::size_t>(i)]));
            }
        }
    }
    module.Delete(instance);
    std::FILE* file = std::fopen(outPath, "wb");
    const bool written = file && std::fwrite(output.data(), sizeof(float), output.size(), file) == output.size();
    if (file)
        std::fclose(file);
    std::printf("largest difference from the VST 2 build in this process: %.3g\n", largest);
    return Check(written, "the output file is written");
}

// ---- set-up

// What the program was asked to do.
struct Request
{
    enum Mode
    {
        kCheck,
        kBench,
        kRender
    } mode = kCheck;
    const char* module = nullptr;
    const char* standInDirectory = nullptr;
    const char* installFolder = nullptr;
    // The render of a file.
    const Effect* effect = nullptr;
    int rate = kSampleRate;
    const char* input = nullptr;
    const char* output = nullptr;
    std::vector<Setting> settings;
};

// The module's work once it is open and has the host callback.
void Drive(Module& module, const StandInLibraries& standIns, const Request& request)
{
    Road road{module, standIns};
    if (request.mode == Request::kRender)
    {
        RenderFile(module, standIns, *request.effect, request.rate, request.input, request.output, request.settings);
        return;
    }
    // The counters catch allocations: making an instance allocates.
    const long before = gModuleAllocations;
    Instance probe;
    standIns.SetQuantum(-1, 32);
    if (module.Create(TypeId(kEffects[0], 2), 2, /*variableQuantum=*/false, &probe))
        module.Delete(probe);
    Check(gModuleAllocations > before, "making an instance is counted as allocating", gModuleAllocations - before);
    if (request.mode == Request::kBench)
        RunBenchmark(road);
    else
        RunChecks(road);
}

bool Run(const Request& request)
{
    char folder[MAX_PATH];
    GetFullPathNameA(request.installFolder, sizeof folder, folder, nullptr);
    StandIn::InstallDirValue installDir(folder);
    if (!Check(installDir.IsSet(), "the install folder is in the registry"))
        return false;

    StandIn::UseStandInDirectory(request.standInDirectory);
    HMODULE engine = LoadLibraryA("DAE.dll");
    if (!Check(engine != nullptr, "the stand-in DAE.dll loads"))
        return false;
    StandInLibraries standIns;
    standIns.handedProcs = Export<void (*)(void**, void**)>(engine, "StandInHandedProcs");
    standIns.setQuantum = Export<void (*)(std::int32_t, std::int32_t)>(engine, "StandInSetQuantum");
    standIns.lockDepth = Export<int (*)()>(engine, "StandInLockDepth");
    if (!Check(standIns.handedProcs && standIns.setQuantum && standIns.lockDepth,
               "the stand-in DAE.dll has its test exports"))
        return false;

    HMODULE library = StandIn::LoadModule(request.module);
    if (!library)
        return false;
    const std::vector<std::string> rerouted = CountModuleAllocations(library);
    Check(std::find(rerouted.begin(), rerouted.end(), "malloc") != rerouted.end(),
          "the module's allocations are counted", static_cast<long>(rerouted.size()));

    void* open = nullptr;
    void* close = nullptr;
    standIns.handedProcs(&open, &close);
    int stackWords = -1;
    if (!Check(open && close && StandIn::CallWords(open, nullptr, 0, &stackWords) == 0, "the module opens"))
        return false;
    {
        Module module(library);
        Check(module.Routines().Call(14, {Word(reinterpret_cast<void*>(&HostRequest))}) == 0,
              "routine 14 takes the host callback");
        Check(module.Routines().Call(7, {static_cast<std::uint32_t>(request.rate)}) == 0,
              "routine 7 sets the sample rate");
        Drive(module, standIns, request);
        Check(gService.registered.empty(), "nothing stays registered with the object service",
              static_cast<long>(gService.registered.size()));
        Check(gService.badMessages == 0, "every message is well formed", gService.badMessages);
        Check(standIns.lockDepth() == 0, "the group lock is free", standIns.lockDepth());
    }
    Check(StandIn::CallWords(close, nullptr, 0, &stackWords) == 0, "the module closes");
    FreeLibrary(library);
    return true;
}

// The command line; false when it is not understood.
bool ReadRequest(int argc, char** argv, Request* request)
{
    if (argc < 5)
        return false;
    const std::string mode = argv[1];
    request->module = argv[2];
    request->standInDirectory = argv[3];
    request->installFolder = argv[4];
    if (mode == "check" || mode == "bench")
    {
        request->mode = mode == "check" ? Request::kCheck : Request::kBench;
        return argc == 5;
    }
    if (mode != "render" || argc < 9)
        return false;
    request->mode = Request::kRender;
    for (const Effect& effect : kEffects)
    {
        if (std::strcmp(effect.name, argv[5]) == 0)
            request->effect = &effect;
    }
    request->rate = std::atoi(argv[6]);
    request->input = argv[7];
    request->output = argv[8];
    for (int i = 9; i < argc; ++i)
    {
        Setting setting = {};
        char rest = 0;
        if (std::sscanf(argv[i], "%d=%lf%c", &setting.index, &setting.normalised, &rest) != 2 || setting.index < 0 ||
            !(setting.normalised >= 0.0 && setting.normalised <= 1.0))
            return false;
        request->settings.push_back(setting);
    }
    return request->effect && request->rate > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Request request;
    if (!ReadRequest(argc, argv, &request))
    {
        std::printf("usage: StandInRender check|bench MODULE STAND-IN-DIRECTORY INSTALL-FOLDER\n"
                    "       StandInRender render MODULE STAND-IN-DIRECTORY INSTALL-FOLDER EFFECT RATE IN.f32 OUT.f32 "
                    "[INDEX=VALUE ...]\n");
        return 2;
    }
    const bool ran = Run(request);
    std::printf("%s: %d passed, %d failed\n", argv[1], StandIn::gPassed, StandIn::gFailed);
    std::fflush(stdout);
    return ran && StandIn::gFailed == 0 ? 0 : 1;
}
