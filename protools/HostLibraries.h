// The functions the module calls in the host's libraries: the audio engine
// library (DAE.dll, by decorated name), the extension library (DigiExt.dll,
// by ordinal), the DSP card driver (DSI.dll) and the DSP manager
// (DSPManager.dll). All calls go through one table of function pointers:
// the 32-bit Windows build binds the real imports into it; tests install a
// fake of their own. The module's own platform needs (its path, the host
// hook) sit in a second, smaller table beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/HostCall.h"
#include "protools/HostRecords.h"

// Host handle of relocatable memory (pointer to a master pointer).
using HostHandle = void**;

// Length-prefixed text as the host passes it: first byte the length.
using PascalText = unsigned char*;

// The host's file record: volume, directory and the name as a
// length-prefixed string.
struct HostFileRecord
{
    std::int16_t volume;
    std::int32_t directory;
    unsigned char name[256];
};

// Byte-order callback handed with the module's resource file: (ignored,
// resource type, ignored, resource bytes) -> 1 when it converted them.
using SwapResourceProc = std::int32_t(PT_STDCALL*)(std::uint32_t, FourCharCode, std::uint32_t, void*);

// The host's lock manager (gestalt 'pisi'): its first word points to its
// functions, each taking the manager first.
struct HostLockManager;
using HostLockHandle = void*;
struct HostLockManagerTable
{
    std::int32_t(PT_STDCALL* version)(HostLockManager*);
    HostLockHandle(PT_STDCALL* newLock)(HostLockManager*);
    void(PT_STDCALL* disposeLock)(HostLockManager*, HostLockHandle);
    void(PT_STDCALL* lock)(HostLockManager*, HostLockHandle);
    std::uint8_t(PT_STDCALL* tryLock)(HostLockManager*, HostLockHandle);
    void(PT_STDCALL* unlock)(HostLockManager*, HostLockHandle);
    HostLockHandle(PT_STDCALL* newNamedLock)(HostLockManager*, const char* name);
};
struct HostLockManager
{
    const HostLockManagerTable* functions;
};

// The drawing model's records. A rectangle: top, left, bottom, right.
struct Rect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// A colour: red, green and blue as 16-bit components.
struct RGBColor
{
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

// A host event: its kind, its message word (a key event's character in the
// low byte), its time, the mouse position and the modifier keys.
#pragma pack(push, 2)
struct EventRecord
{
    std::uint16_t what;
    std::uint32_t message;
    std::uint32_t when;
    Point where;
    std::uint16_t modifiers;
};
#pragma pack(pop)

// The host's drawing handles: a region (a clip shape) and a pattern, both
// relocatable memory the host owns.
using HostRegion = void**;
using HostPattern = void**;

struct HostLibraryTable
{
    // ---- DAE.dll
    // (selector, out value) -> 16-bit code. The value is one 32-bit word in
    // the host; a pointer-sized one here so that a native fake can answer
    // with a pointer.
    HostResult16(PT_STDCALL* FicGestalt)(FourCharCode selector, std::intptr_t* out);
    // Looked up at run time: () -> the largest block in frames; may be null.
    std::int32_t(PT_STDCALL* FicGetMaximumRTASQuantum)();
    // Control-message server.
    std::uint8_t(PT_STDCALL* FicIsAlive)();
    void*(PT_STDCALL* FicNewServer)();
    std::int32_t(PT_STDCALL* FicFindStandardType)(void* server, std::int32_t kind);
    void*(PT_STDCALL* FicNewObject)(void* server, std::int32_t type);
    HostResult16(PT_STDCALL* FicDelete)(void* object);
    // Control names and messages.
    HostResult16(PT_STDCALL* FicSDSReserveName)(std::int32_t parentId, const char* name, std::int32_t* outId);
    HostResult16(PT_STDCALL* FicSDSGetNameId)(std::int32_t parentId, const char* name, std::int32_t* outId);
    HostResult16(PT_STDCALL* FicSDSFreeName)(std::int32_t parentId, const char* name);
    // Listener setters: (listener object, value); the value is one 32-bit
    // word in the host (a name id, a four-character code, a flag, or the
    // address of the task value), pointer-sized here for native fakes.
    HostResult16(PT_STDCALL* FicSDSSetListenerName)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerType)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerSubtype)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerGoal)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerCritical)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerLatest)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerTaskValue)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerTask)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerProtocol)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSSetListenerManufacturer)(void* listener, std::intptr_t value);
    HostResult16(PT_STDCALL* FicSDSDispatchToken)(void* token);
    HostResult16(PT_STDCALL* FicSDSGetTokenAndTaskVal)(void* object, void** outContext, void** outTaskValue,
                                                       void** outToken);
    HostResult16(PT_STDCALL* FicSDSDoneWithToken)(void* token);
    HostResult16(PT_STDCALL* FicPersonalityDoIdle)();
    // Connections.
    HostResult16(PT_STDCALL* FicReactivateTalker)(void* conversant, std::int16_t channel);
    HostResult16(PT_STDCALL* FicDeactivateTalker)(void* conversant, std::int16_t channel);
    HostResult16(PT_STDCALL* FicReactivateListener)(void* conversant, std::int16_t channel);
    HostResult16(PT_STDCALL* FicDeactivateListener)(void* conversant, std::int16_t channel);
    HostResult16(PT_STDCALL* FicPrepareForConnections)(void* conversant, std::int16_t flag);
    std::uint8_t(PT_STDCALL* FicPrepareForConnectionsStatus)(void* conversant);
    HostResult16(PT_STDCALL* FicCreatePlugInSpec)(FourCharCode maker, FourCharCode product, FourCharCode type,
                                                  void* outSpec);
    // Direct MIDI.
    HostResult16(PT_STDCALL* FicRegisterDirectMIDIClient)(std::int32_t kind, void* conversant, void* instance,
                                                          void** outClient);
    HostResult16(PT_STDCALL* FicUnRegisterDirectMIDIClient)(void* client);

    // ---- DigiExt.dll (by ordinal)
    // #7186 (text, same buffer): terminated text to length-prefixed, in place.
    void(PT_STDCALL* CToPascalText)(char* text, unsigned char* out);
    // #7187 (text, same buffer): the reverse.
    void(PT_STDCALL* PascalToCText)(unsigned char* text, char* out);
    // #389 (number, out): decimal text, length-prefixed.
    void(PT_STDCALL* NumberToText)(std::int32_t number, unsigned char* out);
    // #383 (size) -> handle or null; #5001 lock; #5002 unlock; #250 dispose;
    // #301 size in bytes.
    HostHandle(PT_STDCALL* NewHandle)(std::int32_t size);
    void(PT_STDCALL* LockHandle)(HostHandle handle);
    void(PT_STDCALL* UnlockHandle)(HostHandle handle);
    void(PT_STDCALL* DisposeHandle)(HostHandle handle);
    std::int32_t(PT_STDCALL* GetHandleSize)(HostHandle handle);
    // #6562 (path, byte-order callback) registers the module's resource
    // file; #6563 (path) unregisters it.
    HostResult16(PT_STDCALL* RegisterResourceFile)(const char* path, SwapResourceProc swap);
    HostResult16(PT_STDCALL* UnregisterResourceFile)(const char* path);
    // #955 (volume, directory, path, out record); #961 (record, permission)
    // -> file reference (<= 0 fails); #238 current file; #532 select;
    // #229 close.
    HostResult16(PT_STDCALL* MakeFileRecord)(std::int16_t volume, std::int32_t directory, const unsigned char* path,
                                             HostFileRecord* out);
    std::int16_t(PT_STDCALL* OpenResourceFile)(const HostFileRecord* record, std::int8_t permission);
    std::int16_t(PT_STDCALL* CurrentResourceFile)();
    void(PT_STDCALL* UseResourceFile)(std::int16_t reference);
    void(PT_STDCALL* CloseResourceFile)(std::int16_t reference);
    // Resources of the selected file: #289 named, #316 info, #235 count,
    // #288 indexed, #455 release, #242 detach, #290 by id, #302 indexed
    // string.
    HostHandle(PT_STDCALL* GetNamedResource)(FourCharCode type, const unsigned char* name);
    void(PT_STDCALL* GetResourceInfo)(HostHandle resource, std::int16_t* outId, FourCharCode* outType,
                                      unsigned char* outName);
    std::int16_t(PT_STDCALL* CountResources)(FourCharCode type);
    HostHandle(PT_STDCALL* GetIndexedResource)(std::int16_t index, FourCharCode type);
    void(PT_STDCALL* ReleaseResource)(HostHandle resource);
    void(PT_STDCALL* DetachResource)(HostHandle resource);
    HostHandle(PT_STDCALL* GetResource)(FourCharCode type, std::int16_t id);
    void(PT_STDCALL* GetIndexedString)(unsigned char* out, std::int16_t listId, std::int16_t index);
    // #521 rising tick count; #267 (0, scratch) wait while the group lock is
    // released; #7 (port) -> window handle.
    std::uint32_t(PT_STDCALL* TickCount)();
    void(PT_STDCALL* WaitNextEvent)(std::int32_t zero, void* scratch);
    void*(PT_STDCALL* PortWindow)(void* port);
    // Drawing, bound by ordinal at first use: a host library without them
    // leaves the views undrawn. #2230 (ID) the 'ppat' resource of the
    // selected file as a pattern, or null; #1120 disposes a pattern.
    HostPattern(PT_STDCALL* GetPattern)(std::int16_t id);
    void(PT_STDCALL* DisposePattern)(HostPattern pattern);
    // Ports: #314 (out) current port; #6724 (port) select; #7002 (port, out)
    // port rectangle, its top-left the origin; #732 (h, v) set the selected
    // port's origin; #430 pen mode; #519 text mode.
    void(PT_STDCALL* GetPort)(OpaqueGrafPtr** out);
    void(PT_STDCALL* SetPort)(OpaqueGrafPtr* port);
    void(PT_STDCALL* GetPortBounds)(OpaqueGrafPtr* port, Rect* out);
    void(PT_STDCALL* SetOrigin)(std::int16_t h, std::int16_t v);
    void(PT_STDCALL* PenMode)(std::int16_t mode);
    void(PT_STDCALL* TextMode)(std::int16_t mode);
    // Regions of the selected port: #387 new; #649 (region) read the clip;
    // #465 (region) set the clip; #248 dispose; #224 (rectangle) clip to it;
    // #454 (region, rectangle) make rectangular; #244 (a, b, out) a minus b;
    // #321 a point global to local; #7130 (port) its window and #6842
    // (window, rectangle) invalidate in it.
    HostRegion(PT_STDCALL* NewRegion)();
    void(PT_STDCALL* GetClip)(HostRegion region);
    void(PT_STDCALL* SetClip)(HostRegion region);
    void(PT_STDCALL* DisposeRegion)(HostRegion region);
    void(PT_STDCALL* ClipRect)(const Rect* rect);
    void(PT_STDCALL* RectRegion)(HostRegion region, const Rect* rect);
    void(PT_STDCALL* DiffRegion)(HostRegion a, HostRegion b, HostRegion out);
    void(PT_STDCALL* GlobalToLocal)(Point* point);
    void*(PT_STDCALL* GetPortWindow)(OpaqueGrafPtr* port);
    void(PT_STDCALL* InvalidateWindowRect)(void* window, const Rect* rect);
    // Colours and shapes of the selected port: #865 / #721 get / set the
    // background colour; #868 / #456 the foreground colour; #265 erase;
    // #404 paint; #6740 move to; #6716 line to.
    void(PT_STDCALL* GetBackColour)(RGBColor* out);
    void(PT_STDCALL* SetBackColour)(const RGBColor* colour);
    void(PT_STDCALL* GetForeColour)(RGBColor* out);
    void(PT_STDCALL* SetForeColour)(const RGBColor* colour);
    void(PT_STDCALL* EraseRect)(const Rect* rect);
    void(PT_STDCALL* PaintRect)(const Rect* rect);
    void(PT_STDCALL* MoveTo)(std::int16_t h, std::int16_t v);
    void(PT_STDCALL* LineTo)(std::int16_t h, std::int16_t v);
    // Background patterns: #1150 a new pattern holder; #7018 (port, holder)
    // saves the port's background pattern into it; #7034 (pattern) sets it;
    // #7047 (out) the plain pattern and #1053 (pattern) sets that one.
    HostPattern(PT_STDCALL* NewPatternHolder)();
    void(PT_STDCALL* GetPortBackPattern)(OpaqueGrafPtr* port, HostPattern holder);
    void(PT_STDCALL* SetBackPattern)(HostPattern pattern);
    void*(PT_STDCALL* GetPlainPattern)(void* out);
    void(PT_STDCALL* SetPlainBackPattern)(const void* pattern);
    // The mouse: #497 the button is still down; #309 (out) its position in
    // the selected port.
    std::uint8_t(PT_STDCALL* StillDown)();
    void(PT_STDCALL* GetMouse)(Point* out);

    // ---- DSI.dll
    // () -> 0 when the driver is ready.
    HostResult16(PT_STDCALL* InitSADriver)();
    // (out head of the card list); (out head of the DSP list).
    HostResult16(PT_STDCALL* GetCardList)(void** outHead);
    HostResult16(PT_STDCALL* GetDSPList)(void** outHead);

    // ---- DSPManager.dll
    // () -> the DSP manager, a COM-style object, or null.
    void*(PT_CDECL* GetDSPManager)();
};

// The host's hook that takes the open and close procedures (C calling
// convention), and the procedures it takes.
using OpenProc = HostResult16(PT_CDECL*)();
using CloseProc = std::int32_t(PT_CDECL*)();
using OpenCloseHook = void(PT_CDECL*)(OpenProc open, CloseProc close);

struct ModulePlatformTable
{
    // Writes the module's file path (terminated, at most size - 1
    // characters); answers its length, 0 when unknown.
    std::uint32_t (*modulePath)(void* moduleHandle, char* out, std::uint32_t size);
    // A library loaded by name, or null; a function of it by name, or null;
    // the library let go. The DSP card driver's optional functions are
    // bound through these.
    void* (*loadLibrary)(const char* name);
    void* (*findFunction)(void* library, const char* name);
    void (*freeLibrary)(void* library);
};

// [any thread, lock-free] The table in force: the imports in the Windows
// module, a table of absent functions (all null) until a test installs one.
const HostLibraryTable& HostLibraries();
const ModulePlatformTable& ModulePlatform();

// [host] Installs tables (null: the built-in ones); for tests and for the
// Windows binding at load. The tables must outlive their use.
void SetHostLibraries(const HostLibraryTable* table);
void SetModulePlatform(const ModulePlatformTable* table);

#if PT_HOST_ABI
// The lock manager's table: seven functions in this order.
static_assert(sizeof(HostLockManagerTable) == 28, "seven function words");
static_assert(offsetof(HostLockManagerTable, lock) == 12, "lock is function 3");
static_assert(offsetof(HostLockManagerTable, newNamedLock) == 24, "new named lock is function 6");
static_assert(sizeof(HostLockManager) == 4, "the manager's first word points to its functions");
#endif

static_assert(sizeof(Rect) == 8, "four 16-bit values");
static_assert(sizeof(RGBColor) == 6, "three 16-bit components");
static_assert(sizeof(EventRecord) == 16 && offsetof(EventRecord, where) == 10, "the host's event layout");
