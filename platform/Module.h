// The handle of this module (DLL) instance, stored once at load.
#pragma once

// Null until stored.
void* ModuleInstanceHandle();
void SetModuleInstanceHandle(void* handle);
