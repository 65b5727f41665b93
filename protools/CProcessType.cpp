#include "protools/CProcessType.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "protools/CDAEError.h"
#include "protools/CProcess.h"
#include "protools/CProcessGroup.h"
#include "protools/CUnknown.h"
#include "protools/ModuleLifetime.h"

const FourCharCode CProcessType::kPreloadedResourceTypes[kResourceCacheSize] = {
    MakeFourCharCode("PgTL"), MakeFourCharCode("MkTL"), MakeFourCharCode("PcTL"), MakeFourCharCode("FrTL"),
    MakeFourCharCode("HgTL"), MakeFourCharCode("DgEQ"), MakeFourCharCode("DgCP"), MakeFourCharCode("DgGT"),
    MakeFourCharCode("BkCS"), MakeFourCharCode("BkSF")};

namespace
{
constexpr FourCharCode kEmptyCacheKey = MakeFourCharCode("----");
constexpr TypeID kProcessTypeID = MakeFourCharCode("lCws");
constexpr TypeID kBlankTypeID = MakeFourCharCode("    ");
constexpr char kUnnamed[] = "Unnamed";
constexpr std::int32_t kUnansweredStemFormat = -100;
constexpr std::int32_t kGestaltStemFormats = 29;
constexpr std::int32_t kGestaltCategory = 21;
// Without a group: the interface's own starting values.
constexpr std::int32_t kDefaultSampleRate = 44100;
constexpr std::int32_t kDefaultTimeCodeKind = 5;

template <typename T>
void SetOut(T* out, T value)
{
    if (out)
        *out = value;
}

// Length-prefixed copy of text cut to maxLength (and 255).
void WritePascal(unsigned char* out, const char* text, std::int32_t maxLength)
{
    if (!out)
        return;
    const std::size_t room = static_cast<std::size_t>(std::clamp<std::int32_t>(maxLength, 0, 255));
    const std::size_t length = std::min(std::strlen(text), room);
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, text, length);
}

bool SamePascal(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The resource of that type and name in the selected file, detached from
// it; null when there is none.
HostHandle FindNamedResource(FourCharCode type, const unsigned char* name)
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.GetNamedResource || !host.GetResourceInfo || !host.ReleaseResource)
        return nullptr;
    HostHandle found = host.GetNamedResource(type, name);
    if (found)
    {
        std::int16_t id = 0;
        FourCharCode foundType = 0;
        unsigned char foundName[256] = {};
        host.GetResourceInfo(found, &id, &foundType, foundName);
        if (!SamePascal(foundName, name))
        {
            host.ReleaseResource(found);
            found = nullptr;
            const std::int16_t count = host.CountResources ? host.CountResources(type) : 0;
            for (std::int16_t index = count; index >= 1 && host.GetIndexedResource; --index)
            {
                HostHandle candidate = host.GetIndexedResource(index, type);
                if (!candidate)
                    continue;
                unsigned char candidateName[256] = {};
                host.GetResourceInfo(candidate, &id, &foundType, candidateName);
                if (!found && SamePascal(candidateName, name))
                    found = candidate;
                else
                    host.ReleaseResource(candidate);
            }
        }
    }
    if (found && host.DetachResource)
        host.DetachResource(found);
    return found;
}
} // namespace

CProcessType::CProcessType()
    : mSampleRate(gPlugInGroup ? gPlugInGroup->GetSampleRate() : kDefaultSampleRate),
      mTimeCodeKind(gPlugInGroup ? gPlugInGroup->GetTimeCodeKind() : kDefaultTimeCodeKind),
      mTimeCodeValue(gPlugInGroup ? gPlugInGroup->GetTimeCodeValue() : 0)
{
    for (CacheEntry& entry : mResourceCache)
        entry = {nullptr, 0, kEmptyCacheKey, 0};
}

CProcessType::~CProcessType()
{
    DeleteAllProcesses();
}

void CProcessType::InitializeType()
{
}

void CProcessType::DeleteAllProcesses()
{
    std::vector<CProcess*> processes;
    processes.swap(mProcesses);
    for (CProcess* process : processes)
        ReleaseProcess(process);
}

void CProcessType::SetOwnerGroup(CProcessGroup* group)
{
    mOwnerGroup = group;
}

void CProcessType::SetTypeIndex(std::int16_t index)
{
    mTypeIndex = index;
    for (CProcess* process : mProcesses)
        process->SetTypeIndex(index);
}

std::int32_t CProcessType::GetTypeIndex(std::int16_t* out)
{
    SetOut(out, mTypeIndex);
    return mTypeIndex;
}

std::int32_t CProcessType::GetNumProcesses()
{
    return static_cast<std::int32_t>(mProcesses.size());
}

std::int32_t CProcessType::GetTypeName(std::int32_t maxLength, unsigned char* out)
{
    WritePascal(out, kUnnamed, maxLength);
    return kNoErr;
}

std::int32_t CProcessType::GetTypeID(TypeID* out)
{
    SetOut(out, kProcessTypeID);
    return kNoErr;
}

std::int32_t CProcessType::GetKind(std::int32_t* out)
{
    SetOut(out, mKind);
    return kNoErr;
}

std::int32_t CProcessType::GetGestalt(std::int32_t /*code*/, std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessType::GetCategory(InstanceID /*ignored*/, std::uint32_t* out)
{
    std::int32_t category = 0;
    const std::int32_t answer = GetGestalt(kGestaltCategory, &category);
    SetOut(out, static_cast<std::uint32_t>(category));
    return answer;
}

std::int32_t CProcessType::GetStemFormats(SFicPlugInStemFormats* out)
{
    if (out)
        std::fill(std::begin(out->values), std::end(out->values), kUnansweredStemFormat);
    std::int32_t answersStems = 0;
    GetGestalt(kGestaltStemFormats, &answersStems);
    return answersStems != 0 ? kErrQueryUnanswered : kNoErr;
}

std::int32_t CProcessType::Routine25(std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CProcessType::Routine79(std::int16_t* out)
{
    SetOut<std::int16_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcessType::Routine59()
{
    return kNoErr;
}

std::int32_t CProcessType::Routine133(std::uint32_t /*a*/, std::uint32_t /*b*/, std::int32_t* out)
{
    SetOut(out, 1);
    return kNoErr;
}

std::int32_t CProcessType::Routine166(InstanceID /*ignored*/, char* byteOut, std::int32_t* wordOut)
{
    if (!byteOut || !wordOut)
        return kErrNullOutput;
    *byteOut = 0;
    *wordOut = 0;
    return kNoErr;
}

std::int32_t CProcessType::Routine167(InstanceID /*ignored*/, std::int32_t* out)
{
    if (!out)
        return kErrNullOutput;
    *out = 0;
    return kNoErr;
}

template <typename Operation>
std::int32_t CProcessType::EachProcess(Operation operation)
{
    std::int32_t first = kNoErr;
    for (CProcess* process : mProcesses)
    {
        const std::int32_t answer = operation(*process);
        if (first == kNoErr)
            first = answer;
    }
    return first;
}

std::int32_t CProcessType::SetSampleRate(std::int32_t rate)
{
    mSampleRate = rate;
    return EachProcess([rate](CProcess& process) { return process.SetSampleRate(rate); });
}

std::int32_t CProcessType::Routine125(std::int32_t value)
{
    mRoutine125Value = value;
    return EachProcess([value](CProcess& process) { return process.Routine125(value); });
}

std::int32_t CProcessType::SetTimeCode(const SFicTimeCodeInfo* info)
{
    if (info)
    {
        mTimeCodeKind = info->kind;
        mTimeCodeValue = info->value;
    }
    return EachProcess([info](CProcess& process) { return process.SetTimeCode(info); });
}

std::int32_t CProcessType::Routine69(std::uint8_t flag)
{
    return EachProcess([flag](CProcess& process) { return process.Routine69(flag); });
}

std::int32_t CProcessType::Routine72(std::uint8_t flag)
{
    return EachProcess([flag](CProcess& process) { return process.Routine72(flag); });
}

std::int32_t CProcessType::Routine122(std::int32_t first, std::int32_t second)
{
    mRoutine122Value = second;
    return EachProcess([first, second](CProcess& process) { return process.Routine122(first, second); });
}

std::int32_t CProcessType::GroupEventHook1()
{
    return kNoErr;
}

std::int32_t CProcessType::GroupEventHook2()
{
    return kNoErr;
}

std::int32_t CProcessType::CreateProcess(std::int32_t* outInstance)
{
    if (!IsOpenedByWinPlugInOpen())
        PreloadResources();
    return AddNewProcess(outInstance);
}

std::int32_t CProcessType::DeleteProcess(InstanceID instance)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    RemoveProcess(process);
    ReleaseProcess(process);
    return kNoErr;
}

std::int32_t CProcessType::AddNewProcess(std::int32_t* /*outInstance*/)
{
    return kNoErr;
}

std::int32_t CProcessType::GetInstanceWordA(InstanceID instance, std::int32_t* out)
{
    SetOut(out, ProcessOrThrow(instance).GetInstanceWordA());
    return kNoErr;
}

std::int32_t CProcessType::GetInstanceWordB(InstanceID instance, std::int32_t* out)
{
    SetOut(out, ProcessOrThrow(instance).GetInstanceWordB());
    return kNoErr;
}

std::int32_t CProcessType::HandleNullEvent(InstanceID instance, EventRecord* event)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    process->HandleNullEvent(event);
    return kNoErr;
}

std::int32_t CProcessType::GetViewRect(InstanceID instance, Rect* out)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    process->GetViewRect(out);
    return kNoErr;
}

std::int32_t CProcessType::SetViewPort(InstanceID instance, OpaqueGrafPtr* port)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    process->SetViewPort(port);
    return kNoErr;
}

std::int32_t CProcessType::SetViewOrigin(InstanceID instance, Point origin)
{
    CProcess* process = FindProcess(instance);
    if (!process)
        return kErrNoSuchProcess;
    process->SetViewOrigin(origin);
    return kNoErr;
}

std::int32_t CProcessType::GetNumControls(InstanceID instance, std::int16_t* out)
{
    CProcess* process = FindProcess(instance);
    return process ? process->GetNumControls(out) : kErrNoSuchProcess;
}

std::int32_t CProcessType::Routine108(InstanceID instance, std::int32_t selector, std::uint8_t* text)
{
    CProcess* process = FindProcess(instance);
    return process ? process->Routine108(selector, text) : kErrNoSuchProcess;
}

std::int32_t CProcessType::Routine120(InstanceID instance, std::uint32_t kind, std::int16_t key)
{
    CProcess* process = FindProcess(instance);
    return process ? process->Routine120(kind, key) : kNoErr;
}

std::int32_t CProcessType::Routine129(InstanceID instance, std::uint32_t kind, std::int16_t key)
{
    CProcess* process = FindProcess(instance);
    return process ? process->Routine129(kind, key) : kNoErr;
}

std::int32_t CProcessType::Routine144(InstanceID instance)
{
    CProcess* process = FindProcess(instance);
    return process ? process->Routine144() : kErrNoSuchProcess;
}

void CProcessType::PreloadResources()
{
    for (FourCharCode resourceType : kPreloadedResourceTypes)
        GetCachedResource(resourceType);
}

ResourceBlock CProcessType::GetCachedResource(FourCharCode resourceType)
{
    // Uses are counted, not timed: blocks read within one host tick keep
    // their order.
    const std::uint32_t now = ++mUseCount;
    for (CacheEntry& entry : mResourceCache)
    {
        if (entry.key == resourceType)
        {
            entry.lastUse = now;
            return {entry.data.get(), entry.size};
        }
    }
    CacheEntry* oldest = nullptr;
    for (CacheEntry& entry : mResourceCache)
    {
        if (entry.lastUse == std::numeric_limits<std::uint32_t>::max())
            continue;
        if (!oldest || entry.lastUse < oldest->lastUse)
            oldest = &entry;
    }
    if (!oldest)
        return {nullptr, 0};
    oldest->data.reset();
    oldest->size = 0;
    const ResourceBlock loaded = LoadResource(resourceType);
    // LoadResource hands over a block of its own making.
    oldest->data.reset(const_cast<unsigned char*>(loaded.data));
    oldest->size = loaded.data ? loaded.size : 0;
    oldest->key = resourceType;
    oldest->lastUse = now;
    return {oldest->data.get(), oldest->size};
}

ResourceBlock CProcessType::LoadResource(FourCharCode resourceType)
{
    unsigned char name[256] = {};
    GetResourceName(name);
    const std::int16_t previous = CProcessGroup::OpenModuleResourceFile();
    HostHandle resource = nullptr;
    try
    {
        resource = FindNamedResource(resourceType, name);
    }
    catch (...)
    {
        CProcessGroup::CloseModuleResourceFile(previous);
        throw;
    }
    CProcessGroup::CloseModuleResourceFile(previous);
    if (!resource)
        return {nullptr, 0};

    const HostLibraryTable& host = HostLibraries();
    if (host.LockHandle)
        host.LockHandle(resource);
    const std::int32_t size = host.GetHandleSize ? host.GetHandleSize(resource) : 0;
    ResourceBlock block = {nullptr, 0};
    if (size >= 0 && *resource)
    {
        const std::size_t count = static_cast<std::size_t>(size);
        unsigned char* bytes = new (std::nothrow) unsigned char[count + 2];
        if (bytes)
        {
            std::memcpy(bytes, *resource, count);
            bytes[count] = 0;
            bytes[count + 1] = 0;
            block = {bytes, count};
        }
    }
    if (host.UnlockHandle)
        host.UnlockHandle(resource);
    if (host.DisposeHandle)
        host.DisposeHandle(resource);
    return block;
}

std::int32_t CProcessType::GetResourceName(unsigned char* out)
{
    TypeID id = kBlankTypeID;
    const std::int32_t answer = GetTypeID(&id);
    if (!out)
        return answer;
    if (answer != kNoErr)
    {
        out[0] = 0;
        return answer;
    }
    out[0] = 4;
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<unsigned char>(id >> (24 - 8 * i));
    return kNoErr;
}

CProcess* CProcessType::FindProcess(InstanceID instance) const
{
    if (instance <= 0)
        return nullptr;
    for (CProcess* process : mProcesses)
    {
        if (process->GetInstanceID() == instance)
            return process;
    }
    return nullptr;
}

CProcess& CProcessType::ProcessOrThrow(InstanceID instance) const
{
    CProcess* process = FindProcess(instance);
    if (!process)
        throw CDAEError(kErrNoSuchProcess);
    return *process;
}

void CProcessType::AppendProcess(CProcess* process)
{
    mProcesses.push_back(process);
}

bool CProcessType::RemoveProcess(CProcess* process)
{
    auto found = std::find(mProcesses.begin(), mProcesses.end(), process);
    if (found == mProcesses.end())
        return false;
    mProcesses.erase(found);
    return true;
}

void CProcessType::ReleaseProcess(CProcess* process)
{
    if (!process)
        return;
    process->TerminateOnce();
    if (IACFUnknown* counted = process->Routine172())
    {
        // An instance that hands out a counted interface goes with its
        // releases: the one handed out now and the one it was made with.
        DOA::IUnknown* unknown = reinterpret_cast<DOA::IUnknown*>(counted);
        unknown->Release();
        unknown->Release();
        return;
    }
    delete process;
}
