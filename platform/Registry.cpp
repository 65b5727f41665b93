/*
 * Reads string values from the Windows registry's 32-bit view, or on other systems from a text
 * file of key and value lines, answering with Windows error codes on both. On Windows each call
 * opens the key with NativeRoot and kReadAccess; elsewhere it builds a prefix with
 * StandInKeyPrefix and scans the file with FindStandInLine. No state is kept between calls, so
 * every call reopens the key or rereads the file.
 */
#include "platform/Registry.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace
{
// Writes only when there is at least one byte, so a zero or negative size leaves the buffer
// untouched.
void ClearOut(char* out, int outSize)
{
    if (out && outSize > 0)
        out[0] = '\0';
}

#ifdef _WIN32

HKEY NativeRoot(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

const REGSAM kReadAccess = KEY_READ | KEY_WOW64_32KEY;

#else

// Looks for the first stand-in line starting with prefix (compared without
// regard to case). wantData: copies the rest of that line into out.
long FindStandInLine(const std::string& prefix, bool wantData, char* out, int outSize)
{
    const char* fileName = std::getenv("ZENTRICE_REGISTRY");
    if (!fileName || !*fileName)
        return kRegistryNotFound;
    FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return kRegistryNotFound;

    long result = kRegistryNotFound;
    bool atEnd = false;
    // Each pass reads one line; the first matching line ends the search, so later duplicates are
    // never seen.
    while (!atEnd && result == kRegistryNotFound)
    {
        size_t matched = 0;
        bool matching = true;
        int length = 0;
        int pendingCr = 0;
        bool overflow = false;
        for (;;)
        {
            int c = std::fgetc(file);
            if (c == EOF)
            {
                atEnd = true;
                break;
            }
            if (c == '\n')
                break;
            if (!matching)
                continue;
            // Both sides go through tolower; the prefix byte is cast to unsigned char so high
            // bytes never reach tolower as negative values.
            if (matched < prefix.size())
            {
                if (std::tolower(c) == std::tolower(static_cast<unsigned char>(prefix[matched])))
                    ++matched;
                else
                    matching = false;
                continue;
            }
            if (!wantData)
                continue;
            // Data: CRs are held back until something follows them.
            if (c == '\r')
            {
                ++pendingCr;
                continue;
            }
            // Flushes held CRs ahead of c: for "a\rb" the CR is held, then on 'b' both '\r' and
            // 'b' are written. A CR just before the line end is never flushed, so it is dropped.
            for (int n = 0; n <= pendingCr; ++n)
            {
                // One byte stays reserved for the terminator; once full, overflow is set and the
                // rest of the line is still read. With outSize 4, "dos" fills 3 bytes and fits.
                if (length + 1 >= outSize)
                    overflow = true;
                else
                    out[length++] = n < pendingCr ? '\r' : static_cast<char>(c);
            }
            pendingCr = 0;
        }
        if (matching && matched == prefix.size())
        {
            if (overflow)
                result = kRegistryMoreData;
            else
            {
                if (wantData)
                    out[length] = '\0';
                result = kRegistryOk;
            }
        }
    }
    std::fclose(file);
    return result;
}

std::string StandInKeyPrefix(RegistryRoot root, const char* key)
{
    std::string prefix = root == RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\";
    prefix += key;
    // The doubled backslash after the key keeps key "A" from matching lines of key "AB".
    prefix += "\\\\";
    return prefix;
}

#endif
} // namespace

bool RegistryKeyOpens(RegistryRoot root, const char* key)
{
    if (!key)
        return false;
#ifdef _WIN32
    HKEY handle = nullptr;
    if (RegOpenKeyExA(NativeRoot(root), key, 0, kReadAccess, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
#else
    return FindStandInLine(StandInKeyPrefix(root, key), false, nullptr, 0) == kRegistryOk;
#endif
}

long RegistryReadString(RegistryRoot root, const char* key, const char* valueName, char* out, int outSize)
{
    ClearOut(out, outSize);
    // A null key or out gives kRegistryBadArgument; a size of 0 or less gives kRegistryMoreData
    // without writing.
    if (!key || !out || outSize <= 0)
        return !key || !out ? kRegistryBadArgument : kRegistryMoreData;

#ifdef _WIN32
    HKEY handle = nullptr;
    LONG result = RegOpenKeyExA(NativeRoot(root), key, 0, kReadAccess, &handle);
    if (result != ERROR_SUCCESS)
        return result;

    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(outSize);
    result = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
    RegCloseKey(handle);

    if (result == ERROR_SUCCESS)
    {
        // Checks the type, then the reported size; a stored terminator passes, otherwise one is
        // added only if a byte is left. "abc" stored as 3 bytes: outSize 4 sets out[3] to zero,
        // outSize 3 gives ERROR_MORE_DATA.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            result = ERROR_INVALID_DATA;
        else if (size > static_cast<DWORD>(outSize))
            result = ERROR_MORE_DATA;
        else if (size > 0 && out[size - 1] == '\0')
            ; // stored with its terminator
        else if (size < static_cast<DWORD>(outSize))
            out[size] = '\0'; // stored without one: room left to add it
        else
            result = ERROR_MORE_DATA;
    }
    if (result != ERROR_SUCCESS)
        out[0] = '\0';
    return result;
#else
    std::string prefix = StandInKeyPrefix(root, key);
    prefix += valueName ? valueName : "";
    prefix += '=';
    long result = FindStandInLine(prefix, true, out, outSize);
    if (result != kRegistryOk)
        out[0] = '\0';
    return result;
#endif
}
