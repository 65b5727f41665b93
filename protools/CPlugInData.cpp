/*
 * Implements records laid out at run time and the data blocks that mirror them for the engine. A
 * derived constructor declares fields through the Declare slots, each taking the current record
 * size as its offset, so declaration order fixes the layout. CPlugInData allocates its local
 * record on the first read or write, sized to the record as declared by then. Once the engine has
 * stored its copy's address in mShared during Describe, every access goes through that copy as
 * well. Engine-facing reads and writes never let an exception escape: a read answers zero and a
 * write changes nothing.
 */
#include "protools/CPlugInData.h"

#include <cstring>
#include <new>

#include "protools/CDAEError.h"
#include "protools/CUnknown.h"
#include "protools/HostObjectService.h"

namespace
{
// Set by every CSmartStructure constructor and cleared only by the destructor of the structure it
// still points at.
CSmartStructure* gCurrentStructure = nullptr;

// The description's words.
constexpr MessageWord kDescription = 1;
// The same word is sent as the kind in Describe and answered by DataKind.
constexpr MessageWord kDataKind = 0;

// Runs a read at a face the engine calls: 0 when it fails.
template <class T, class Body>
T ReadOrZero(Body body)
{
    // Any exception, including CDAEError from FieldAddress, becomes a value-initialised T: 0.0, 0
    // or null.
    try
    {
        return body();
    }
    catch (...)
    {
        return T{};
    }
}

// Runs a write at a face the engine calls: nothing when it fails.
template <class Body>
void WriteOrNothing(Body body)
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}
} // namespace

// ---- CSmartStructure

CSmartStructure::CSmartStructure()
{
    // The most recent construction wins, so nested or successive structures replace one another
    // here.
    gCurrentStructure = this;
}

CSmartStructure::~CSmartStructure()
{
    // Clears the global only if this structure is still current, so destroying an older structure
    // does not drop a newer one.
    if (gCurrentStructure == this)
        gCurrentStructure = nullptr;
}

CSmartStructure* CSmartStructure::CurrentStructure()
{
    return gCurrentStructure;
}

void* CSmartStructure::DeletingDestructor(unsigned int flags)
{
    // Runs the destructor explicitly, then frees the memory only when the flag bit is set; without
    // it the caller keeps the storage.
    this->~CSmartStructure();
    if (flags & DOA::kDeleteFreesMemory)
        ::operator delete(this);
    return this;
}

void CSmartStructure::Declare(CSmartField* field, CSmartStructure* owner, std::uint32_t width)
{
    // A null field is ignored and the record does not grow.
    if (!field)
        return;
    // Offsets are packed with no alignment padding: declaring a byte and then a double gives
    // offsets 0 and 1 and a record size of 9.
    field->offset = mRecordSize;
    field->owner = owner;
    mRecordSize += width;
}

void CSmartStructure::DeclareByte(CSmartField* field, CSmartStructure* owner)
{
    Declare(field, owner, 1);
}
void CSmartStructure::DeclareDouble(CSmartField* field, CSmartStructure* owner)
{
    Declare(field, owner, sizeof(double));
}
void CSmartStructure::DeclareLong(CSmartField* field, CSmartStructure* owner)
{
    Declare(field, owner, sizeof(std::int32_t));
}
void CSmartStructure::DeclareFloat(CSmartField* field, CSmartStructure* owner)
{
    Declare(field, owner, sizeof(float));
}
void CSmartStructure::DeclarePointer(CSmartField* field, CSmartStructure* owner)
{
    Declare(field, owner, sizeof(void*));
}

std::uintptr_t CSmartStructure::Slot6(std::uintptr_t first, std::uintptr_t, std::uintptr_t)
{
    return first;
}

// The base structure has no storage, so its reads answer zero and its writes below discard the
// value.
double CSmartStructure::ReadDouble(CSmartField)
{
    return 0.0;
}
float CSmartStructure::ReadFloat(CSmartField)
{
    return 0.0f;
}
std::int32_t CSmartStructure::ReadLong(CSmartField)
{
    return 0;
}
void* CSmartStructure::ReadPointer(CSmartField)
{
    return nullptr;
}
void CSmartStructure::Slot11(std::uintptr_t, std::uintptr_t)
{
}
void CSmartStructure::WriteDouble(const CSmartField*, double)
{
}
void CSmartStructure::WriteFloat(const CSmartField*, float)
{
}
void CSmartStructure::WriteLong(const CSmartField*, std::int32_t)
{
}
void CSmartStructure::WritePointer(const CSmartField*, void*)
{
}

// ---- CPlugInData

CPlugInData::CPlugInData()
{
    // Paired with UnregisterHostObject in the destructor.
    RegisterHostObject(this, HostObjectKind::kDataBlock);
}

CPlugInData::~CPlugInData()
{
    UnregisterHostObject(this);
    // Allocated with array new in FieldAddress; still null if no field was ever read or written.
    delete[] mLocal;
}

void* CPlugInData::DeletingDestructor(unsigned int flags)
{
    // delete this runs the virtual destructor and frees the memory; otherwise only the destructor
    // runs.
    if (flags & DOA::kDeleteFreesMemory)
        delete this;
    else
        this->~CPlugInData();
    return this;
}

unsigned char* CPlugInData::FieldAddress(const CSmartField& field, std::size_t width)
{
    // The local record is created on first access, sized to the record as declared at that moment.
    // Fields declared later fall outside it and fail the bound check below.
    if (!mLocal)
    {
        // A record with no declared fields has nothing to allocate and is reported as
        // kErrNoSuchPort.
        if (RecordSize() == 0)
            throw CDAEError(kErrNoSuchPort);
        // The trailing () zero-fills the record, so a field read before any write answers 0.
        mLocal = new (std::nothrow) unsigned char[RecordSize()]();
        if (!mLocal)
            throw CDAEError(kErrOutOfMemory);
        mLocalSize = RecordSize();
    }
    // Fields come from the engine too: only whole fields inside the record.
    if (field.offset > mLocalSize || width > mLocalSize - field.offset)
        throw CDAEError(kErrNoSuchPort);
    return mLocal + field.offset;
}

template <class T>
T CPlugInData::Read(const CSmartField& field)
{
    unsigned char* local = FieldAddress(field, sizeof(T));
    // When the engine's copy exists, its bytes for the field are first copied into the local
    // record, and the value is then read from there.
    if (mShared)
        std::memcpy(local, mShared + field.offset, sizeof(T));
    T value;
    // memcpy is used rather than a cast because packed offsets carry no alignment.
    std::memcpy(&value, local, sizeof(T));
    return value;
}

template <class T>
void CPlugInData::Write(const CSmartField& field, T value)
{
    unsigned char* local = FieldAddress(field, sizeof(T));
    // Writes through to the engine's copy first, then keeps the local record in step.
    if (mShared)
        std::memcpy(mShared + field.offset, &value, sizeof(T));
    std::memcpy(local, &value, sizeof(T));
}

// Explicit instantiations for the four widths the slots use.
template double CPlugInData::Read<double>(const CSmartField&);
template float CPlugInData::Read<float>(const CSmartField&);
template std::int32_t CPlugInData::Read<std::int32_t>(const CSmartField&);
template void* CPlugInData::Read<void*>(const CSmartField&);
template void CPlugInData::Write<double>(const CSmartField&, double);
template void CPlugInData::Write<float>(const CSmartField&, float);
template void CPlugInData::Write<std::int32_t>(const CSmartField&, std::int32_t);
template void CPlugInData::Write<void*>(const CSmartField&, void*);

double CPlugInData::ReadDouble(CSmartField field)
{
    return ReadOrZero<double>([&] { return Read<double>(field); });
}
float CPlugInData::ReadFloat(CSmartField field)
{
    return ReadOrZero<float>([&] { return Read<float>(field); });
}
std::int32_t CPlugInData::ReadLong(CSmartField field)
{
    return ReadOrZero<std::int32_t>([&] { return Read<std::int32_t>(field); });
}
void* CPlugInData::ReadPointer(CSmartField field)
{
    return ReadOrZero<void*>([&] { return Read<void*>(field); });
}

void CPlugInData::WriteDouble(const CSmartField* field, double value)
{
    // A null field pointer is ignored; a failure in FieldAddress leaves both records unchanged.
    if (field)
        WriteOrNothing([&] { Write(*field, value); });
}
void CPlugInData::WriteFloat(const CSmartField* field, float value)
{
    if (field)
        WriteOrNothing([&] { Write(*field, value); });
}
void CPlugInData::WriteLong(const CSmartField* field, std::int32_t value)
{
    if (field)
        WriteOrNothing([&] { Write(*field, value); });
}
void CPlugInData::WritePointer(const CSmartField* field, void* value)
{
    if (field)
        WriteOrNothing([&] { Write(*field, value); });
}

std::int32_t CPlugInData::DataKind()
{
    return static_cast<std::int32_t>(kDataKind);
}

HostResult16 CPlugInData::DescribeData()
{
    // AnswerAsCode turns any exception from Describe into the result code.
    return AnswerAsCode([this] { Describe(); });
}

void CPlugInData::Describe()
{
    // Kept so a change to mShared made while the engine handles the message can be detected.
    const unsigned char* before = mShared;
    CHostObjectMessage message;
    message.Append(kDescription);
    message.Append(kDataKind);
    message.Append(RecordSize());
    // Passes mShared's address so the engine can store its copy's address in it during SendAbout.
    message.AppendAddress(&mShared);
    message.SendAbout(this);
    // Only a newly supplied engine copy is seeded from the local record; a repeat description with
    // the same address leaves the engine's bytes alone.
    if (mShared != before)
        CopyToShared();
}

void CPlugInData::CopyToShared()
{
    // Copies mLocalSize bytes, which is the record size at allocation time rather than the current
    // RecordSize.
    if (mShared && mLocal)
        std::memcpy(mShared, mLocal, mLocalSize);
}
