// Recursive lock: a Windows critical section, std::recursive_mutex elsewhere.
#pragma once

#ifndef _WIN32
#include <mutex>
#endif

class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

private:
#ifdef _WIN32
    // Room for a CRITICAL_SECTION, kept opaque so that <windows.h> stays out
    // of this header (checked in Lock.cpp).
    alignas(8) unsigned char mStorage[48];
#else
    std::recursive_mutex mMutex;
#endif
};

// Enters the section on construction (when not null) and leaves it on
// destruction or on an earlier Release().
class LockGuard
{
public:
    explicit LockGuard(CriticalSection* section) : mSection(section)
    {
        if (mSection)
            mSection->Enter();
    }
    ~LockGuard() { Release(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    void Release()
    {
        if (mSection)
        {
            mSection->Leave();
            mSection = nullptr;
        }
    }

private:
    CriticalSection* mSection;
};

// Deletes a heap-allocated module-wide section at unload and clears the pointer.
void DeleteLock(CriticalSection*& section);
