/*
 * Describes an effect's type to the host: its names, channel counts, stem formats, category and
 * the set of gestalt codes it answers, and it makes instances through a stored creation routine.
 * Chunk calls are stamped with, or checked against, the type's product before the process type's
 * routines run. CEffectTypeRTAS also publishes each new instance to the native engine, building
 * the record with NativeRecord and passing it to the instance's CreateNativeAdaptor. It deletes an
 * instance whose publishing fails or throws, so the host gets either a published instance or none.
 */
#include "protools/CEffectType.h"

#include <cstring>

#include "protools/CDAEError.h"
#include "protools/CEffectProcess.h"
#include "protools/CEffectProcessRTAS.h"
#include "protools/CProcessGroup.h"
#include "protools/ChunkDataParser.h"
#include "protools/GroupRoutines.h"

namespace
{
// The longest length-prefixed text.
constexpr std::int32_t kLongestText = 255;

// The record a new native instance publishes itself with: the type's
// identity as the group answers it, the group's host data, the instance.
SNativePlugInRecord NativeRecord(CEffectType& type, InstanceID instance)
{
    // The record is zero-filled, so a type without an owner group publishes zero maker, product
    // and type ids.
    SNativePlugInRecord record = {};
    if (CProcessGroup* group = type.OwnerGroup())
        group->GetTypeInfoByIndex(type.TypeIndex(), &record.makerID, &record.productID, &record.typeID);
    record.hostData = type.HostDataWord();
    record.instanceID = static_cast<std::uint32_t>(instance);
    return record;
}
} // namespace

// ---- CEffectType

CEffectType::CEffectType(FourCharCode typeID, FourCharCode productID, std::uint32_t category)
    : mTypeID(typeID), mProductID(productID), mCategory(category)
{
    // Every effect type answers the effect gestalt from construction on.
    SetKind(kEffectKind);
    InsertGestalt(kGestaltEffect);
}

CEffectType::~CEffectType() = default;

std::int32_t CEffectType::GetTypeID(::TypeID* out)
{
    SetOut(out, mTypeID);
    return kNoErr;
}

std::int32_t CEffectType::GetTypeName(std::int32_t maxLength, unsigned char* out)
{
    WritePascalText(out, mName.c_str(), maxLength);
    return kNoErr;
}

std::int32_t CEffectType::GetStemFormats(SFicPlugInStemFormats* out)
{
    if (out)
    {
        out->values[0] = mInputStemFormat;
        out->values[1] = mOutputStemFormat;
        out->values[2] = mExtraStemFormat;
    }
    return kNoErr;
}

std::int32_t CEffectType::GetInputChannelCount(std::int16_t* out)
{
    SetOut(out, static_cast<std::int16_t>(mInputChannels));
    return kNoErr;
}

std::int32_t CEffectType::GetOutputChannelCount(std::int16_t* out)
{
    SetOut(out, static_cast<std::int16_t>(mOutputChannels));
    return kNoErr;
}

std::int32_t CEffectType::GetGestalt(std::int32_t code, std::int32_t* out)
{
    // Category and code 32 answer their stored values whatever the set holds. The sidechain
    // gestalt, when set, answers the input channels plus one, so two inputs give 3. Any other code
    // answers 1 when it is in the set and 0 otherwise.
    if (code == kGestaltCategory)
        SetOut(out, static_cast<std::int32_t>(mCategory));
    else if (code == kGestalt32)
        SetOut(out, mGestalt32Answer);
    else if (code == kGestaltSidechain && HasGestalt(code))
        SetOut(out, mInputChannels + 1);
    else
        SetOut(out, HasGestalt(code) ? 1 : 0);
    return kNoErr;
}

std::int32_t CEffectType::GetResourceName(unsigned char* out)
{
    // An empty resource name falls back to the process type's answer.
    if (mResourceName.empty())
        return CProcessType::GetResourceName(out);
    WritePascalText(out, mResourceName.c_str(), kLongestText);
    return kNoErr;
}

std::int32_t CEffectType::Routine15(InstanceID instance, EventRecord* /*event*/)
{
    // The effect process answers host routine 15 with 0.
    return dynamic_cast<CEffectProcess*>(FindProcess(instance)) ? kNoErr : kErrNoSuchProcess;
}

std::int32_t CEffectType::GetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    // The header is stamped before the process type writes the body; a null record is passed on
    // unstamped.
    if (record)
    {
        record->productID = mProductID;
        record->typeID = mTypeID;
        record->chunkID = chunk;
        record->zero = 0;
    }
    return CProcessType::GetChunk(instance, chunk, record);
}

std::int32_t CEffectType::SetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record)
{
    // Only the product is checked here, and a null record is refused too; the process type's
    // routine does the rest.
    if (!record || record->productID != mProductID)
        return kErrForeignChunk;
    return CProcessType::SetChunk(instance, chunk, record);
}

std::int32_t CEffectType::CompareChunk(InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out)
{
    if (!record || record->productID != mProductID)
        return kErrForeignChunk;
    return CProcessType::CompareChunk(instance, record, out);
}

void CEffectType::AddGestalt(std::int32_t code)
{
    InsertGestalt(code);
}

CProcess* CEffectType::NewProcessObject()
{
    // Without a creation routine the type makes no object.
    return mCreateProc ? mCreateProc() : nullptr;
}

void CEffectType::SetName(const char* name)
{
    mName = name ? name : "";
}

void CEffectType::SetStemFormats(std::int32_t input, std::int32_t output, std::int32_t extra)
{
    mInputStemFormat = input;
    mOutputStemFormat = output;
    mExtraStemFormat = extra;
}

void CEffectType::SetChannelCounts(std::int32_t inputs, std::int32_t outputs)
{
    mInputChannels = inputs;
    mOutputChannels = outputs;
}

std::uint32_t CEffectType::HostDataWord() const
{
    std::uint32_t word = 0;
    // The first four bytes of the host data, read with memcpy, which needs no alignment; without
    // host data the word is 0.
    if (mHostData)
        std::memcpy(&word, mHostData, sizeof word);
    return word;
}

void CEffectType::SetResourceName(const char* name)
{
    mResourceName = name ? name : "";
}

void CEffectType::InsertGestalt(std::int32_t code)
{
    mGestalts.insert(code);
    // The stems gestalt brings code 30 with it.
    if (code == kGestaltStems)
        mGestalts.insert(kGestalt30);
}

// ---- CEffectTypeRTAS

CEffectTypeRTAS::CEffectTypeRTAS(FourCharCode typeID, FourCharCode productID, std::uint32_t category)
    : CProcessType(), CEffectType(typeID, productID, category)
{
}

CEffectTypeRTAS::~CEffectTypeRTAS() = default;

void CEffectTypeRTAS::AddGestalt(std::int32_t code)
{
    InsertGestalt(code);
    // For the native type, stems also brings code 38, on top of the 30 that InsertGestalt added.
    if (code == kGestaltStems)
        InsertGestalt(kGestalt38);
}

std::int32_t CEffectTypeRTAS::CreateProcess(std::int32_t* outInstance)
{
    std::int32_t made = 0;
    const std::int32_t created = CProcessType::CreateProcess(&made);
    if (created != kNoErr)
        return created;
    // The instance is reported before publishing and withdrawn to 0 if publishing fails.
    SetOut(outInstance, made);

    // Whatever fails from here, the host hears of no instance: it goes
    // again rather than stay half made.
    std::int32_t published = kErrUnknown;
    try
    {
        published = PublishProcess(made);
    }
    catch (...)
    {
        CProcessType::DeleteProcess(made);
        SetOut(outInstance, 0);
        // After the cleanup the exception goes on to the caller.
        throw;
    }
    if (published != kNoErr)
    {
        CProcessType::DeleteProcess(made);
        SetOut(outInstance, 0);
    }
    return published;
}

std::int32_t CEffectTypeRTAS::PublishProcess(InstanceID instance)
{
    SNativePlugInRecord record = NativeRecord(*this, instance);
    CEffectProcessRTAS* process = dynamic_cast<CEffectProcessRTAS*>(FindProcess(instance));
    // An instance that is not a native effect answers kErrNotNativeInstance, which makes
    // CreateProcess delete it.
    return process ? process->CreateNativeAdaptor(&record) : kErrNotNativeInstance;
}

std::int32_t CEffectTypeRTAS::DeleteProcess(InstanceID instance)
{
    return CProcessType::DeleteProcess(instance);
}
