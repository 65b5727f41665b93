/*
 * Implements the per-instance process object that the host calls for one plug-in instance. The
 * constructor takes sample rate and time code from the plug-in group when one exists.
 * InitializeProcess then builds and attaches the root view, and, when a control message object
 * exists, sets up the per-control arrays, names, name ids and listeners; Terminate releases them.
 * Controls are numbered from 1 and owned by the instance. Most control queries check the number
 * first and answer a neutral value rather than raising. Value changes pass through SetControlValue
 * or ApplyControlValue, and routines 120, 121 and 129 read big-endian records from the type's
 * cached resource.
 */
#include "protools/CProcess.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "protools/GroupRoutines.h"
#include "protools/CDAEError.h"
#include "protools/CPlugInView.h"
#include "protools/CPluginControl.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/CProcessInternal.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"

using namespace ProcessInternal;

namespace
{
// Without a group: the interface's own starting values.
constexpr std::int32_t kDefaultSampleRate = 44100;
constexpr std::int32_t kDefaultTimeCodeKind = 5;
// Routine 120 without a type resource record.
constexpr std::int32_t kNoResourceRecord = -1;
// The key that takes the first record, and the one taken when no record
// has the key asked for.
constexpr std::int16_t kFirstRecordKey = -1;
constexpr std::int16_t kFallbackRecordKey = 1;

// One record of a type resource block: a six-byte header of three big-endian 16-bit words (key,
// value, count), then count entry words. entries points into the block, so a record is usable only
// while that block is.
struct ResourceRecord
{
    // A key of 0 ends the list of records; any other key, negative ones included, is a record.
    std::int16_t key;
    // Routine120 answers it, scaled or not; Routine121 reads it as a count of items.
    std::int16_t value;
    // The record's entries: count 16-bit words, all inside the block.
    std::int16_t count;
    // Not owned: it points just past the header inside the resource block.
    const unsigned char* entries;

    // Entry at, or 0 past the record's entries.
    std::int32_t Entry(std::int64_t at) const;
};

// Big-endian word. Bytes 0x01 0x02 give 258, and bytes 0xFF 0xFE give 0xFFFE, which becomes -2 in
// the 16-bit result on two's-complement targets.
std::int16_t ReadWord(const unsigned char* at)
{
    return static_cast<std::int16_t>((at[0] << 8) | at[1]);
}

// The record for key (see Routine120); false when there is none. Records
// that do not fit in the block end the walk.
bool FindResourceRecord(const ResourceBlock& block, std::int16_t key, ResourceRecord* out)
{
    // A missing resource holds no records.
    if (!block.data)
        return false;
    // The key, value and count words that precede each record's entries.
    constexpr std::size_t kHeaderBytes = 6;
    // The first key-1 record is kept in *out while the walk goes on looking for the exact key; a
    // later exact match overwrites it.
    bool haveFallback = false;
    std::size_t offset = 0;
    // offset grows only by lengths already checked against the bytes left, so it never passes size
    // and this subtraction cannot wrap. The walk stops when fewer than six bytes remain.
    while (block.size - offset >= kHeaderBytes)
    {
        const unsigned char* at = block.data + offset;
        const std::int16_t count = ReadWord(at + 4);
        const ResourceRecord record = {ReadWord(at), ReadWord(at + 2), count, at + kHeaderBytes};
        // A zero key ends the list. A negative count could not be turned into a byte length.
        if (record.key == 0 || count < 0)
            break;
        // For example, a count of 3 gives 6 + 2 * 3 = 12 bytes.
        const std::size_t length = kHeaderBytes + 2 * static_cast<std::size_t>(count);
        // A record that runs past the block ends the walk, but a fallback found before it still
        // counts.
        if (length > block.size - offset)
            break;
        // kFirstRecordKey takes the first whole record, whatever its key.
        if (key == kFirstRecordKey || record.key == key)
        {
            *out = record;
            return true;
        }
        // Only the first key-1 record is kept as the fallback.
        if (record.key == kFallbackRecordKey && !haveFallback)
        {
            *out = record;
            haveFallback = true;
        }
        offset += length;
    }
    // When this is false, *out has not been written.
    return haveFallback;
}

std::int32_t ResourceRecord::Entry(std::int64_t at) const
{
    // Indexes are counted in words. Any index outside 0..count-1 answers 0 and reads nothing.
    if (at < 0 || at >= count)
        return 0;
    return ReadWord(entries + 2 * at);
}

// numerator / denominator rounded towards positive infinity.
std::int32_t CeilingDivide(std::int32_t numerator, std::int32_t denominator)
{
    // C++ division truncates toward zero. 7 / 2 gives 3 with remainder 1; the signs agree, so the
    // answer is 4. -7 / 2 gives -3; the signs differ, so -3 stays, which is the ceiling of -3.5.
    // The denominator must not be 0.
    std::int32_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && (numerator > 0) == (denominator > 0))
        ++quotient;
    return quotient;
}
// Four blanks, the id GetChunkID answers.
constexpr std::uint32_t kBlankChunkID = MakeFourCharCode("    ");

// old + delta; a sum past the 32-bit range stays at the end it passed.
std::int32_t SaturatingAdd(std::int32_t old, std::int32_t delta)
{
    // The sum is taken in 64 bits so it cannot overflow. INT32_MAX + 5 answers INT32_MAX, and
    // INT32_MIN - 1 answers INT32_MIN.
    const std::int64_t sum = static_cast<std::int64_t>(old) + delta;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}
// Display texts of routine 90: lengths above this are lowered by 100.
constexpr std::int32_t kRoutine90LengthLimit = 99;
// Routine90 with length 131 uses 31, and with 100 uses 0; 99 and below stay as they are.
constexpr std::int32_t kRoutine90LengthOffset = 100;
// Longest length-prefixed text.
constexpr std::int32_t kLongestPascalText = 255;
// The view id of a control without one.
constexpr FourCharCode kNoViewID = MakeFourCharCode("NONE");

// A host name id in the pointer-sized word the name-id routines answer.
void* NameIdWord(std::int32_t id)
{
    // Going through intptr_t keeps the sign, so an id of -1 fills the whole pointer word with
    // ones.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// Turns a nonzero host answer into a CDAEError that carries it, which stops the steps that follow.
void RaiseIfError(std::int32_t answer)
{
    if (answer != kNoErr)
        throw CDAEError(answer);
}

// Writes text (cut to length) and a terminator into out of length + 1
// bytes.
void CopyCut(char* out, const char* text, std::int32_t length)
{
    // A null out or a negative length writes nothing. text itself must not be null, because strlen
    // reads it.
    if (!out || length < 0)
        return;
    const std::size_t room = static_cast<std::size_t>(length);
    // count is at most length, so the terminator lands at index length or below, inside the length
    // + 1 bytes.
    const std::size_t count = std::min(std::strlen(text), room);
    std::memcpy(out, text, count);
    out[count] = 0;
}
} // namespace

// ---- construction and teardown ----

CProcess::CProcess()
    : mSampleRate(PlugInGroup() ? PlugInGroup()->GetSampleRate() : kDefaultSampleRate),
      mTimeCodeKind(PlugInGroup() ? PlugInGroup()->GetTimeCodeKind() : kDefaultTimeCodeKind),
      mTimeCodeValue(PlugInGroup() ? PlugInGroup()->GetTimeCodeValue() : 0)
{
}

// The view goes first, then the per-control arrays, then every control handed over through
// AddHostControl, which this instance owns.
CProcess::~CProcess()
{
    DeleteRootView();
    FreeControlArrays();
    for (CPluginControl* control : mControls)
        delete control;
}

void CProcess::InitializeProcess()
{
    // Instances opened by WinPlugInOpen get no root view here; CreateView would give them none
    // anyway.
    if (!IsOpenedByWinPlugInOpen())
    {
        // Any earlier view is deleted before the new one replaces it.
        DeleteRootView();
        mRootView = CreateView();
        ThrowIfNull(mRootView);
        // A view that fails to attach is deleted and the member left null before the error goes
        // on, so no half-attached view stays behind.
        try
        {
            mRootView->Attach();
        }
        catch (...)
        {
            DeleteRootView();
            throw;
        }
    }
    // Without a control message object, no arrays, names or listeners are set up.
    if (!ControlMessageObject())
        return;
    // Each array gets one entry more than there are controls. assign also clears whatever an
    // earlier call left in them.
    const std::size_t entries = mControls.size() + 1;
    try
    {
        mNameIds.assign(entries, 0);
        mCurrentListeners.assign(entries, nullptr);
        mGetListeners.assign(entries, nullptr);
        mSetListeners.assign(entries, nullptr);
        mTouchCounts.assign(entries, 0);
        mTaskValues.assign(entries, TaskValue{nullptr, 0});
    }
    catch (const std::bad_alloc&)
    {
        FreeControlArrays();
        throw CDAEError(kErrMissingObject);
    }
    // Names are registered first, then their ids fetched, then the listeners created. The first
    // nonzero answer is raised and skips the later steps.
    RaiseIfError(RegisterControlNames(/*parent=*/0));
    RaiseIfError(GetControlNameIds());
    RaiseIfError(CreateControlListeners());
}

// Listeners are removed before the names, base name and arrays they use. The root view is deleted
// whether or not a message object exists.
void CProcess::Terminate()
{
    if (ControlMessageObject())
    {
        DeleteControlListeners();
        FreeControlNames();
        FreeBaseName();
        FreeControlArrays();
    }
    DeleteRootView();
}

void CProcess::DeleteRootView()
{
    // The member is nulled as the old view is deleted, so a later call deletes nothing.
    delete std::exchange(mRootView, nullptr);
}

// ---- the controls, numbered from 1 ----

void CProcess::AddHostControl(CPluginControl* control)
{
    // A null control is rejected before it is stored; once stored, the instance owns it until its
    // destructor runs.
    ThrowIfNull(control);
    mControls.push_back(control);
}

CPluginControl& CProcess::GetControl(std::int32_t control) const
{
    // Control numbers are 1-based: control 1 is mControls[0]. An invalid number raises
    // kErrBadControl.
    if (!IsValidControlIndex(control))
        throw CDAEError(kErrBadControl);
    return *mControls[static_cast<std::size_t>(control - 1)];
}

bool CProcess::IsValidControlIndex(std::int32_t control) const
{
    return control >= 1 && control <= ControlCount();
}

// ---- control queries ----

std::int32_t CProcess::GetControlValueText(std::int32_t control, std::int32_t value, std::uint8_t* out,
                                           std::int32_t length)
{
    // The text holds length + 1 bytes: none at all below 0.
    if (!out || length < 0)
        return kNoErr;
    // out is a length-prefixed text; its first byte 0 makes it empty, which is what an invalid
    // control answers.
    out[0] = 0;
    if (!IsValidControlIndex(control))
        return kNoErr;
    char text[kLongestPascalText + 1] = {};
    // Length is clamped to 0..255 so the control writes at most 256 bytes into text; a length of
    // 300, for example, becomes 255.
    GetControl(control).GetValueString(text, std::clamp<std::int32_t>(length, 0, kLongestPascalText), value);
    WritePascalText(out, text, kLongestPascalText);
    return kNoErr;
}

std::int32_t CProcess::ControlValueFromText(std::int32_t control, std::int32_t* out, const char* text)
{
    // out is 0 first, so it holds 0 after an invalid control, a null text or a parse error.
    SetOut<std::int32_t>(out, 0);
    if (!IsValidControlIndex(control) || !text)
        return kNoErr;
    try
    {
        // Only CDAEError is caught, and its code is returned; kErrUnknown is one such code, for a
        // continuous control's text that does not parse. Other exceptions pass on.
        SetOut(out, GetControl(control).ControlValueFromString(text));
    }
    catch (const CDAEError& error)
    {
        return error.Code();
    }
    return kNoErr;
}

std::int32_t CProcess::IsControlKeyValid(std::int32_t control, std::int16_t key, std::uint8_t* out)
{
    // && stops at an invalid number, so GetControl cannot raise here.
    SetOut<std::uint8_t>(out, IsValidControlIndex(control) && GetControl(control).IsValidKey(key) ? 1 : 0);
    return kNoErr;
}

std::int32_t CProcess::SetControlDefaultValue(std::int32_t control, std::int32_t value)
{
    // An invalid number is ignored. The base control's DefaultFromControlValue does nothing.
    if (IsValidControlIndex(control))
        GetControl(control).DefaultFromControlValue(value);
    return kNoErr;
}

std::int32_t CProcess::GetControlViewID(std::int32_t control, FourCharCode* out)
{
    // out holds kNoViewID even when kErrBadControl is answered.
    SetOut(out, kNoViewID);
    if (!IsValidControlIndex(control))
        return kErrBadControl;
    SetOut(out, GetControl(control).GetControlID());
    return kNoErr;
}

// ---- identity, channels and the values the type passes on ----

void CProcess::SetProcessType(CProcessType* type)
{
    mType = type;
}

void CProcess::SetTypeIndex(std::int16_t index)
{
    mTypeIndex = index;
}

std::int16_t CProcess::GetTypeIndex() const
{
    return mTypeIndex;
}

void CProcess::SetInstanceID(InstanceID id)
{
    mInstanceID = id;
}

InstanceID CProcess::GetInstanceID() const
{
    return mInstanceID;
}

std::int32_t CProcess::GetInstanceWordA() const
{
    return mInstanceWordA;
}

std::int32_t CProcess::GetInstanceWordB() const
{
    return mInstanceWordB;
}

std::int32_t CProcess::GetNumInputs(std::int16_t* out)
{
    SetOut(out, mInputFormat);
    return kNoErr;
}

std::int32_t CProcess::GetNumOutputs(std::int16_t* out)
{
    SetOut(out, mOutputFormat);
    return kNoErr;
}

std::int32_t CProcess::SetSampleRate(std::int32_t rate)
{
    mSampleRate = rate;
    return kNoErr;
}

std::int32_t CProcess::Routine125(std::int32_t /*value*/)
{
    return kNoErr;
}

// A null info leaves the previous time code in place.
std::int32_t CProcess::SetTimeCode(const SFicTimeCodeInfo* info)
{
    if (info)
    {
        mTimeCodeKind = info->kind;
        mTimeCodeValue = info->value;
    }
    return kNoErr;
}

std::int32_t CProcess::Routine69(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine72(std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine122(std::int32_t /*first*/, std::int32_t second)
{
    mRoutine127Value = second;
    return kNoErr;
}

// ---- per-instance routines the type forwards ----

std::int32_t CProcess::HandleNullEvent(EventRecord* /*event*/)
{
    Idle();
    return kNoErr;
}

void CProcess::GetViewRect(Rect* out)
{
    if (mRootView)
        mRootView->GetBounds(out);
}

void CProcess::SetViewPort(OpaqueGrafPtr* port)
{
    if (mRootView)
        mRootView->SetPort(port);
}

std::int32_t CProcess::SetViewOrigin(Point origin)
{
    // WinPlugInOpen instances answer 1 and their origin is not applied.
    if (IsOpenedByWinPlugInOpen())
        return 1;
    if (mRootView)
        mRootView->SetPortOrigin(origin);
    return kNoErr;
}

std::int32_t CProcess::DrawView(Rect* area)
{
    if (mRootView)
        mRootView->Redraw(area);
    return kNoErr;
}

std::int32_t CProcess::ViewMouseDown(EventRecord* event)
{
    // The instance may be deleted while the mouse is tracked: nothing of it
    // is touched after the view's answer.
    return mRootView ? mRootView->MouseDown(event) : kNoErr;
}

std::int32_t CProcess::ViewKeyDown(EventRecord* event, std::uint8_t* handled)
{
    // handled is cleared first, so it reads 0 when there is no view or the view leaves it unset.
    SetOut<std::uint8_t>(handled, 0);
    if (mRootView)
        mRootView->HandleKey(event, handled);
    return kNoErr;
}

std::int32_t CProcess::ActivateView()
{
    if (mRootView)
        mRootView->Activate();
    return kNoErr;
}

std::int32_t CProcess::DeactivateView()
{
    if (mRootView)
        mRootView->Deactivate();
    return kNoErr;
}

std::int32_t CProcess::GetNumControls(std::int16_t* out)
{
    // The answer is 16-bit, so a count above 32767 is answered as 32767.
    SetOut(out, static_cast<std::int16_t>(std::min<std::int32_t>(ControlCount(), INT16_MAX)));
    return kNoErr;
}

std::int32_t CProcess::Routine108(std::int32_t /*selector*/, std::uint8_t* /*text*/)
{
    return kErrDefault;
}

// Example: the key-4 record has value 10. Asked with key 8, perKey is 2 and the answer is ceil(10
// / 2) = 5. Asked with key 2, perKey is 0 and the answer is -1. With only a key-1 fallback of
// value 10, key 8 gives ceil(10 / 8) = 2. The walk never returns a zero key, so the division is
// defined.
std::int32_t CProcess::Routine120(std::uint32_t kind, std::int16_t key)
{
    ResourceRecord record;
    if (!FindResourceRecord(GetTypeResource(kind), key, &record))
        return kNoResourceRecord;
    if (key == kFirstRecordKey)
        return record.value;
    // A key below the record's gives no per-key divisor: no answer.
    const std::int32_t perKey = key / record.key;
    if (perKey == 0)
        return kNoResourceRecord;
    return CeilingDivide(record.value, perKey);
}

std::int32_t CProcess::Routine129(std::uint32_t kind, std::int16_t key)
{
    // Without a block the answer is 0. With one, key -1 answers 1 even if the block holds no whole
    // record.
    const ResourceBlock block = GetTypeResource(kind);
    if (!block.data)
        return 0;
    ResourceRecord record;
    if (key == kFirstRecordKey)
        return 1;
    // A key-1 fallback does not count; only an exact key answers 1.
    return FindResourceRecord(block, key, &record) && record.key == key ? 1 : 0;
}

ResourceBlock CProcess::GetTypeResource(FourCharCode kind)
{
    // No type gives an empty block, which every record search reads as holding no record.
    if (!mType)
        return {nullptr, 0};
    return mType->GetCachedResource(kind);
}

std::int32_t CProcess::Routine144()
{
    return kNoErr;
}

IACFUnknown* CProcess::Routine172()
{
    return nullptr;
}

// ---- the rest: formats and connections ----

std::int32_t CProcess::SetInputFormat(std::int16_t /*format*/)
{
    return kNoErr;
}

std::int32_t CProcess::SetOutputFormat(std::int16_t /*format*/)
{
    return kNoErr;
}

std::int32_t CProcess::IsInputConnected(std::int32_t /*index*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 1);
    return kNoErr;
}

std::int32_t CProcess::IsOutputFree(std::int32_t /*index*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::IsOutputConnected(std::int32_t /*index*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::ConnectInput(std::int32_t /*index*/, std::int32_t /*conversant*/)
{
    return kNoErr;
}

std::int32_t CProcess::ConnectOutput(std::int32_t /*index*/, std::int32_t /*conversant*/)
{
    return kNoErr;
}

std::int32_t CProcess::DisconnectInput(std::int32_t /*index*/)
{
    return kNoErr;
}

std::int32_t CProcess::DisconnectOutput(std::int32_t /*index*/)
{
    return kNoErr;
}

// ---- the rest: controls ----

std::int32_t CProcess::BypassControlIndex(std::int32_t* out)
{
    // No control has number 0, so this names no bypass control.
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::IsControlAutomatable(std::int32_t control, std::int16_t* out)
{
    SetOut<std::int16_t>(out, IsValidControlIndex(control) && GetControl(control).IsAutomatable() ? 1 : 0);
    return kNoErr;
}

std::int32_t CProcess::GetControlNumSteps(std::int32_t control, std::int32_t* out)
{
    SetOut<std::int32_t>(out, IsValidControlIndex(control) ? GetControl(control).GetNumSteps() : 0);
    return kNoErr;
}

// out must hold kControlNameLength + 1 bytes. An invalid control leaves it empty.
std::int32_t CProcess::GetControlName(std::int32_t control, char* out)
{
    if (!out)
        return kNoErr;
    out[0] = 0;
    if (IsValidControlIndex(control))
        GetControl(control).NameFitting(out, kControlNameLength, /*ignored=*/0);
    return kNoErr;
}

std::int32_t CProcess::ControlNameFitting(std::int32_t control, char* out, std::int32_t maxLength,
                                          std::uint32_t /*flags*/, std::int16_t* outResult)
{
    SetOut<std::int16_t>(outResult, 0);
    if (!out || maxLength < 0)
        return kNoErr;
    if (IsValidControlIndex(control))
    {
        GetControl(control).NameFitting(out, maxLength, /*ignored=*/0);
        return kNoErr;
    }
    // For an invalid control, GetControlName leaves name empty, so out becomes an empty text.
    char name[kControlNameLength + 1] = {};
    GetControlName(control, name);
    CopyCut(out, name, maxLength);
    return kNoErr;
}

std::int32_t CProcess::GetControlValue(std::int32_t control, std::int32_t* out)
{
    SetOut<std::int32_t>(out, IsValidControlIndex(control) ? GetControl(control).GetCurrentValue() : 0);
    return kNoErr;
}

// With a message object and an entry for the control, the value goes out as a set-value message
// between gesture begin and end, and the dispatcher's answer is returned. This path does not store
// the value itself.
std::int32_t CProcess::SetControlValue(std::int32_t control, std::int32_t value)
{
    if (!IsValidControlIndex(control))
        return kNoErr;
    if (ControlMessageObject() && HasControlEntry(control))
    {
        BeginControlGesture(control);
        const std::int32_t answer = DispatchValue(ControlMessage::kSetValue, control, value);
        EndControlGesture(control);
        return answer;
    }
    // The local path stores the value and passes it on first, then tells the view.
    ApplyControlValue(control, value);
    NotifyControlView(control, value);
    return kNoErr;
}

std::int32_t CProcess::Routine49(std::int32_t /*control*/, SFicAutoTimeRampData* /*ramp*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine73(std::int32_t /*value*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine74(std::int32_t /*value*/)
{
    return kNoErr;
}

// Example: a key-2 record with value 6 holds six items of 2 entries. With key -1, page 3 index 1
// reads entry 3 * 2 + 1 = 7. With key 4, a page holds 2 items: page 1 starts at item 2 and reads
// entries 4..7, and page 3 starts at item 6, past the end, so it answers 0.
std::int32_t CProcess::Routine121(std::uint32_t kind, std::int16_t key, std::int16_t page, std::int16_t index)
{
    ResourceRecord record;
    if (!FindResourceRecord(GetTypeResource(kind), key, &record))
        return kNoResourceRecord;
    // Pages and entries count from 0: a negative one names nothing.
    if (page < 0 || index < 0)
        return 0;
    // The record holds value items of record-key entries each.
    const std::int64_t itemEntries = record.key;
    if (key == kFirstRecordKey)
    {
        // For key -1, page counts items and index counts entries within one item.
        if (page < record.value && index < itemEntries)
            return record.Entry(page * itemEntries + index);
        return 0;
    }
    // A page holds key / record key items; a key below the record's holds
    // none.
    const std::int64_t perPage = key / record.key;
    if (perPage <= 0)
        return 0;
    const std::int64_t first = page * perPage;
    // The last page may hold fewer items than perPage.
    const std::int64_t items = std::min<std::int64_t>(perPage, record.value - first);
    if (items <= 0 || index >= items * itemEntries)
        return 0;
    return record.Entry(first * itemEntries + index);
}

// ---- the rest: bypass and meters ----

std::int32_t CProcess::SetMasterBypass(std::int32_t /*control*/, std::uint8_t /*on*/)
{
    return kNoErr;
}

std::int32_t CProcess::BypassEngaged(std::int32_t /*control*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine50(std::int32_t /*value*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine52(std::int32_t /*value*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::GetNumMeters(std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::GetMeterValues(std::int32_t /*first*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine55(std::int32_t /*meter*/, char* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::GetMeterOrientation(std::int32_t /*meter*/, EMeterOrientation* out)
{
    SetOut<EMeterOrientation>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::GetMeterType(EMeterType /*meterType*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::GetMeterOfType(EMeterType /*meterType*/, std::int32_t /*index*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::HasClipped(std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::ClearClip()
{
    return kNoErr;
}

std::int32_t CProcess::Routine160(std::int32_t /*a*/, std::int32_t /*b*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine161(std::uint8_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine162(std::int32_t /*a*/, void* /*p*/, std::uint8_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine163()
{
    return kNoErr;
}

std::int32_t CProcess::Routine164(std::int32_t /*a*/, std::int32_t /*b*/)
{
    return kNoErr;
}

// ---- the rest: chunks ----

std::int32_t CProcess::GetNumChunks(std::int32_t* out)
{
    // No chunks. Each chunk id asked for below is answered kErrForeignChunk, with empty outputs.
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::GetChunkID(std::int32_t /*index*/, std::uint32_t* out)
{
    SetOut<std::uint32_t>(out, kBlankChunkID);
    return kErrForeignChunk;
}

std::int32_t CProcess::GetChunkName(std::uint32_t /*chunk*/, std::uint8_t* out)
{
    if (out)
        out[0] = 0;
    return kErrForeignChunk;
}

std::int32_t CProcess::GetChunkSize(std::uint32_t /*chunk*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kErrForeignChunk;
}

std::int32_t CProcess::GetChunk(std::uint32_t /*chunk*/, SFicPlugInChunk* /*record*/)
{
    return kErrForeignChunk;
}

std::int32_t CProcess::SetChunk(std::uint32_t /*chunk*/, SFicPlugInChunk* /*record*/)
{
    return kErrForeignChunk;
}

std::int32_t CProcess::CompareChunk(SFicPlugInChunk* /*record*/, std::uint8_t* out)
{
    SetOut<std::uint8_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine165(char* /*text*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine171(void* /*p*/)
{
    return kNoErr;
}

// ---- the rest: further routines ----

std::int32_t CProcess::Routine71(std::int32_t /*value*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine80(std::int16_t* out)
{
    SetOut<std::int16_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine94(std::int16_t /*a*/, std::int16_t /*b*/, char* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine95(std::int16_t /*a*/, std::int16_t /*b*/, char* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine96(std::int16_t /*a*/, std::int16_t /*b*/, std::int16_t /*c*/, std::int16_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine97(std::int16_t /*a*/, std::int16_t /*b*/, std::int16_t /*c*/, std::int16_t /*d*/,
                                 char* /*text*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine101()
{
    return kErrDefault;
}

std::int32_t CProcess::Routine102(std::int32_t /*a*/, std::int32_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine103(std::int16_t /*a*/, std::int32_t /*b*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine104(std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine105(std::int32_t* /*out*/)
{
    return kNoErr;
}

// ---- the rest: more control queries ----

std::int32_t CProcess::Routine82(std::int32_t control, std::int32_t* out)
{
    SetOut<std::int32_t>(out, IsValidControlIndex(control) ? GetControl(control).Routine82() : 0);
    return kNoErr;
}

std::int32_t CProcess::Routine85(void** out)
{
    SetOut(out, NameIdWord(mInstanceNameId));
    return kNoErr;
}

std::int32_t CProcess::Routine86(std::int32_t control, void** out)
{
    SetOut(out, NameIdWord(ControlNameId(control)));
    return kNoErr;
}

std::int32_t CProcess::Routine88(std::int32_t control, std::int32_t* out)
{
    // Answers 1 for continuous controls and also for invalid numbers; 0 only for a valid discrete
    // control.
    SetOut<std::int32_t>(out, !IsValidControlIndex(control) || GetControl(control).IsContinuous() ? 1 : 0);
    return kNoErr;
}

std::int32_t CProcess::Routine89(std::int32_t control, std::int32_t* out)
{
    SetOut<std::int32_t>(out, IsValidControlIndex(control) ? GetControl(control).Routine89() : 0);
    return kNoErr;
}

std::int32_t CProcess::Routine90(std::int32_t control, std::int32_t value, char* out, std::int32_t length)
{
    // See kRoutine90LengthLimit. The text is written as given, not length-prefixed.
    if (length > kRoutine90LengthLimit)
        length -= kRoutine90LengthOffset;
    // The text holds length + 1 bytes: none at all below 0.
    if (!out || length < 0)
        return kNoErr;
    out[0] = 0;
    if (IsValidControlIndex(control))
        GetControl(control).GetValueString(out, length, value);
    return kNoErr;
}

std::int32_t CProcess::Routine175(std::int32_t control, char* text, std::int32_t* out)
{
    return ControlValueFromText(control, out, text);
}

std::int32_t CProcess::Routine126(std::int32_t /*control*/, std::int16_t* out1, std::int16_t* out2)
{
    SetOut<std::int16_t>(out1, 0);
    SetOut<std::int16_t>(out2, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine127(std::int32_t /*control*/, std::int16_t /*a*/, std::int16_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcess::GetControlAtPoint(Point /*where*/, std::int32_t* out)
{
    // 0 is no control's number, so no point ever names a control.
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine156(std::int32_t /*a*/, std::int32_t /*b*/, std::int32_t /*c*/, std::int32_t* /*out*/)
{
    return kErrUnsupported;
}

// ---- the rest: plug-in specs, stems and files ----

std::int32_t CProcess::Routine141(SFicPlugInSpec* /*spec*/, std::int32_t /*a*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine142(SFicPlugInSpec* /*spec*/, std::int32_t /*a*/, std::int32_t* out)
{
    SetOut<std::int32_t>(out, 0);
    return kNoErr;
}

std::int32_t CProcess::Routine143(std::int32_t /*a*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine151(std::int32_t /*a*/, std::int32_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine152(std::int32_t /*a*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine153(std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine154(std::int32_t /*a*/, std::int32_t /*b*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine155(std::int32_t /*a*/, std::int32_t* /*out*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine157(std::int32_t /*a*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::GetNumStems(std::int32_t* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcess::GetStemInfo(std::int32_t /*index*/, SFicPlugInStemInfo* /*out*/)
{
    return kErrDefault;
}

std::int32_t CProcess::Routine168(void* /*p*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine169(SFileList* /*a*/, SFileList* /*b*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine170(SFileList* /*a*/, SFileList* /*b*/, std::uint8_t /*flag*/)
{
    return kNoErr;
}

std::int32_t CProcess::Routine173()
{
    return kNoErr;
}

// ---- the rest: control values and changes ----

std::int32_t CProcess::Routine135(std::uint32_t mask, std::uint32_t* out)
{
    SetOut<std::uint32_t>(out, 0);
    if (!mType)
        return kNoErr;
    // The category flags are tested against mask. When any bit is shared, out gets the bypass
    // control's number.
    std::uint32_t flags = 0;
    const std::int32_t answer = mType->GetCategory(/*ignored=*/0, &flags);
    if ((flags & mask) != 0)
    {
        std::int32_t bypass = 0;
        BypassControlIndex(&bypass);
        SetOut(out, static_cast<std::uint32_t>(bypass));
    }
    // GetCategory's own answer is returned, even when it is not kNoErr.
    return answer;
}

std::int32_t CProcess::GetControlChangeCount(std::int32_t* out)
{
    // While the count is negative, out is left as it was.
    if (mControlChangeCount >= 0)
        SetOut(out, mControlChangeCount);
    return kNoErr;
}

std::int32_t CProcess::Routine145(std::int32_t* out)
{
    // Widens Routine80's 16-bit answer, which is 0 here.
    std::int16_t value = 0;
    const std::int32_t answer = Routine80(&value);
    SetOut<std::int32_t>(out, value);
    return answer;
}

// The current value plus delta, saturated, goes through SetControlValue with its gesture or view
// notice. For example, 0x7FFFFFF0 plus 0x20 gives 0x7FFFFFFF. An invalid control reads as 0 and is
// then ignored.
std::int32_t CProcess::AddToControlValue(std::int32_t control, std::int32_t delta)
{
    std::int32_t value = 0;
    GetControlValue(control, &value);
    SetControlValue(control, SaturatingAdd(value, delta));
    return kNoErr;
}

// The same saturated sum, but applied directly: no gesture and no view notice.
std::int32_t CProcess::AddToControlValueFromHost(std::int32_t control, std::int32_t delta)
{
    std::int32_t value = 0;
    GetControlValue(control, &value);
    ApplyControlValue(control, SaturatingAdd(value, delta));
    return kNoErr;
}

std::int32_t CProcess::ApplyControlValue(std::int32_t control, std::int32_t value)
{
    // Each call is counted, including calls for an invalid control.
    ++mControlChangeCount;
    if (!IsValidControlIndex(control))
        return kNoErr;
    // The value is stored before ControlValueToAlgorithm, which is given only the control's
    // number.
    GetControl(control).SetCurrentValue(value);
    ControlValueToAlgorithm(control);
    if (ControlMessageObject() && HasControlEntry(control))
        return DispatchValue(ControlMessage::kCurrentValue, control, value);
    return kNoErr;
}

std::int32_t CProcess::GetControlDefaultValue(std::int32_t control, std::int32_t* out)
{
    // An invalid control goes through GetControlValue, which writes 0.
    if (!IsValidControlIndex(control))
        return GetControlValue(control, out);
    SetOut(out, GetControl(control).GetDefaultControlValue());
    return kNoErr;
}

std::int32_t CProcess::Routine130(std::int32_t value)
{
    mRoutine130Value = value;
    return kNoErr;
}

// ---- the rest: the plug-in record ----

std::int32_t CProcess::SetPlugInSpec(SFicPlugInSpec* spec)
{
    // kSize raw bytes are copied in or out; a null spec is ignored.
    if (spec)
        std::memcpy(mPlugInSpec, spec, PlugInRecordField::kSize);
    return kNoErr;
}

std::int32_t CProcess::GetPlugInSpec(SFicPlugInSpec* spec)
{
    if (spec)
        std::memcpy(spec, mPlugInSpec, PlugInRecordField::kSize);
    return kNoErr;
}

// ---- for the type, the render road and the view ----

void CProcess::TerminateOnce()
{
    if (mTerminated)
        return;
    // The flag is set before Terminate runs, so a nested or later call does nothing even if
    // Terminate raises.
    mTerminated = true;
    Terminate();
}

CPlugInView* CProcess::CreateView()
{
    // WinPlugInOpen instances get no view. InitializeProcess only asks for one when the instance
    // was not opened that way, and raises on null.
    return IsOpenedByWinPlugInOpen() ? nullptr : new CPlugInView();
}
