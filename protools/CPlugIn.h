// Native plug-in objects: how the host's native audio engine knows a plug-in.
// A plug-in holds its input and output ports and its workers (each with a
// render callback and the data blocks it shares with the engine); each
// object registers with the host's object service for its life and
// describes itself in messages (PublishPlugIn).
//
// The engine calls these objects through their tables, with the 32-bit
// Windows member-function convention, so the slot order, the argument
// words and the answers are fixed. Slot 0 is one deleting destructor taking
// a flags word; the C++ destructor stands after the host's slots. No slot
// lets an exception reach the engine: where an operation fails it answers
// its code, a null object or 0.
//
// Every operation runs on [host] calls: the host's thread that builds,
// publishes and tears down native processing.
#pragma once

#include <cstdint>

#include "protools/CSet.h"
#include "protools/HostCall.h"
#include "protools/HostObjectService.h"

class CPlugInPort;
class CPlugInWorker;

// The record a native plug-in copies at construction: five words.
struct SNativePlugInRecord
{
    std::uint32_t makerID;
    std::uint32_t productID;
    std::uint32_t typeID;
    std::uint32_t hostData;
    std::uint32_t instanceID;
};

// The worker's render callback: (render context, render information).
using NativeRenderProc = void(PT_STDCALL*)(void* context, void* information);

// A word the engine passes that this module does not read.
using UnusedWord = std::uintptr_t;

class CPlugIn
{
public:
    // [host, allocates] Copies the record (zeros for null) and registers as
    // a native plug-in.
    explicit CPlugIn(const SNativePlugInRecord* record);
    CPlugIn(const CPlugIn&) = delete;
    CPlugIn& operator=(const CPlugIn&) = delete;

    // Slot 0: destroys the object; frees it when flags has bit 0.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags);
    // Slot 1: copies the record into out; answers out.
    virtual SNativePlugInRecord* PT_THISCALL GetRecord(SNativePlugInRecord* out);
    // Slots 2-10: ports, controls, user interface. Counts and the n-th
    // member from 1; a number outside the set answers the default (null).
    virtual std::int32_t PT_THISCALL GetInputCount();
    virtual HostResult16 PT_THISCALL SetInputCount(std::int32_t count);
    virtual CPlugInPort* PT_THISCALL InputAt(std::int32_t n);
    virtual std::int32_t PT_THISCALL GetOutputCount();
    virtual HostResult16 PT_THISCALL SetOutputCount(std::int32_t count);
    virtual CPlugInPort* PT_THISCALL OutputAt(std::int32_t n);
    virtual std::int32_t PT_THISCALL GetControlCount();
    virtual void* PT_THISCALL ControlAt(std::int32_t n);
    virtual void* PT_THISCALL GetUserInterface();
    // Slots 11-54: operations the module does not serve. Text objects get
    // an empty text, out values 0.
    virtual HostResult16 PT_THISCALL Slot11();
    virtual HostResult16 PT_THISCALL Slot12(UnusedWord);
    virtual void PT_THISCALL Slot13(UnusedWord, unsigned char* text);
    virtual void PT_THISCALL Slot14(UnusedWord, std::int32_t* out);
    virtual HostResult16 PT_THISCALL Slot15(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot16(UnusedWord, UnusedWord);
    virtual bool PT_THISCALL Slot17();
    virtual void PT_THISCALL Slot18();
    virtual void PT_THISCALL Slot19(UnusedWord, UnusedWord, UnusedWord);
    virtual void PT_THISCALL Slot20(UnusedWord);
    virtual void PT_THISCALL Slot21(UnusedWord, UnusedWord, UnusedWord);
    virtual void PT_THISCALL Slot22();
    virtual void PT_THISCALL Slot23(UnusedWord, UnusedWord);
    virtual HostResult16 PT_THISCALL Slot24();
    virtual HostResult16 PT_THISCALL Slot25(UnusedWord, UnusedWord);
    virtual bool PT_THISCALL Slot26(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot27(UnusedWord, UnusedWord);
    virtual bool PT_THISCALL Slot28(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot29();
    virtual HostResult16 PT_THISCALL Slot30(UnusedWord, UnusedWord);
    virtual std::uintptr_t PT_THISCALL Slot31(UnusedWord, std::uintptr_t second);
    virtual HostResult16 PT_THISCALL Slot32(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot33(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot34(UnusedWord);
    virtual void PT_THISCALL Slot35(UnusedWord, unsigned char* text);
    virtual HostResult16 PT_THISCALL Slot36();
    virtual HostResult16 PT_THISCALL Slot37();
    virtual HostResult16 PT_THISCALL Slot38();
    virtual HostResult16 PT_THISCALL Slot39();
    virtual void PT_THISCALL Slot40();
    virtual HostResult16 PT_THISCALL Slot41();
    virtual FourCharCode PT_THISCALL Slot42(UnusedWord);
    virtual void PT_THISCALL Slot43(UnusedWord, unsigned char* text);
    virtual HostResult16 PT_THISCALL Slot44(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot45(UnusedWord, UnusedWord);
    virtual HostResult16 PT_THISCALL Slot46(UnusedWord, UnusedWord);
    virtual bool PT_THISCALL Slot47(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot48(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot49(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot50(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot51(UnusedWord, UnusedWord);
    virtual HostResult16 PT_THISCALL Slot52(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot53(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot54(UnusedWord);
    // Slot 55: describes the plug-in, its ports, workers and data blocks
    // between a begin and an end of an update. 0, or the code of a failure.
    virtual HostResult16 PT_THISCALL PublishPlugIn();
    // Slot 56: sends the begin (low byte non-zero) or end of an update.
    virtual HostResult16 PT_THISCALL SendUpdateBracket(std::uint32_t begin);
    // Slots 57-61.
    virtual HostResult16 PT_THISCALL Slot57(UnusedWord, UnusedWord, std::int32_t* out);
    virtual HostResult16 PT_THISCALL Slot58(UnusedWord, UnusedWord, std::int32_t* out);
    virtual HostResult16 PT_THISCALL Slot59(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot60(unsigned char* record);
    virtual HostResult16 PT_THISCALL Slot61(std::int32_t* out);
    // Slots 62-64: the defaults of a plug-in type; this module's plug-ins
    // have no type, so null.
    virtual CPlugInPort* PT_THISCALL DefaultPort();
    virtual void* PT_THISCALL DefaultControl();
    virtual void* PT_THISCALL DefaultUserInterface();
    // Slots 65-68: port counts are fixed here; new ports numbered n (0: the
    // next number), null when none can be made.
    virtual bool PT_THISCALL CanChangeInputCount();
    virtual CPlugInPort* PT_THISCALL NewInput(std::int32_t n);
    virtual bool PT_THISCALL CanChangeOutputCount();
    virtual CPlugInPort* PT_THISCALL NewOutput(std::int32_t n);

    // [host] Unregisters; deletes the ports still in its sets and lets go
    // of the workers still in it.
    virtual ~CPlugIn();

    // [host] The members, for the ports and workers that join and leave.
    CSet& Inputs() { return mInputs; }
    CSet& Outputs() { return mOutputs; }
    CSet& Workers() { return mWorkers; }
    const SNativePlugInRecord& Record() const { return mRecord; }

    // [host, allocates] PublishPlugIn and SendUpdateBracket, throwing
    // CDAEError on failure.
    void Publish();
    void SendBracket(bool begin);

private:
    enum class PortSide
    {
        kInput,
        kOutput
    };
    HostResult16 SetPortCount(PortSide side, std::int32_t count);

    SNativePlugInRecord mRecord;
    const void* mPlugInType = nullptr; // none in this module
    CSet mInputs;
    CSet mOutputs;
    CSet mControls;                 // none in this module
    void* mUserInterface = nullptr; // none in this module
    CSet mWorkers;
};

// An audio port of a native plug-in: its connection state, its owner and
// its number (from 1).
class CPlugInPort
{
public:
    CPlugInPort(const CPlugInPort&) = delete;
    CPlugInPort& operator=(const CPlugInPort&) = delete;

    // Slot 0: destroys the port; frees it when flags has bit 0.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags);
    // Slot 1: true when connected.
    virtual bool PT_THISCALL IsConnected();
    // Slot 2: true.
    virtual bool PT_THISCALL Slot2();
    // Slots 3, 4: the connection state := state, or 0; answer 0.
    virtual HostResult16 PT_THISCALL Connect(std::int32_t state);
    virtual HostResult16 PT_THISCALL Disconnect();
    // Slots 5-15: not served.
    virtual HostResult16 PT_THISCALL Slot5(std::int32_t* out1, std::int32_t* out2);
    virtual HostResult16 PT_THISCALL Slot6();
    virtual HostResult16 PT_THISCALL Slot7(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot8(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot9(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot10(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot11(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot12(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot13(UnusedWord);
    virtual HostResult16 PT_THISCALL Slot14();
    virtual void PT_THISCALL Slot15();
    // Slot 16: sends the port's description. 0, or the code of a failure.
    virtual HostResult16 PT_THISCALL DescribePort();

    // [host] Leaves its owner's set and unregisters.
    virtual ~CPlugInPort() = default;

    // [host]
    CPlugIn* Owner() const { return mOwner; }
    std::int32_t Number() const { return mNumber; }
    // [host] Forgets the owner, which is going away.
    void DetachFromOwner() { mOwner = nullptr; }
    // [host, allocates] DescribePort, throwing CDAEError on failure.
    void Describe();

protected:
    CPlugInPort(CPlugIn* owner, std::int32_t number) : mOwner(owner), mNumber(number) {}

private:
    std::int32_t mConnection = 0;
    CPlugIn* mOwner;
    std::int32_t mNumber;
};

class CPlugInInput : public CPlugInPort
{
public:
    // [host, allocates] Numbered n (0: the owner's input count + 1); joins
    // the owner's inputs and registers as an input port.
    CPlugInInput(CPlugIn* owner, std::int32_t n);
    ~CPlugInInput() override;
};

class CPlugInOutput : public CPlugInPort
{
public:
    // [host, allocates] As an input, on the owner's outputs.
    CPlugInOutput(CPlugIn* owner, std::int32_t n);
    ~CPlugInOutput() override;
};

// A worker: the render callback the engine calls, the ports and data blocks
// it works on, and the address of its name.
class CPlugInWorker
{
public:
    // [host, allocates] Joins the owner's workers and registers as a worker.
    CPlugInWorker(CPlugIn* owner, NativeRenderProc callback, const char* name);
    CPlugInWorker(const CPlugInWorker&) = delete;
    CPlugInWorker& operator=(const CPlugInWorker&) = delete;

    // Slot 0: destroys the worker; frees it when flags has bit 0.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags);
    // Slot 1: sends the worker's description. 0, or the code of a failure.
    virtual HostResult16 PT_THISCALL DescribeWorker();

    // [host] Leaves its owner's set and unregisters.
    virtual ~CPlugInWorker();

    // [host] Its lists.
    CSet& DataBlocks() { return mDataBlocks; }
    CSet& Inputs() { return mInputs; }
    CSet& Outputs() { return mOutputs; }
    NativeRenderProc Callback() const { return mCallback; }
    // [host] Forgets the owner, which is going away.
    void DetachFromOwner() { mOwner = nullptr; }
    // [host, allocates] DescribeWorker, throwing CDAEError on failure.
    void Describe();

private:
    CSet mDataBlocks;
    CSet mInputs;
    CSet mOutputs;
    CSet mFourth; // empty in this module
    CPlugIn* mOwner;
    NativeRenderProc mCallback;
    const char* mName;
    std::uint32_t mZero = 0;
};

#if PT_HOST_ABI
static_assert(sizeof(SNativePlugInRecord) == 20, "the plug-in record is five words");
#endif
