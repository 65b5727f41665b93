// A fake of the host's libraries for the module's unit tests: gestalts, a
// lock manager that records who holds its locks, handles that are real
// allocations, and the resource-file registration. Installed for the life
// of one FakeHost object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protools/HostLibraries.h"

class FakeHost
{
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Gestalt answers: 'pisi' gives the lock manager when lockManagerVersion
    // is not negative; 'fshw' gives takesRequest17; others fail.
    std::int32_t lockManagerVersion = 2;
    std::intptr_t takesRequest17 = 0;

    // Lock manager state.
    struct Lock
    {
        std::string name; // empty for an unnamed lock
        int depth = 0;
        bool disposed = false;
    };
    std::vector<Lock> locks;
    bool LockHeld() const;

    // Registration of the module's resource file.
    std::vector<std::string> registered; // paths registered and not yet unregistered
    int registrations = 0;
    int unregistrations = 0;
    SwapResourceProc swapCallback = nullptr;

    // Handles.
    int liveHandles = 0;
    std::int32_t lastHandleSize = 0;
    int lockedHandles = 0;
    int waits = 0;
    // Lock depth the host's wait saw.
    int depthDuringWait = -1;

    // The module's path as the platform table reports it.
    std::string modulePath = "C:\\Plug-Ins\\Zentrice Plug-in Suite.dpm";

    // The DSP card driver: its start's answer; whether "DSI.dll" loads and
    // whether it has every optional function; libraries loaded and let go.
    std::int16_t driverStartAnswer = 0;
    bool driverLibraryLoads = true;
    bool driverHasOptionalFunctions = true;
    int librariesLoaded = 0;
    int librariesFreed = 0;
    // Heads of the driver's card and DSP lists.
    void* cardList = nullptr;
    void* dspList = nullptr;

    // The control-message service ('hsds'): offered or not; servers and
    // objects made and not yet deleted.
    bool offersControlMessages = false;
    int liveServers = 0;
    int liveObjects = 0;

    // The tick count, rising by tickStep at every call.
    std::uint32_t ticks = 100;
    std::uint32_t tickStep = 1;

    // The module's resource file: the reference its open answers (0 or
    // less: it cannot be opened), opens and closes, the current file.
    std::int16_t resourceFileReference = 7;
    int resourceFileOpens = 0;
    int resourceFileCloses = 0;
    std::int16_t currentResourceFile = 1;
    // Resources of the module's file by (type, name); reads of each type.
    std::map<std::pair<FourCharCode, std::string>, std::string> resources;
    std::map<FourCharCode, int> resourceReads;
    // Sizes of the live handles, and the names of those that are resources.
    std::map<HostHandle, std::int32_t> handleSizes;
    std::map<HostHandle, std::string> resourceNames;

    // The lock manager 'pisi' answers.
    HostLockManager manager;

    // Runs inside the host's wait, while the module has given the group
    // lock away.
    std::function<void()> duringWait;

    // ---- drawing. Ports are any addresses; each keeps its origin (its
    // rectangle's top-left, set by SetOrigin), its place in global
    // coordinates, its clip (a rectangle, less a hole after a region
    // difference) and its background pattern.
    struct Clip
    {
        Rect area = {-32767, -32767, 32767, 32767};
        Rect hole = {0, 0, 0, 0};
    };
    OpaqueGrafPtr* currentPort = nullptr;
    std::map<OpaqueGrafPtr*, Point> portOrigins;
    std::map<OpaqueGrafPtr*, Point> portPlaces;
    std::map<OpaqueGrafPtr*, Clip> clips;
    std::map<OpaqueGrafPtr*, HostPattern> backPatterns;
    int liveRegions = 0;
    int modeResets = 0;
    // What was drawn: erased and painted rectangles, lines, the clip and the
    // port each erase saw, rectangles invalidated per port.
    std::vector<Rect> erased;
    std::vector<Clip> erasedClips;
    std::vector<OpaqueGrafPtr*> erasedPorts;
    std::vector<Rect> painted;
    int lines = 0;
    std::vector<RGBColor> paintColours;
    RGBColor foreColour = {0, 0, 0};
    RGBColor backColour = {0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<std::pair<OpaqueGrafPtr*, Rect>> invalidated;
    // Pattern resources of the module's file by ID; patterns loaded (by ID)
    // and disposed; pattern holders live.
    std::set<std::int16_t> patternResources;
    std::map<std::int16_t, int> patternLoads;
    std::set<HostPattern> livePatterns;
    std::set<HostPattern> disposedPatterns;
    // The mouse: the button stays down while positions are left to read;
    // each read takes the next one.
    std::vector<Point> mousePath;
    std::size_t mouseReads = 0;
    // Patterns and holders live until the fake goes, so that no address is
    // handed out twice.
    std::vector<std::unique_ptr<void*>> patternStore;
    std::set<HostPattern> holders;

    static FakeHost* Current();
};
