/*
 * Implements the native plug-in objects the host's audio engine calls through their slot tables.
 * Each object registers with the host object service in its constructor and unregisters in its
 * destructor. Ports and workers add themselves to their owner's sets when built and leave them
 * when destroyed, unless the owner has already detached them. Publishing sends a begin bracket,
 * describes every port, worker and data block, then sends the plug-in's own description that lists
 * their addresses, and closes with an end bracket. The host-facing slots run the throwing
 * operations through AnswerAsCode, so a failure comes back as a result code.
 */
#include "protools/CPlugIn.h"

#include <cstring>
#include <new>

#include "protools/CDAEError.h"
#include "protools/CPlugInData.h"
#include "protools/CUnknown.h"

namespace
{
// Words that open the messages.
constexpr MessageWord kDescription = 1;
constexpr MessageWord kBeginUpdate = 2;
constexpr MessageWord kEndUpdate = 3;
// The worker's description names this many lists.
constexpr MessageWord kWorkerListCount = 4;
// Slot 42's answer: four blanks.
constexpr FourCharCode kBlankCode = 0x20202020u;
// Slot 60 clears these bytes of the record it is given.
constexpr std::size_t kClearedOffset = 32;
constexpr std::size_t kClearedBytes = 20;

// Appends a list: its member count, then the members' addresses in order.
void AppendList(CHostObjectMessage& message, const CSet& set)
{
    // The count goes first so the reader knows how many addresses follow; an empty set appends
    // only a 0.
    message.Append(static_cast<MessageWord>(set.Count()));
    for (CSet::Cursor cursor(set); cursor.Valid(); cursor.Advance())
        message.AppendAddress(cursor.Value());
}

void WriteEmptyText(unsigned char* text)
{
    if (text)
        text[0] = 0;
}

void WriteZero(std::int32_t* out)
{
    if (out)
        *out = 0;
}
} // namespace

// ---- CPlugIn

CPlugIn::CPlugIn(const SNativePlugInRecord* record) : mRecord{}
{
    // For a null record, mRecord keeps the zeros from its value-initialization.
    if (record)
        std::memcpy(&mRecord, record, sizeof mRecord);
    RegisterHostObject(this, HostObjectKind::kPlugIn);
}

CPlugIn::~CPlugIn()
{
    UnregisterHostObject(this);
    // Ports belong to their plug-in: those left go with it, rather than
    // keep pointing at it.
    for (CSet* ports : {&mInputs, &mOutputs})
    {
        // At counts from 1, so At(Count()) is the last port. It is removed from the set and
        // detached before deletion, so the port's destructor, seeing no owner, does not touch the
        // set. Each pass shrinks the count until the set is empty.
        while (ports->Count() > 0)
        {
            CPlugInPort* port = static_cast<CPlugInPort*>(ports->At(ports->Count()));
            ports->Remove(port);
            port->DetachFromOwner();
            port->DeletingDestructor(DOA::kDeleteFreesMemory);
        }
    }
    // Workers are only detached, not deleted. Once detached, their later destructors skip the
    // owner, and the set is then cleared.
    for (CSet::Cursor cursor(mWorkers); cursor.Valid(); cursor.Advance())
        static_cast<CPlugInWorker*>(cursor.Value())->DetachFromOwner();
    mWorkers.Clear();
    mControls.Clear();
}

void* CPlugIn::DeletingDestructor(unsigned int flags)
{
    // Bit 0 of flags frees the memory; otherwise the object is only destroyed in place. Either way
    // the pointer is returned to the engine.
    if (flags & DOA::kDeleteFreesMemory)
        delete this;
    else
        this->~CPlugIn();
    return this;
}

SNativePlugInRecord* CPlugIn::GetRecord(SNativePlugInRecord* out)
{
    if (out)
        std::memcpy(out, &mRecord, sizeof mRecord);
    return out;
}

std::int32_t CPlugIn::GetInputCount()
{
    return mInputs.Count();
}

HostResult16 CPlugIn::SetInputCount(std::int32_t count)
{
    return SetPortCount(PortSide::kInput, count);
}

CPlugInPort* CPlugIn::InputAt(std::int32_t n)
{
    void* port = mInputs.At(n);
    // A number outside the set (0, or above Count()) makes At answer null, and the answer falls
    // back to DefaultPort, which is null here.
    return port ? static_cast<CPlugInPort*>(port) : DefaultPort();
}

std::int32_t CPlugIn::GetOutputCount()
{
    return mOutputs.Count();
}

HostResult16 CPlugIn::SetOutputCount(std::int32_t count)
{
    return SetPortCount(PortSide::kOutput, count);
}

CPlugInPort* CPlugIn::OutputAt(std::int32_t n)
{
    void* port = mOutputs.At(n);
    return port ? static_cast<CPlugInPort*>(port) : DefaultPort();
}

std::int32_t CPlugIn::GetControlCount()
{
    return mControls.Count();
}

void* CPlugIn::ControlAt(std::int32_t n)
{
    void* control = mControls.At(n);
    return control ? control : DefaultControl();
}

void* CPlugIn::GetUserInterface()
{
    return mUserInterface ? mUserInterface : DefaultUserInterface();
}

HostResult16 CPlugIn::Slot11()
{
    return 0;
}
HostResult16 CPlugIn::Slot12(UnusedWord)
{
    return 0;
}
void CPlugIn::Slot13(UnusedWord, unsigned char* text)
{
    WriteEmptyText(text);
}
void CPlugIn::Slot14(UnusedWord, std::int32_t* out)
{
    WriteZero(out);
}
HostResult16 CPlugIn::Slot15(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot16(UnusedWord, UnusedWord)
{
    return 0;
}
bool CPlugIn::Slot17()
{
    return false;
}
void CPlugIn::Slot18()
{
}
void CPlugIn::Slot19(UnusedWord, UnusedWord, UnusedWord)
{
}
void CPlugIn::Slot20(UnusedWord)
{
}
void CPlugIn::Slot21(UnusedWord, UnusedWord, UnusedWord)
{
}
void CPlugIn::Slot22()
{
}
void CPlugIn::Slot23(UnusedWord, UnusedWord)
{
}
HostResult16 CPlugIn::Slot24()
{
    return 0;
}
HostResult16 CPlugIn::Slot25(UnusedWord, UnusedWord)
{
    return kErrBadSelector;
}
bool CPlugIn::Slot26(UnusedWord)
{
    return false;
}
HostResult16 CPlugIn::Slot27(UnusedWord, UnusedWord)
{
    return kErrBadSelector;
}
bool CPlugIn::Slot28(UnusedWord)
{
    return false;
}
HostResult16 CPlugIn::Slot29()
{
    return kErrBadSelector;
}
HostResult16 CPlugIn::Slot30(UnusedWord, UnusedWord)
{
    return kErrBadSelector;
}
// Answers its second word unchanged.
std::uintptr_t CPlugIn::Slot31(UnusedWord, std::uintptr_t second)
{
    return second;
}
HostResult16 CPlugIn::Slot32(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugIn::Slot33(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugIn::Slot34(UnusedWord)
{
    return kErrBadSelector;
}
void CPlugIn::Slot35(UnusedWord, unsigned char* text)
{
    WriteEmptyText(text);
}
HostResult16 CPlugIn::Slot36()
{
    return 0;
}
HostResult16 CPlugIn::Slot37()
{
    return 0;
}
HostResult16 CPlugIn::Slot38()
{
    return 0;
}
HostResult16 CPlugIn::Slot39()
{
    return 0;
}
void CPlugIn::Slot40()
{
}
HostResult16 CPlugIn::Slot41()
{
    return 0;
}
FourCharCode CPlugIn::Slot42(UnusedWord)
{
    return kBlankCode;
}
void CPlugIn::Slot43(UnusedWord, unsigned char* text)
{
    WriteEmptyText(text);
}
HostResult16 CPlugIn::Slot44(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot45(UnusedWord, UnusedWord)
{
    return kErrForeignChunk;
}
HostResult16 CPlugIn::Slot46(UnusedWord, UnusedWord)
{
    return kErrForeignChunk;
}
bool CPlugIn::Slot47(UnusedWord)
{
    return false;
}
HostResult16 CPlugIn::Slot48(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot49(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot50(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot51(UnusedWord, UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot52(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot53(UnusedWord)
{
    return 0;
}
HostResult16 CPlugIn::Slot54(UnusedWord)
{
    return 0;
}

HostResult16 CPlugIn::PublishPlugIn()
{
    return AnswerAsCode([this] { Publish(); });
}

HostResult16 CPlugIn::SendUpdateBracket(std::uint32_t begin)
{
    // The engine's truth value is its low byte.
    return AnswerAsCode([this, begin] { SendBracket((begin & 0xFFu) != 0); });
}

HostResult16 CPlugIn::Slot57(UnusedWord, UnusedWord, std::int32_t* out)
{
    WriteZero(out);
    return 0;
}
HostResult16 CPlugIn::Slot58(UnusedWord, UnusedWord, std::int32_t* out)
{
    WriteZero(out);
    return 0;
}
HostResult16 CPlugIn::Slot59(UnusedWord)
{
    return 0;
}
// Zeroes bytes 32 through 51 of the record, so a non-null record must hold at least 52 bytes.
HostResult16 CPlugIn::Slot60(unsigned char* record)
{
    if (record)
        std::memset(record + kClearedOffset, 0, kClearedBytes);
    return 0;
}
HostResult16 CPlugIn::Slot61(std::int32_t* out)
{
    // The out value is zeroed even though the slot answers kErrGroupMissing.
    WriteZero(out);
    return kErrGroupMissing;
}

CPlugInPort* CPlugIn::DefaultPort()
{
    return nullptr;
}

void* CPlugIn::DefaultControl()
{
    return nullptr;
}

void* CPlugIn::DefaultUserInterface()
{
    return nullptr;
}

bool CPlugIn::CanChangeInputCount()
{
    return false;
}

CPlugInPort* CPlugIn::NewInput(std::int32_t n)
{
    try
    {
        // A failed allocation gives null through nothrow, and any exception from the constructor
        // becomes null too. A port that is built has already joined the owner's inputs.
        return new (std::nothrow) CPlugInInput(this, n);
    }
    catch (...)
    {
        return nullptr;
    }
}

bool CPlugIn::CanChangeOutputCount()
{
    return false;
}

CPlugInPort* CPlugIn::NewOutput(std::int32_t n)
{
    try
    {
        return new (std::nothrow) CPlugInOutput(this, n);
    }
    catch (...)
    {
        return nullptr;
    }
}

HostResult16 CPlugIn::SetPortCount(PortSide side, std::int32_t count)
{
    // A negative count answers 0 and changes nothing. Because both CanChange methods answer false
    // here, any count other than the current one answers the fixed-format error, and an equal
    // count goes straight to publishing.
    const bool inputs = side == PortSide::kInput;
    CSet& ports = inputs ? mInputs : mOutputs;
    if (count < 0)
        return 0;
    const bool canChange = inputs ? CanChangeInputCount() : CanChangeOutputCount();
    if (count != ports.Count() && !canChange)
        return inputs ? kErrInputFormatFixed : kErrOutputFormatFixed;
    // Numbers continue from the current count. Each new port adds itself to the set, so with 2
    // ports and count 4, ports 3 and 4 are made. If one cannot be made, the ports made before it
    // stay.
    for (std::int32_t number = ports.Count() + 1; number <= count; ++number)
    {
        CPlugInPort* port = inputs ? NewInput(number) : NewOutput(number);
        if (!port)
            return kErrNullOutput;
    }
    // Shrinks from the highest number down until exactly count ports remain.
    while (ports.Count() > count)
    {
        const std::int32_t last = ports.Count();
        CPlugInPort* port = inputs ? InputAt(last) : OutputAt(last);
        // InputAt and OutputAt fall back to the default port, so the Contains check makes sure
        // only a member of this set is removed.
        if (!port || !ports.Contains(port))
            return kErrNullOutput;
        ports.Remove(port);
        port->DeletingDestructor(DOA::kDeleteFreesMemory);
    }
    // The set is republished after any change, and the publish answer becomes the slot's answer.
    return PublishPlugIn();
}

void CPlugIn::SendBracket(bool begin)
{
    CHostObjectMessage message;
    message.Append(begin ? kBeginUpdate : kEndUpdate);
    message.SendAbout(this);
}

void CPlugIn::Publish()
{
    // Data blocks are collected across all workers before the bracket opens, so they can be
    // described after the ports and workers.
    CSet dataBlocks;
    for (CSet::Cursor cursor(mWorkers); cursor.Valid(); cursor.Advance())
        dataBlocks.AddAll(static_cast<CPlugInWorker*>(cursor.Value())->DataBlocks());

    SendBracket(/*begin=*/true);
    for (const CSet* ports : {&mInputs, &mOutputs})
        for (CSet::Cursor cursor(*ports); cursor.Valid(); cursor.Advance())
            static_cast<CPlugInPort*>(cursor.Value())->Describe();
    for (CSet::Cursor cursor(mWorkers); cursor.Valid(); cursor.Advance())
        static_cast<CPlugInWorker*>(cursor.Value())->Describe();
    for (CSet::Cursor cursor(dataBlocks); cursor.Valid(); cursor.Advance())
        static_cast<CPlugInData*>(cursor.Value())->Describe();

    // The plug-in's own message comes after every part it lists has been described. It carries the
    // five record words, then the inputs, outputs and workers lists.
    CHostObjectMessage message;
    message.Append(kDescription);
    for (std::uint32_t word :
         {mRecord.makerID, mRecord.productID, mRecord.typeID, mRecord.hostData, mRecord.instanceID})
        message.Append(word);
    AppendList(message, mInputs);
    AppendList(message, mOutputs);
    AppendList(message, mWorkers);
    message.SendAbout(this);
    SendBracket(/*begin=*/false);
}

// ---- CPlugInPort

void* CPlugInPort::DeletingDestructor(unsigned int flags)
{
    if (flags & DOA::kDeleteFreesMemory)
        delete this;
    else
        this->~CPlugInPort();
    return this;
}

bool CPlugInPort::IsConnected()
{
    // Any non-zero state counts as connected, so Connect(0) has the same effect as Disconnect.
    return mConnection != 0;
}

bool CPlugInPort::Slot2()
{
    return true;
}

HostResult16 CPlugInPort::Connect(std::int32_t state)
{
    mConnection = state;
    return 0;
}

HostResult16 CPlugInPort::Disconnect()
{
    mConnection = 0;
    return 0;
}

HostResult16 CPlugInPort::Slot5(std::int32_t* out1, std::int32_t* out2)
{
    WriteZero(out1);
    WriteZero(out2);
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot6()
{
    return 0;
}
HostResult16 CPlugInPort::Slot7(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot8(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot9(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot10(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot11(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot12(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot13(UnusedWord)
{
    return kErrBadSelector;
}
HostResult16 CPlugInPort::Slot14()
{
    return 0;
}
void CPlugInPort::Slot15()
{
}

HostResult16 CPlugInPort::DescribePort()
{
    return AnswerAsCode([this] { Describe(); });
}

void CPlugInPort::Describe()
{
    // The message holds the description word, the owner's address and the port number.
    CHostObjectMessage message;
    message.Append(kDescription);
    message.AppendAddress(mOwner);
    message.Append(static_cast<MessageWord>(mNumber));
    message.SendAbout(this);
}

// With n 0, the number is taken before the port joins the set: an owner with 2 inputs gives number
// 3.
CPlugInInput::CPlugInInput(CPlugIn* owner, std::int32_t n) : CPlugInPort(owner, n != 0 ? n : owner->GetInputCount() + 1)
{
    owner->Inputs().Add(this);
    RegisterHostObject(this, HostObjectKind::kInputPort);
}

CPlugInInput::~CPlugInInput()
{
    // Owner is null when the plug-in's destructor has detached the port, so the set it left behind
    // is not touched.
    if (Owner())
        Owner()->Inputs().Remove(this);
    UnregisterHostObject(this);
}

CPlugInOutput::CPlugInOutput(CPlugIn* owner, std::int32_t n)
    : CPlugInPort(owner, n != 0 ? n : owner->GetOutputCount() + 1)
{
    owner->Outputs().Add(this);
    RegisterHostObject(this, HostObjectKind::kOutputPort);
}

CPlugInOutput::~CPlugInOutput()
{
    if (Owner())
        Owner()->Outputs().Remove(this);
    UnregisterHostObject(this);
}

// ---- CPlugInWorker

CPlugInWorker::CPlugInWorker(CPlugIn* owner, NativeRenderProc callback, const char* name)
    : mOwner(owner), mCallback(callback), mName(name)
{
    // Joining the owner's set is what lets Publish find this worker's data blocks.
    owner->Workers().Add(this);
    RegisterHostObject(this, HostObjectKind::kWorker);
}

CPlugInWorker::~CPlugInWorker()
{
    // Null after the plug-in's destructor detached this worker.
    if (mOwner)
        mOwner->Workers().Remove(this);
    UnregisterHostObject(this);
}

void* CPlugInWorker::DeletingDestructor(unsigned int flags)
{
    if (flags & DOA::kDeleteFreesMemory)
        delete this;
    else
        this->~CPlugInWorker();
    return this;
}

HostResult16 CPlugInWorker::DescribeWorker()
{
    return AnswerAsCode([this] { Describe(); });
}

void CPlugInWorker::Describe()
{
    // The message holds the description word, the callback address and the list count 4. Then come
    // the data-block, input, output and fourth lists in that order, the name's address and a zero
    // word.
    CHostObjectMessage message;
    message.Append(kDescription);
    message.AppendAddress(reinterpret_cast<const void*>(mCallback));
    // The count must stay equal to the number of lists appended below.
    message.Append(kWorkerListCount);
    for (const CSet* list : {&mDataBlocks, &mInputs, &mOutputs, &mFourth})
        AppendList(message, *list);
    message.AppendAddress(mName);
    message.Append(mZero);
    message.SendAbout(this);
}
