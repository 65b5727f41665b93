/*
 * Implements the effect instance: it takes its channel counts, kind, stem formats and sidechain
 * input from its type, names a master bypass control, and saves and restores control values
 * through a controls chunk. The chunk list holds the controls chunk first, registered by the
 * constructor, and any added chunk after it. BuildControlsChunk fills the parser with one named
 * entry per saved control, and GetChunk writes it out. SetChunk and CompareChunk check the
 * record's maker and product, read it into the same parser, then apply or compare every control
 * but the bypass.
 */
#include "protools/CEffectProcess.h"

#include <algorithm>
#include <cstring>

#include "protools/GroupRoutines.h"
#include "protools/CDAEError.h"
#include "protools/CPluginControl.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/ModuleState.h"

namespace
{
constexpr FourCharCode kMidiChunkID = MakeFourCharCode("midi");
// The size slot every registered chunk starts with, and what a custom
// chunk's size adds to it.
constexpr std::int32_t kChunkSizeSlot = -152;
constexpr std::int32_t kCustomChunkSizeAdd = 56;
// The type's gestalt answering its sidechain input.
constexpr std::int32_t kSidechainGestalt = 5;
// A bypass value that reads as on and one that reads as off.
constexpr std::int32_t kBypassOn = kControlValueMax;
constexpr std::int32_t kBypassOff = kControlValueMin;
// Display texts compared by CompareChunk.
constexpr std::int32_t kCompareTextLength = 255;
constexpr std::int32_t kLongestPascalText = 255;

} // namespace

CEffectProcess::CEffectProcess()
{
    // Registered first so it is entry 1; GetChunkID's shift past a hidden controls chunk relies on
    // that order.
    RegisterChunk(kControlsChunkID, kControlsChunkName);
}

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::RegisterChunk(FourCharCode id, const char* name)
{
    mChunks.push_back(Chunk{id, name ? name : ""});
    // mChunkSizeSlots runs parallel to mChunks, one slot per chunk, read by GetChunkSize at the
    // same position.
    mChunkSizeSlots.push_back(kChunkSizeSlot);
    // Any chunk other than the controls and midi ones turns on the custom-size answers in
    // GetChunkSize.
    if (id != kControlsChunkID && id != kMidiChunkID)
        mCustomChunk = true;
}

void CEffectProcess::InitializeProcess()
{
    // The type's counts, kind, formats and sidechain are read before CreateEffectControls and the
    // base initialisation; without an owning type they keep their defaults.
    if (CProcessType* type = OwningType())
    {
        std::int16_t inputs = 0;
        std::int16_t outputs = 0;
        type->GetInputChannelCount(&inputs);
        type->GetOutputChannelCount(&outputs);
        SetChannelCounts(inputs, outputs);
        type->GetKind(&mKind);
        type->GetStemFormats(&mStemFormats);
        std::int32_t sidechain = 0;
        // The sidechain answer is kept only when the gestalt call succeeds, else 0.
        mSidechainInput = type->GetGestalt(kSidechainGestalt, &sidechain) == kNoErr ? sidechain : 0;
    }
    CreateEffectControls();
    CProcess::InitializeProcess();
    // Counts the excluded IDs that some present control carries, so an ID no control has does not
    // lower the count: five controls with excluded IDs A and B, only A in use, give 4.
    const std::int32_t excluded =
        static_cast<std::int32_t>(std::count_if(mExcludedIDs.begin(), mExcludedIDs.end(), [this](FourCharCode id) {
            for (std::int32_t control = 1; control <= ControlCount(); ++control)
                if (GetControl(control).GetControlID() == id)
                    return true;
            return false;
        }));
    mSavedControlCount = ControlCount() - excluded;
}

void CEffectProcess::DefineMasterBypass()
{
    // Control 1 becomes the bypass even when no such control exists yet.
    mBypassControl = 1;
    if (!IsValidControlIndex(1))
        return;
    CPluginControl& control = GetControl(1);
    // A non-continuous bypass with a non-zero ID is kept out of the controls chunk; a continuous
    // one or ID 0 stays in.
    if (!control.IsContinuous() && control.GetControlID() != 0)
        ExcludeFromChunk(control.GetControlID());
}

std::int32_t CEffectProcess::BypassControlIndex(std::int32_t* out)
{
    SetOut(out, mBypassControl);
    return kNoErr;
}

std::int32_t CEffectProcess::BypassEngaged(std::int32_t /*control*/, std::uint8_t* out)
{
    // Cleared first so an instance without a bypass answers off.
    SetOut<std::uint8_t>(out, 0);
    if (mBypassControl == 0)
        return kNoErr;
    std::int32_t value = kBypassOff;
    const std::int32_t answer = GetControlValue(mBypassControl, &value);
    // Set from the value whatever the read answered, and the read's own code is returned.
    SetOut<std::uint8_t>(out, ControlValueIsOn(value) ? 1 : 0);
    return answer;
}

std::int32_t CEffectProcess::SetMasterBypass(std::int32_t /*control*/, std::uint8_t on)
{
    if (mBypassControl == 0)
        return kNoErr;
    return SetControlValue(mBypassControl, on ? kBypassOn : kBypassOff);
}

std::int32_t CEffectProcess::ViewKeyDown(EventRecord* event, std::uint8_t* handled)
{
    // The view first; a key it leaves goes to the instance's own hook.
    std::uint8_t viewHandled = 0;
    CDSPProcess::ViewKeyDown(event, &viewHandled);
    // HandleKey runs only when the view left the key, since || stops at the first true.
    SetOut<std::uint8_t>(handled, viewHandled || HandleKey(event) ? 1 : 0);
    return kNoErr;
}

std::int32_t CEffectProcess::GetNumMeters(std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CEffectProcess::HasClipped(std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CEffectProcess::ClearClip()
{
    return kNoErr;
}

std::int32_t CEffectProcess::GetNumStems(std::int32_t* out)
{
    SetOut(out, 0);
    return kNoErr;
}

std::int32_t CEffectProcess::GetStemInfo(std::int32_t /*index*/, SFicPlugInStemInfo* /*out*/)
{
    // No stem exists: every index is past the list.
    return kErrDefault;
}

const CEffectProcess::Chunk* CEffectProcess::FindChunk(FourCharCode id) const
{
    for (const Chunk& chunk : mChunks)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

std::int32_t CEffectProcess::GetNumChunks(std::int32_t* out)
{
    const std::int32_t count = static_cast<std::int32_t>(mChunks.size());
    // A hidden controls chunk is left out of the count: two registered chunks then report 1.
    SetOut(out, ControlsChunkHidden() ? count - 1 : count);
    return kNoErr;
}

std::int32_t CEffectProcess::GetChunkID(std::int32_t index, std::uint32_t* out)
{
    // Shifts the index past the hidden first entry: with chunks controls and X, hidden, index 1
    // gives entry 2, X; an out-of-range index goes to the base.
    const std::int64_t entry = static_cast<std::int64_t>(index) + (ControlsChunkHidden() ? 1 : 0);
    if (entry < 1 || entry > static_cast<std::int64_t>(mChunks.size()))
        return CProcess::GetChunkID(index, out);
    SetOut(out, mChunks[static_cast<std::size_t>(entry - 1)].id);
    return kNoErr;
}

std::int32_t CEffectProcess::GetChunkName(std::uint32_t chunk, std::uint8_t* out)
{
    const Chunk* found = FindChunk(chunk);
    // An unknown chunk ID leaves out untouched yet still answers kNoErr.
    if (found && out)
        WritePascalText(out, found->name.c_str(), kLongestPascalText);
    return kNoErr;
}

std::int32_t CEffectProcess::Routine108(std::int32_t selector, std::uint8_t* text)
{
    if (mChunks.empty())
        return kNoErr;
    return GetChunkName(static_cast<std::uint32_t>(selector), text);
}

bool CEffectProcess::IsSaved(std::int32_t control) const
{
    return IsValidControlIndex(control) && mExcludedIDs.count(GetControl(control).GetControlID()) == 0;
}

void CEffectProcess::BuildControlsChunk()
{
    mParser.ClearChunkData();
    // One entry per saved control, keyed by its ID's entry name: continuous controls store their
    // real value, discrete ones their integer, and other kinds are skipped.
    for (std::int32_t control = 1; control <= ControlCount(); ++control)
    {
        if (!IsSaved(control))
            continue;
        CPluginControl& plain = GetControl(control);
        const std::string name = ControlEntryName(plain.GetControlID());
        if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(&plain))
            mParser.AddDouble(name.c_str(), continuous->GetCurrentReal());
        else if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(&plain))
            mParser.AddLong(name.c_str(), discrete->GetCurrentInt());
    }
}

std::int32_t CEffectProcess::ControlsChunkSize()
{
    // Computed on the first call and kept; 0 means not yet computed.
    if (mControlsChunkSize == 0)
    {
        BuildControlsChunk();
        mControlsChunkSize = mParser.ChunkDataSize() + kChunkHeaderSize;
    }
    return mControlsChunkSize;
}

std::int32_t CEffectProcess::GetChunkSize(std::uint32_t chunk, std::int32_t* out)
{
    if (chunk == kControlsChunkID)
    {
        SetOut(out, ControlsChunkSize());
        return kNoErr;
    }
    // Custom sizes are answered only once a custom chunk was registered; otherwise, or for an
    // unlisted ID, the base answers, the midi chunk included.
    for (std::size_t at = 0; at < mChunks.size() && mCustomChunk; ++at)
        if (mChunks[at].id == chunk)
        {
            SetOut(out, mChunkSizeSlots[at] + kCustomChunkSizeAdd);
            return kNoErr;
        }
    return CProcess::GetChunkSize(chunk, out);
}

std::int32_t CEffectProcess::GetChunk(std::uint32_t chunk, SFicPlugInChunk* record)
{
    if (chunk != kControlsChunkID)
        return CProcess::GetChunk(chunk, record);
    // The host made the record as large as GetChunkSize answered.
    const std::int32_t capacity = ControlsChunkSize();
    // Rebuilt even when the size came from the cache, so the written entries hold the current
    // control values, bounded by that size.
    BuildControlsChunk();
    return mParser.WriteChunkData(record, capacity);
}

std::int32_t CEffectProcess::CheckRecord(const SFicPlugInChunk* record) const
{
    std::uint32_t maker = 0;
    std::uint32_t product = 0;
    std::uint32_t type = 0;
    CProcessGroupInterface* group = PlugInGroup();
    // Without a record, group or type info, the record's own maker and product IDs (0 for no
    // record) are checked in place of the group's.
    if (!record || !group || group->GetTypeInfoByIndex(GetTypeIndex(), &maker, &product, &type) != kNoErr)
        return CheckChunkRecord(record, record ? record->makerID : 0, record ? record->productID : 0);
    return CheckChunkRecord(record, maker, product);
}

std::int32_t CEffectProcess::ReadControlsChunk(const SFicPlugInChunk* record)
{
    mParser.ReadChunkData(record);
    return kNoErr;
}

std::int32_t CEffectProcess::ApplyChunkControl(std::int32_t control, bool applyDirectly)
{
    CPluginControl& plain = GetControl(control);
    const std::string name = ControlEntryName(plain.GetControlID());
    std::int32_t value = 0;
    // A control missing from the chunk keeps its value and counts as success; a continuous entry
    // converts its real value, a discrete one maps its integer with the control's minimum and
    // maximum.
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(&plain))
    {
        double real = 0.0;
        if (!mParser.FindDouble(name.c_str(), &real))
            return kNoErr;
        value = continuous->RealToControlValue(real);
    }
    else if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(&plain))
    {
        std::int32_t whole = 0;
        if (!mParser.FindLong(name.c_str(), &whole))
            return kNoErr;
        value = IntToControlValue(whole, discrete->GetMinimum(), discrete->GetMaximum());
    }
    else
        return kErrUnknown;
    return applyDirectly ? ApplyControlValue(control, value) : SetControlValue(control, value);
}

std::int32_t CEffectProcess::SetChunk(std::uint32_t chunk, SFicPlugInChunk* record)
{
    // Only the controls chunk is loaded; any other ID is accepted with no effect.
    if (chunk != kControlsChunkID)
        return kNoErr;
    const std::int32_t check = CheckRecord(record);
    if (check != kNoErr)
        return check;
    ReadControlsChunk(record);
    // The bypass is skipped so restoring settings leaves it as it is, and each control's answer is
    // ignored so the rest still load.
    for (std::int32_t control = 1; control <= ControlCount(); ++control)
        if (control != mBypassControl)
            ApplyChunkControl(control, /*applyDirectly=*/false);
    return kNoErr;
}

bool CEffectProcess::ControlMatches(std::int32_t control)
{
    CPluginControl& plain = GetControl(control);
    const std::string name = ControlEntryName(plain.GetControlID());
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(&plain))
    {
        double stored = 0.0;
        if (!mParser.FindDouble(name.c_str(), &stored))
            return true;
        // Continuous values are compared by their display texts, so two reals that show the same
        // text count as equal.
        char storedText[kCompareTextLength + 1] = {};
        char currentText[kCompareTextLength + 1] = {};
        continuous->GetValueString(storedText, kCompareTextLength, continuous->RealToControlValue(stored));
        continuous->GetValueString(currentText, kCompareTextLength,
                                   continuous->RealToControlValue(continuous->GetCurrentReal()));
        return std::strcmp(storedText, currentText) == 0;
    }
    if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(&plain))
    {
        std::int32_t stored = 0;
        if (!mParser.FindLong(name.c_str(), &stored))
            return true;
        const std::int32_t minimum = discrete->GetMinimum();
        const std::int32_t maximum = discrete->GetMaximum();
        // Discrete values are compared after both are mapped into the control's range.
        return IntToControlValue(stored, minimum, maximum) ==
               IntToControlValue(discrete->GetCurrentInt(), minimum, maximum);
    }
    return true;
}

std::int32_t CEffectProcess::CompareChunk(SFicPlugInChunk* record, std::uint8_t* out)
{
    // No record, or a record of another chunk, reads as equal.
    if (!record || record->chunkID != kControlsChunkID)
    {
        SetOut<std::uint8_t>(out, 1);
        return kNoErr;
    }
    // Set to differ before the maker check, so a refused record answers not equal along with the
    // check's code; it turns to 1 only once every control but the bypass matches.
    SetOut<std::uint8_t>(out, 0);
    const std::int32_t check = CheckRecord(record);
    if (check != kNoErr)
        return check;
    ReadControlsChunk(record);
    for (std::int32_t control = 1; control <= ControlCount(); ++control)
        if (control != mBypassControl && !ControlMatches(control))
            return kNoErr;
    SetOut<std::uint8_t>(out, 1);
    return kNoErr;
}

std::string CEffectProcess::GetBaseName()
{
    return std::string();
}
