#include "protools/tests/FakeHost.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace
{
FakeHost* gCurrent = nullptr;

std::size_t LockIndex(HostLockHandle lock)
{
    return reinterpret_cast<std::uintptr_t>(lock) - 1;
}

std::int32_t PT_STDCALL Version(HostLockManager*)
{
    return gCurrent->lockManagerVersion;
}
HostLockHandle MakeLock(const char* name)
{
    gCurrent->locks.push_back({name, 0, false});
    return reinterpret_cast<HostLockHandle>(static_cast<std::uintptr_t>(gCurrent->locks.size()));
}
HostLockHandle PT_STDCALL NewLock(HostLockManager*)
{
    return MakeLock("");
}
HostLockHandle PT_STDCALL NewNamedLock(HostLockManager*, const char* name)
{
    return MakeLock(name);
}
void PT_STDCALL DisposeLock(HostLockManager*, HostLockHandle lock)
{
    gCurrent->locks.at(LockIndex(lock)).disposed = true;
}
void PT_STDCALL TakeLock(HostLockManager*, HostLockHandle lock)
{
    ++gCurrent->locks.at(LockIndex(lock)).depth;
}
std::uint8_t PT_STDCALL TryLock(HostLockManager*, HostLockHandle lock)
{
    ++gCurrent->locks.at(LockIndex(lock)).depth;
    return 1;
}
void PT_STDCALL Unlock(HostLockManager*, HostLockHandle lock)
{
    --gCurrent->locks.at(LockIndex(lock)).depth;
}
const HostLockManagerTable kLockFunctions = {&Version, &NewLock, &DisposeLock, &TakeLock,
                                             &TryLock, &Unlock,  &NewNamedLock};

HostResult16 PT_STDCALL Gestalt(FourCharCode selector, std::intptr_t* out)
{
    if (selector == MakeFourCharCode("pisi") && gCurrent->lockManagerVersion >= 0)
    {
        *out = reinterpret_cast<std::intptr_t>(&gCurrent->manager);
        return 0;
    }
    if (selector == MakeFourCharCode("hsds"))
        return gCurrent->offersControlMessages ? 0 : -1;
    if (selector == MakeFourCharCode("fshw"))
    {
        *out = gCurrent->takesRequest17;
        return 0;
    }
    return -1;
}

HostHandle PT_STDCALL NewHandle(std::int32_t size)
{
    void** handle = static_cast<void**>(std::malloc(sizeof(void*)));
    *handle = std::calloc(1, static_cast<std::size_t>(size) + 1);
    ++gCurrent->liveHandles;
    gCurrent->lastHandleSize = size;
    gCurrent->handleSizes[handle] = size;
    return handle;
}
std::int32_t PT_STDCALL HandleSize(HostHandle handle)
{
    auto found = gCurrent->handleSizes.find(handle);
    return found == gCurrent->handleSizes.end() ? 0 : found->second;
}
void PT_STDCALL LockHandle(HostHandle)
{
    ++gCurrent->lockedHandles;
}
void PT_STDCALL UnlockHandle(HostHandle)
{
    --gCurrent->lockedHandles;
}
void PT_STDCALL DisposeHandle(HostHandle handle)
{
    gCurrent->handleSizes.erase(handle);
    gCurrent->resourceNames.erase(handle);
    std::free(*handle);
    std::free(handle);
    --gCurrent->liveHandles;
}

// ---- the module's resource file and its resources
std::int16_t PT_STDCALL OpenResourceFile(const HostFileRecord*, std::int8_t)
{
    ++gCurrent->resourceFileOpens;
    return gCurrent->resourceFileReference;
}
std::int16_t PT_STDCALL CurrentResourceFile()
{
    return gCurrent->currentResourceFile;
}
void PT_STDCALL UseResourceFile(std::int16_t reference)
{
    gCurrent->currentResourceFile = reference;
}
void PT_STDCALL CloseResourceFile(std::int16_t)
{
    ++gCurrent->resourceFileCloses;
}
HostHandle PT_STDCALL GetNamedResource(FourCharCode type, const unsigned char* name)
{
    const std::string key(reinterpret_cast<const char*>(name + 1), name[0]);
    auto found = gCurrent->resources.find({type, key});
    if (found == gCurrent->resources.end() || gCurrent->currentResourceFile != gCurrent->resourceFileReference)
        return nullptr;
    ++gCurrent->resourceReads[type];
    const std::string& bytes = found->second;
    HostHandle handle = NewHandle(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(*handle, bytes.data(), bytes.size());
    gCurrent->resourceNames[handle] = key;
    return handle;
}
void PT_STDCALL GetResourceInfo(HostHandle handle, std::int16_t* id, FourCharCode*, unsigned char* name)
{
    *id = 128;
    const std::string& text = gCurrent->resourceNames[handle];
    name[0] = static_cast<unsigned char>(text.size());
    std::memcpy(name + 1, text.data(), text.size());
}
void PT_STDCALL ReleaseResource(HostHandle handle)
{
    DisposeHandle(handle);
}
void PT_STDCALL DetachResource(HostHandle)
{
}
std::uint32_t PT_STDCALL TickCount()
{
    const std::uint32_t now = gCurrent->ticks;
    gCurrent->ticks += gCurrent->tickStep;
    return now;
}

// ---- the DSP card driver
HostResult16 PT_STDCALL InitSADriver()
{
    return gCurrent->driverStartAnswer;
}
HostResult16 PT_STDCALL CardList(void** head)
{
    *head = gCurrent->cardList;
    return 0;
}
HostResult16 PT_STDCALL DSPList(void** head)
{
    *head = gCurrent->dspList;
    return 0;
}
HostResult16 PT_STDCALL OptionalFunction(void*, std::int32_t)
{
    return 0;
}
void* LoadLibrary(const char* name)
{
    if (!gCurrent->driverLibraryLoads || std::strcmp(name, "DSI.dll") != 0)
        return nullptr;
    ++gCurrent->librariesLoaded;
    return &gCurrent->librariesLoaded;
}
void* FindFunction(void*, const char*)
{
    return gCurrent->driverHasOptionalFunctions ? reinterpret_cast<void*>(&OptionalFunction) : nullptr;
}
void FreeLibrary(void*)
{
    ++gCurrent->librariesFreed;
}

// ---- the control-message service
std::uint8_t PT_STDCALL IsAlive()
{
    return 1;
}
void* PT_STDCALL NewServer()
{
    ++gCurrent->liveServers;
    return &gCurrent->liveServers;
}
void* PT_STDCALL NewObject(void*, std::int32_t)
{
    ++gCurrent->liveObjects;
    return &gCurrent->liveObjects;
}
HostResult16 PT_STDCALL DeleteObject(void* object)
{
    if (object == &gCurrent->liveServers)
        --gCurrent->liveServers;
    else
        --gCurrent->liveObjects;
    return 0;
}

HostResult16 PT_STDCALL RegisterResourceFile(const char* path, SwapResourceProc swap)
{
    gCurrent->registered.push_back(path);
    ++gCurrent->registrations;
    gCurrent->swapCallback = swap;
    return 0;
}
HostResult16 PT_STDCALL UnregisterResourceFile(const char* path)
{
    auto& paths = gCurrent->registered;
    for (auto it = paths.begin(); it != paths.end(); ++it)
    {
        if (*it == path)
        {
            paths.erase(it);
            break;
        }
    }
    ++gCurrent->unregistrations;
    return 0;
}

void PT_STDCALL CToPascal(char* text, unsigned char* out)
{
    const std::size_t length = std::strlen(text);
    std::memmove(out + 1, text, length);
    out[0] = static_cast<unsigned char>(length);
}

HostResult16 PT_STDCALL MakeFileRecord(std::int16_t volume, std::int32_t directory, const unsigned char* path,
                                       HostFileRecord* out)
{
    out->volume = volume;
    out->directory = directory;
    std::memcpy(out->name, path, path[0] + 1u);
    return 0;
}

void PT_STDCALL Wait(std::int32_t, void*)
{
    ++gCurrent->waits;
    gCurrent->depthDuringWait = gCurrent->locks.empty() ? -1 : gCurrent->locks.back().depth;
    if (gCurrent->duringWait)
        gCurrent->duringWait();
}

// ---- drawing
using Clip = FakeHost::Clip;

HostPattern NewPattern()
{
    gCurrent->patternStore.push_back(std::make_unique<void*>(nullptr));
    HostPattern pattern = gCurrent->patternStore.back().get();
    gCurrent->livePatterns.insert(pattern);
    return pattern;
}
HostPattern PT_STDCALL GetPattern(std::int16_t id)
{
    if (!gCurrent->patternResources.count(id) || gCurrent->currentResourceFile != gCurrent->resourceFileReference)
        return nullptr;
    ++gCurrent->patternLoads[id];
    return NewPattern();
}
void PT_STDCALL DisposePattern(HostPattern pattern)
{
    gCurrent->livePatterns.erase(pattern);
    gCurrent->holders.erase(pattern);
    gCurrent->disposedPatterns.insert(pattern);
}
HostPattern PT_STDCALL NewPatternHolder()
{
    HostPattern holder = NewPattern();
    gCurrent->holders.insert(holder);
    return holder;
}
void PT_STDCALL GetPortBackPattern(OpaqueGrafPtr* port, HostPattern holder)
{
    *holder = gCurrent->backPatterns[port];
}
void PT_STDCALL SetBackPattern(HostPattern pattern)
{
    // A holder stands for the pattern saved in it.
    HostPattern& back = gCurrent->backPatterns[gCurrent->currentPort];
    back = gCurrent->holders.count(pattern) ? static_cast<HostPattern>(*pattern) : pattern;
}
void* PT_STDCALL GetPlainPattern(void* out)
{
    return out;
}
void PT_STDCALL SetPlainBackPattern(const void*)
{
    gCurrent->backPatterns[gCurrent->currentPort] = nullptr;
}

void PT_STDCALL GetPort(OpaqueGrafPtr** out)
{
    *out = gCurrent->currentPort;
}
void PT_STDCALL SetPort(OpaqueGrafPtr* port)
{
    gCurrent->currentPort = port;
}
void PT_STDCALL GetPortBounds(OpaqueGrafPtr* port, Rect* out)
{
    const Point origin = gCurrent->portOrigins[port];
    *out = {origin.v, origin.h, static_cast<std::int16_t>(origin.v + 1000), static_cast<std::int16_t>(origin.h + 1000)};
}
void PT_STDCALL SetOrigin(std::int16_t h, std::int16_t v)
{
    gCurrent->portOrigins[gCurrent->currentPort] = {v, h};
}
void PT_STDCALL DrawingMode(std::int16_t)
{
    ++gCurrent->modeResets;
}

HostRegion PT_STDCALL NewRegion()
{
    ++gCurrent->liveRegions;
    return reinterpret_cast<HostRegion>(new Clip());
}
Clip& RegionClip(HostRegion region)
{
    return *reinterpret_cast<Clip*>(region);
}
void PT_STDCALL GetClip(HostRegion region)
{
    RegionClip(region) = gCurrent->clips[gCurrent->currentPort];
}
void PT_STDCALL SetClip(HostRegion region)
{
    gCurrent->clips[gCurrent->currentPort] = RegionClip(region);
}
void PT_STDCALL DisposeRegion(HostRegion region)
{
    --gCurrent->liveRegions;
    delete reinterpret_cast<Clip*>(region);
}
void PT_STDCALL ClipRect(const Rect* rect)
{
    gCurrent->clips[gCurrent->currentPort] = Clip{*rect, {0, 0, 0, 0}};
}
void PT_STDCALL RectRegion(HostRegion region, const Rect* rect)
{
    RegionClip(region) = Clip{*rect, {0, 0, 0, 0}};
}
void PT_STDCALL DiffRegion(HostRegion a, HostRegion b, HostRegion out)
{
    RegionClip(out) = Clip{RegionClip(a).area, RegionClip(b).area};
}
void PT_STDCALL GlobalToLocal(Point* point)
{
    const Point place = gCurrent->portPlaces[gCurrent->currentPort];
    point->v = static_cast<std::int16_t>(point->v - place.v);
    point->h = static_cast<std::int16_t>(point->h - place.h);
}
void* PT_STDCALL GetPortWindow(OpaqueGrafPtr* port)
{
    return port;
}
void PT_STDCALL InvalidateWindowRect(void* window, const Rect* rect)
{
    gCurrent->invalidated.emplace_back(static_cast<OpaqueGrafPtr*>(window), *rect);
}

void PT_STDCALL GetBackColour(RGBColor* out)
{
    *out = gCurrent->backColour;
}
void PT_STDCALL SetBackColour(const RGBColor* colour)
{
    gCurrent->backColour = *colour;
}
void PT_STDCALL GetForeColour(RGBColor* out)
{
    *out = gCurrent->foreColour;
}
void PT_STDCALL SetForeColour(const RGBColor* colour)
{
    gCurrent->foreColour = *colour;
}
void PT_STDCALL EraseRect(const Rect* rect)
{
    gCurrent->erased.push_back(*rect);
    gCurrent->erasedClips.push_back(gCurrent->clips[gCurrent->currentPort]);
    gCurrent->erasedPorts.push_back(gCurrent->currentPort);
}
void PT_STDCALL PaintRect(const Rect* rect)
{
    gCurrent->painted.push_back(*rect);
    gCurrent->paintColours.push_back(gCurrent->foreColour);
}
void PT_STDCALL MoveTo(std::int16_t, std::int16_t)
{
}
void PT_STDCALL LineTo(std::int16_t, std::int16_t)
{
    ++gCurrent->lines;
}

std::uint8_t PT_STDCALL StillDown()
{
    return gCurrent->mouseReads < gCurrent->mousePath.size() ? 1 : 0;
}
void PT_STDCALL GetMouse(Point* out)
{
    const std::vector<Point>& path = gCurrent->mousePath;
    if (path.empty())
        return;
    *out = path[std::min(gCurrent->mouseReads, path.size() - 1)];
    ++gCurrent->mouseReads;
}

std::uint32_t ModulePath(void*, char* out, std::uint32_t size)
{
    std::strncpy(out, gCurrent->modulePath.c_str(), size - 1);
    out[size - 1] = '\0';
    return static_cast<std::uint32_t>(std::strlen(out));
}

HostLibraryTable MakeTable()
{
    HostLibraryTable table = {};
    table.FicGestalt = &Gestalt;
    table.NewHandle = &NewHandle;
    table.LockHandle = &LockHandle;
    table.UnlockHandle = &UnlockHandle;
    table.DisposeHandle = &DisposeHandle;
    table.RegisterResourceFile = &RegisterResourceFile;
    table.UnregisterResourceFile = &UnregisterResourceFile;
    table.CToPascalText = &CToPascal;
    table.MakeFileRecord = &MakeFileRecord;
    table.WaitNextEvent = &Wait;
    table.GetHandleSize = &HandleSize;
    table.OpenResourceFile = &OpenResourceFile;
    table.CurrentResourceFile = &CurrentResourceFile;
    table.UseResourceFile = &UseResourceFile;
    table.CloseResourceFile = &CloseResourceFile;
    table.GetNamedResource = &GetNamedResource;
    table.GetResourceInfo = &GetResourceInfo;
    table.ReleaseResource = &ReleaseResource;
    table.DetachResource = &DetachResource;
    table.TickCount = &TickCount;
    table.InitSADriver = &InitSADriver;
    table.GetCardList = &CardList;
    table.GetDSPList = &DSPList;
    table.FicIsAlive = &IsAlive;
    table.FicNewServer = &NewServer;
    table.FicNewObject = &NewObject;
    table.FicDelete = &DeleteObject;
    table.GetPattern = &GetPattern;
    table.DisposePattern = &DisposePattern;
    table.GetPort = &GetPort;
    table.SetPort = &SetPort;
    table.GetPortBounds = &GetPortBounds;
    table.SetOrigin = &SetOrigin;
    table.PenMode = &DrawingMode;
    table.TextMode = &DrawingMode;
    table.NewRegion = &NewRegion;
    table.GetClip = &GetClip;
    table.SetClip = &SetClip;
    table.DisposeRegion = &DisposeRegion;
    table.ClipRect = &ClipRect;
    table.RectRegion = &RectRegion;
    table.DiffRegion = &DiffRegion;
    table.GlobalToLocal = &GlobalToLocal;
    table.GetPortWindow = &GetPortWindow;
    table.InvalidateWindowRect = &InvalidateWindowRect;
    table.GetBackColour = &GetBackColour;
    table.SetBackColour = &SetBackColour;
    table.GetForeColour = &GetForeColour;
    table.SetForeColour = &SetForeColour;
    table.EraseRect = &EraseRect;
    table.PaintRect = &PaintRect;
    table.MoveTo = &MoveTo;
    table.LineTo = &LineTo;
    table.NewPatternHolder = &NewPatternHolder;
    table.GetPortBackPattern = &GetPortBackPattern;
    table.SetBackPattern = &SetBackPattern;
    table.GetPlainPattern = &GetPlainPattern;
    table.SetPlainBackPattern = &SetPlainBackPattern;
    table.StillDown = &StillDown;
    table.GetMouse = &GetMouse;
    return table;
}
const HostLibraryTable kTable = MakeTable();
const ModulePlatformTable kPlatform = {&ModulePath, &LoadLibrary, &FindFunction, &FreeLibrary};
} // namespace

FakeHost::FakeHost() : manager{&kLockFunctions}
{
    gCurrent = this;
    SetHostLibraries(&kTable);
    SetModulePlatform(&kPlatform);
}

FakeHost::~FakeHost()
{
    SetHostLibraries(nullptr);
    SetModulePlatform(nullptr);
    gCurrent = nullptr;
}

FakeHost* FakeHost::Current()
{
    return gCurrent;
}

bool FakeHost::LockHeld() const
{
    for (const Lock& lock : locks)
    {
        if (lock.depth != 0)
            return true;
    }
    return false;
}
