/*
 * Loads shared libraries and finds their exports with the Windows loader, or with dlopen and dlsym
 * elsewhere.
 */
#include "platform/Library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/FileSystem.h"
#include <dlfcn.h>
#endif

void* LoadLibraryAt(const char* path)
{
    // Null or empty paths give null before reaching the loader.
    if (!path || !*path)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(LoadLibraryA(path));
#else
    // RTLD_NOW makes unresolved symbols fail the load itself.
    return dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* FindLibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}
