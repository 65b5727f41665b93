// zentrice-host validate: a battery of the checks a host's plug-in scanner
// and a careful host make (lifecycle, scan-time requests, rates and block
// sizes, parameter fuzzing, state chunks, silence and bad input, a second
// thread). One line per check and a closing count.
#pragma once

#include <string>
#include <vector>

// Runs the checks on the plug-in library at path through the named entry
// point (empty: the one PluginHost::Load finds): every check, or when only
// is not empty just the checks it names (the names as printed). Prints
// "ok NAME" or "FAIL NAME: why" per check, then "N passed, M failed".
// Returns 0 when every check run passed, else 1.
// Throws std::invalid_argument, before running any check, when only names
// a check that does not exist.
int RunValidate(const std::string& path, const std::string& entry, const std::vector<std::string>& only = {});
