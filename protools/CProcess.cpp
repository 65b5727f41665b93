#include "protools/CProcess.h"

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/ModuleLifetime.h"

namespace
{
// Without a group: the interface's own starting values.
constexpr std::int32_t kDefaultSampleRate = 44100;
constexpr std::int32_t kDefaultTimeCodeKind = 5;
// Routine 120 without a type resource record.
constexpr std::int32_t kNoResourceRecord = -1;
// The key that takes the first record, and the one taken when no record
// has the key asked for.
constexpr std::int16_t kFirstRecordKey = -1;
constexpr std::int16_t kFallbackRecordKey = 1;

struct ResourceRecord
{
    std::int16_t key;
    std::int16_t value;
};

std::int16_t ReadWord(const unsigned char* at)
{
    return static_cast<std::int16_t>((at[0] << 8) | at[1]);
}

// The record for key (see Routine120); false when there is none. Records
// that do not fit in the block end the walk.
bool FindResourceRecord(const ResourceBlock& block, std::int16_t key, ResourceRecord* out)
{
    if (!block.data)
        return false;
    constexpr std::size_t kHeaderBytes = 6;
    bool haveFallback = false;
    std::size_t offset = 0;
    while (block.size - offset >= kHeaderBytes)
    {
        const unsigned char* at = block.data + offset;
        const ResourceRecord record = {ReadWord(at), ReadWord(at + 2)};
        const std::int16_t count = ReadWord(at + 4);
        if (record.key == 0 || count < 0)
            break;
        const std::size_t length = kHeaderBytes + 2 * static_cast<std::size_t>(count);
        if (length > block.size - offset)
            break;
        if (key == kFirstRecordKey || record.key == key)
        {
            *out = record;
            return true;
        }
        if (record.key == kFallbackRecordKey && !haveFallback)
        {
            *out = record;
            haveFallback = true;
        }
        offset += length;
    }
    return haveFallback;
}

// numerator / denominator rounded towards positive infinity.
std::int32_t CeilingDivide(std::int32_t numerator, std::int32_t denominator)
{
    std::int32_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && (numerator > 0) == (denominator > 0))
        ++quotient;
    return quotient;
}
} // namespace

CProcess::CProcess()
    : mSampleRate(gPlugInGroup ? gPlugInGroup->GetSampleRate() : kDefaultSampleRate),
      mTimeCodeKind(gPlugInGroup ? gPlugInGroup->GetTimeCodeKind() : kDefaultTimeCodeKind),
      mTimeCodeValue(gPlugInGroup ? gPlugInGroup->GetTimeCodeValue() : 0)
{
}

CProcess::~CProcess() = default;

void CProcess::InitializeProcess()
{
}

void CProcess::Terminate()
{
}

void CProcess::TerminateOnce()
{
    if (mTerminated)
        return;
    mTerminated = true;
    Terminate();
}

void CProcess::SetProcessType(CProcessType* type)
{
    mType = type;
}

void CProcess::SetTypeIndex(std::int16_t index)
{
    mTypeIndex = index;
}

std::int16_t CProcess::GetTypeIndex() const
{
    return mTypeIndex;
}

void CProcess::SetInstanceID(InstanceID id)
{
    mInstanceID = id;
}

InstanceID CProcess::GetInstanceID() const
{
    return mInstanceID;
}

std::int32_t CProcess::GetInstanceWordA() const
{
    return mInstanceWordA;
}

std::int32_t CProcess::GetInstanceWordB() const
{
    return mInstanceWordB;
}

std::int32_t CProcess::SetSampleRate(std::int32_t rate)
{
    mSampleRate = rate;
    return kNoErr;
}

std::int32_t CProcess::Routine125(std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcess::SetTimeCode(const SFicTimeCodeInfo* info)
{
    if (info)
    {
        mTimeCodeKind = info->kind;
        mTimeCodeValue = info->value;
    }
    return kNoErr;
}

std::int32_t CProcess::Routine69(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine72(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine122(std::int32_t /*first*/, std::int32_t second)
{
    mRoutine127Value = second;
    return kNoErr;
}

std::int32_t CProcess::HandleNullEvent(EventRecord* /*event*/)
{
    return kNoErr;
}

void CProcess::GetViewRect(Rect* /*out*/)
{
}

void CProcess::SetViewPort(OpaqueGrafPtr* /*port*/)
{
}

std::int32_t CProcess::SetViewOrigin(Point /*origin*/)
{
    return kNoErr;
}

std::int32_t CProcess::GetNumControls(std::int16_t* out)
{
    if (out)
        *out = 0;
    return kNoErr;
}

std::int32_t CProcess::Routine108(std::int32_t /*selector*/, std::uint8_t* /*text*/)
{
    return kErrDefault;
}

std::int32_t CProcess::Routine120(std::uint32_t kind, std::int16_t key)
{
    ResourceRecord record;
    if (!FindResourceRecord(GetTypeResource(kind), key, &record))
        return kNoResourceRecord;
    if (key == kFirstRecordKey)
        return record.value;
    // A key below the record's gives no per-key divisor: no answer.
    const std::int32_t perKey = key / record.key;
    if (perKey == 0)
        return kNoResourceRecord;
    return CeilingDivide(record.value, perKey);
}

std::int32_t CProcess::Routine129(std::uint32_t kind, std::int16_t key)
{
    const ResourceBlock block = GetTypeResource(kind);
    if (!block.data)
        return 0;
    ResourceRecord record;
    if (key == kFirstRecordKey)
        return 1;
    return FindResourceRecord(block, key, &record) && record.key == key ? 1 : 0;
}

ResourceBlock CProcess::GetTypeResource(FourCharCode kind)
{
    if (!mType)
        return {nullptr, 0};
    return mType->GetCachedResource(kind);
}

std::int32_t CProcess::Routine144()
{
    return kNoErr;
}

IACFUnknown* CProcess::Routine172()
{
    return nullptr;
}
