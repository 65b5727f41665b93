// Stand-in of the host's extension library, DigiExt.dll, exported by
// ordinal only: in-place text conversions, handles that are real
// allocations, and the registration of the module's resource file, which
// it reads in the classic resource-file layout and hands every 'thng' and
// 'cfrg' resource to the module's byte-order callback, as the host does;
// opened, that file serves its resources by type and name or index. A
// port's window (#7) is the one the stand-in host named for it.
// Written from the host's calls as the module makes them, not from the
// module's headers.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "protools/tests/standin/StandInResourceState.h"

#define STDCALL __attribute__((stdcall))

namespace
{
using SwapProc = std::int32_t(STDCALL*)(std::uint32_t, std::uint32_t, std::uint32_t, void*);

constexpr std::uint32_t kComponentType = 0x74686E67u;    // 'thng'
constexpr std::uint32_t kCodeFragmentType = 0x63667267u; // 'cfrg'

int gRegistrations = 0;
int gUnregistrations = 0;
int gLiveHandles = 0;
char gLastPath[300] = "";
// What the byte-order callback made of the resources: its answers, the
// stack words it left behind (0 when it removed its four arguments), and
// the first 'thng' resource after it.
int gSwapCalls = 0;
int gSwapAnswers = 0;
int gSwapStackError = 0;
unsigned char gComponent[64];
std::uint32_t gComponentSize = 0;

std::uint32_t BigEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Calls the callback with four stack words and measures what it left on
// the stack: 0 when it removed exactly its arguments.
std::int32_t CallSwap(SwapProc swap, std::uint32_t type, void* data, int* stackError)
{
    std::int32_t answer;
    int delta;
    asm volatile("movl %%esp, %%esi\n\t"
                 "pushl %[data]\n\t"
                 "pushl $0\n\t"
                 "pushl %[type]\n\t"
                 "pushl $0\n\t"
                 "call *%[swap]\n\t"
                 "movl %%esp, %%edx\n\t"
                 "subl %%esi, %%edx\n\t"
                 "movl %%esi, %%esp\n\t"
                 : "=a"(answer), "=d"(delta), [data] "+c"(data)
                 : [swap] "b"(swap), [type] "D"(type)
                 : "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    *stackError = delta;
    return answer;
}

std::vector<unsigned char> ReadFile(const char* path)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return bytes;
    unsigned char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(file);
    return bytes;
}

// One resource of the registered file.
struct Resource
{
    std::uint32_t type;
    std::int16_t id;
    std::string name;
    std::vector<unsigned char> data;
};
std::vector<Resource> gResources;
// The registered file's reference while it is open, the current file, and
// the opens, closes and resource reads the module made.
constexpr std::int16_t kModuleFileReference = 9;
constexpr std::int16_t kHostFileReference = 1;
std::int16_t gCurrentFile = kHostFileReference;
int gFileOpens = 0;
int gFileCloses = 0;
int gResourceReads = 0;
// The resource each handle the module holds stands for.
std::map<void**, const Resource*> gResourceHandles;

// One reference of a resource file's map, its places in the file.
struct Reference
{
    std::uint32_t type;
    std::uint64_t entryAt; // its twelve-byte entry
    std::uint64_t nameAt;  // its name (a length byte and the text), or kNoName
    std::uint64_t dataAt;  // its data, after the length word
    std::uint32_t length;
};
constexpr std::uint64_t kNoName = UINT64_MAX;

// The n bytes at at lie within the file.
bool Holds(const std::vector<unsigned char>& file, std::uint64_t at, std::uint64_t n)
{
    return at <= file.size() && n <= file.size() - at;
}

// Calls visit with every reference of a resource file, in map order, while
// it answers true. Every place is worked out in 64 bits (offsets added in
// 32 would wrap round to the wrong place) and checked against the file; a
// damaged map, or a reference whose data lies outside the file, ends the
// walk.
template <class Visit>
void ForEachReference(const std::vector<unsigned char>& file, Visit visit)
{
    if (!Holds(file, 0, 16))
        return;
    const std::uint64_t dataOffset = BigEndian(&file[0], 4);
    const std::uint64_t mapOffset = BigEndian(&file[4], 4);
    if (!Holds(file, mapOffset, 30))
        return;
    const std::uint64_t typeListAt = mapOffset + BigEndian(&file[mapOffset + 24], 2);
    const std::uint64_t nameListAt = mapOffset + BigEndian(&file[mapOffset + 26], 2);
    if (!Holds(file, typeListAt, 2))
        return;
    const int typeCount = static_cast<int>((BigEndian(&file[typeListAt], 2) + 1) & 0xFFFF);
    for (int t = 0; t < typeCount; ++t)
    {
        const std::uint64_t typeAt = typeListAt + 2 + 8u * t;
        if (!Holds(file, typeAt, 8))
            return;
        const int count = static_cast<int>(BigEndian(&file[typeAt + 4], 2)) + 1;
        const std::uint64_t refListAt = typeListAt + BigEndian(&file[typeAt + 6], 2);
        for (int r = 0; r < count; ++r)
        {
            Reference reference = {BigEndian(&file[typeAt], 4), refListAt + 12u * r, kNoName, 0, 0};
            if (!Holds(file, reference.entryAt, 12))
                return;
            const std::uint32_t nameOffset = BigEndian(&file[reference.entryAt + 2], 2);
            if (nameOffset != 0xFFFF)
                reference.nameAt = nameListAt + nameOffset;
            const std::uint64_t at = dataOffset + BigEndian(&file[reference.entryAt + 5], 3);
            if (!Holds(file, at, 4))
                return;
            reference.length = BigEndian(&file[at], 4);
            reference.dataAt = at + 4;
            if (!Holds(file, reference.dataAt, reference.length) || !visit(reference))
                return;
        }
    }
}

// Every resource of a resource file; a damaged map or name ends the list.
std::vector<Resource> ReadResources(const std::vector<unsigned char>& file)
{
    std::vector<Resource> resources;
    ForEachReference(file, [&](const Reference& reference) {
        Resource resource;
        resource.type = reference.type;
        resource.id = static_cast<std::int16_t>(BigEndian(&file[reference.entryAt], 2));
        if (reference.nameAt != kNoName)
        {
            if (!Holds(file, reference.nameAt, 1) || !Holds(file, reference.nameAt + 1, file[reference.nameAt]))
                return false;
            resource.name.assign(reinterpret_cast<const char*>(file.data() + reference.nameAt + 1),
                                 file[reference.nameAt]);
        }
        resource.data.assign(file.data() + reference.dataAt, file.data() + reference.dataAt + reference.length);
        resources.push_back(resource);
        return true;
    });
    return resources;
}

// Hands the 'thng' and 'cfrg' resources of a resource file to swap.
void SwapResources(const std::vector<unsigned char>& file, SwapProc swap)
{
    ForEachReference(file, [&](const Reference& reference) {
        if (reference.type != kComponentType && reference.type != kCodeFragmentType)
            return true;
        std::vector<unsigned char> data(file.data() + reference.dataAt,
                                        file.data() + reference.dataAt + reference.length);
        data.resize(64);
        int stackError = 0;
        ++gSwapCalls;
        gSwapAnswers += CallSwap(swap, reference.type, data.data(), &stackError);
        if (stackError != 0)
            gSwapStackError = stackError;
        if (reference.type == kComponentType && gComponentSize == 0)
        {
            std::memcpy(gComponent, data.data(), sizeof gComponent);
            gComponentSize = reference.length;
        }
        return true;
    });
}
} // namespace

namespace
{
// The host windows of the stand-in host's ports.
struct PortWindow
{
    void* port;
    void* window;
};
PortWindow gPortWindows[8] = {};
} // namespace

extern "C"
{
    // #7186, #7187: terminated text to length-prefixed and back, in place.
    void STDCALL SxCToPascal(char* text, unsigned char* out)
    {
        std::size_t length = std::strlen(text);
        if (length > 255)
            length = 255;
        std::memmove(out + 1, text, length);
        out[0] = static_cast<unsigned char>(length);
    }
    void STDCALL SxPascalToC(unsigned char* text, char* out)
    {
        const std::size_t length = text[0];
        std::memmove(out, text + 1, length);
        out[length] = '\0';
    }
    void STDCALL SxNumberToText(std::int32_t number, unsigned char* out)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
        SxCToPascal(text, out);
    }
    // Handles: a master pointer to a block.
    void** STDCALL SxNewHandle(std::int32_t size)
    {
        if (size < 0)
            return nullptr;
        void** handle = static_cast<void**>(std::malloc(sizeof(void*) + sizeof(std::int32_t)));
        handle[0] = std::calloc(1, static_cast<std::size_t>(size) + 1);
        std::memcpy(handle + 1, &size, sizeof size);
        ++gLiveHandles;
        return handle;
    }
    void STDCALL SxLockHandle(void**)
    {
    }
    void STDCALL SxUnlockHandle(void**)
    {
    }
    void STDCALL SxDisposeHandle(void** handle)
    {
        if (!handle)
            return;
        std::free(handle[0]);
        std::free(handle);
        --gLiveHandles;
    }
    std::int32_t STDCALL SxGetHandleSize(void** handle)
    {
        std::int32_t size = 0;
        if (handle)
            std::memcpy(&size, handle + 1, sizeof size);
        return size;
    }
    // #6562, #6563: the module's resource file.
    std::int16_t STDCALL SxRegisterResourceFile(const char* path, SwapProc swap)
    {
        ++gRegistrations;
        lstrcpynA(gLastPath, path, sizeof gLastPath);
        const std::vector<unsigned char> file = ReadFile(path);
        SwapResources(file, swap);
        gResources = ReadResources(file);
        return 0;
    }
    std::int16_t STDCALL SxUnregisterResourceFile(const char* path)
    {
        ++gUnregistrations;
        lstrcpynA(gLastPath, path, sizeof gLastPath);
        return 0;
    }
    std::int16_t STDCALL SxMakeFileRecord(std::int16_t, std::int32_t, const unsigned char*, void*)
    {
        return 0;
    }
    // #961, #238, #532, #229: the registered file is the module's.
    std::int16_t STDCALL SxOpenResourceFile(const void*, std::int32_t)
    {
        if (gResources.empty())
            return -1;
        ++gFileOpens;
        return kModuleFileReference;
    }
    std::int16_t STDCALL SxCurrentResourceFile()
    {
        return gCurrentFile;
    }
    void STDCALL SxUseResourceFile(std::int32_t reference)
    {
        gCurrentFile = static_cast<std::int16_t>(reference);
    }
    void STDCALL SxCloseResourceFile(std::int32_t reference)
    {
        if (reference == kModuleFileReference)
            ++gFileCloses;
        if (gCurrentFile == reference)
            gCurrentFile = kHostFileReference;
    }
    // #289, #316, #235, #288, #455, #242: resources of the current file,
    // each handed out in a handle of its own.
    void** STDCALL SxGetNamedResource(std::uint32_t type, const unsigned char* name);
    void* STDCALL SxGetIndexedResource(std::int32_t index, std::uint32_t type);
    void STDCALL SxGetResourceInfo(void** handle, std::int16_t* id, std::uint32_t* type, unsigned char* name)
    {
        auto found = gResourceHandles.find(handle);
        if (found == gResourceHandles.end())
            return;
        *id = found->second->id;
        *type = found->second->type;
        name[0] = static_cast<unsigned char>(found->second->name.size());
        std::memcpy(name + 1, found->second->name.data(), name[0]);
    }
    std::int16_t STDCALL SxCountResources(std::uint32_t type)
    {
        std::int16_t count = 0;
        for (const Resource& resource : gResources)
            count = static_cast<std::int16_t>(count + (resource.type == type ? 1 : 0));
        return gCurrentFile == kModuleFileReference ? count : 0;
    }
    void STDCALL SxReleaseResource(void** handle)
    {
        if (gResourceHandles.erase(handle))
            SxDisposeHandle(handle);
    }
    void STDCALL SxDetachResource(void** handle)
    {
        gResourceHandles.erase(handle);
    }
    void* STDCALL SxGetResource(std::uint32_t, std::int32_t)
    {
        return nullptr;
    }
    void STDCALL SxGetIndexedString(unsigned char* out, std::int32_t, std::int32_t)
    {
        if (out)
            out[0] = 0;
    }
    std::uint32_t STDCALL SxTickCount()
    {
        return GetTickCount() / 16;
    }
    void STDCALL SxWaitNextEvent(std::int32_t, void*)
    {
        Sleep(0);
    }
    void* STDCALL SxPortWindow(void* port)
    {
        for (const PortWindow& entry : gPortWindows)
        {
            if (port && entry.port == port)
                return entry.window;
        }
        return nullptr;
    }

    static void** HandOut(const Resource& resource)
    {
        void** handle = SxNewHandle(static_cast<std::int32_t>(resource.data.size()));
        std::memcpy(handle[0], resource.data.data(), resource.data.size());
        gResourceHandles[handle] = &resource;
        ++gResourceReads;
        return handle;
    }
    void** STDCALL SxGetNamedResource(std::uint32_t type, const unsigned char* name)
    {
        if (gCurrentFile != kModuleFileReference)
            return nullptr;
        const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
        for (const Resource& resource : gResources)
        {
            if (resource.type == type && resource.name == wanted)
                return HandOut(resource);
        }
        return nullptr;
    }
    void* STDCALL SxGetIndexedResource(std::int32_t index, std::uint32_t type)
    {
        if (gCurrentFile != kModuleFileReference)
            return nullptr;
        for (const Resource& resource : gResources)
        {
            if (resource.type == type && --index == 0)
                return HandOut(resource);
        }
        return nullptr;
    }

    // ---- for the stand-in host
    // Port's window from now on (a null window forgets the port).
    void StandInSetPortWindow(void* port, void* window)
    {
        for (PortWindow& entry : gPortWindows)
        {
            if (entry.port == port || (!entry.port && window))
            {
                entry.port = window ? port : nullptr;
                entry.window = window;
                return;
            }
        }
    }

    void StandInResources(StandIn::ResourceState* state)
    {
        state->fileOpens = gFileOpens;
        state->fileCloses = gFileCloses;
        state->resourceReads = gResourceReads;
        state->currentFile = gCurrentFile;
        state->registrations = gRegistrations;
        state->unregistrations = gUnregistrations;
        state->liveHandles = gLiveHandles;
        state->swapCalls = gSwapCalls;
        state->swapAnswers = gSwapAnswers;
        state->swapStackError = gSwapStackError;
        state->componentSize = gComponentSize;
        std::memcpy(state->component, gComponent, sizeof gComponent);
        lstrcpynA(state->lastPath, gLastPath, sizeof state->lastPath);
    }
}
