// The group lock: a lock of the host's lock manager (gestalt 'pisi') with a
// nesting count. Without a manager or a lock it only counts.
#pragma once

#include <cstdint>
#include <string>

#include "protools/HostLibraries.h"

// [any thread, lock-free] "CProcessGroup<" + the characters of the
// length-prefixed product name + ">"; "<unknown>" stands for a null or
// empty name.
std::string GroupLockName(const unsigned char* productName);

class GroupLock
{
public:
    GroupLock() = default;
    // [host] Disposes the lock.
    ~GroupLock();
    GroupLock(const GroupLock&) = delete;
    GroupLock& operator=(const GroupLock&) = delete;

    // [host] Nesting := 0, then a lock from the host's manager: unnamed for
    // a manager of version 1, named after the product for later versions.
    // kErrLockManagerVersion for a manager of version 0 or less, kErrNoGroupLock when no lock exists
    // afterwards, else 0.
    std::int32_t Create(const unsigned char* productName);
    // [host] Hands the lock back to the manager.
    void Dispose();

    // [host] Locks (blocking) and answers the new nesting.
    std::int32_t Acquire();
    // [host] 1 and one level more when the manager's try-lock takes it, else 0.
    std::int32_t TryAcquire();
    // [host] Unlocks and answers the new nesting; at nesting 0 (a release
    // without its acquire) does nothing and answers 0, so the nesting never
    // goes below 0 and an unheld lock is never unlocked.
    std::int32_t Release();

    // [host] Levels acquired and not yet released.
    std::int32_t Nesting() const { return mNesting; }
    // [host] True when a host lock exists.
    bool HasLock() const { return mLock != nullptr; }

private:
    bool CanLock() const;

    HostLockManager* mManager = nullptr;
    std::int32_t mManagerVersion = 0;
    HostLockHandle mLock = nullptr;
    std::int32_t mNesting = 0;
};
