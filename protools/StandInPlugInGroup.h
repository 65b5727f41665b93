// The module's group until the suite's own group exists: the interface's
// defaults, no types, and the host's group lock, so that every routine can
// be reached end to end.
#pragma once

#include "protools/CProcessGroupInterface.h"
#include "protools/GroupLock.h"

class StandInPlugInGroup : public CProcessGroupInterface
{
public:
    // [host, allocates]
    StandInPlugInGroup() = default;
    // [host] Disposes the group lock.
    ~StandInPlugInGroup() override;

    // [host] Makes the group lock, named after the product.
    std::int32_t Initialize() override;
    // [host, caller locks] No type has any position: -7125.
    std::int32_t GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                    std::uint32_t* outType) override;

    // [host] The group lock and its nesting.
    std::int32_t AcquireGroupLock() override;
    std::int32_t TryAcquireGroupLock() override;
    std::int32_t ReleaseGroupLock() override;

    // [host] The lock, for tests.
    const GroupLock& Lock() const { return mLock; }

private:
    GroupLock mLock;
};
