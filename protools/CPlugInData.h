// Data blocks a native plug-in shares with the host's engine. A
// CSmartStructure is a record laid out at run time: a derived class
// declares its fields in its constructor, each taking the record's size so
// far as its offset. A CPlugInData keeps a local copy of the record and,
// once the engine has stored the address of its own copy in the block,
// writes through to it.
//
// The engine calls these objects through their tables with the 32-bit
// Windows member-function convention; slot 0 is one deleting destructor
// taking a flags word. No slot lets an exception reach the engine: a read
// that fails answers 0, a write that fails changes nothing.
//
// Every operation runs on [host] calls, but for the reads and writes the
// render road may make ([audio] once the local record exists: they then
// neither allocate nor lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/CSet.h"
#include "protools/HostCall.h"

class CSmartStructure;

// One field of a run-time record: its offset and the structure declaring it.
struct CSmartField
{
    std::uint32_t offset;
    CSmartStructure* owner;
};

class CSmartStructure
{
public:
    CSmartStructure(const CSmartStructure&) = delete;
    CSmartStructure& operator=(const CSmartStructure&) = delete;

    // Slot 0: destroys the object; frees it when flags has bit 0.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags);
    // Slots 1-5: declare a field of 1, 8, 4 (32-bit), 4 (float) and pointer
    // width: offset := the record size, owner := owner; the size grows by
    // the width.
    virtual void PT_THISCALL DeclareByte(CSmartField* field, CSmartStructure* owner);
    virtual void PT_THISCALL DeclareDouble(CSmartField* field, CSmartStructure* owner);
    virtual void PT_THISCALL DeclareLong(CSmartField* field, CSmartStructure* owner);
    virtual void PT_THISCALL DeclareFloat(CSmartField* field, CSmartStructure* owner);
    virtual void PT_THISCALL DeclarePointer(CSmartField* field, CSmartStructure* owner);
    // Slot 6: answers its first argument.
    virtual std::uintptr_t PT_THISCALL Slot6(std::uintptr_t first, std::uintptr_t, std::uintptr_t);
    // Slots 7-10: read a field (here 0).
    virtual double PT_THISCALL ReadDouble(CSmartField field);
    virtual float PT_THISCALL ReadFloat(CSmartField field);
    virtual std::int32_t PT_THISCALL ReadLong(CSmartField field);
    virtual void* PT_THISCALL ReadPointer(CSmartField field);
    // Slot 11: does nothing.
    virtual void PT_THISCALL Slot11(std::uintptr_t, std::uintptr_t);
    // Slots 12-15: write a field (here nothing).
    virtual void PT_THISCALL WriteDouble(const CSmartField* field, double value);
    virtual void PT_THISCALL WriteFloat(const CSmartField* field, float value);
    virtual void PT_THISCALL WriteLong(const CSmartField* field, std::int32_t value);
    virtual void PT_THISCALL WritePointer(const CSmartField* field, void* value);

    // [host] The record's size in bytes so far.
    std::uint32_t RecordSize() const { return mRecordSize; }
    // [host] The most recently constructed structure, which the fields of a
    // derived class's constructor are declared against; null once it is gone.
    static CSmartStructure* CurrentStructure();

protected:
    // [host] Record size 0; becomes the current structure.
    CSmartStructure();
    // The C++ destructor is no slot: derived classes own the ones after
    // slot 15.
    ~CSmartStructure();

private:
    void Declare(CSmartField* field, CSmartStructure* owner, std::uint32_t width);

    CSet mUnused;
    std::uint32_t mRecordSize = 0;
};

class CPlugInData : public CSmartStructure
{
public:
    // [host, allocates] Registers as a data block.
    CPlugInData();

    void* PT_THISCALL DeletingDestructor(unsigned int flags) override;
    double PT_THISCALL ReadDouble(CSmartField field) override;
    float PT_THISCALL ReadFloat(CSmartField field) override;
    std::int32_t PT_THISCALL ReadLong(CSmartField field) override;
    void* PT_THISCALL ReadPointer(CSmartField field) override;
    void PT_THISCALL WriteDouble(const CSmartField* field, double value) override;
    void PT_THISCALL WriteFloat(const CSmartField* field, float value) override;
    void PT_THISCALL WriteLong(const CSmartField* field, std::int32_t value) override;
    void PT_THISCALL WritePointer(const CSmartField* field, void* value) override;
    // Slot 16: the block's kind, 0.
    virtual std::int32_t PT_THISCALL DataKind();
    // Slot 17: sends the block's description; when the engine stored the
    // address of its copy, copies the local record there. 0, or the code
    // of a failure.
    virtual HostResult16 PT_THISCALL DescribeData();
    // Slot 18: when both records exist, copies the local one over the
    // engine's.
    virtual void PT_THISCALL CopyToShared();

    // [host] Unregisters and frees the local record.
    virtual ~CPlugInData();

    // [host, allocates] DescribeData, throwing CDAEError on failure.
    void Describe();
    // [host, allocates] Reads or writes a field, throwing CDAEError: kErrNoSuchPort
    // for a record of size 0 or a field outside it, kErrOutOfMemory when the local
    // record cannot be allocated.
    template <class T>
    T Read(const CSmartField& field);
    template <class T>
    void Write(const CSmartField& field, T value);

    // [host] The records: the engine's copy (null until it supplies one)
    // and the local one (null until first used).
    const void* SharedRecord() const { return mShared; }
    const void* LocalRecord() const { return mLocal; }

private:
    // The local record (allocated on first use) and a field's place in it.
    unsigned char* FieldAddress(const CSmartField& field, std::size_t width);

    unsigned char* mShared = nullptr;
    unsigned char* mLocal = nullptr;
    std::uint32_t mLocalSize = 0;
};

#if PT_HOST_ABI
static_assert(sizeof(CSmartField) == 8, "a field is its offset and its owner");
#endif
