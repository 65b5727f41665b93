/*
 * Gives an object reference counting and an interface query that answers only the base interface
 * identity. NondelegatingQueryInterface returns the object and adds a reference only on a match.
 * NondelegatingRelease destroys the object through DeletingDestructor once the count falls to
 * zero.
 */
#include "protools/CUnknown.h"

#include <cstring>

#include "protools/CDAEError.h"

namespace DOA
{

const InterfaceId kIID_IUnknown = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool SameInterfaceId(const InterfaceId& a, const InterfaceId& b)
{
    // Two identities match only when every byte of the two records is equal.
    return std::memcmp(&a, &b, sizeof(InterfaceId)) == 0;
}

std::int32_t CUnknown::NondelegatingQueryInterface(const InterfaceId* iid, void** out)
{
    if (!out)
        return kErrNoInterface;
    if (iid && SameInterfaceId(*iid, kIID_IUnknown))
    {
        *out = static_cast<INondelegatingUnknown*>(this);
        NondelegatingAddRef();
        return 0;
    }
    *out = nullptr;
    return kErrNoInterface;
}

std::uint32_t CUnknown::NondelegatingAddRef()
{
    ++mRefCount;
    return static_cast<std::uint32_t>(mRefCount);
}

std::uint32_t CUnknown::NondelegatingRelease()
{
    --mRefCount;
    if (mRefCount == 0)
    {
        DeletingDestructor(kDeleteFreesMemory);
        return 0;
    }
    return static_cast<std::uint32_t>(mRefCount);
}

void* CUnknown::DeletingDestructor(unsigned int flags)
{
    if (flags & kDeleteFreesMemory)
        delete this;
    else
        this->~CUnknown();
    return this;
}

} // namespace DOA
