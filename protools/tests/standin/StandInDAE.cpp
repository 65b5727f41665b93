// Stand-in of the host's audio engine library, DAE.dll, for the module's
// road tests: every function the module imports, under its decorated name,
// answering 0 where nothing more is needed; a lock manager (gestalt 'pisi')
// whose locks re-enter for their owner and count their depth; the open and
// close procedures the module hands over, kept for the stand-in host; the
// variable-quantum gestalt ('vqta') and the largest quantum, as the
// stand-in host sets them (by default 'vqta' is not answered).
// Written from the host's calls as the module makes them, not from the
// module's headers.
#include <windows.h>

#include <cstdint>
#include <cstring>

#define STDCALL __attribute__((stdcall))

namespace
{
struct LockManager;
struct LockManagerFunctions
{
    void* slots[7];
};
struct LockManager
{
    const LockManagerFunctions* functions;
};

struct StandInLock
{
    CRITICAL_SECTION section;
    char name[128];
    int depth;
    bool live;
};
StandInLock gLocks[8];
int gLockCount = 0;

void* MakeLock(const char* name)
{
    if (gLockCount == 8)
        return nullptr;
    StandInLock& lock = gLocks[gLockCount++];
    InitializeCriticalSection(&lock.section);
    lstrcpynA(lock.name, name ? name : "", sizeof lock.name);
    lock.depth = 0;
    lock.live = true;
    return &lock;
}

std::int32_t STDCALL LockVersion(LockManager*)
{
    return 2;
}
void* STDCALL NewLock(LockManager*)
{
    return MakeLock(nullptr);
}
void STDCALL DisposeLock(LockManager*, void* lock)
{
    StandInLock* standIn = static_cast<StandInLock*>(lock);
    DeleteCriticalSection(&standIn->section);
    standIn->live = false;
}
void STDCALL TakeLock(LockManager*, void* lock)
{
    StandInLock* standIn = static_cast<StandInLock*>(lock);
    EnterCriticalSection(&standIn->section);
    ++standIn->depth;
}
std::uint8_t STDCALL TryLock(LockManager*, void* lock)
{
    StandInLock* standIn = static_cast<StandInLock*>(lock);
    if (!TryEnterCriticalSection(&standIn->section))
        return 0;
    ++standIn->depth;
    return 1;
}
void STDCALL Unlock(LockManager*, void* lock)
{
    StandInLock* standIn = static_cast<StandInLock*>(lock);
    --standIn->depth;
    LeaveCriticalSection(&standIn->section);
}
void* STDCALL NewNamedLock(LockManager*, const char* name)
{
    return MakeLock(name);
}

const LockManagerFunctions kLockFunctions = {{reinterpret_cast<void*>(&LockVersion), reinterpret_cast<void*>(&NewLock),
                                              reinterpret_cast<void*>(&DisposeLock), reinterpret_cast<void*>(&TakeLock),
                                              reinterpret_cast<void*>(&TryLock), reinterpret_cast<void*>(&Unlock),
                                              reinterpret_cast<void*>(&NewNamedLock)}};
LockManager gLockManager = {&kLockFunctions};

// The 'vqta' answer (below 0: the gestalt is not answered) and the largest
// quantum the engine renders.
std::int32_t gVariableQuantum = -1;
std::int32_t gMaximumQuantum = 64;

void* gOpenProc = nullptr;
void* gCloseProc = nullptr;

constexpr std::uint32_t kGestaltLockManager = 0x70697369u;     // 'pisi'
constexpr std::uint32_t kGestaltVariableQuantum = 0x76717461u; // 'vqta'
} // namespace

extern "C"
{
    // ---- what the module imports
    std::int16_t STDCALL FicGestalt(std::uint32_t selector, std::int32_t* out)
    {
        if (selector == kGestaltLockManager)
        {
            *out = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&gLockManager));
            return 0;
        }
        if (selector == kGestaltVariableQuantum && gVariableQuantum >= 0)
        {
            *out = gVariableQuantum;
            return 0;
        }
        return -1;
    }
    std::uint8_t STDCALL FicIsAlive()
    {
        return 0;
    }
    void* STDCALL FicNewServer()
    {
        return nullptr;
    }
    std::int32_t STDCALL FicFindStandardType(void*, std::int32_t)
    {
        return 0;
    }
    void* STDCALL FicNewObject(void*, std::int32_t)
    {
        return nullptr;
    }
    std::int16_t STDCALL FicDelete(void*)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSReserveName(std::int32_t, const char*, std::int32_t*)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSGetNameId(std::int32_t, const char*, std::int32_t*)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSFreeName(std::int32_t, const char*)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerName(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerType(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerSubtype(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerGoal(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerCritical(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerLatest(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerTaskValue(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerTask(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerProtocol(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSSetListenerManufacturer(void*, std::intptr_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSDispatchToken(void*)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSGetTokenAndTaskVal(void*, void**, void**, void**)
    {
        return 0;
    }
    std::int16_t STDCALL FicSDSDoneWithToken(void*)
    {
        return 0;
    }
    std::int16_t STDCALL FicPersonalityDoIdle()
    {
        return 0;
    }
    std::int16_t STDCALL FicReactivateTalker(void*, std::int32_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicDeactivateTalker(void*, std::int32_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicReactivateListener(void*, std::int32_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicDeactivateListener(void*, std::int32_t)
    {
        return 0;
    }
    std::int16_t STDCALL FicPrepareForConnections(void*, std::int32_t)
    {
        return 0;
    }
    std::uint8_t STDCALL FicPrepareForConnectionsStatus(void*)
    {
        return 1;
    }
    std::int16_t STDCALL FicCreatePlugInSpec(std::uint32_t, std::uint32_t, std::uint32_t, void*)
    {
        return 0;
    }
    std::int16_t STDCALL FicRegisterDirectMIDIClient(std::int32_t, void*, void*, void**)
    {
        return 0;
    }
    std::int16_t STDCALL FicUnRegisterDirectMIDIClient(void*)
    {
        return 0;
    }

    // ---- what the module looks up
    std::int32_t STDCALL FicGetMaximumRTASQuantum()
    {
        return gMaximumQuantum;
    }
    void SetPlugInOpenAndCloseProcs(void* open, void* close)
    {
        gOpenProc = open;
        gCloseProc = close;
    }

    // ---- for the stand-in host
    void StandInHandedProcs(void** open, void** close)
    {
        *open = gOpenProc;
        *close = gCloseProc;
    }
    // The 'vqta' answer (below 0: not answered) and the largest quantum.
    void StandInSetQuantum(std::int32_t variable, std::int32_t maximum)
    {
        gVariableQuantum = variable;
        gMaximumQuantum = maximum;
    }
    // Levels held over all live locks.
    int StandInLockDepth()
    {
        int depth = 0;
        for (int i = 0; i < gLockCount; ++i)
        {
            if (gLocks[i].live)
                depth += gLocks[i].depth;
        }
        return depth;
    }
    // Locks made, live locks, and the name of the last one made.
    void StandInLocks(int* made, int* live, char* lastName, int size)
    {
        *made = gLockCount;
        *live = 0;
        for (int i = 0; i < gLockCount; ++i)
            *live += gLocks[i].live ? 1 : 0;
        lstrcpynA(lastName, gLockCount ? gLocks[gLockCount - 1].name : "", size);
    }
}
