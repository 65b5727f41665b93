/*
 * Builds the module's process group from the factory registry. CreateTypes adds two types for each
 * registered effect: a mono type under the effect's code plus one, then a stereo type under the
 * code itself. Both types carry the code as their product ID and report the same channel count for
 * input and output. Their instances are StandInProcess objects that only declare a master bypass
 * and two linear controls. The group answers its product name and, for a type position, the maker,
 * product and type IDs; it throws when that position holds any other kind of type.
 */
#include "protools/StandInPlugInGroup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "protools/CDAEError.h"
#include "protools/CEffectProcess.h"
#include "protools/CPluginControl.h"
#include "protools/GroupRoutines.h"
#include "protools/SuiteFactories.h"

namespace
{
const char kProductName[] = "Zentrice Plug-in Suite";
// The kind of every effect type.
constexpr std::int32_t kEffectKind = 3;

// A minimal effect instance until the suite's instances land: the master
// bypass and two parameter controls over 0..10.
class StandInProcess : public CEffectProcess
{
public:
    void CreateEffectControls() override
    {
        // The bypass control is added before DefineMasterBypass is called. Each control name lists
        // newline-separated forms of decreasing length, here 13, 8, 4 and 3 characters.
        AddHostControl(new CPluginControl_OnOff(kBypassControlID, "Master Bypass\nMstrByps\nMByp\nByp", /*default=*/0,
                                                /*automatable=*/true, nullptr, nullptr));
        DefineMasterBypass();
        // The two parameter controls take consecutive IDs, the constant and the constant plus one.
        // They share one name and range, and each starts at 5.0 and moves in steps of 0.1.
        for (FourCharCode id : {kFirstParameterID, kFirstParameterID + 1})
            AddHostControl(new CPluginControl_Linear(id, "Parameter\nParam", /*minimum=*/0.0, /*maximum=*/10.0,
                                                     /*step=*/0.1, /*default=*/5.0, /*automatable=*/true,
                                                     kNoPrefixRange, kNoPrefixRange));
    }

private:
    static constexpr FourCharCode kBypassControlID = MakeFourCharCode("bypa");
    static constexpr FourCharCode kFirstParameterID = 0x206C6420;
};

// One variant of a registered plug-in.
class StandInEffectType : public CDSPProcessType
{
public:
    StandInEffectType(TypeID typeID, TypeID productID, const char* name, std::int16_t channels)
        : mTypeID(typeID), mProductID(productID), mName(name), mChannels(channels)
    {
        SetKind(kEffectKind);
    }

    TypeID ProductID() const { return mProductID; }

    std::int32_t GetTypeID(TypeID* out) override
    {
        if (out)
            *out = mTypeID;
        return kNoErr;
    }
    std::int32_t GetTypeName(std::int32_t maxLength, unsigned char* out) override
    {
        if (!out)
            return kNoErr;
        // Packs the name as a length byte followed by the characters. The count is maxLength
        // clamped to 0..255, then cut to the name's size: a 4-character name with maxLength 2
        // writes 2 and the first two characters. out must therefore hold count + 1 bytes.
        const std::size_t room = static_cast<std::size_t>(std::clamp<std::int32_t>(maxLength, 0, 255));
        const std::size_t length = std::min(mName.size(), room);
        out[0] = static_cast<unsigned char>(length);
        std::memcpy(out + 1, mName.data(), length);
        return kNoErr;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        if (out)
            *out = mChannels;
        return kNoErr;
    }
    // Output answers the same count as input, so each type has equal channels on both sides.
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }
    // Native instances: no DSP manager is asked.
    std::int32_t CreateProcess(std::int32_t* outInstance) override { return CProcessType::CreateProcess(outInstance); }
    CProcess* NewProcessObject() override { return new StandInProcess(); }

private:
    TypeID mTypeID;
    TypeID mProductID;
    std::string mName;
    std::int16_t mChannels;
};

// Stem formats: mono, stereo.
constexpr std::int32_t kMonoFormat = 0;
constexpr std::int32_t kStereoFormat = 1;
} // namespace

StandInPlugInGroup::~StandInPlugInGroup() = default;

void StandInPlugInGroup::CreateTypes()
{
    for (const RegisteredEffect& effect : RegisteredEffects())
    {
        // For effect code C, the mono type is added first under C + 1, then the stereo type under
        // C; both carry C as their product ID.
        AddProcessType(
            new StandInEffectType(effect.id + 1, effect.id, effect.name.c_str(), StemFormatChannelCount(kMonoFormat)));
        AddProcessType(
            new StandInEffectType(effect.id, effect.id, effect.name.c_str(), StemFormatChannelCount(kStereoFormat)));
    }
}

std::int32_t StandInPlugInGroup::GroupProductName(unsigned char* out, std::int32_t maxLength)
{
    if (!out)
        return kNoErr;
    const std::size_t room = static_cast<std::size_t>(std::clamp<std::int32_t>(maxLength, 0, 255));
    // Uses the same length-byte packing as GetTypeName, with the product name measured by strlen.
    const std::size_t length = std::min(std::strlen(kProductName), room);
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, kProductName, length);
    return kNoErr;
}

std::int32_t StandInPlugInGroup::GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker,
                                                    std::uint32_t* outProduct, std::uint32_t* outType)
{
    CProcessType& type = GetTypeByPosition(index);
    // A position holding any other kind of type throws kErrNoSuchType instead of returning a code.
    StandInEffectType* effectType = dynamic_cast<StandInEffectType*>(&type);
    if (!effectType)
        throw CDAEError(kErrNoSuchType);
    // A failing type ID lookup returns before the product and maker outputs are written; null
    // outputs are skipped.
    const std::int32_t answer = effectType->GetTypeID(outType);
    if (answer != kNoErr)
        return answer;
    if (outProduct)
        *outProduct = effectType->ProductID();
    if (outMaker)
        *outMaker = kMakerID;
    return kNoErr;
}
