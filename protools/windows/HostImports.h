// The host's libraries as the 32-bit module imports them.
#pragma once

#include "protools/HostLibraries.h"

// [host] The table of the module's imports, bound on first use.
const HostLibraryTable& ImportedHostLibraries();
