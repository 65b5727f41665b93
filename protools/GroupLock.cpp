/*
 * Wraps one lock from the host's lock manager, found through a gestalt query, and counts how
 * deeply it is held. Create must run first: it fetches the manager once, reads its version and
 * makes a named or an unnamed lock. Acquire, TryAcquire and Release call the manager only while
 * CanLock holds; without a lock they still keep the count. Dispose hands the lock back, and the
 * destructor runs it.
 */
#include "protools/GroupLock.h"

#include "protools/CDAEError.h"

namespace
{
constexpr FourCharCode kGestaltLockManager = MakeFourCharCode("pisi");
// Manager versions: locks at all, and named locks.
constexpr std::int32_t kLockingVersion = 1;
constexpr std::int32_t kNamedLockVersion = 2;

// Answers null when the gestalt function is absent or answers a nonzero code; otherwise the answer
// word is taken as the manager's address.
HostLockManager* AskLockManager()
{
    std::intptr_t answer = 0;
    const HostLibraryTable& host = HostLibraries();
    if (!host.FicGestalt || host.FicGestalt(kGestaltLockManager, &answer) != kNoErr)
        return nullptr;
    return reinterpret_cast<HostLockManager*>(answer);
}
} // namespace

// Example: the product name {2,'A','B'} gives "CProcessGroup<AB>".
std::string GroupLockName(const unsigned char* productName)
{
    std::string name = "CProcessGroup<";
    if (productName && productName[0] > 0)
        name.append(reinterpret_cast<const char*>(productName + 1), productName[0]);
    else
        name += "<unknown>";
    return name + ">";
}

GroupLock::~GroupLock()
{
    Dispose();
}

std::int32_t GroupLock::Create(const unsigned char* productName)
{
    mNesting = 0;
    // The manager is asked for only once and then kept across Create calls.
    if (!mManager)
        mManager = AskLockManager();
    if (mManager)
    {
        mManagerVersion = mManager->functions->version(mManager);
        if (mManagerVersion < kLockingVersion)
            return kErrLockManagerVersion;
        if (mManagerVersion < kNamedLockVersion)
            mLock = mManager->functions->newLock(mManager);
        else
            mLock = mManager->functions->newNamedLock(mManager, GroupLockName(productName).c_str());
    }
    return mLock ? kNoErr : kErrNoGroupLock;
}

void GroupLock::Dispose()
{
    if (!mLock)
        return;
    if (mManager && mManagerVersion >= kLockingVersion)
        mManager->functions->disposeLock(mManager, mLock);
    mLock = nullptr;
}

bool GroupLock::CanLock() const
{
    return mLock && mManager && mManagerVersion >= kLockingVersion;
}

std::int32_t GroupLock::Acquire()
{
    if (CanLock())
        mManager->functions->lock(mManager, mLock);
    // The count rises even when no lock exists, so a later Release stays balanced.
    return ++mNesting;
}

std::int32_t GroupLock::TryAcquire()
{
    if (!CanLock() || mManager->functions->tryLock(mManager, mLock) == 0)
        return 0;
    ++mNesting;
    return 1;
}

std::int32_t GroupLock::Release()
{
    // A release without its acquire (an unbalanced host): nothing is held,
    // so nothing is unlocked and the nesting stays at 0.
    if (mNesting <= 0)
        return 0;
    --mNesting;
    if (CanLock())
        mManager->functions->unlock(mManager, mLock);
    return mNesting;
}
