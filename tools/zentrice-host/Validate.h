// zentrice-host validate: a battery of the checks a host's plug-in scanner
// and a careful host make (lifecycle, scan-time requests, rates and block
// sizes, parameter fuzzing, state chunks, silence and bad input, a second
// thread). One line per check and a closing count.
#pragma once

#include <string>

// Runs every check on the plug-in library at path through the named entry
// point. Prints "ok NAME" or "FAIL NAME: why" per check, then
// "N passed, M failed". Returns 0 when every check passed, else 1.
int RunValidate(const std::string& path, const std::string& entry);
