/*
 * Builds the recursive CriticalSection from a CRITICAL_SECTION placed in the class's raw byte
 * storage on Windows, and from std::recursive_mutex elsewhere. DeleteLock deletes a heap section
 * and nulls the caller's pointer.
 */
#include "platform/Lock.h"

#ifdef _WIN32
#include <windows.h>

namespace
{
CRITICAL_SECTION* Native(unsigned char* storage)
{
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}
} // namespace

CriticalSection::CriticalSection()
{
    // Both checks stop the build if the header's 48-byte, 8-aligned buffer cannot hold the native
    // structure.
    static_assert(sizeof(CRITICAL_SECTION) <= sizeof(mStorage), "storage too small for CRITICAL_SECTION");
    static_assert(alignof(CRITICAL_SECTION) <= 8, "storage under-aligned for CRITICAL_SECTION");
    InitializeCriticalSection(Native(mStorage));
}

CriticalSection::~CriticalSection()
{
    DeleteCriticalSection(Native(mStorage));
}

void CriticalSection::Enter()
{
    EnterCriticalSection(Native(mStorage));
}

void CriticalSection::Leave()
{
    LeaveCriticalSection(Native(mStorage));
}

#else

CriticalSection::CriticalSection() = default;
CriticalSection::~CriticalSection() = default;

void CriticalSection::Enter()
{
    mMutex.lock();
}

void CriticalSection::Leave()
{
    mMutex.unlock();
}

#endif

void DeleteLock(CriticalSection*& section)
{
    delete section;
    section = nullptr;
}
