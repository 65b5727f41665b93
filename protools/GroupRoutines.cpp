/*
 * Implements the shared routines on length-prefixed strings and name lists. Each copy takes its
 * length from the source's first byte and clamps it to a maximum, so no more bytes than that are
 * moved. NumberText prefers the host's number formatting and falls back to snprintf.
 * AppendPaddedNumber combines these: it formats the number, pads with "0" through AppendPString
 * and then appends the digits.
 */
#include "protools/GroupRoutines.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "protools/CDAEError.h"
#include "protools/HostLibraries.h"

namespace
{
// Channels by stem-format code, from 0.
constexpr std::int16_t kStemChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8, 7, 8};
constexpr std::size_t kLongestPString = 255;

// Copies at most `most` characters; a null source gives an empty string and a null destination
// does nothing. memmove allows the two buffers to overlap. Example: a source of length 40 with
// most 31 copies 31 characters and stores 31.
void CopyCut(const unsigned char* source, unsigned char* destination, std::size_t most)
{
    if (!destination)
        return;
    const std::size_t length = source ? std::min<std::size_t>(source[0], most) : 0;
    if (length > 0)
        std::memmove(destination + 1, source + 1, length);
    destination[0] = static_cast<unsigned char>(length);
}

// The decimal text of value, length-prefixed: the host's, else our own.
void NumberText(std::int32_t value, unsigned char* out)
{
    const HostLibraryTable& host = HostLibraries();
    if (host.NumberToText)
    {
        host.NumberToText(value, out);
        return;
    }
    char text[16];
    // snprintf answers the number of characters written, without the terminator, and that count
    // becomes the length byte.
    const int length = std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, text, static_cast<std::size_t>(length));
}
} // namespace

std::int16_t StemFormatChannelCount(std::int32_t format)
{
    // A code outside the table's index range throws instead of reading past the table.
    if (format < 0 || format >= static_cast<std::int32_t>(std::size(kStemChannels)))
        throw CDAEError(kErrUnknown);
    return kStemChannels[format];
}

void FitNameFromList(char* out, const char* list, std::int32_t maxLength)
{
    if (!out || maxLength < 0)
        return; // out holds no byte
    out[0] = '\0';
    if (!list || maxLength < 1)
        return;
    const std::size_t most = static_cast<std::size_t>(maxLength);
    const char* entry = list;
    for (;;)
    {
        const char* end = std::strchr(entry, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        // An entry fits when its length is at most maxLength; the last entry, with no "\n" after
        // it, is taken anyway and cut. Example: for the list "Equaliser\nEQ" with maxLength 4,
        // "Equaliser" (9) is skipped and "EQ" is copied.
        if (length <= most || !end)
        {
            const std::size_t copied = std::min(length, most);
            std::memcpy(out, entry, copied);
            out[copied] = '\0';
            return;
        }
        entry = end + 1;
    }
}

void CopyPString31(const unsigned char* source, unsigned char* destination)
{
    CopyCut(source, destination, 31);
}

void CopyPString63(const unsigned char* source, unsigned char* destination)
{
    CopyCut(source, destination, 63);
}

void CopyPString(const unsigned char* source, unsigned char* destination)
{
    CopyCut(source, destination, kLongestPString);
}

void AppendPString(std::int32_t maxLength, const unsigned char* source, unsigned char* destination)
{
    if (!source || !destination)
        return;
    // Example: maxLength 10, destination length 8, source length 5: added is min(5, 2) = 2 and the
    // new length is 10. A destination already at the limit stays unchanged.
    const std::size_t limit = static_cast<std::size_t>(std::clamp<std::int32_t>(maxLength, 0, 255));
    const std::size_t have = destination[0];
    if (have >= limit)
        return;
    const std::size_t added = std::min<std::size_t>(source[0], limit - have);
    std::memmove(destination + 1 + have, source + 1, added);
    destination[0] = static_cast<unsigned char>(have + added);
}

bool EqualPStrings(const unsigned char* a, const unsigned char* b)
{
    if (!a || !b)
        return !a && !b;
    // The lengths are compared first, so memcmp reads only a[0] bytes of each string.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void AppendPaddedNumber(std::int32_t value, unsigned char* destination, std::int32_t width)
{
    if (!destination)
        return;
    unsigned char number[256] = {};
    NumberText(value, number);
    static const unsigned char kZero[] = {1, '0'};
    // Example: value 7, width 3: the digits have length 1, and "0" is added twice, giving "007".
    // Padding also stops at 255 characters.
    for (std::int32_t padded = number[0]; padded < width && destination[0] < kLongestPString; ++padded)
        AppendPString(kLongestPString, kZero, destination);
    AppendPString(kLongestPString, number, destination);
}

void WritePascalText(unsigned char* out, const char* text, std::int32_t maxLength)
{
    if (!out)
        return;
    const std::size_t room = static_cast<std::size_t>(std::clamp<std::int32_t>(maxLength, 0, 255));
    const std::size_t length = text ? std::min(std::strlen(text), room) : 0;
    out[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(out + 1, text, length);
}
