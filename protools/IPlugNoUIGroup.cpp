/*
 * Builds the suite's plug-in group: the constructor sets its identity and group gestalt, and
 * Initialize runs the DSP group's initialisation before registering the no-UI view creator. During
 * that initialisation, RegisterEffectTypes makes a temporary probe plug-in for each registered
 * effect code. From the probe's category, name and legal channel layouts it creates a mono type, a
 * stereo type, or both, and hands each type to the group. Each type carries the shared gestalts,
 * stem formats, channel counts and a process creator for its variant.
 */
#include "protools/IPlugNoUIGroup.h"

#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "core/IPlugBase.h"
#include "protools/CEffectType.h"
#include "protools/GroupRoutines.h"
#include "protools/IPlugNoUIView.h"
#include "protools/SuiteFactories.h"
#include "protools/ViewRegistry.h"

namespace
{
// Host categories by plug-in category number, from 0.
constexpr std::uint32_t kHostCategories[] = {0x2000, 0x800, 0x8, 0x2, 0x1, 0};
// Returned for any category number outside the table.
constexpr std::uint32_t kUnknownCategory = 0x2000;

// What every effect type declares beside gestalt 7.
constexpr std::int32_t kTypeGestalts[] = {8, 48, 29};
constexpr std::int32_t kGestalt32Answer = 6;
constexpr std::int32_t kNoExtraStem = 0;

// The two variants of a plug-in, registered in this order.
struct Variant
{
    int outputs;             // the channel layout asked of the plug-in
    std::uint32_t idOffset;  // type ID = plug-in code + offset
    std::int32_t stemFormat; // input and output stem format
    ProcessCreatorProc (*creator)(std::uint32_t code);
};
// With code C, the mono type gets ID C + 1 and the stereo type gets ID C, and both share product
// ID C.
constexpr Variant kVariants[] = {
    {/*outputs=*/1, /*idOffset=*/1, /*stemFormat=*/0, &MonoProcessCreator},
    {/*outputs=*/2, /*idOffset=*/0, /*stemFormat=*/1, &StereoProcessCreator},
};
// Any count, in LegalIO.
constexpr int kAny = -1;
} // namespace

IPlugNoUIGroup::IPlugNoUIGroup()
{
    SetIdentity(kMakerName, kMakerID, kProductName, kVersion);
    AddGroupGestalt(kGroupGestalt);
}

IPlugNoUIGroup::~IPlugNoUIGroup() = default;

std::int32_t IPlugNoUIGroup::Initialize()
{
    // The base result is returned as is; the view creator is registered whatever that result was.
    const std::int32_t result = CDSPProcessGroup::Initialize();
    RegisterViewCreator(kNoUIViewName, &CreateNoUIView);
    return result;
}

std::uint32_t IPlugNoUIGroup::HostCategory(int pluginCategory)
{
    // For example, -1 or 6 falls back to the unknown category, while 5 maps to the last entry.
    if (pluginCategory < 0 || pluginCategory >= static_cast<int>(std::size(kHostCategories)))
        return kUnknownCategory;
    return kHostCategories[pluginCategory];
}

void IPlugNoUIGroup::RegisterEffectTypes()
{
    for (const std::uint32_t code : RegisteredEffectCodes())
    {
        // The probe is deleted at the end of each pass; a code whose factory makes no plug-in is
        // skipped.
        const std::unique_ptr<IPlugBase> probe(CreateEffectPlugin(code));
        if (!probe)
            continue;
        const std::uint32_t category = HostCategory(probe->Category());
        for (const Variant& variant : kVariants)
        {
            // Inputs and sidechain inputs are left open, so only the output count decides whether
            // the variant applies.
            if (!probe->LegalIO(kAny, variant.outputs, kAny))
                continue;
            std::unique_ptr<CEffectTypeRTAS> type(
                new CEffectTypeRTAS(code + variant.idOffset, /*productID=*/code, category));
            type->SetName(probe->EffectName());
            type->SetGestalt32Answer(kGestalt32Answer);
            for (std::int32_t code : kTypeGestalts)
                type->AddGestalt(code);
            type->SetStemFormats(variant.stemFormat, variant.stemFormat, kNoExtraStem);
            // Input and output take the same channel count, derived from the variant's stem
            // format.
            const std::int16_t channels = StemFormatChannelCount(variant.stemFormat);
            type->SetChannelCounts(channels, channels);
            type->SetCreateProc(variant.creator(code));
            std::int32_t kind = 0;
            type->GetKind(&kind);
            // Host data is attached only to types that report the effect kind.
            if (kind == CEffectType::kEffectKind)
                type->SetHostData(HostDataField());
            // Until this release, an exception deletes the half-built type; after AddProcessType,
            // the type belongs to the group.
            CEffectTypeRTAS* added = type.release();
            AddProcessType(added);
            // The sidechain gestalt is added through the kept pointer after the type is already in
            // the group.
            if (probe->LegalIO(kAny, kAny, /*sidechainInputs=*/1))
                added->AddGestalt(CEffectType::kGestaltSidechain);
        }
    }
}

CProcessGroupInterface* CreateSuiteGroup()
{
    // Returns null when allocation fails.
    return new (std::nothrow) IPlugNoUIGroup();
}
