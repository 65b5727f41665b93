// The module's DLL entry: binds the host's libraries, finds the host's
// open/close hook in the already loaded audio engine library and hands the
// rest to the module's lifetime.
#include <windows.h>

#include "protools/HostLibraries.h"
#include "protools/ModuleLifetime.h"
#include "protools/windows/HostImports.h"

namespace
{
std::uint32_t ModuleFilePath(void* moduleHandle, char* out, std::uint32_t size)
{
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(moduleHandle), out, size);
    if (length >= size)
    {
        out[size - 1] = '\0';
        return size - 1;
    }
    return length;
}

void* LoadNamedLibrary(const char* name)
{
    return reinterpret_cast<void*>(LoadLibraryA(name));
}

void* FindLibraryFunction(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeNamedLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

const ModulePlatformTable kPlatform = {&ModuleFilePath, &LoadNamedLibrary, &FindLibraryFunction, &FreeNamedLibrary};

// A look-up in the module already loaded, never a load.
OpenCloseHook FindOpenCloseHook()
{
    HMODULE engine = GetModuleHandleA("DAE.DLL");
    if (!engine)
        return nullptr;
    return reinterpret_cast<OpenCloseHook>(
        reinterpret_cast<void*>(GetProcAddress(engine, "SetPlugInOpenAndCloseProcs")));
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    try
    {
        switch (reason)
        {
        case DLL_PROCESS_ATTACH:
            SetHostLibraries(&ImportedHostLibraries());
            SetModulePlatform(&kPlatform);
            return ModuleProcessAttach(instance, FindOpenCloseHook()) ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            ModuleProcessDetach();
            return TRUE;
        default:
            return TRUE;
        }
    }
    catch (...)
    {
        return FALSE;
    }
}
