// IPlugBase: state slots, the parameter chunk and the preset slots.
#include "core/IPlugBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/StateChunk.h"

namespace
{
// NextUserPresetName counts it as a substring, so any slot name containing it anywhere raises the
// next number.
const char kUserPresetWord[] = "user preset";

// A stored value as the parameter may hold it: within min..max, NaN as min.
double ClampToRange(const IPlugParam& param, double v)
{
    const double min = param.Min();
    const double max = param.Max();
    // NaN is tested first because it fails every comparison; with min 0 and max 10, 12 becomes 10,
    // and -3 and NaN become 0.
    if (std::isnan(v) || v < min)
        return min;
    if (v > max)
        return max;
    return v;
}
} // namespace

// ---- parameter chunk ----

bool IPlugBase::WriteParamValues(StateChunk* chunk)
{
    // Values go after whatever the chunk already holds, one double per parameter in index order,
    // the order UnserializeParams reads back.
    if (!chunk)
        return false;
    LockGuard lock(&mLock);
    const int oldSize = chunk->Size();
    const int n = NParams();
    for (int i = 0; i < n; ++i)
    {
        if (chunk->AppendDouble(mParams.Get(i)->Value()) < 0)
        {
            // Out of memory: no half-written chunk, and no success.
            chunk->ResizeZeroFilled(oldSize);
            return false;
        }
    }
    return true;
}

// Reads one double per parameter from pos and returns the position after the last one, or -1 when
// the chunk is null or ends early. Parameters read before that point keep their new values, and
// all parameters are still announced and processing reset.
int IPlugBase::UnserializeParams(StateChunk* chunk, int pos)
{
    LockGuard lock(&mLock);
    const int n = NParams();
    for (int i = 0; i < n && pos >= 0; ++i)
    {
        double v = 0.0;
        pos = chunk ? chunk->ReadDouble(&v, pos) : -1;
        // A value the chunk does not hold leaves the parameter as it is.
        if (pos < 0)
            break;
        IPlugParam* param = mParams.Get(i);
        // Clamping keeps an out-of-range or corrupt stored value from reaching the parameter.
        param->SetValue(ClampToRange(*param, v));
    }
    for (int i = 0; i < n; ++i)
        OnParameterChanged(i);
    OnProcessingReset();
    return pos;
}

// ---- state slots ----

bool IPlugBase::WriteState(StateChunk* chunk, bool withParams)
{
    LockGuard lock(&mLock);
    // Without params nothing is written and the call succeeds; ReadState then returns pos
    // untouched, so both sides must pass the same flag.
    return withParams ? WriteParamValues(chunk) : true;
}

int IPlugBase::ReadState(StateChunk* chunk, int pos, bool withParams)
{
    LockGuard lock(&mLock);
    return withParams ? UnserializeParams(chunk, pos) : pos;
}

// ---- preset slots ----

void IPlugBase::CreatePresetSlots(int n)
{
    // Slot i is named "- i -"; if appending fails, every slot, including ones made earlier, is
    // freed before bad_alloc.
    for (int i = 0; i < n; ++i)
    {
        PresetSlot* slot = new PresetSlot;
        char name[32];
        std::snprintf(name, sizeof name, "- %d -", i);
        slot->SetName(name);
        if (!mPresets.Append(slot))
        {
            delete slot;
            FreePresetSlots();
            throw std::bad_alloc();
        }
    }
}

void IPlugBase::FreePresetSlots()
{
    // Going from the end keeps DeleteAt from shifting the slots not yet visited; the same holds in
    // RemoveUninitialisedPresets.
    for (int i = mPresets.Count() - 1; i >= 0; --i)
    {
        delete mPresets.Get(i);
        mPresets.DeleteAt(i);
    }
}

int IPlugBase::PresetCount()
{
    return mPresets.Count();
}

int IPlugBase::CurrentPresetIndex()
{
    return mCurrentPreset;
}

void IPlugBase::RemoveUninitialisedPresets()
{
    LockGuard lock(&mLock);
    for (int i = mPresets.Count() - 1; i >= 0; --i)
    {
        PresetSlot* slot = mPresets.Get(i);
        if (!slot->initialised)
        {
            delete slot;
            mPresets.DeleteAt(i);
        }
    }
}

bool IPlugBase::LoadPresetByName(const char* name)
{
    // The match is exact and case-sensitive, and the first slot with that name is loaded.
    if (!name || !*name)
        return false;
    for (int i = 0; i < mPresets.Count(); ++i)
    {
        if (std::strcmp(mPresets.Get(i)->name, name) == 0)
            return LoadPreset(i);
    }
    return false;
}

bool IPlugBase::LoadPreset(int index)
{
    LockGuard lock(&mLock);
    PresetSlot* slot = mPresets.Get(index);
    if (!slot)
        return false;

    bool ok;
    if (slot->initialised)
    {
        ok = UnserializeParams(&slot->chunk, 0) > 0;
    }
    else
    {
        // A fresh slot captures the live values under a new user preset name.
        char name[kPresetNameLength + 1];
        // The name is chosen before the slot is marked initialised, counting only the names that
        // already exist.
        NextUserPresetName(name);
        slot->chunk.Clear();
        ok = WriteParamValues(&slot->chunk);
        if (ok)
        {
            slot->initialised = true;
            slot->SetName(name);
        }
    }
    if (ok)
    {
        // The index and editor change only on success, so a failed load leaves the previous preset
        // current.
        mCurrentPreset = index;
        RefreshEditorParams();
    }
    return ok;
}

const char* IPlugBase::PresetName(int index)
{
    const PresetSlot* slot = mPresets.Get(index);
    // When Get yields no slot, the result is an empty string rather than null.
    return slot ? slot->name : "";
}

void IPlugBase::StoreCurrentPreset(const char* name)
{
    LockGuard lock(&mLock);
    // Overwrites the current slot with the live values; a null or empty name keeps the slot's old
    // name.
    PresetSlot* slot = mPresets.Get(mCurrentPreset);
    if (!slot)
        return;
    slot->chunk.Clear();
    WriteParamValues(&slot->chunk);
    if (name && *name)
        slot->SetName(name);
}

bool IPlugBase::WritePresetList(StateChunk* chunk)
{
    if (!chunk)
        return false;
    LockGuard lock(&mLock);
    const int oldSize = chunk->Size();
    bool ok = true;
    for (int i = 0; i < mPresets.Count() && ok; ++i)
    {
        const PresetSlot* slot = mPresets.Get(i);
        // Each record is the name, a flag byte, then for an initialised slot its raw parameter
        // bytes; on any failure the chunk is cut back to its earlier size.
        ok = chunk->AppendString(slot->name) >= 0 && chunk->AppendByte(slot->initialised ? 1 : 0) >= 0 &&
             (!slot->initialised || chunk->AppendBytes(slot->chunk.Data(), slot->chunk.Size()) >= 0);
    }
    if (!ok)
        chunk->ResizeZeroFilled(oldSize);
    return ok;
}

int IPlugBase::ReadPresetList(StateChunk* chunk, int pos)
{
    LockGuard lock(&mLock);
    // The slot count comes from mPresets and not from the chunk: extra records stay unread, and a
    // short chunk stops at the first incomplete record.
    for (int i = 0; i < mPresets.Count() && pos >= 0; ++i)
    {
        PresetSlot* slot = mPresets.Get(i);
        // A record cut off before its flag leaves the slot as it was.
        char name[kPresetNameLength + 1];
        unsigned char initialised = 0;
        pos = chunk ? chunk->ReadString(name, sizeof name, pos) : -1;
        pos = chunk ? chunk->ReadByte(&initialised, pos) : -1;
        if (pos < 0)
            break;
        slot->SetName(name);
        if (!initialised)
        {
            slot->initialised = false;
            continue;
        }
        // Stored values pass through the live parameters to be clamped and are then written back
        // into the slot; LoadPreset(mCurrentPreset) afterwards sets the live parameters from the
        // current slot.
        pos = UnserializeParams(chunk, pos);
        if (pos >= 1)
        {
            slot->chunk.Clear();
            slot->initialised = WriteParamValues(&slot->chunk);
        }
    }
    LoadPreset(mCurrentPreset);
    return pos;
}

void IPlugBase::NextUserPresetName(char* out)
{
    if (!out)
        return;
    int count = 0;
    for (int i = 0; i < mPresets.Count(); ++i)
    {
        if (std::strstr(mPresets.Get(i)->name, kUserPresetWord))
            ++count;
    }
    // Example: two names already containing the word give "user preset 3"; the result is cut to
    // kPresetNameLength characters.
    std::snprintf(out, kPresetNameLength + 1, "%s %d", kUserPresetWord, count + 1);
}
