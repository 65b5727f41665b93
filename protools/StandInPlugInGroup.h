// The module's group until the suite's own effect group exists: the DSP
// process group with a mono and a stereo type for every registered
// factory (type ID = the plug-in code + 1 for mono, the code for stereo),
// named after the factory, whose instances do nothing yet. It lets the
// host list, create and delete the suite's eight types end to end.
#pragma once

#include "protools/CDSPProcessGroup.h"

class StandInPlugInGroup : public CDSPProcessGroup
{
public:
    // The maker the group answers for every type.
    static constexpr FourCharCode kMakerID = MakeFourCharCode("MRVT");

    // [host, allocates]
    StandInPlugInGroup() = default;
    ~StandInPlugInGroup() override;

    // [host, allocates] Two types per registered factory, mono first.
    void CreateTypes() override;
    // [host] "Zentrice Plug-in Suite", cut to maxLength.
    std::int32_t GroupProductName(unsigned char* out, std::int32_t maxLength) override;
    // [host, caller locks] The maker, product and type IDs of the type at
    // that 1-based position; -7125 when there is none.
    std::int32_t GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                    std::uint32_t* outType) override;
};
