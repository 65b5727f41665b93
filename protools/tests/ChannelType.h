// The type a suite instance is initialised under in the tests: an effect
// type's ID, channel counts and kind, nothing else.
#pragma once

#include <cstdint>

#include "protools/CDAEError.h"
#include "protools/CDSPProcessType.h"

class ChannelType : public CDSPProcessType
{
public:
    ChannelType(FourCharCode id, std::int16_t channels) : mID(id), mChannels(channels) { SetKind(3); }
    std::int32_t GetTypeID(TypeID* out) override
    {
        *out = mID;
        return kNoErr;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        *out = mChannels;
        return kNoErr;
    }
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }

private:
    FourCharCode mID;
    std::int16_t mChannels;
};
