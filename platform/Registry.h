// Read-only access to string values of the registry, in its 32-bit view
// (the same view from the 32-bit and the 64-bit builds).
//
// Other systems have no registry; there a small text file stands in for it.
// The environment variable ZENTRICE_REGISTRY names the file; each line is
//     <root>\<key>\\<value name>=<data>
// with <root> HKLM or HKCU, e.g.
//     HKLM\Software\Morvantic\MVZentriceSuite.dll\\InstallDir=/opt/zentrice
// Key and value name match without regard to case, the data is the rest of
// the line (a CR before the line end is dropped), the first matching line
// counts, lines that match nothing (comments, blanks) are ignored. Tools and
// tests point plug-ins at a Resources folder this way. A missing variable,
// file or line reads as "not found".
#pragma once

enum class RegistryRoot
{
    LocalMachine,
    CurrentUser
};

// Windows error codes returned by the functions below (the same numbers on
// every system).
constexpr long kRegistryOk = 0;
constexpr long kRegistryNotFound = 2;     // ERROR_FILE_NOT_FOUND
constexpr long kRegistryInvalidData = 13; // ERROR_INVALID_DATA
constexpr long kRegistryBadArgument = 87; // ERROR_INVALID_PARAMETER
constexpr long kRegistryMoreData = 234;   // ERROR_MORE_DATA

// True when the key opens for reading under root.
bool RegistryKeyOpens(RegistryRoot root, const char* key);

// Reads the string value valueName (null: the key's default value) of key
// under root into out. Only REG_SZ and REG_EXPAND_SZ (not expanded) are
// accepted; anything else gives kRegistryInvalidData. out is always
// terminated and nothing is written past outSize; a value that does not fit
// with its terminator gives kRegistryMoreData. Returns 0 on success, else a
// Windows error code with out set to "" (when outSize > 0). Never writes to
// the registry.
long RegistryReadString(RegistryRoot root, const char* key, const char* valueName, char* out, int outSize);
