/*
 * Collects the host's library functions into one table of function pointers that the rest of the
 * program reads instead of calling the libraries directly. Most slots point at link-time imports
 * of the engine, extension, driver and DSP manager libraries. The maximum-quantum slot is looked
 * up by decorated name at run time, and the extension library's drawing slots by ordinal, so those
 * slots can be null when the host lacks them. Bind fills the table once, and ImportedHostLibraries
 * builds it on its first call and then hands every caller a reference to that same read-only copy.
 */
#include "protools/windows/HostImports.h"

#include <windows.h>

// The imports, declared as the host's libraries export them: DAE.dll and
// DSI.dll by decorated name (standard calling convention), DigiExt.dll by
// ordinal (the .def files beside this file name the ordinals), DSPManager.dll
// by plain name.
extern "C"
{
// Marking each declaration dllimport makes calls go through the module's import table, so the
// linker needs the libraries' import libraries; the macro is undefined after the block so it does
// not leak into the rest of the file.
#define PT_IMPORT __declspec(dllimport)
    // DAE.dll
    PT_IMPORT HostResult16 PT_STDCALL FicGestalt(FourCharCode, std::intptr_t*);
    PT_IMPORT std::uint8_t PT_STDCALL FicIsAlive();
    PT_IMPORT void* PT_STDCALL FicNewServer();
    PT_IMPORT std::int32_t PT_STDCALL FicFindStandardType(void*, std::int32_t);
    PT_IMPORT void* PT_STDCALL FicNewObject(void*, std::int32_t);
    PT_IMPORT HostResult16 PT_STDCALL FicDelete(void*);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSReserveName(std::int32_t, const char*, std::int32_t*);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSGetNameId(std::int32_t, const char*, std::int32_t*);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSFreeName(std::int32_t, const char*);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerName(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerType(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerSubtype(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerGoal(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerCritical(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerLatest(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerTaskValue(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerTask(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerProtocol(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSSetListenerManufacturer(void*, std::intptr_t);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSDispatchToken(void*);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSGetTokenAndTaskVal(void*, void**, void**, void**);
    PT_IMPORT HostResult16 PT_STDCALL FicSDSDoneWithToken(void*);
    PT_IMPORT HostResult16 PT_STDCALL FicPersonalityDoIdle();
    PT_IMPORT HostResult16 PT_STDCALL FicReactivateTalker(void*, std::int16_t);
    PT_IMPORT HostResult16 PT_STDCALL FicDeactivateTalker(void*, std::int16_t);
    PT_IMPORT HostResult16 PT_STDCALL FicReactivateListener(void*, std::int16_t);
    PT_IMPORT HostResult16 PT_STDCALL FicDeactivateListener(void*, std::int16_t);
    PT_IMPORT HostResult16 PT_STDCALL FicPrepareForConnections(void*, std::int16_t);
    PT_IMPORT std::uint8_t PT_STDCALL FicPrepareForConnectionsStatus(void*);
    PT_IMPORT HostResult16 PT_STDCALL FicCreatePlugInSpec(FourCharCode, FourCharCode, FourCharCode, void*);
    PT_IMPORT HostResult16 PT_STDCALL FicRegisterDirectMIDIClient(std::int32_t, void*, void*, void**);
    PT_IMPORT HostResult16 PT_STDCALL FicUnRegisterDirectMIDIClient(void*);

    // DigiExt.dll
    PT_IMPORT void PT_STDCALL DigiExtCToPascalText(char*, unsigned char*);
    // The unsigned char buffers hold Pascal strings, a length byte followed by the characters,
    // while the char buffers hold NUL-terminated C strings.
    PT_IMPORT void PT_STDCALL DigiExtPascalToCText(unsigned char*, char*);
    PT_IMPORT void PT_STDCALL DigiExtNumberToText(std::int32_t, unsigned char*);
    PT_IMPORT HostHandle PT_STDCALL DigiExtNewHandle(std::int32_t);
    PT_IMPORT void PT_STDCALL DigiExtLockHandle(HostHandle);
    PT_IMPORT void PT_STDCALL DigiExtUnlockHandle(HostHandle);
    PT_IMPORT void PT_STDCALL DigiExtDisposeHandle(HostHandle);
    PT_IMPORT std::int32_t PT_STDCALL DigiExtGetHandleSize(HostHandle);
    PT_IMPORT HostResult16 PT_STDCALL DigiExtRegisterResourceFile(const char*, SwapResourceProc);
    PT_IMPORT HostResult16 PT_STDCALL DigiExtUnregisterResourceFile(const char*);
    PT_IMPORT HostResult16 PT_STDCALL DigiExtMakeFileRecord(std::int16_t, std::int32_t, const unsigned char*,
                                                            HostFileRecord*);
    PT_IMPORT std::int16_t PT_STDCALL DigiExtOpenResourceFile(const HostFileRecord*, std::int8_t);
    PT_IMPORT std::int16_t PT_STDCALL DigiExtCurrentResourceFile();
    PT_IMPORT void PT_STDCALL DigiExtUseResourceFile(std::int16_t);
    PT_IMPORT void PT_STDCALL DigiExtCloseResourceFile(std::int16_t);
    PT_IMPORT HostHandle PT_STDCALL DigiExtGetNamedResource(FourCharCode, const unsigned char*);
    PT_IMPORT void PT_STDCALL DigiExtGetResourceInfo(HostHandle, std::int16_t*, FourCharCode*, unsigned char*);
    PT_IMPORT std::int16_t PT_STDCALL DigiExtCountResources(FourCharCode);
    PT_IMPORT HostHandle PT_STDCALL DigiExtGetIndexedResource(std::int16_t, FourCharCode);
    PT_IMPORT void PT_STDCALL DigiExtReleaseResource(HostHandle);
    PT_IMPORT void PT_STDCALL DigiExtDetachResource(HostHandle);
    PT_IMPORT HostHandle PT_STDCALL DigiExtGetResource(FourCharCode, std::int16_t);
    PT_IMPORT void PT_STDCALL DigiExtGetIndexedString(unsigned char*, std::int16_t, std::int16_t);
    PT_IMPORT std::uint32_t PT_STDCALL DigiExtTickCount();
    PT_IMPORT void PT_STDCALL DigiExtWaitNextEvent(std::int32_t, void*);
    PT_IMPORT void* PT_STDCALL DigiExtPortWindow(void*);

    // DSI.dll
    PT_IMPORT HostResult16 PT_STDCALL InitSADriver();
    // These two write a list pointer through their argument and report success or failure in the
    // 16-bit result, so the pointer is only meaningful when the result says so.
    PT_IMPORT HostResult16 PT_STDCALL GetCardList(void**);
    PT_IMPORT HostResult16 PT_STDCALL GetDSPList(void**);

    // DSPManager.dll
    PT_IMPORT void* GetDSPManager();
#undef PT_IMPORT
}

namespace
{
using QuantumProc = std::int32_t(PT_STDCALL*)();

// Looked up in a load of the engine library that is freed again: the
// module's import keeps it loaded.
QuantumProc FindMaximumQuantum()
{
    // The module already imports this library, so this call finds the loaded copy and only raises
    // its reference count; null here means the library could not be found, and the quantum slot
    // stays null.
    HMODULE engine = LoadLibraryA("DAE.DLL");
    if (!engine)
        return nullptr;
    // The name is looked up in its standard-call decorated form, a leading underscore plus the
    // byte count of its arguments, here @0 for none, matching the QuantumProc type. A host library
    // without the export makes GetProcAddress return null. The cast passes through void* because a
    // direct cast between unrelated function pointer types draws compiler warnings.
    QuantumProc proc =
        reinterpret_cast<QuantumProc>(reinterpret_cast<void*>(GetProcAddress(engine, "_FicGetMaximumRTASQuantum@0")));
    // Freeing balances the LoadLibraryA above and drops the count back to what the import holds,
    // so the address taken stays valid for the life of the module.
    FreeLibrary(engine);
    return proc;
}

// The extension library's drawing functions are looked up by ordinal in
// the loaded library rather than imported: a host library that lacks one
// leaves its slot null, and the views leave that drawing out, where an
// import would keep the module from loading at all.
template <typename Function>
void BindOrdinal(HMODULE library, WORD ordinal, Function& slot)
{
    // Clearing the slot first means a missing library leaves null rather than whatever the slot
    // held before.
    slot = nullptr;
    // MAKEINTRESOURCEA turns the ordinal into a pointer-sized value with its high bits zero, which
    // GetProcAddress reads as an ordinal rather than a name; an ordinal the library does not
    // export yields null.
    if (library)
        slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

void BindDrawing(HostLibraryTable& table)
{
    // GetModuleHandleA takes no reference and only finds a library that is already loaded, which
    // the DigiExt imports above ensure; if it returned null, BindOrdinal would leave every drawing
    // slot null.
    HMODULE library = GetModuleHandleA("DigiExt.dll");
    // Each ordinal must be the one the library exports for the function whose signature the slot
    // declares; pairing an ordinal with the wrong slot still binds without any error and fails
    // only when called.
    BindOrdinal(library, 2230, table.GetPattern);
    BindOrdinal(library, 1120, table.DisposePattern);
    BindOrdinal(library, 314, table.GetPort);
    BindOrdinal(library, 6724, table.SetPort);
    BindOrdinal(library, 7002, table.GetPortBounds);
    BindOrdinal(library, 732, table.SetOrigin);
    BindOrdinal(library, 430, table.PenMode);
    BindOrdinal(library, 519, table.TextMode);
    BindOrdinal(library, 387, table.NewRegion);
    BindOrdinal(library, 649, table.GetClip);
    BindOrdinal(library, 465, table.SetClip);
    BindOrdinal(library, 248, table.DisposeRegion);
    BindOrdinal(library, 224, table.ClipRect);
    BindOrdinal(library, 454, table.RectRegion);
    BindOrdinal(library, 244, table.DiffRegion);
    BindOrdinal(library, 321, table.GlobalToLocal);
    BindOrdinal(library, 7130, table.GetPortWindow);
    BindOrdinal(library, 6842, table.InvalidateWindowRect);
    BindOrdinal(library, 865, table.GetBackColour);
    BindOrdinal(library, 721, table.SetBackColour);
    BindOrdinal(library, 868, table.GetForeColour);
    BindOrdinal(library, 456, table.SetForeColour);
    BindOrdinal(library, 265, table.EraseRect);
    BindOrdinal(library, 404, table.PaintRect);
    BindOrdinal(library, 6740, table.MoveTo);
    BindOrdinal(library, 6716, table.LineTo);
    BindOrdinal(library, 1150, table.NewPatternHolder);
    BindOrdinal(library, 7018, table.GetPortBackPattern);
    BindOrdinal(library, 7034, table.SetBackPattern);
    BindOrdinal(library, 7047, table.GetPlainPattern);
    BindOrdinal(library, 1053, table.SetPlainBackPattern);
    BindOrdinal(library, 497, table.StillDown);
    BindOrdinal(library, 309, table.GetMouse);
}

// The import-bound slots are always filled, because the module would not load without those
// imports. Only the quantum slot and the drawing slots can come back null.
HostLibraryTable Bind()
{
    // Value-initialising the table sets every pointer to null, so any slot that no line below
    // assigns also reads as absent rather than as garbage.
    HostLibraryTable table = {};
    table.FicGestalt = &FicGestalt;
    // This is the one engine slot resolved at run time instead of imported, so callers must check
    // it for null before calling.
    table.FicGetMaximumRTASQuantum = FindMaximumQuantum();
    table.FicIsAlive = &FicIsAlive;
    table.FicNewServer = &FicNewServer;
    table.FicFindStandardType = &FicFindStandardType;
    table.FicNewObject = &FicNewObject;
    table.FicDelete = &FicDelete;
    table.FicSDSReserveName = &FicSDSReserveName;
    table.FicSDSGetNameId = &FicSDSGetNameId;
    table.FicSDSFreeName = &FicSDSFreeName;
    table.FicSDSSetListenerName = &FicSDSSetListenerName;
    table.FicSDSSetListenerType = &FicSDSSetListenerType;
    table.FicSDSSetListenerSubtype = &FicSDSSetListenerSubtype;
    table.FicSDSSetListenerGoal = &FicSDSSetListenerGoal;
    table.FicSDSSetListenerCritical = &FicSDSSetListenerCritical;
    table.FicSDSSetListenerLatest = &FicSDSSetListenerLatest;
    table.FicSDSSetListenerTaskValue = &FicSDSSetListenerTaskValue;
    table.FicSDSSetListenerTask = &FicSDSSetListenerTask;
    table.FicSDSSetListenerProtocol = &FicSDSSetListenerProtocol;
    table.FicSDSSetListenerManufacturer = &FicSDSSetListenerManufacturer;
    table.FicSDSDispatchToken = &FicSDSDispatchToken;
    table.FicSDSGetTokenAndTaskVal = &FicSDSGetTokenAndTaskVal;
    table.FicSDSDoneWithToken = &FicSDSDoneWithToken;
    table.FicPersonalityDoIdle = &FicPersonalityDoIdle;
    table.FicReactivateTalker = &FicReactivateTalker;
    table.FicDeactivateTalker = &FicDeactivateTalker;
    table.FicReactivateListener = &FicReactivateListener;
    table.FicDeactivateListener = &FicDeactivateListener;
    table.FicPrepareForConnections = &FicPrepareForConnections;
    table.FicPrepareForConnectionsStatus = &FicPrepareForConnectionsStatus;
    table.FicCreatePlugInSpec = &FicCreatePlugInSpec;
    table.FicRegisterDirectMIDIClient = &FicRegisterDirectMIDIClient;
    table.FicUnRegisterDirectMIDIClient = &FicUnRegisterDirectMIDIClient;

    // The extension library's text, handle, resource, timing and event functions are taken from
    // its ordinal imports, whose names the .def files map.
    table.CToPascalText = &DigiExtCToPascalText;
    table.PascalToCText = &DigiExtPascalToCText;
    table.NumberToText = &DigiExtNumberToText;
    table.NewHandle = &DigiExtNewHandle;
    table.LockHandle = &DigiExtLockHandle;
    table.UnlockHandle = &DigiExtUnlockHandle;
    table.DisposeHandle = &DigiExtDisposeHandle;
    table.GetHandleSize = &DigiExtGetHandleSize;
    table.RegisterResourceFile = &DigiExtRegisterResourceFile;
    table.UnregisterResourceFile = &DigiExtUnregisterResourceFile;
    table.MakeFileRecord = &DigiExtMakeFileRecord;
    table.OpenResourceFile = &DigiExtOpenResourceFile;
    table.CurrentResourceFile = &DigiExtCurrentResourceFile;
    table.UseResourceFile = &DigiExtUseResourceFile;
    table.CloseResourceFile = &DigiExtCloseResourceFile;
    table.GetNamedResource = &DigiExtGetNamedResource;
    table.GetResourceInfo = &DigiExtGetResourceInfo;
    table.CountResources = &DigiExtCountResources;
    table.GetIndexedResource = &DigiExtGetIndexedResource;
    table.ReleaseResource = &DigiExtReleaseResource;
    table.DetachResource = &DigiExtDetachResource;
    table.GetResource = &DigiExtGetResource;
    table.GetIndexedString = &DigiExtGetIndexedString;
    table.TickCount = &DigiExtTickCount;
    table.WaitNextEvent = &DigiExtWaitNextEvent;
    table.PortWindow = &DigiExtPortWindow;
    // The drawing slots are bound after the imported ones and may be left null one by one, so
    // drawing code checks each slot it uses.
    BindDrawing(table);

    table.InitSADriver = &InitSADriver;
    table.GetCardList = &GetCardList;
    table.GetDSPList = &GetDSPList;

    // GetDSPManager is declared without the standard-call marker, so it uses the compiler's
    // default calling convention, and the slot's function type must agree with that.
    table.GetDSPManager = &GetDSPManager;
    return table;
}
} // namespace

// Callers keep the returned reference for as long as they need it, since the table lives in static
// storage until the process ends.
const HostLibraryTable& ImportedHostLibraries()
{
    // A function-local static is initialised once, and C++11 makes that initialisation
    // thread-safe, so Bind runs on the first call only and later calls return the same table;
    // being const, none of its slots change afterwards.
    static const HostLibraryTable table = Bind();
    return table;
}
