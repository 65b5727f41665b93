// The module's DLL entry, where the module is assembled: binds the host's
// libraries, registers the effects' factories, installs the suite's group
// as the one the module makes, finds the host's open/close hook in the
// already loaded audio engine library and hands the rest to the module's
// lifetime.
#include <windows.h>

#include "protools/HostLibraries.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleLifetime.h"
#include "protools/SuiteFactories.h"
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

// What the module is made of: the host's libraries and the platform, the
// effects' factories (the group walks them, and the host may make it
// through NewPlugIn without opening the module first) and the suite's group
// as the group the module makes.
void AssembleModule()
{
    SetHostLibraries(&ImportedHostLibraries());
    SetModulePlatform(&kPlatform);
    RegisterModuleFactories();
    ExchangePlugInGroupCreator(&CreateSuiteGroup);
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    try
    {
        switch (reason)
        {
        case DLL_PROCESS_ATTACH:
            AssembleModule();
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
