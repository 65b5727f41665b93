// The process instance's side of the host's control-message service (see
// CProcess.h): serving the messages at idle time, reserving the names,
// making the listeners and sending the values and touches.
#include "protools/CProcess.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CProcessInternal.h"
#include "protools/HostLibraries.h"
#include "protools/ModuleServices.h"

using namespace ProcessInternal;

namespace
{
// The host's standard object type of a listener.
constexpr std::int32_t kListenerObjectType = 56;
// Idle serves messages for at most this many host ticks.
constexpr std::uint32_t kIdleTicks = 2;
// Touch states of the touch message.
constexpr std::int16_t kTouchPressed = 1;
constexpr std::int16_t kTouchReleased = 0;
// GetBaseName returns this text unless it is overridden, and RegisterControlNames appends the
// infix and the running instance number to it. For example, instance number 3 gives
// "Plug-Ins/Undefined BaseName/Inst3".
const char kUndefinedBaseName[] = "Plug-Ins/Undefined BaseName";
const char kInstanceNameInfix[] = "/Inst";

// Copies the four bytes of value, in host byte order, to byte offset at. Because memcpy is used,
// the offset does not need to be aligned. The caller must keep at + 4 inside the message buffer.
void PutWord(std::uint8_t* message, std::size_t at, std::uint32_t value)
{
    std::memcpy(message + at, &value, sizeof value);
}
// Two-byte counterpart of PutWord, with the same byte order and the same bound rule (at + 2 inside
// the buffer).
void PutHalf(std::uint8_t* message, std::size_t at, std::int16_t value)
{
    std::memcpy(message + at, &value, sizeof value);
}
// Reads four bytes at any offset, aligned or not, in the byte order PutWord writes. The caller
// guarantees the bytes exist.
std::uint32_t TakeWord(const std::uint8_t* message, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, message + at, sizeof value);
    return value;
}
std::int16_t TakeHalf(const std::uint8_t* message, std::size_t at)
{
    std::int16_t value;
    std::memcpy(&value, message + at, sizeof value);
    return value;
}

// Instances whose listeners are alive: a task value the host hands back is
// trusted only when it lies in one of their arrays.
std::vector<CProcess*>& ListeningProcesses()
{
    // A function-local static, built on first use. CreateControlListeners adds an instance to it,
    // and both DeleteControlListeners and FreeControlArrays take the instance out again.
    static std::vector<CProcess*> processes;
    return processes;
}
} // namespace

// ---- serving messages ----

void CProcess::Idle()
{
    const HostLibraryTable& host = HostLibraries();
    // If there is no control-message object, or the host gives no fetch routine, there is nothing
    // to serve, and even the personality idle below is skipped.
    void* object = ControlMessageObject();
    if (!object || !host.FicSDSGetTokenAndTaskVal)
        return;
    // Without a tick routine the start stays 0 and the time check below never fires. The loop then
    // ends only when the fetch fails or hands back no token.
    const std::uint32_t start = host.TickCount ? host.TickCount() : 0;
    for (;;)
    {
        // The subtraction is unsigned, so a tick counter that wraps still gives the elapsed count.
        // For example, start 0xFFFFFFFF and now 1 gives 2, which ends the loop.
        if (host.TickCount && host.TickCount() - start >= kIdleTicks)
            break;
        void* context = nullptr;
        void* taskValue = nullptr;
        void* token = nullptr;
        // A failing fetch and a null token both end the loop. Whatever is still queued waits for
        // the next Idle.
        if (host.FicSDSGetTokenAndTaskVal(object, &context, &taskValue, &token) != kNoErr || !token)
            break;
        const std::uint8_t* message = static_cast<const std::uint8_t*>(token);
        // The size half is read from the message itself. ServeMessage checks it against the header
        // length before it reads any field.
        ServeMessage(message, TakeHalf(message, ControlMessage::kSize), taskValue);
        // The token goes back to the host after serving, whether the message was used or dropped.
        if (host.FicSDSDoneWithToken)
            host.FicSDSDoneWithToken(token);
    }
    // Runs once after the loop, however the loop ended, but only when the early return above did
    // not happen.
    if (host.FicPersonalityDoIdle)
        host.FicPersonalityDoIdle();
}

// Sorts a message three ways. Current-value and get-value messages with the value subtype are
// value messages. Set-value messages with the highlight subtype are highlights. Every other
// message goes to the HandleControlMessage hook.
void CProcess::ServeMessage(const std::uint8_t* message, std::int16_t size, const void* taskValue)
{
    // The header must be there before its fields are read.
    if (size < ControlMessage::kPlainSize)
        return;
    // Both words lie inside the plain header, which the size check above guarantees.
    const FourCharCode type = TakeWord(message, ControlMessage::kType);
    const FourCharCode subtype = TakeWord(message, ControlMessage::kSubtype);
    const bool valueMessage = subtype == ControlMessage::kValue &&
                              (type == ControlMessage::kCurrentValue || type == ControlMessage::kGetValue);
    const bool highlight = type == ControlMessage::kSetValue && subtype == ControlMessage::kHighlight;
    if (!valueMessage && !highlight)
    {
        // The hook's result is not used, and the task value is not looked at for these messages.
        HandleControlMessage(message, size);
        return;
    }
    // Only a task value of a live listener names an instance; one that
    // outlived its instance or control is let go.
    CProcess* process = nullptr;
    std::int32_t control = 0;
    // Compares addresses against every listening instance's slots, starting at index 1 because
    // controls are numbered from 1. A pointer counts only if it points into a live array. If no
    // slot matches, process stays null and the message is dropped.
    for (CProcess* candidate : ListeningProcesses())
    {
        const std::vector<TaskValue>& values = candidate->mTaskValues;
        for (std::size_t at = 1; at < values.size(); ++at)
            if (taskValue == &values[at])
            {
                // CreateControlListeners sets each slot to its owning instance and control, so the
                // match itself names the target.
                process = values[at].process;
                control = values[at].control;
            }
    }
    if (!process || !process->HasControlEntry(control))
        return;
    // A current value needs its payload word, so the message must be at least kValueSize long. A
    // shorter current-value message falls through to the branches below and, being neither a get
    // nor a highlight, is ignored.
    if (type == ControlMessage::kCurrentValue && size >= ControlMessage::kValueSize)
        process->NotifyControlView(control, static_cast<std::int32_t>(TakeWord(message, ControlMessage::kPayload)));
    else if (type == ControlMessage::kGetValue)
    {
        std::int32_t value = 0;
        process->GetControlValue(control, &value);
        process->DispatchValue(ControlMessage::kCurrentValue, control, value);
    }
    else if (highlight && size >= ControlMessage::kHighlightSize)
        process->UpdateControlView(control, message[ControlMessage::kPayload], TakeHalf(message, 40),
                                   TakeHalf(message, 42), static_cast<std::int32_t>(TakeWord(message, 54)));
}

// ---- reserving names and making listeners ----

std::int32_t CProcess::RegisterControlNames(std::int32_t parent)
{
    // Without the control-message object, names are neither freed nor reserved.
    if (!ControlMessageObject())
        return kNoErr;
    if (mInstanceNameId != 0)
    {
        // A second registration first gives back the old names. Control names go first because
        // they are reserved under the instance name that FreeBaseName releases.
        FreeControlNames();
        FreeBaseName();
    }
    const HostLibraryTable& host = HostLibraries();
    // If there is no server or reserve routine, mInstanceNameId stays 0 after the freeing above.
    if (!ControlMessageServer() || !host.FicSDSReserveName)
        return kNoErr;
    const std::string name = GetBaseName() + kInstanceNameInfix + std::to_string(RunningInstanceNumber());
    std::int32_t id = 0;
    // The name is reserved under parent. The id is kept only on success, and the host's answer is
    // returned either way.
    const std::int32_t answer = host.FicSDSReserveName(parent, name.c_str(), &id);
    if (answer == kNoErr)
        mInstanceNameId = id;
    return answer;
}

// Reserves each control's message name under the instance name, from control 1 up to the first
// control without an entry. The first failing reserve returns its error and leaves the earlier ids
// set. After all controls are reserved, it fetches mRootNameId, which BeginControlGesture uses as
// the destination of its first-touch message.
std::int32_t CProcess::GetControlNameIds()
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicSDSReserveName)
        return kNoErr;
    for (std::int32_t control = 1; control <= ControlCount() && HasControlEntry(control); ++control)
    {
        // The buffer is one longer than kControlNameLength and zero-filled, so a name that fills
        // the length still ends in a terminator.
        char name[kControlNameLength + 1] = {};
        GetControlMessageName(control, name);
        std::int32_t id = 0;
        const std::int32_t answer = host.FicSDSReserveName(mInstanceNameId, name, &id);
        if (answer != kNoErr)
            return answer;
        // Later messages and ControlNameId address this control by the stored id. A 0 here means
        // the name was never reserved or has been freed.
        mNameIds[static_cast<std::size_t>(control)] = id;
    }
    if (host.FicSDSGetNameId)
        return host.FicSDSGetNameId(0, "", &mRootNameId);
    return kNoErr;
}

namespace
{
// A listener made on the server with its fixed settings; null when the host
// made none.
void* NewListener(std::int32_t nameId, FourCharCode type, FourCharCode subtype, void* taskValue)
{
    const HostLibraryTable& host = HostLibraries();
    // Without FicNewObject, or when it yields nothing, no listener is made and none of the setters
    // run.
    void* listener = host.FicNewObject ? host.FicNewObject(ControlMessageServer(), kListenerObjectType) : nullptr;
    if (!listener)
        return nullptr;
    // Pairs each host setter with its value. They are applied in table order, and the task value
    // is the pointer the host hands back to Idle for this listener.
    const struct
    {
        HostResult16(PT_STDCALL* set)(void*, std::intptr_t);
        std::intptr_t value;
    } settings[] = {
        {host.FicSDSSetListenerName, nameId},
        {host.FicSDSSetListenerType, static_cast<std::intptr_t>(type)},
        {host.FicSDSSetListenerSubtype, static_cast<std::intptr_t>(subtype)},
        {host.FicSDSSetListenerGoal, 0},
        {host.FicSDSSetListenerCritical, 0},
        {host.FicSDSSetListenerLatest, 1},
        {host.FicSDSSetListenerTaskValue, reinterpret_cast<std::intptr_t>(taskValue)},
        {host.FicSDSSetListenerTask, reinterpret_cast<std::intptr_t>(ControlMessageObject())},
        {host.FicSDSSetListenerProtocol, static_cast<std::intptr_t>(ControlMessage::kControlProtocol)},
        {host.FicSDSSetListenerManufacturer, static_cast<std::intptr_t>(ControlMessage::kMaker)},
    };
    // Setters the host lacks are skipped, and the setters' results are not checked.
    for (const auto& setting : settings)
        if (setting.set)
            setting.set(listener, setting.value);
    return listener;
}
} // namespace

// Gives every control with an entry three listeners: current value, get value and set-value
// highlight. All three share one task-value slot whose address identifies the control when a
// message arrives. The listener arrays and mTaskValues are indexed by control like mNameIds, so
// they must be at least as long as it.
std::int32_t CProcess::CreateControlListeners()
{
    if (!ControlMessageServer() || mTaskValues.empty())
        return kNoErr;
    // The instance is listed before any listener exists. It stays listed even when creation fails
    // partway, until DeleteControlListeners or FreeControlArrays removes it.
    ListeningProcesses().push_back(this);
    for (std::int32_t control = 1; control <= ControlCount() && HasControlEntry(control); ++control)
    {
        const std::size_t at = static_cast<std::size_t>(control);
        // The host keeps &mTaskValues[at]. Resizing mTaskValues afterwards would move the slots,
        // and ServeMessage would no longer match the host's pointers.
        mTaskValues[at] = TaskValue{this, control};
        const std::int32_t nameId = mNameIds[at];
        mCurrentListeners[at] =
            NewListener(nameId, ControlMessage::kCurrentValue, ControlMessage::kValue, &mTaskValues[at]);
        mGetListeners[at] = NewListener(nameId, ControlMessage::kGetValue, ControlMessage::kValue, &mTaskValues[at]);
        mSetListeners[at] =
            NewListener(nameId, ControlMessage::kSetValue, ControlMessage::kHighlight, &mTaskValues[at]);
        // Stops at the first control missing any of its three listeners. Listeners already made
        // stay in the arrays, so DeleteControlListeners can delete them.
        if (!mCurrentListeners[at] || !mGetListeners[at] || !mSetListeners[at])
            return kErrMissingObject;
    }
    return kNoErr;
}

void CProcess::FreeBaseName()
{
    const HostLibraryTable& host = HostLibraries();
    // Passing a null name releases the instance name id itself.
    if (mInstanceNameId != 0 && host.FicSDSFreeName)
        host.FicSDSFreeName(mInstanceNameId, nullptr);
    // Reset even when the host has no free routine, so RegisterControlNames treats the instance as
    // unregistered.
    mInstanceNameId = 0;
}

// Frees each reserved control name by its text under mInstanceNameId. It must therefore run before
// FreeBaseName clears that id. Ids of 0 are skipped, so calling it twice frees nothing the second
// time.
void CProcess::FreeControlNames()
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicSDSFreeName)
        return;
    for (std::int32_t control = 1; control <= ControlCount() && HasControlEntry(control); ++control)
    {
        if (mNameIds[static_cast<std::size_t>(control)] == 0)
            continue;
        char name[kControlNameLength + 1] = {};
        GetControlMessageName(control, name);
        host.FicSDSFreeName(mInstanceNameId, name);
        mNameIds[static_cast<std::size_t>(control)] = 0;
    }
}

void CProcess::DeleteControlListeners()
{
    std::vector<CProcess*>& listening = ListeningProcesses();
    // Removed first, so ServeMessage stops matching this instance's slots before the listeners go.
    // The erase-remove drops every copy of this pointer.
    listening.erase(std::remove(listening.begin(), listening.end(), this), listening.end());
    const HostLibraryTable& host = HostLibraries();
    for (std::vector<void*>* listeners : {&mCurrentListeners, &mGetListeners, &mSetListeners})
        for (void*& listener : *listeners)
        {
            // Each slot is nulled after deletion. The arrays keep their size, so a later call
            // deletes nothing twice.
            if (listener && host.FicDelete)
                host.FicDelete(listener);
            listener = nullptr;
        }
}

// ---- hooks and gestures ----

void CProcess::NotifyControlView(std::int32_t /*control*/, std::int32_t /*value*/)
{
}

void CProcess::UpdateControlView(std::int32_t /*control*/, std::uint8_t /*highlight*/, std::int16_t /*first*/,
                                 std::int16_t /*second*/, std::int32_t /*third*/)
{
}

void CProcess::ControlValueToAlgorithm(std::int32_t /*control*/)
{
}

// Counts nested gestures per control. Only the first begin sends a pressed touch and a first-touch
// message to the root name id. For example, begin, begin, end, end sends pressed once at count 0 →
// 1 and released once at 1 → 0.
std::int32_t CProcess::BeginControlGesture(std::int32_t control)
{
    if (!ControlMessageObject() || !HasControlEntry(control))
        return kNoErr;
    std::int32_t& touches = mTouchCounts[static_cast<std::size_t>(control)];
    if (touches == 0)
    {
        DispatchTouch(control, kTouchPressed);
        // Zeroed so that everything past the header Dispatch writes is 0.
        std::uint8_t message[ControlMessage::kCapacity] = {};
        Dispatch(message, ControlMessage::kSetValue, ControlMessage::kFirstTouch, mRootNameId,
                 ControlMessage::kPlainSize);
    }
    ++touches;
    return kNoErr;
}

std::int32_t CProcess::EndControlGesture(std::int32_t control)
{
    if (!ControlMessageObject() || !HasControlEntry(control))
        return kNoErr;
    std::int32_t& touches = mTouchCounts[static_cast<std::size_t>(control)];
    // An end without a matching begin is ignored, so the count never goes below 0.
    if (touches <= 0)
        return kNoErr;
    // Only the end that brings the count back to 0 sends the released touch.
    if (--touches == 0)
        DispatchTouch(control, kTouchReleased);
    return kNoErr;
}

std::int32_t CProcess::HandleControlMessage(const std::uint8_t* /*message*/, std::int16_t /*size*/)
{
    return kNoErr;
}

// ---- names and counts ----

std::string CProcess::GetBaseName()
{
    // The default for instances that give no base name of their own.
    return kUndefinedBaseName;
}

std::int32_t CProcess::GetControlMessageName(std::int32_t control, char* out)
{
    // By default the message name is the control's own name. GetControlNameIds and
    // FreeControlNames must see the same text for a control.
    return GetControlName(control, out);
}

std::int32_t CProcess::ControlNameId(std::int32_t control) const
{
    // Controls without an entry report 0, which DispatchValue and DispatchTouch then use as the
    // destination.
    return HasControlEntry(control) ? mNameIds[static_cast<std::size_t>(control)] : 0;
}

std::int32_t CProcess::TouchCount(std::int32_t control) const
{
    return HasControlEntry(control) ? mTouchCounts[static_cast<std::size_t>(control)] : 0;
}

// ---- sending, and the per-control arrays ----

bool CProcess::HasControlEntry(std::int32_t control) const
{
    // mNameIds sets the bound for every per-control array in this file. A control counts only if
    // it is a valid index and lies inside mNameIds.
    return IsValidControlIndex(control) && static_cast<std::size_t>(control) < mNameIds.size();
}

// Fills every header field of message and hands it to the host. The destination also goes in as
// the source, and the words at offsets 24 and 28 are zeroed. Without a dispatch routine the
// message is dropped and kNoErr is returned.
std::int32_t CProcess::Dispatch(std::uint8_t* message, FourCharCode type, FourCharCode subtype,
                                std::int32_t destination, std::int16_t size)
{
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicSDSDispatchToken)
        return kNoErr;
    PutWord(message, ControlMessage::kDestination, static_cast<std::uint32_t>(destination));
    PutWord(message, ControlMessage::kType, type);
    PutWord(message, ControlMessage::kSubtype, subtype);
    PutWord(message, ControlMessage::kManufacturer, ControlMessage::kMaker);
    PutWord(message, ControlMessage::kProtocol, ControlMessage::kControlProtocol);
    PutWord(message, ControlMessage::kSource, static_cast<std::uint32_t>(destination));
    PutWord(message, 24, 0);
    PutWord(message, 28, 0);
    PutHalf(message, ControlMessage::kSize, size);
    return host.FicSDSDispatchToken(message);
}

std::int32_t CProcess::DispatchValue(FourCharCode type, std::int32_t control, std::int32_t value)
{
    // The payload word carries the value. The rest of the message stays zero from the initializer.
    std::uint8_t message[ControlMessage::kCapacity] = {};
    PutWord(message, ControlMessage::kPayload, static_cast<std::uint32_t>(value));
    return Dispatch(message, type, ControlMessage::kValue, ControlNameId(control), ControlMessage::kValueSize);
}

std::int32_t CProcess::DispatchTouch(std::int32_t control, std::int16_t state)
{
    std::uint8_t message[ControlMessage::kCapacity] = {};
    // The state goes in the payload half, followed by a word set to 1.
    PutHalf(message, ControlMessage::kPayload, state);
    PutWord(message, ControlMessage::kPayload + 2, 1);
    return Dispatch(message, ControlMessage::kSetValue, ControlMessage::kTouch, ControlNameId(control),
                    ControlMessage::kTouchSize);
}

// Leaves the listening list first, so slots about to be freed can no longer match. The clears drop
// listener pointers without deleting them, so DeleteControlListeners must run first for the host
// objects to be deleted.
void CProcess::FreeControlArrays()
{
    std::vector<CProcess*>& listening = ListeningProcesses();
    listening.erase(std::remove(listening.begin(), listening.end(), this), listening.end());
    mNameIds.clear();
    mCurrentListeners.clear();
    mGetListeners.clear();
    mSetListeners.clear();
    mTouchCounts.clear();
    mTaskValues.clear();
}
