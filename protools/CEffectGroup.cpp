/*
 * Implements the effect group's identity, the maker check on chunk records, gestalts, the variant
 * search and the base name, on top of the DSP process group. SetIdentity stores the names, maker
 * ID and version. GetChunk stamps these into records, CheckMaker compares against them and
 * GetBaseName builds its cached path from them. FindMatchingType settles the kind and channel
 * counts. FindMatchingTypeForFormats then walks the listed types, rewriting the record's type and
 * product IDs as it goes, while ServesFormats judges each candidate. Plug-in records are read and
 * written as four-byte words at fixed byte offsets.
 */
#include "protools/CEffectGroup.h"

#include <cstdio>
#include <cstring>

#include "protools/CDAEError.h"
#include "protools/CEffectType.h"
#include "protools/ChunkDataParser.h"
#include "protools/GroupRoutines.h"

namespace
{
constexpr FourCharCode kMidiMark = MakeFourCharCode("midi");
constexpr std::int32_t kGestaltMidiAnswer = 2;
// Each name in the base name is fitted to this many characters.
constexpr std::int32_t kBaseNamePartLength = 127;
constexpr char kBaseNamePrefix[] = "Plug-Ins/";

// Copies the four bytes at offset into a word with memcpy, so a field at any byte offset is read
// without alignment or aliasing trouble; SetRecordWord writes the same way.
FourCharCode RecordWord(const SFicPlugInSpec* plugIn, std::size_t offset)
{
    FourCharCode word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(plugIn) + offset, sizeof word);
    return word;
}

void SetRecordWord(SFicPlugInSpec* plugIn, std::size_t offset, FourCharCode word)
{
    std::memcpy(reinterpret_cast<unsigned char*>(plugIn) + offset, &word, sizeof word);
}

// name fitted to maxLength characters, as a terminated text.
std::string Fitted(const std::string& name, std::int32_t maxLength)
{
    char fitted[256] = {};
    // Clamps the length to what the 256-byte buffer holds with its terminator: -5 becomes 0, 300
    // becomes 255.
    const std::int32_t room = maxLength < 0 ? 0 : (maxLength > 255 ? 255 : maxLength);
    FitNameFromList(fitted, name.c_str(), room);
    return fitted;
}
} // namespace

CEffectGroup::CEffectGroup() = default;

CEffectGroup::~CEffectGroup() = default;

void CEffectGroup::SetIdentity(const char* makerName, FourCharCode makerID, const char* productName,
                               std::int32_t version)
{
    // A null name is stored as empty; clearing the base name makes GetBaseName rebuild it from the
    // new identity.
    mMakerName = makerName ? makerName : "";
    mMakerID = makerID;
    mProductName = productName ? productName : "";
    mVersion = version;
    mBaseName.clear();
}

std::int32_t CEffectGroup::GetGroupVersion()
{
    return mVersion;
}

std::int32_t CEffectGroup::GetManufacturerName(std::int16_t maxLength, char* out)
{
    WritePascalText(reinterpret_cast<unsigned char*>(out), Fitted(mMakerName, maxLength).c_str(), maxLength);
    return kNoErr;
}

std::int32_t CEffectGroup::GroupProductName(unsigned char* out, std::int32_t maxLength)
{
    WritePascalText(out, Fitted(mProductName, maxLength).c_str(), maxLength);
    return kNoErr;
}

std::int32_t CEffectGroup::GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                              std::uint32_t* outType)
{
    // A listed type of another class casts to null and answers kErrNotAnEffect, leaving all three
    // out-arguments untouched.
    CEffectType* effect = dynamic_cast<CEffectType*>(&GetTypeByPosition(index));
    if (!effect)
        return kErrNotAnEffect;
    const std::int32_t answer = effect->GetTypeID(outType);
    if (answer != kNoErr)
        return answer;
    SetOut(outProduct, effect->ProductID());
    SetOut(outMaker, mMakerID);
    return kNoErr;
}

std::int32_t CEffectGroup::HostRoutine75()
{
    return 3;
}

std::int32_t CEffectGroup::CheckMaker(const SFicPlugInChunk* record) const
{
    return record && record->makerID == mMakerID ? kNoErr : kErrForeignChunk;
}

std::int32_t CEffectGroup::GetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    if (record)
    {
        // Stamped before the base fills the chunk; SetChunk and CompareChunk later accept a record
        // only with this maker ID.
        record->version = mVersion;
        record->makerID = mMakerID;
    }
    return CDSPProcessGroup::GetChunk(type, instance, chunk, record);
}

std::int32_t CEffectGroup::SetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    const std::int32_t check = CheckMaker(record);
    if (check != kNoErr)
        return check;
    return CDSPProcessGroup::SetChunk(type, instance, chunk, record);
}

std::int32_t CEffectGroup::CompareChunk(TypeID type, InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out)
{
    const std::int32_t check = CheckMaker(record);
    if (check != kNoErr)
        return check;
    return CDSPProcessGroup::CompareChunk(type, instance, record, out);
}

CEffectType* CEffectGroup::NamedType(const SFicPlugInSpec* plugIn)
{
    return dynamic_cast<CEffectType*>(&GetTypeByID(RecordWord(plugIn, PlugInRecordField::kTypeID)));
}

std::int32_t CEffectGroup::FindMatchingType(SFicPlugInSpec* plugIn, std::int32_t a, std::int32_t b)
{
    if (!plugIn)
        return kErrNotEffectType;
    CEffectType* named = NamedType(plugIn);
    if (!named)
        return kErrNotEffectType;
    std::int32_t kind = 0;
    std::int32_t inputs = a;
    std::int32_t outputs = b;
    // With a of -3, b is the kind and the named type's own counts are used, so a type with 2
    // inputs and 2 outputs asks for kind b at 2 and 2. Otherwise a and b are the counts and the
    // kind is the named type's.
    if (a == kMatchOwnChannels)
    {
        kind = b;
        inputs = named->InputChannels();
        outputs = named->OutputChannels();
    }
    else
        named->GetKind(&kind);
    const auto mono = [](std::int32_t count) { return count == 1; };
    const auto stereo = [](std::int32_t count) { return count == 2; };
    // Only mono or stereo layouts are searched: 6 inputs, say, answers 0 without touching the
    // record.
    if (!(mono(inputs) || stereo(inputs)) || !(mono(outputs) || stereo(outputs)))
        return kNoErr;
    // The stereo flags follow from the counts (2 gives 1, 1 gives 0), so this path never passes
    // kAnyStem and ServesFormats then skips the count test.
    return FindMatchingTypeForFormats(plugIn, kind, inputs, outputs, stereo(inputs) ? 1 : 0, stereo(outputs) ? 1 : 0);
}

std::int32_t CEffectGroup::FindMatchingTypeForFormats(SFicPlugInSpec* plugIn, std::int32_t x, std::int32_t inCount,
                                                      std::int32_t outCount, std::int32_t inStereo,
                                                      std::int32_t outStereo)
{
    if (!plugIn || RecordWord(plugIn, PlugInRecordField::kMakerID) != mMakerID)
        return kErrNotEffectType;
    const CEffectType* named = NamedType(plugIn);
    if (!named)
        return kErrNotEffectType;
    // Every effect type carries the same plug-in ID: the product tells the
    // variants of one effect from the others.
    const FourCharCode plugInID = named->PlugInID();
    const FourCharCode productID = named->ProductID();
    std::int16_t listed = 0;
    GetNumListedTypes(&listed);
    for (std::int32_t position = 1; position <= listed; ++position)
    {
        CEffectType* type = dynamic_cast<CEffectType*>(&GetTypeByPosition(position));
        if (!type)
            continue;
        // Each visited effect type's IDs are written before its test, so on success the record
        // names the matching variant, and on failure the last effect type walked.
        SetRecordWord(plugIn, PlugInRecordField::kTypeID, type->TypeID());
        SetRecordWord(plugIn, PlugInRecordField::kProductID, type->ProductID());
        if (type->PlugInID() == plugInID && type->ProductID() == productID &&
            ServesFormats(*type, x, inCount, outCount, inStereo, outStereo))
            return kNoErr;
    }
    return kErrNotEffectType;
}

bool CEffectGroup::ServesFormats(CEffectType& type, std::int32_t x, std::int32_t inCount, std::int32_t outCount,
                                 std::int32_t inStereo, std::int32_t outStereo)
{
    std::int32_t kind = 0;
    type.GetKind(&kind);
    SFicPlugInStemFormats formats = {};
    type.GetStemFormats(&formats);
    // A stereo flag of -1 leaves that side's format open; the channel
    // counts decide then.
    const auto stemMatches = [](std::int32_t format, std::int32_t flag) { return flag == kAnyStem || format == flag; };
    // Counts are compared only when a side's format is open: flags 1 and 0 test the stem formats
    // alone, while -1 and 1 also need the type's counts to equal inCount and outCount.
    const bool countsMatter = inStereo == kAnyStem || outStereo == kAnyStem;
    return kind == x && stemMatches(formats.values[0], inStereo) && stemMatches(formats.values[1], outStereo) &&
           (!countsMatter || (type.InputChannels() == inCount && type.OutputChannels() == outCount));
}

std::int32_t CEffectGroup::GetGestalt(TypeID type, std::int32_t code, std::int32_t* inOut)
{
    if (code == kGestaltMidi)
    {
        if (inOut)
            *inOut = static_cast<FourCharCode>(*inOut) == kMidiMark ? kGestaltMidiAnswer : 0;
        return kNoErr;
    }
    // A group gestalt answers 1 without asking the type.
    if (mGroupGestalts.count(code) != 0)
    {
        SetOut(inOut, 1);
        return kNoErr;
    }
    // Zeroed before the base is asked, so the base sees 0 on entry.
    SetOut(inOut, 0);
    return CDSPProcessGroup::GetGestalt(type, code, inOut);
}

void CEffectGroup::CreateTypes()
{
    RegisterEffectTypes();
}

void CEffectGroup::GetBaseName(char* out)
{
    // Built once and kept until SetIdentity clears it; only the version's low byte goes in, so
    // version 0x0305 with maker M and product P gives Plug-Ins/M/P/5.
    if (mBaseName.empty())
    {
        char version[16];
        std::snprintf(version, sizeof version, "%d", static_cast<int>(mVersion & 0xFF));
        mBaseName = kBaseNamePrefix + Fitted(mMakerName, kBaseNamePartLength) + "/" +
                    Fitted(mProductName, kBaseNamePartLength) + "/" + version;
    }
    if (!out)
        return;
    // At most 255 characters are copied, so out must hold 256 bytes; a longer name is cut and
    // still terminated.
    const std::size_t length = mBaseName.size() < kBaseNameSize - 1 ? mBaseName.size() : kBaseNameSize - 1;
    std::memcpy(out, mBaseName.data(), length);
    out[length] = '\0';
}
