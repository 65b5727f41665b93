// Loading shared libraries at run time and finding their exported functions.
#pragma once

// Loads the library at path (LoadLibraryA; dlopen elsewhere, after making
// the path native). Null when it does not load. Libraries are never unloaded.
void* LoadLibraryAt(const char* path);

// Address of the exported symbol name, or null (also for a null library).
void* FindLibrarySymbol(void* library, const char* name);
