/*
 * Holds the module instance handle in an atomic, read and stored without a lock.
 */
#include "platform/Module.h"

#include <atomic>

namespace
{
std::atomic<void*> gModuleInstance{nullptr};
}

void* ModuleInstanceHandle()
{
    return gModuleInstance.load();
}

void SetModuleInstanceHandle(void* handle)
{
    gModuleInstance.store(handle);
}
