#include "protools/StandInPlugInGroup.h"

#include "protools/CDAEError.h"

namespace
{
// The product name, length-prefixed.
const unsigned char kProductName[] = "\x16Zentrice Plug-in Suite";
} // namespace

StandInPlugInGroup::~StandInPlugInGroup() = default;

std::int32_t StandInPlugInGroup::Initialize()
{
    CProcessGroupInterface::Initialize();
    // A group without a lock still works: it only counts.
    mLock.Create(kProductName);
    return kNoErr;
}

std::int32_t StandInPlugInGroup::GetTypeInfoByIndex(std::int32_t /*index*/, std::uint32_t* /*outMaker*/,
                                                    std::uint32_t* /*outProduct*/, std::uint32_t* /*outType*/)
{
    throw CDAEError(kErrNoSuchType);
}

std::int32_t StandInPlugInGroup::AcquireGroupLock()
{
    return mLock.Acquire();
}

std::int32_t StandInPlugInGroup::TryAcquireGroupLock()
{
    return mLock.TryAcquire();
}

std::int32_t StandInPlugInGroup::ReleaseGroupLock()
{
    return mLock.Release();
}
