// Small routines the group classes share: the channel count of a stem
// format, fitting a name from a list of ever shorter names, and the
// length-prefixed strings (first byte the length) that cross the host's
// edge. Every copy is bounded by the lengths given; no text is read past
// its length byte.
//
// [any thread, lock-free] unless a routine says otherwise.
#pragma once

#include <cstdint>

// Stores value through out; nothing for a null out.
template <typename T>
void SetOut(T* out, T value)
{
    if (out)
        *out = value;
}
inline void SetOut(std::int32_t* out, int value)
{
    if (out)
        *out = value;
}

// A length-prefixed copy of text cut to maxLength (held to 0..255); nothing
// for a null out.
void WritePascalText(unsigned char* out, const char* text, std::int32_t maxLength);

// The channel count of a stem-format code (0 mono .. 12); any other code
// throws CDAEError kErrUnknown.
std::int16_t StemFormatChannelCount(std::int32_t format);

// The first entry of list (entries separated by "\n") at most maxLength
// characters long, else the last entry; at most maxLength characters of
// it are copied into out as a terminated text (out holds maxLength + 1
// bytes). A null list or a maxLength of 0 gives an empty text; a negative
// maxLength leaves out untouched.
void FitNameFromList(char* out, const char* list, std::int32_t maxLength);

// Copies of source cut to 31, to 63 or not cut; the copy's length byte is
// the number of characters copied.
void CopyPString31(const unsigned char* source, unsigned char* destination);
void CopyPString63(const unsigned char* source, unsigned char* destination);
void CopyPString(const unsigned char* source, unsigned char* destination);
// Appends as many characters of source as keep destination within
// maxLength (and 255).
void AppendPString(std::int32_t maxLength, const unsigned char* source, unsigned char* destination);
// True when both are null, false when one is, else true when both hold the
// same length and characters.
bool EqualPStrings(const unsigned char* a, const unsigned char* b);
// [host] Appends the decimal text of value after as many "0" characters as
// bring it to width, within 255 characters.
void AppendPaddedNumber(std::int32_t value, unsigned char* destination, std::int32_t width);
