// Reference-counted base through which the host holds the group, type and
// process objects as interfaces. The host calls these through interface
// pointers, so their virtual tables are laid out as the host's compiler
// lays them out: QueryInterface, AddRef and Release with the standard
// calling convention and the object as first argument, then one deleting
// destructor slot taking a flags word in the object register (bit 0: free
// the memory). No C++ virtual destructor stands in these interfaces: g++
// would give it two slots.
#pragma once

#include <cstdint>

#include "protools/HostCall.h"

namespace DOA
{

// A 16-byte interface id as COM lays it out.
struct InterfaceId
{
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(InterfaceId) == 16, "an interface id is 16 bytes");

// {00000000-0000-0000-C000-000000000046}
extern const InterfaceId kIID_IUnknown;

// [any thread, lock-free] True when the two ids hold the same 16 bytes.
bool SameInterfaceId(const InterfaceId& a, const InterfaceId& b);

// Bit of the deleting destructor's flags word that frees the memory.
constexpr unsigned int kDeleteFreesMemory = 1;

class IUnknown
{
public:
    // [host] 0 and the interface, or E_NOINTERFACE and null.
    virtual std::int32_t PT_STDCALL QueryInterface(const InterfaceId* iid, void** out) = 0;
    // [host] The new count.
    virtual std::uint32_t PT_STDCALL AddRef() = 0;
    // [host] The new count; 0 after the object was destroyed.
    virtual std::uint32_t PT_STDCALL Release() = 0;
    // [host] Destroys the object; frees it when flags has kDeleteFreesMemory.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags) = 0;

protected:
    ~IUnknown() = default;
};

class INondelegatingUnknown
{
public:
    // [host] As IUnknown::QueryInterface, on the object itself.
    virtual std::int32_t PT_STDCALL NondelegatingQueryInterface(const InterfaceId* iid, void** out) = 0;
    // [host] As IUnknown::AddRef, on the object itself.
    virtual std::uint32_t PT_STDCALL NondelegatingAddRef() = 0;
    // [host] As IUnknown::Release, on the object itself.
    virtual std::uint32_t PT_STDCALL NondelegatingRelease() = 0;
    // [host] As IUnknown::DeletingDestructor.
    virtual void* PT_THISCALL DeletingDestructor(unsigned int flags) = 0;

protected:
    ~INondelegatingUnknown() = default;
};

// The reference count (1 after construction) and the outer object, which is
// always the object itself: the module aggregates nothing. Classes that
// contain it destroy themselves through their own virtual destructor, which
// the deleting destructor slot calls; the count changes with plain
// arithmetic, as every call comes under the group lock.
class CUnknown : public INondelegatingUnknown
{
public:
    // [host, allocates]
    CUnknown() = default;
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    std::int32_t PT_STDCALL NondelegatingQueryInterface(const InterfaceId* iid, void** out) override;
    std::uint32_t PT_STDCALL NondelegatingAddRef() override;
    std::uint32_t PT_STDCALL NondelegatingRelease() override;
    void* PT_THISCALL DeletingDestructor(unsigned int flags) override;

    // [host] The count, for the owner's bookkeeping.
    std::int32_t ReferenceCount() const { return mRefCount; }
    // [host] The object the delegating faces forward to.
    INondelegatingUnknown* Outer() const { return mOuter; }

protected:
    // Destroys the most derived object; placed after the host's slots.
    virtual ~CUnknown() = default;

private:
    std::int32_t mRefCount = 1;
    INondelegatingUnknown* mOuter = this;
};

} // namespace DOA

#if PT_HOST_ABI
// The interface pointer, the count and the outer object: three words.
static_assert(sizeof(DOA::CUnknown) == 12, "CUnknown is the interface pointer, the count and the outer object");
#endif
