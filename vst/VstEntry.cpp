// The entry points of a VST 2 plug-in library: VSTPluginMain, the same
// function under the name "main", and DllMain on Windows. They share this
// one object file, so linking the entry always brings DllMain along.
#include "vst/VstEntry.h"

#include "core/IPlugFactory.h"
#include "platform/Module.h"
#include "vst/IPlugVST.h"

#ifdef _WIN32
#include <windows.h>
#endif

extern "C" ZENTRICE_EXPORT AEffect* ZENTRICE_HOST_CALL VSTPluginMain(HostCallback hostCallback)
{
    try
    {
        RegisterFactoriesOnce(&ZentriceRegisterOwnFactories);
        IPlugBase* plug = CreatePluginInstance(ZentriceOwnPluginId(), hostCallback);
        if (!plug)
            return nullptr;
        // Only a VST 2 instance has a record to hand out.
        IPlugVST* vst = dynamic_cast<IPlugVST*>(plug);
        if (!vst)
        {
            delete plug;
            return nullptr;
        }
        return vst->Record();
    }
    catch (...)
    {
        ZENTRICE_TRACE_CAUGHT();
        return nullptr;
    }
}

#ifdef _WIN32
// "main" is an alias in the module definition file. The runtime's DLL entry
// runs the static initialisers before it calls this.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    SetModuleInstanceHandle(instance);
    return TRUE;
}
#else
// "main" under its own symbol name: the same function at the same address.
extern "C" AEffect* ZentriceMainEntry(HostCallback hostCallback) __asm__("main")
    __attribute__((alias("VSTPluginMain"), visibility("default")));
#endif
