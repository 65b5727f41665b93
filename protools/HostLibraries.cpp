/*
 * Holds the installed tables behind accessors. Both pointers start at zero-initialised tables, and
 * installing null returns them there, so the accessors always answer a table whose unbound
 * functions read as null.
 */
#include "protools/HostLibraries.h"

namespace
{
const HostLibraryTable kAbsentLibraries = {};
const ModulePlatformTable kAbsentPlatform = {};

const HostLibraryTable* gLibraries = &kAbsentLibraries;
const ModulePlatformTable* gPlatform = &kAbsentPlatform;
} // namespace

const HostLibraryTable& HostLibraries()
{
    return *gLibraries;
}

const ModulePlatformTable& ModulePlatform()
{
    return *gPlatform;
}

void SetHostLibraries(const HostLibraryTable* table)
{
    gLibraries = table ? table : &kAbsentLibraries;
}

void SetModulePlatform(const ModulePlatformTable* table)
{
    gPlatform = table ? table : &kAbsentPlatform;
}
