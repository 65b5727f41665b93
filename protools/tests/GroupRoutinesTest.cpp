/*
 * Unit tests of the group routines: stem-format channel counts, fitting a name from a
 * newline-separated list of shorter forms, and length-prefixed string copies, appends, comparisons
 * and zero-padded numbers. Text reads a length-prefixed string into a std::string, and P builds
 * one from plain text, so the cases can be written as ordinary strings.
 */
#include "protools/GroupRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protools/CDAEError.h"

namespace
{
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::basic_string<unsigned char> P(const std::string& text)
{
    std::basic_string<unsigned char> p(1, static_cast<unsigned char>(text.size()));
    p.append(text.begin(), text.end());
    return p;
}

TEST(GroupRoutines, StemFormatsCountTheirChannels)
{
    // The counts do not follow a formula: formats 3 and 4 both give 4, and 11 gives 7 after 10
    // gives 8, so each format is checked on its own.
    const std::pair<std::int32_t, std::int16_t> table[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4},  {4, 4},  {5, 5}, {6, 6},
                                                           {7, 6}, {8, 7}, {9, 7}, {10, 8}, {11, 7}, {12, 8}};
    for (const auto& [format, channels] : table)
        EXPECT_EQ(StemFormatChannelCount(format), channels) << format;
    // Anything outside 0 to 12 throws CDAEError with -7401, including 0x10000, whose low 16 bits
    // are 0.
    for (std::int32_t bad : {13, -1, 0x10000})
    {
        try
        {
            StemFormatChannelCount(bad);
            ADD_FAILURE() << bad;
        }
        catch (const CDAEError& error)
        {
            EXPECT_EQ(error.Code(), -7401);
        }
    }
}

TEST(GroupRoutines, ANameIsFittedFromItsList)
{
    const char* list = "Master Bypass\nMastrByp\nMByp\nByp";
    struct Case
    {
        std::int32_t maxLength;
        const char* expected;
    };
    // The first list entry that fits maxLength is chosen, so 8 skips "Master Bypass" and takes
    // "MastrByp". Below the shortest entry, the last one is cut, so 2 gives "By".
    for (const Case& c : {Case{31, "Master Bypass"}, Case{13, "Master Bypass"}, Case{8, "MastrByp"}, Case{4, "MByp"},
                          Case{3, "Byp"}, Case{2, "By"}, Case{0, ""}})
    {
        char out[40];
        std::memset(out, '#', sizeof out);
        FitNameFromList(out, list, c.maxLength);
        EXPECT_STREQ(out, c.expected) << c.maxLength;
    }
    char out[8] = "xx";
    // A null list writes an empty string.
    FitNameFromList(out, nullptr, 5);
    EXPECT_STREQ(out, "");

    char untouched[4] = {'x', 'x', 'x', 'x'};
    // A negative length writes nothing, not even the terminator.
    FitNameFromList(untouched, list, -1); // a buffer of no byte
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

TEST(GroupRoutines, LengthPrefixedCopiesAndAppendsStayWithinTheirLimits)
{
    const auto longText = P(std::string(70, 'a'));
    unsigned char out[256];
    // CopyPString31 and CopyPString63 cap the count at 31 and 63, while CopyPString keeps all 70
    // characters.
    CopyPString31(longText.data(), out);
    EXPECT_EQ(out[0], 31);
    CopyPString63(longText.data(), out);
    EXPECT_EQ(out[0], 63);
    CopyPString(longText.data(), out);
    EXPECT_EQ(Text(out), std::string(70, 'a'));

    auto dest = P("Gain");
    dest.resize(16, '#');
    // The total is capped at 7 characters: "Gain" plus " Le", with the byte after the text
    // untouched. A further append to the full string adds nothing.
    AppendPString(7, P(" Left").data(), dest.data());
    EXPECT_EQ(Text(dest.data()), "Gain Le");
    EXPECT_EQ(dest[8], '#');
    AppendPString(7, P("more").data(), dest.data());
    EXPECT_EQ(Text(dest.data()), "Gain Le");

    // Two nulls compare equal, a null and a string do not, and a string is not equal to a longer
    // one it begins.
    EXPECT_TRUE(EqualPStrings(nullptr, nullptr));
    EXPECT_FALSE(EqualPStrings(P("a").data(), nullptr));
    EXPECT_TRUE(EqualPStrings(P("abc").data(), P("abc").data()));
    EXPECT_FALSE(EqualPStrings(P("abc").data(), P("abd").data()));
    EXPECT_FALSE(EqualPStrings(P("ab").data(), P("abc").data()));
}

TEST(GroupRoutines, NumbersArePaddedWithZeros)
{
    struct Case
    {
        std::int32_t value;
        std::int32_t width;
        const char* expected;
    };
    // Width is a minimum: 7 at width 3 gives 007, 1234 stays whole, and width 0 adds no zeros.
    for (const Case& c : {Case{7, 3, "Inst007"}, Case{1234, 3, "Inst1234"}, Case{42, 0, "Inst42"}})
    {
        unsigned char out[256] = {};
        const auto prefix = P("Inst");
        CopyPString(prefix.data(), out);
        AppendPaddedNumber(c.value, out, c.width);
        EXPECT_EQ(Text(out), c.expected) << c.value;
    }
    // Never past 255 characters.
    unsigned char full[256];
    CopyPString(P(std::string(254, 'x')).data(), full);
    // 254 characters plus a number padded to 10 would pass 255, so the count stops at 255.
    AppendPaddedNumber(5, full, 10);
    EXPECT_EQ(full[0], 255);
}
} // namespace
