// Stand-in of the host's audio engine library, DAE.dll, for the module's
// road tests: every function the module imports, under its decorated name,
// answering 0 where nothing more is needed; a lock manager (gestalt 'pisi')
// whose locks re-enter for their owner and count their depth; the open and
// close procedures the module hands over, kept for the stand-in host; the
// variable-quantum gestalt ('vqta') and the largest quantum, as the
// stand-in host sets them (by default 'vqta' is not answered); on the
// stand-in host's request, a control-message service that names, keeps
// its objects and records the messages the module dispatches.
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
constexpr std::uint32_t kGestaltControlMessages = 0x68736473u; // 'hsds'

// ---- the control-message service, served only when the stand-in host
// asks for it

bool gServeControlMessages = false;
// Objects made on the server (the server itself, the module's object,
// listeners) and not yet deleted.
int gLiveObjects = 0;
char gServer = 0;

// Names reserved: their parent and their place among the parent's
// children (from 1). Name ids are index + 1.
struct StandInName
{
    std::int32_t parent;
    std::int32_t ordinal;
};
constexpr int kMaxNames = 4096;
StandInName gNames[kMaxNames];
int gNameCount = 0;
constexpr std::int32_t kRootNameId = 0x7FFF0000;

// A message the module dispatched, as the stand-in host reads it.
struct StandInControlMessage
{
    std::uint32_t destination;
    std::uint32_t type;
    std::uint32_t subtype;
    std::int32_t value; // value messages: the value; touches: the state
    std::int32_t size;
};
constexpr int kMaxMessages = 4096;
StandInControlMessage gMessages[kMaxMessages];
int gMessageCount = 0;
int gMessagesLost = 0;

std::uint32_t ReadWord(const unsigned char* bytes, int offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes + offset, 4);
    return word;
}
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
        if (selector == kGestaltControlMessages && gServeControlMessages)
        {
            *out = 1;
            return 0;
        }
        return -1;
    }
    std::uint8_t STDCALL FicIsAlive()
    {
        return gServeControlMessages ? 1 : 0;
    }
    void* STDCALL FicNewServer()
    {
        if (!gServeControlMessages)
            return nullptr;
        ++gLiveObjects;
        return &gServer;
    }
    std::int32_t STDCALL FicFindStandardType(void*, std::int32_t type)
    {
        return gServeControlMessages ? type : 0;
    }
    void* STDCALL FicNewObject(void* server, std::int32_t)
    {
        if (!gServeControlMessages || server != &gServer)
            return nullptr;
        ++gLiveObjects;
        return new char[16];
    }
    std::int16_t STDCALL FicDelete(void* object)
    {
        if (!gServeControlMessages || !object)
            return 0;
        --gLiveObjects;
        if (object != &gServer)
            delete[] static_cast<char*>(object);
        return 0;
    }
    std::int16_t STDCALL FicSDSReserveName(std::int32_t parent, const char*, std::int32_t* id)
    {
        if (!gServeControlMessages)
            return 0;
        if (gNameCount == kMaxNames || !id)
            return -1;
        std::int32_t ordinal = 1;
        for (int i = 0; i < gNameCount; ++i)
            ordinal += gNames[i].parent == parent ? 1 : 0;
        gNames[gNameCount] = {parent, ordinal};
        *id = ++gNameCount;
        return 0;
    }
    std::int16_t STDCALL FicSDSGetNameId(std::int32_t, const char*, std::int32_t* id)
    {
        if (gServeControlMessages && id)
            *id = kRootNameId;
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
    std::int16_t STDCALL FicSDSDispatchToken(void* token)
    {
        if (!gServeControlMessages || !token)
            return 0;
        if (gMessageCount == kMaxMessages)
        {
            ++gMessagesLost;
            return 0;
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(token);
        std::int16_t size = 0;
        std::memcpy(&size, bytes + 36, 2);
        StandInControlMessage& message = gMessages[gMessageCount++];
        message.destination = ReadWord(bytes, 0);
        message.type = ReadWord(bytes, 4);
        message.subtype = ReadWord(bytes, 8);
        message.size = size;
        message.value = 0;
        if (size == 42)
            message.value = static_cast<std::int32_t>(ReadWord(bytes, 38));
        if (size == 44)
        {
            std::int16_t state = 0;
            std::memcpy(&state, bytes + 38, 2);
            message.value = state;
        }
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
    // The control-message service is served from the module's next open
    // on (0: not, as by default).
    void StandInServeControlMessages(int on)
    {
        gServeControlMessages = on != 0;
    }
    // Up to capacity of the messages dispatched since the last call, in
    // order, into out; the number copied. All are forgotten; *lost counts
    // those that found the record full.
    int StandInTakeControlMessages(StandInControlMessage* out, int capacity, int* lost)
    {
        const int count = gMessageCount < capacity ? gMessageCount : capacity;
        if (count > 0)
            std::memcpy(out, gMessages, static_cast<std::size_t>(count) * sizeof *out);
        *lost = gMessagesLost + (gMessageCount - count);
        gMessageCount = 0;
        gMessagesLost = 0;
        return count;
    }
    // The parent and the place among its siblings (from 1) of a reserved
    // name id; false for an id never reserved.
    int StandInNameOf(std::int32_t id, std::int32_t* parent, std::int32_t* ordinal)
    {
        if (id < 1 || id > gNameCount)
            return 0;
        *parent = gNames[id - 1].parent;
        *ordinal = gNames[id - 1].ordinal;
        return 1;
    }
    // Objects of the service made and not deleted.
    int StandInLiveObjects()
    {
        return gLiveObjects;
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
