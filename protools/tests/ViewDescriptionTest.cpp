/*
 * Tests the tokenizer and name registry for view descriptions, and the code that builds views from
 * them. ViewDescriptionTest resets the registry and module-wide state. It also installs a host
 * library table whose string reader answers from gStringLists, so each test starts from the
 * built-in names plus "NoUIView". Read turns a text into Render's compact notation or into "fails
 * <code>", so table cases can compare tokens and errors as plain strings. ViewBuildingTest maps
 * "NoUIView" to a recording TestView and adds views to a 500 x 300 container, then checks the view
 * type, bounds, parent and cleanup after failures. Globals such as gApply and gLiveTestViews pass
 * state between the fixtures and the test view, and the fixture constructors reset them.
 */
#include "protools/ModuleServices.h"
#include "protools/ViewDescription.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "protools/CCustomView.h"
#include "protools/CDAEError.h"
#include "protools/CProcessGroup.h"
#include "protools/ViewRegistry.h"
#include "protools/tests/FakeHost.h"

namespace
{
// Reached from a static initialiser of this file, before main runs: the
// name map must already hold the built-in names then.
const bool gPlateKnownBeforeMain = [] {
    // The token starts zeroed and is only trusted when the lookup succeeds. Plate must come back
    // as keyword 8, the same value the lookup table test expects.
    ViewToken token{};
    return LookupViewName("plate", &token) && token.kind == kViewTokenKeyword && token.value.number == 8;
}();

// A creator that yields no view. Descriptions naming it still tokenize as a creator token, but a
// builder given it has nothing to place; the creator failure test expects -7053 from it.
CCustomView* MakeNothing()
{
    return nullptr;
}

// Tokens as text: "!" marker, c:character, 4:four characters as the hex
// of their value, k:keyword, v:creator, f:function, s:"string", i:integer,
// r:real, (...) list.
std::string Render(const ViewToken* token)
{
    // Builds the text for one chain, recursing into lists, so nested descriptions compare as one
    // string.
    std::string out;
    // Walks the singly linked chain. A null start gives an empty string, which is how empty texts
    // and empty lists show.
    for (; token; token = token->next)
    {
        if (!out.empty())
            out += ' ';
        char text[64];
        switch (token->kind)
        {
        case kViewTokenMarker:
            out += '!';
            break;
        case kViewTokenCharacter:
            std::snprintf(text, sizeof text, "c:%d", static_cast<int>(token->value.number));
            out += text;
            break;
        case kViewTokenFourChar:
            // Eight hex digits of the stored 32-bit number. 'NoID' shows as 44496F4E because the
            // tokenizer puts the first character in the lowest byte.
            std::snprintf(text, sizeof text, "4:%08X", static_cast<unsigned>(token->value.number));
            out += text;
            break;
        case kViewTokenKeyword:
            out += "k:" + std::to_string(token->value.number);
            break;
        case kViewTokenCreator:
            out += 'v';
            break;
        case kViewTokenFunction:
            out += "f:" + std::to_string(token->value.number);
            break;
        case kViewTokenString:
            // The text is length-prefixed: byte 0 holds the count and the characters follow, so
            // "Gain" is stored as 4 then G, a, i, n.
            out +=
                "s:\"" + std::string(reinterpret_cast<const char*>(token->value.text + 1), token->value.text[0]) + '"';
            break;
        case kViewTokenInteger:
            out += "i:" + std::to_string(token->value.number);
            break;
        case kViewTokenReal:
            // %g drops trailing zeros, so "5." shows as r:5 and "-.5" shows as r:-0.5.
            std::snprintf(text, sizeof text, "r:%g", static_cast<double>(token->value.real));
            out += text;
            break;
        case kViewTokenList:
            // Lists opened with '(' and with '[' both render with parentheses, because both become
            // kViewTokenList.
            out += '(' + Render(token->value.list) + ')';
            break;
        default:
            // An unexpected kind shows as '?', so it fails the string comparison instead of
            // vanishing.
            out += '?';
        }
    }
    return out;
}

// Strings of the module's string lists by (list ID, index), as the fake
// extension library answers them; the resource file current at each read.
std::map<std::pair<int, int>, std::string> gStringLists;
// Lets the string-list test check which resource file was current while the host reader ran.
std::vector<std::int16_t> gFilesAtRead;

// Stands in for the host's indexed string reader. It records the current resource file, then
// writes a length-prefixed string into out.
void PT_STDCALL FakeIndexedString(unsigned char* out, std::int16_t listId, std::int16_t index)
{
    gFilesAtRead.push_back(FakeHost::Current()->currentResourceFile);
    const auto found = gStringLists.find({listId, index});
    // An unknown (list, index) pair answers an empty string rather than failing.
    const std::string text = found == gStringLists.end() ? std::string() : found->second;
    out[0] = static_cast<unsigned char>(text.size());
    text.copy(reinterpret_cast<char*>(out + 1), text.size());
}

bool VersionOneTwoThreeFour(std::uint16_t parts[4])
{
    parts[0] = 1;
    parts[1] = 2;
    parts[2] = 3;
    parts[3] = 4;
    return true;
}

// Every part at its largest gives the longest version text, 23 characters, which the test below
// requires to fit kModuleVersionTextSize.
bool VersionAllHigh(std::uint16_t parts[4])
{
    for (int i = 0; i < 4; ++i)
        parts[i] = 65535;
    return true;
}

bool NoVersion(std::uint16_t parts[4])
{
    parts[0] = 9; // what a failed read leaves behind must not show
    return false;
}

// The registry with the built-in names and "NoUIView", and a host whose
// extension library reads string lists.
class ViewDescriptionTest : public ::testing::Test
{
protected:
    // Resets the registry first, so NoUIView maps to MakeNothing on top of only the built-in
    // names.
    ViewDescriptionTest()
    {
        ResetViewRegistry();
        RegisterViewCreator("NoUIView", &MakeNothing);
        ResetModuleWideState();
        // Copies the host's table and replaces only the string reader. mTable is installed by
        // address, so it lives as long as the fixture.
        mTable = HostLibraries();
        mTable.GetIndexedString = &FakeIndexedString;
        SetHostLibraries(&mTable);
        // Both globals persist across tests, so they are cleared here before any read can add to
        // them.
        gStringLists.clear();
        gFilesAtRead.clear();
    }
    // Undoes every global a test may change: registrations, an installed version reader and
    // module-wide state.
    ~ViewDescriptionTest() override
    {
        ResetViewRegistry();
        SetModuleVersionReader(nullptr);
        ResetModuleWideState();
    }

    // The tokens of text as Render shows them, or "fails <code>".
    std::string Read(const std::string& text)
    {
        try
        {
            // Tokenize throws CDAEError on any rejected text. Catching it and rendering the code
            // lets error cases compare like token cases.
            return Render(mTokenizer.Tokenize(text.data(), text.size()));
        }
        catch (const CDAEError& error)
        {
            return "fails " + std::to_string(error.Code());
        }
    }

    FakeHost mHost;
    HostLibraryTable mTable{};
    // One tokenizer is reused for every Read in a test. The arena test relies on it starting each
    // text empty again.
    CViewTokenizer mTokenizer;
};

struct Case
{
    const char* text;
    const char* tokens;
};

TEST_F(ViewDescriptionTest, GoodTextsGiveTheirTokens)
{
    // Blanks, tabs, line ends and commas all separate tokens. Hex and decimal integers must fit 32
    // bits, and 0xFFFFFFFF wraps to -1. A sign may stand apart from its number. "5." and a lone
    // "." are reals. A number runs straight into a following name, so "3plate" gives i:3 then k:8.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n,", ""},
        // 'NoID': N 0x4E lowest, then o 0x6F, I 0x49, D 0x44.
        {"!NoUIView[('NoID')]", "! v ((4:44496F4E))"},
        {"!NoUIView[('abcd' plate 3)]", "! v ((4:64636261 k:8 i:3))"},
        {"left,right  top\tbottom", "k:0 k:1 k:2 k:3"},
        {"inversePlate ASCII default", "k:12 k:27 k:5"},
        {"12", "i:12"},
        {"1.25", "r:1.25"},
        {"-0x1F", "i:-31"},
        {"-.5", "r:-0.5"},
        {"- \t7", "i:-7"},
        {"0x7fffffff 0xFFFFFFFF 0x80000000", "i:2147483647 i:-1 i:-2147483648"},
        {"2147483647 -2147483648", "i:2147483647 i:-2147483648"},
        {"007 5. .", "i:7 r:5 r:0"},
        {"3abc", "fails -7400"}, // a number, then a name nobody registered
        {"3plate", "i:3 k:8"},
        {"'' 'A' '\\n'", "c:0 c:65 c:10"},
        {"'\\a\\b\\f\\v' '\\t\\r\\'\\\\'", "4:0B0C0807 4:5C270D09"},
        {"\"\" \"two words\" \"it's\"", "s:\"\" s:\"two words\" s:\"it's\""},
        {"(1 [2 (3)] ()) []", "(i:1 (i:2 (i:3)) ()) ()"},
        {"!!", "! !"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.tokens) << c.text;
}

TEST_F(ViewDescriptionTest, EscapesBecomeTheirCharacters)
{
    // Covers the nine escapes a string accepts, compared against the C++ escapes for the same
    // characters.
    const std::string text = "\"\\a\\b\\f\\n\\r\\t\\v\\'\\\\\"";
    const ViewToken* token = mTokenizer.Tokenize(text.data(), text.size());
    // ASSERT rather than EXPECT, because the rendered form is the only check here.
    ASSERT_EQ(Render(token), "s:\"\a\b\f\n\r\t\v'\\\"");
}

TEST_F(ViewDescriptionTest, BadTextsFailTheWholeParse)
{
    // Every case expects the same code -7400. The table shows only that each text is rejected, not
    // which rule rejects it.
    const Case cases[] = {
        // character constants of two or three characters, or over four
        {"'ab'", "fails -7400"},
        {"'abc'", "fails -7400"},
        {"'abcde'", "fails -7400"},
        // quotes and escapes
        {"\"abc", "fails -7400"},
        {"'a", "fails -7400"},
        {"\"a\\", "fails -7400"},
        {"\"\\q\"", "fails -7400"},
        {"\"\\\"\"", "fails -7400"}, // a double quote has no escape
        {"'\\0'", "fails -7400"},
        // lists
        {"(1", "fails -7400"},
        {"(1]", "fails -7400"},
        {"[1)", "fails -7400"},
        {"1)", "fails -7400"},
        {"(1 #)", "fails -7400"},
        // names and characters that start nothing
        {"Unknown", "fails -7400"},
        {"plate Default", "fails -7400"},
        {"!NoUIView[('NoID')] Unknown", "fails -7400"},
        {"#", "fails -7400"},
        {"\xC3\xA9", "fails -7400"},
        // numbers
        {"-", "fails -7400"},
        {"- x", "fails -7400"},
        {"-'a'", "fails -7400"},
        {"0x", "fails -7400"},
        {"0xg", "fails -7400"},
        {"0x100000000", "fails -7400"},
        {"2147483648", "fails -7400"},
        {"-2147483649", "fails -7400"},
        {"99999999999999999999", "fails -7400"},
        {"4294967296.5", "fails -7400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.tokens) << c.text;
    // After the failures Tokens() is null, so a rejected parse leaves no partial chain readable.
    EXPECT_EQ(mTokenizer.Tokens(), nullptr);
}

TEST_F(ViewDescriptionTest, TextsEndAtTheirLengthNotAtATerminator)
{
    const char text[] = "12 34";
    // Only the first two characters are read, so " 34" is never seen.
    EXPECT_EQ(Render(mTokenizer.Tokenize(text, 2)), "i:12");
    const char held[] = {'"', 'a', '"', '\0', '1'};
    // The length, not a zero byte, ends the text. The zero after the string starts no token, so
    // the whole text fails instead of stopping there.
    EXPECT_EQ(Read(std::string(held, sizeof held)), "fails -7400");
    // A null text of length zero is an empty description, not an error.
    EXPECT_EQ(Render(mTokenizer.Tokenize(nullptr, 0)), "");
}

TEST_F(ViewDescriptionTest, DescriptionsOverTheItemsLengthFail)
{
    // The longest string an item can hold: 253 characters between quotes.
    const std::string longest = '"' + std::string(253, 'x') + '"';
    EXPECT_EQ(Read(longest), "s:\"" + std::string(253, 'x') + '"');
    // 255 blanks are accepted and 256 are not, so texts are capped at 255 bytes. A 254-character
    // string with its quotes makes 256 bytes and fails.
    EXPECT_EQ(Read(std::string(255, ' ')), "");
    EXPECT_EQ(Read(std::string(256, ' ')), "fails -7400");
    EXPECT_EQ(Read('"' + std::string(254, 'x') + '"'), "fails -7400");
}

TEST_F(ViewDescriptionTest, NamesAreLookedUpBytewise)
{
    struct Entry
    {
        const char* name;
        std::int16_t kind;
        std::int32_t value;
    };
    // Kinds are given as raw numbers. 3 is the kind plate has at startup, and 5 is the kind the
    // four function names share.
    const Entry table[] = {
        {"default", 3, 5},     {"left", 3, 0},          {"center", 3, 4},    {"reverse", 3, 6},
        {"cyclical", 3, 7},    {"plate", 3, 8},         {"normal", 3, 9},    {"clicked", 3, 10},
        {"disabled", 3, 11},   {"inversePlate", 3, 12}, {"editable", 3, 13}, {"horizontal", 3, 14},
        {"vertical", 3, 15},   {"round", 3, 16},        {"square", 3, 17},   {"frame", 3, 18},
        {"green", 3, 19},      {"darkGreen", 3, 20},    {"red", 3, 21},      {"darkRed", 3, 22},
        {"blue", 3, 23},       {"darkBlue", 3, 24},     {"amber", 3, 25},    {"darkAmber", 3, 26},
        {"ASCII", 3, 27},      {"getList", 5, 0},       {"getString", 5, 1}, {"shortVersion", 5, 2},
        {"longVersion", 5, 3},
    };
    for (const Entry& entry : table)
    {
        ViewToken token{};
        ASSERT_TRUE(LookupViewName(entry.name, &token)) << entry.name;
        EXPECT_EQ(token.kind, entry.kind) << entry.name;
        EXPECT_EQ(token.value.number, entry.value) << entry.name;
    }
    // A lookup that fails must leave the token untouched, which the sentinel 77 shows afterwards.
    ViewToken token{};
    token.kind = 77;
    // Matching is exact and case-sensitive: no trimming, no prefix match, no empty name, and
    // nothing for ASCII in lower case.
    for (const char* unknown : {"Plate", "plate ", "", "ascii", "NoUIView2"})
        EXPECT_FALSE(LookupViewName(unknown, &token)) << unknown;
    EXPECT_EQ(token.kind, 77);
    // A null name is a miss, not a crash.
    EXPECT_FALSE(LookupViewName(static_cast<const char*>(nullptr), &token));
    // The built-in names were already present during static initialisation, before any fixture
    // ran.
    EXPECT_TRUE(gPlateKnownBeforeMain);
}

TEST_F(ViewDescriptionTest, RegisteringReplacesAndTheTwoNameFormsAgree)
{
    // A length-prefixed name: byte 0 says four characters follow.
    const unsigned char pascalName[] = {4, 'W', 'i', 'd', 'e'};
    RegisterViewConstant(pascalName, kViewTokenKeyword, 40);
    ViewToken token{};
    ASSERT_TRUE(LookupViewName("Wide", &token));
    EXPECT_EQ(token.value.number, 40);
    // Registering an existing name replaces its entry. Both name forms reach the same entry, so
    // the C string overwrites what the Pascal name set.
    RegisterViewConstant("Wide", kViewTokenKeyword, 41);
    ASSERT_TRUE(LookupViewName(pascalName, &token));
    EXPECT_EQ(token.value.number, 41);
    EXPECT_EQ(Read("Wide"), "k:41");

    // A built-in name may be replaced, and a Pascal name reads only its
    // length's characters.
    RegisterViewConstant("plate", kViewTokenKeyword, 99);
    EXPECT_EQ(Read("plate"), "k:99");
    // Only three of the five following bytes count, so this names "NoU", which is not registered
    // yet.
    const unsigned char cut[] = {3, 'N', 'o', 'U', 'I', 'V'};
    EXPECT_FALSE(LookupViewName(cut, &token));
    RegisterViewCreator(cut, &MakeNothing);
    ASSERT_TRUE(LookupViewName("NoU", &token));
    EXPECT_EQ(token.kind, kViewTokenCreator);
    EXPECT_EQ(token.value.creator, &MakeNothing);

    // Only keyword constants, creators and function keywords are names: a
    // number registered as a string, list or creator gives no pointer.
    RegisterViewConstant("text", kViewTokenString, 0x1234);
    RegisterViewConstant("inner", kViewTokenList, 0x1234);
    EXPECT_EQ(Read("text"), "fails -7400");
    EXPECT_EQ(Read("(inner)"), "fails -7400");
    RegisterViewConstant("made", kViewTokenCreator, 0x1234);
    ASSERT_TRUE(LookupViewName("made", &token));
    // A creator registered as a constant keeps its kind, but its number does not become a creator
    // pointer.
    EXPECT_EQ(token.value.creator, nullptr);

    // Reset drops every added name and restores the built-ins, including plate's original 8.
    ResetViewRegistry();
    EXPECT_FALSE(LookupViewName("Wide", &token));
    EXPECT_EQ(Read("plate"), "k:8");
}

TEST_F(ViewDescriptionTest, AFourCharacterConstantReadsAsItsCode)
{
    const std::string text = "'NoID'";
    const ViewToken* token = mTokenizer.Tokenize(text.data(), text.size());
    ASSERT_NE(token, nullptr);
    // Reversing the byte order of the stored value gives MakeFourCharCode's order, which puts the
    // first character in the highest byte.
    EXPECT_EQ(ReverseFourCharCode(static_cast<std::uint32_t>(token->value.number)), MakeFourCharCode("NoID"));
    EXPECT_EQ(ReverseFourCharCode(0x11223344u), 0x44332211u);
}

TEST_F(ViewDescriptionTest, VersionKeywordsReadTheModuleVersion)
{
    // With no reader installed, both keywords read 0.0.0.0.
    EXPECT_EQ(Read("shortVersion longVersion"), "s:\"0.0.0.0\" s:\"0.0.0.0\"");
    SetModuleVersionReader(&NoVersion);
    // The failed reader's 9 does not show. The result is placed inside the enclosing list like any
    // other token.
    EXPECT_EQ(Read("(shortVersion)"), "(s:\"0.0.0.0\")");
    SetModuleVersionReader(&VersionOneTwoThreeFour);
    EXPECT_EQ(Read("[(longVersion)]"), "((s:\"1.2.3.4\"))");
    SetModuleVersionReader(&VersionAllHigh);
    char text[kModuleVersionTextSize];
    ModuleVersionText(text, sizeof text);
    // Five digits per part and three dots: 23 characters plus the terminator.
    EXPECT_STREQ(text, "65535.65535.65535.65535");
    char small[4] = {'x', 'x', 'x', 'x'};
    // A 4-byte buffer gets the first three characters and a terminator, so the text is cut and
    // never overruns the buffer.
    ModuleVersionText(small, sizeof small);
    EXPECT_STREQ(small, "655");
}

TEST_F(ViewDescriptionTest, GetStringReadsTheModulesStringList)
{
    gStringLists[{1000, 2}] = "Gain";
    // The read happens while tokenizing. getString(1000 2) is replaced in the list by the string
    // it read.
    EXPECT_EQ(Read("!NoUIView[(getString(1000 2) 5)]"), "! v ((s:\"Gain\" i:5))");
    // The module's resource file was current for the read and is let go.
    ASSERT_EQ(gFilesAtRead.size(), 1u);
    // The module's resource file was current during the read. Afterwards the fake host's current
    // file is 1 and no open remains counted.
    EXPECT_EQ(gFilesAtRead[0], mHost.resourceFileReference);
    EXPECT_EQ(mHost.currentResourceFile, 1);
    EXPECT_EQ(ModuleResourceFileOpenCount(), 0);

    gStringLists[{-3, 32767}] = std::string(253, 'g');
    // Tests the extremes of the 16-bit arguments with a comma as the separator. 253 characters is
    // the most a string token holds.
    EXPECT_EQ(Read("getString(-3,32767)"), "s:\"" + std::string(253, 'g') + '"');
    gStringLists[{7, 7}] = std::string(254, 'g');
    EXPECT_EQ(Read("getString(7 7)"), "fails -7400");
    // A read whose result is too long still leaves the resource file closed.
    EXPECT_EQ(ModuleResourceFileOpenCount(), 0);
}

TEST_F(ViewDescriptionTest, FunctionKeywordsNeedTheirArguments)
{
    // A function keyword must be followed at once by a parenthesised group of exactly two integers
    // in int16 range. getList fails even with two. A version keyword rejects the bad constant
    // after it like any other.
    const Case cases[] = {
        {"getList", "fails -7400"},
        {"getList(1 2)", "fails -7400"},
        {"getString", "fails -7400"},
        {"getString 1 2", "fails -7400"},
        {"getString()", "fails -7400"},
        {"getString(1)", "fails -7400"},
        {"getString(1 2 3)", "fails -7400"},
        {"getString(1 2.0)", "fails -7400"},
        {"getString('a' 2)", "fails -7400"},
        {"getString(32768 1)", "fails -7400"},
        {"getString(1 -32769)", "fails -7400"},
        {"(getString)", "fails -7400"},
        {"shortVersion 'ab'", "fails -7400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.tokens) << c.text;
    // These checks come before any read, so the host reader was never called.
    EXPECT_TRUE(gFilesAtRead.empty());

    // A function number that none of the built-in keywords uses is rejected.
    RegisterViewConstant("strange", kViewTokenFunction, 9);
    EXPECT_EQ(Read("strange"), "fails -7400");
}

TEST_F(ViewDescriptionTest, GetStringWithoutTheHostsReaderIsAMissingObject)
{
    mTable.GetIndexedString = nullptr;
    // With no reader, getString fails with -7053 rather than the parse code -7400.
    EXPECT_EQ(Read("getString(1 1)"), "fails -7053");
}

TEST_F(ViewDescriptionTest, ExhaustingTheArenaFails)
{
    // Each use of getString leaves a 253-character string in the arena:
    // ten fit in 4096 bytes, eighteen do not.
    gStringLists[{1, 1}] = std::string(253, 's');
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "getString(1 1)";
    // Each string renders as s:" plus 253 characters plus a closing quote, which is 257, and 258
    // with the separating blank. Ten strings give 10 × 258 - 1 = 2579.
    EXPECT_EQ(Read(ten).size(), 10 * (253 + 5) - 1);
    std::string eighteen;
    for (int i = 0; i < 18; ++i)
        eighteen += "getString(1 1)";
    // Eighteen calls of 14 characters make 252 bytes, under the length cap. The failure therefore
    // comes from the arena, not from the text length.
    ASSERT_LE(eighteen.size(), kMaxViewDescriptionLength);
    EXPECT_EQ(Read(eighteen), "fails -7400");
    // The same tokenizer reads the next text from an empty arena.
    EXPECT_EQ(Read(ten).size(), 10 * (253 + 5) - 1);
}

TEST_F(ViewDescriptionTest, OnlyMarkerCreatorAndAListOfGroupsIsADescription)
{
    struct Shape
    {
        const char* text;
        bool valid;
    };
    // A description is a marker, then a creator name, then one list of one or more lists, with
    // nothing after it. A keyword such as plate cannot stand where the creator goes.
    const Shape shapes[] = {
        {"!NoUIView[('NoID')]", true},
        {"!NoUIView[('abcd' plate 3)(1)]", true},
        {"!NoUIView(())", true},
        {"!NoUIView[]", false},
        {"!NoUIView[('NoID')] 1", false},
        {"!NoUIView[('NoID')][(1)]", false},
        {"!NoUIView[('NoID') 1]", false},
        {"!NoUIView", false},
        {"NoUIView[('NoID')]", false},
        {"![('NoID')]", false},
        {"!plate[('NoID')]", false},
        {"!!NoUIView[('NoID')]", false},
        {"", false},
    };
    for (const Shape& shape : shapes)
    {
        // An empty text gives a null chain, which is not a description.
        const ViewToken* tokens = mTokenizer.Tokenize(shape.text, std::char_traits<char>::length(shape.text));
        EXPECT_EQ(IsViewDescription(tokens), shape.valid) << shape.text;
    }
}

TEST_F(ViewDescriptionTest, TheFirstArgumentGroupIsFoundOrMissing)
{
    const std::string text = "!NoUIView[('NoID' 2)(7)]";
    const ViewToken* group = FirstArgumentGroup(mTokenizer.Tokenize(text.data(), text.size()));
    // Returns the contents of the first group only; the later (7) is ignored.
    EXPECT_EQ(Render(group), "4:44496F4E i:2");

    const std::string empty = "!NoUIView[()]";
    // An empty first group gives null rather than throwing.
    EXPECT_EQ(FirstArgumentGroup(mTokenizer.Tokenize(empty.data(), empty.size())), nullptr);
    // Without a list after the creator, the call throws -7053 instead of returning null.
    for (const char* missing : {"!NoUIView", "!", ""})
    {
        try
        {
            FirstArgumentGroup(mTokenizer.Tokenize(missing, std::char_traits<char>::length(missing)));
            ADD_FAILURE() << missing;
        }
        catch (const CDAEError& error)
        {
            EXPECT_EQ(error.Code(), -7053) << missing;
        }
    }
    // RequireToken throws on a null token.
    EXPECT_THROW(RequireToken(nullptr), CDAEError);
}

// ---- building views

int gLiveTestViews = 0;
// Counts Attach calls, which show whether a built view was placed in a container.
int gAttaches = 0;

// How the test view reads its arguments.
enum class Apply
{
    kAsCustomView,
    kThrowsHostError,
    kThrowsOutOfMemory
};
// Read by TestView::ApplyDescription. The fixtures reset it so a failing mode does not carry over
// to later tests.
Apply gApply = Apply::kAsCustomView;

// A custom view that records its item and its attaching and can fail to
// read its arguments.
class TestView : public CCustomView
{
public:
    TestView() { ++gLiveTestViews; }
    ~TestView() override { --gLiveTestViews; }
    void Attach() override
    {
        ++gAttaches;
        CCustomView::Attach();
    }
    // Keeps the item's text and type so tests can see what the builder passed.
    void SetItem(const ViewItem* item) override
    {
        itemText.assign(item->text, item->textLength);
        itemType = item->type;
    }
    // Both failures throw before the base class reads any argument. This tests that a half-built
    // view is deleted.
    void ApplyDescription(const ViewToken* tokens) override
    {
        if (gApply == Apply::kThrowsHostError)
            throw CDAEError(-7400);
        if (gApply == Apply::kThrowsOutOfMemory)
            throw std::bad_alloc();
        CCustomView::ApplyDescription(tokens);
    }

    std::string itemText;
    std::uint8_t itemType = 0;
};

CCustomView* CreateTestView()
{
    return new TestView;
}

CCustomView* CreateThrowingHostError()
{
    // Tests that a creator's own host error code reaches AddViewFromDescription's caller.
    throw CDAEError(-7401);
}

CCustomView* CreateThrowingOutOfMemory()
{
    throw std::bad_alloc();
}

// Walks the sibling chain from the first subview. Only direct children are counted.
int SubviewCount(const CPlugInView& view)
{
    int count = 0;
    for (const CPlugInView* subview = view.FirstSubview(); subview; subview = subview->NextSibling())
        ++count;
    return count;
}

std::string StaticText(CPlugInView* view)
{
    auto* text = dynamic_cast<CStaticTextView*>(view);
    if (!text)
        return "(not a static text view)";
    // The text is length-prefixed like string tokens.
    return std::string(reinterpret_cast<const char*>(text->Text() + 1), text->Text()[0]);
}

bool SameRect(const Rect& a, const Rect& b)
{
    // Compares fields by name. Tests write Rect{top, left, bottom, right}, so x = 10, y = 20,
    // width 100, height 50 gives {20, 10, 70, 110}.
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// A 500 x 300 container; the test view registered as "NoUIView".
class ViewBuildingTest : public ViewDescriptionTest
{
protected:
    ViewBuildingTest()
    {
        // Replaces the base fixture's MakeNothing for NoUIView, so that description builds a real
        // TestView.
        RegisterViewCreator("NoUIView", &CreateTestView);
        SetViewSize(&mContainer, 500, 300);
        gLiveTestViews = 0;
        gAttaches = 0;
        gApply = Apply::kAsCustomView;
    }
    ~ViewBuildingTest() override { gApply = Apply::kAsCustomView; }

    CPlugInView* Add(const std::string& text, bool enabled = true)
    {
        // Each view added this way covers the whole 500 x 300 container.
        return AddViewFromDescription(&mContainer, text.c_str(), /*x=*/0, /*y=*/0, /*width=*/500, /*height=*/300,
                                      enabled);
    }

    CNoResourceView mContainer;
};

TEST_F(ViewBuildingTest, TheSuitesDescriptionBuildsItsView)
{
    // Built disabled, so the view and its item type both carry the disabled state.
    CPlugInView* view = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/0, /*y=*/0,
                                               /*width=*/500, /*height=*/300, /*enabled=*/false);
    auto* made = dynamic_cast<TestView*>(view);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ViewID(), MakeFourCharCode("NoID"));
    EXPECT_FALSE(made->IsEnabled());
    EXPECT_TRUE(SameRect(made->Bounds(), Rect{0, 0, 300, 500}));
    EXPECT_EQ(made->itemText, "!NoUIView[('NoID')]");
    // The item type combines the text flag with the disabled flag.
    EXPECT_EQ(made->itemType, kViewItemText | kViewItemDisabled);
    EXPECT_EQ(made->Parent(), &mContainer);
    EXPECT_EQ(mContainer.FirstSubview(), made);
    // Building also attaches the view, exactly once.
    EXPECT_EQ(gAttaches, 1);
}

TEST_F(ViewBuildingTest, BeforeTheNameIsRegisteredTheTextShows)
{
    ResetViewRegistry();
    // With NoUIView no longer registered, the description falls back to a static text view. That
    // view keeps the text, the bounds, the enabled state and the parent.
    CPlugInView* view = Add("!NoUIView[('NoID')]", /*enabled=*/false);
    EXPECT_EQ(StaticText(view), "!NoUIView[('NoID')]");
    EXPECT_FALSE(view->IsEnabled());
    EXPECT_TRUE(SameRect(view->Bounds(), Rect{0, 0, 300, 500}));
    EXPECT_EQ(view->Parent(), &mContainer);
    // No TestView was ever made.
    EXPECT_EQ(gLiveTestViews, 0);
}

TEST_F(ViewBuildingTest, ABackgroundReadsItsIDAndLook)
{
    // A built-in creator that takes a four-character ID, plate for a bevelled look, and an integer
    // state.
    CPlugInView* view = AddViewFromDescription(&mContainer, "!Background[('abcd' plate 3)]", /*x=*/10, /*y=*/20,
                                               /*width=*/100, /*height=*/50, /*enabled=*/true);
    ASSERT_EQ(dynamic_cast<CStaticTextView*>(view), nullptr);
    auto* made = dynamic_cast<CCustomView*>(view);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ViewID(), MakeFourCharCode("abcd"));
    EXPECT_TRUE(made->IsBevelled());
    EXPECT_EQ(made->StateValue(), 3);
    EXPECT_TRUE(made->IsEnabled());
    // Bounds come from x, y, width and height: top 20, left 10, bottom 20 + 50, right 10 + 100.
    EXPECT_TRUE(SameRect(made->Bounds(), Rect{20, 10, 70, 110}));

    ViewToken token{};
    // Background and StaticText are built-in creator names, present after every reset.
    ASSERT_TRUE(LookupViewName("Background", &token));
    EXPECT_EQ(token.kind, kViewTokenCreator);
    ASSERT_TRUE(LookupViewName("StaticText", &token));
    EXPECT_EQ(token.kind, kViewTokenCreator);
}

TEST_F(ViewBuildingTest, DescriptionsThatBuildNothingShowAsText)
{
    const char* texts[] = {
        "!Background[]",              // no argument group
        "!Background[('abcd')] 1",    // a token after the arguments
        "!Background[('abcd') 1]",    // an argument that is not a group
        "!Background[(1)]",           // no four-character constant
        "!Background[('abcd' left)]", // a keyword the view does not take
        "!Background[('abcd' 1.5)]",  // nor a real
        "!Background[('ab')]",        // a parse failure
        "Background[('abcd')]",       // no marker
        "!Slider[('abcd')]",          // a view this build does not make
        "",
    };
    // Side by side, so that no view is placed inside another.
    std::int16_t x = 0;
    int count = 0;
    // Every way to fail, from a parse error to a name this build does not make, gives a static
    // text view with the raw text. Each attempt adds one more subview.
    for (const char* text : texts)
    {
        CPlugInView* view =
            AddViewFromDescription(&mContainer, text, x, /*y=*/0, /*width=*/40, /*height=*/40, /*enabled=*/true);
        x += 40;
        EXPECT_EQ(StaticText(view), text);
        EXPECT_EQ(SubviewCount(mContainer), ++count) << text;
    }
}

TEST_F(ViewBuildingTest, AViewThatCannotReadItsArgumentsIsDeleted)
{
    // For both failures while reading arguments, the partly built view is deleted and found is
    // false. The full add path still shows the text instead.
    for (Apply failure : {Apply::kThrowsHostError, Apply::kThrowsOutOfMemory})
    {
        gApply = failure;
        ViewItem item{};
        item.type = kViewItemText;
        const std::string text = "!NoUIView[('NoID')]";
        // The item's text is not terminated; textLength alone bounds it.
        text.copy(item.text, text.size());
        item.textLength = static_cast<std::uint8_t>(text.size());
        bool found = true;
        EXPECT_EQ(CreateViewFromItem(item, &found), nullptr);
        EXPECT_FALSE(found);
        EXPECT_EQ(gLiveTestViews, 0);

        EXPECT_EQ(StaticText(Add(text)), text);
        EXPECT_EQ(gLiveTestViews, 0);
    }
}

TEST_F(ViewBuildingTest, CreateViewFromItemSaysWhatItFound)
{
    ViewItem item{};
    item.top = 1;
    item.left = 2;
    item.bottom = 3;
    item.right = 4;
    item.type = kViewItemText;
    const std::string text = "!NoUIView[('NoID' 7)]";
    text.copy(item.text, text.size());
    item.textLength = static_cast<std::uint8_t>(text.size());
    bool found = false;
    std::unique_ptr<CCustomView> view(CreateViewFromItem(item, &found));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(view->IsEnabled());
    EXPECT_EQ(view->StateValue(), 7);
    // The view's bounds come straight from the item's top, left, bottom and right.
    EXPECT_TRUE(SameRect(view->Bounds(), Rect{1, 2, 3, 4}));

    // Only the item's length counts: cut before the closing bracket.
    item.textLength = static_cast<std::uint8_t>(text.size() - 1);
    found = true;
    EXPECT_EQ(CreateViewFromItem(item, &found), nullptr);
    EXPECT_FALSE(found);
}

TEST_F(ViewBuildingTest, ACreatorsFailureReachesTheCallerAndLeavesNothing)
{
    struct Creator
    {
        const char* name;
        ViewCreatorProc creator;
        std::int32_t code;
    };
    // A throwing creator passes on its own code. A creator that yields null and a null creator
    // both give -7053.
    const Creator creators[] = {
        {"Throws", &CreateThrowingHostError, -7401},
        {"Nothing", &MakeNothing, -7053},
        {"None", nullptr, -7053},
    };
    for (const Creator& c : creators)
    {
        RegisterViewCreator(c.name, c.creator);
        const std::string text = std::string("!") + c.name + "[('abcd')]";
        try
        {
            Add(text);
            ADD_FAILURE() << c.name;
        }
        catch (const CDAEError& error)
        {
            EXPECT_EQ(error.Code(), c.code) << c.name;
        }
    }
    RegisterViewCreator("OutOfMemory", &CreateThrowingOutOfMemory);
    // std::bad_alloc passes through unchanged rather than becoming a CDAEError.
    EXPECT_THROW(Add("!OutOfMemory[('abcd')]"), std::bad_alloc);
    // None of the failures leaves a subview or an attach behind.
    EXPECT_EQ(mContainer.FirstSubview(), nullptr);
    EXPECT_EQ(gAttaches, 0);
}

TEST_F(ViewBuildingTest, BackquotesReadAsQuotesAndLongTextsAreCut)
{
    // Nothing is not registered in this test, so the description fails and shows as text. Its
    // backquotes are already turned into double quotes.
    EXPECT_EQ(StaticText(Add("!Nothing[(`a b`)]")), "!Nothing[(\"a b\")]");

    // A description that would build a view, made too long by blanks: not
    // read at all, shown cut to what an item holds.
    const std::string valid = "!NoUIView[('NoID')]";
    const std::string overlong = valid + std::string(300, ' ');
    // Over the cap the text is not parsed at all. The static text holds only its first
    // kMaxViewDescriptionLength bytes.
    EXPECT_EQ(StaticText(Add(overlong)), overlong.substr(0, kMaxViewDescriptionLength));
    EXPECT_EQ(gLiveTestViews, 0);
    const std::string longest = valid + std::string(kMaxViewDescriptionLength - valid.size(), ' ');
    // Padded to exactly the cap, the same description still builds a TestView.
    EXPECT_NE(dynamic_cast<TestView*>(Add(longest)), nullptr);
}

TEST_F(ViewBuildingTest, WithoutAStaticTextViewNothingIsAdded)
{
    // StaticText is first replaced by a keyword, then by a creator that yields null. In both cases
    // the fallback has nothing to build, so Add returns null without throwing.
    RegisterViewConstant("StaticText", kViewTokenKeyword, 0);
    EXPECT_EQ(Add("!Unknown[('abcd')]"), nullptr);
    RegisterViewCreator("StaticText", &MakeNothing);
    EXPECT_EQ(Add("!Unknown[('abcd')]"), nullptr);
    EXPECT_EQ(mContainer.FirstSubview(), nullptr);
}

TEST_F(ViewBuildingTest, AViewGoesIntoTheFirstSubviewThatHoldsIt)
{
    auto* panel = new CCustomView;
    panel->SetBounds(Rect{0, 0, 200, 200});
    mContainer.AddSubview(panel, /*placement=*/false);
    // The rectangle 10..60 by 10..60 lies inside the panel's 200 x 200, so the new view goes into
    // the panel.
    CPlugInView* inside = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/10, /*y=*/10,
                                                 /*width=*/50, /*height=*/50, /*enabled=*/true);
    EXPECT_EQ(inside->Parent(), panel);
    // The span 150..250 crosses the panel's right edge at 200, so the view goes into the
    // container, beside the panel.
    CPlugInView* outside = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/150, /*y=*/10,
                                                  /*width=*/100, /*height=*/50, /*enabled=*/true);
    EXPECT_EQ(outside->Parent(), &mContainer);
    EXPECT_EQ(SubviewCount(mContainer), 2);
}

TEST_F(ViewBuildingTest, RectanglesStayWithinSixteenBits)
{
    CPlugInView* view = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/32000, /*y=*/32700,
                                               /*width=*/1000, /*height=*/100, /*enabled=*/true);
    // 32000 + 1000 and 32700 + 100 pass 32767, so right and bottom are clamped to it.
    EXPECT_TRUE(SameRect(view->Bounds(), Rect{32700, 32000, 32767, 32767}));
    view = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/-32000, /*y=*/-100,
                                  /*width=*/-1000, /*height=*/50, /*enabled=*/true);
    // A negative width gives right = -32000 - 1000 = -33000, clamped to -32768. Bottom is -100 +
    // 50 = -50.
    EXPECT_TRUE(SameRect(view->Bounds(), Rect{-100, -32000, -50, -32768}));
}

TEST_F(ViewBuildingTest, ANullContainerIsAMissingObject)
{
    try
    {
        // A null container throws -7053, and no view is made.
        AddViewFromDescription(nullptr, "!NoUIView[('NoID')]", 0, 0, 10, 10, /*enabled=*/true);
        ADD_FAILURE();
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7053);
    }
    EXPECT_EQ(gLiveTestViews, 0);
}

TEST_F(ViewBuildingTest, SetViewSizePutsTheViewAtTheOrigin)
{
    CPlugInView* view = AddViewFromDescription(&mContainer, "!NoUIView[('NoID')]", /*x=*/5, /*y=*/6,
                                               /*width=*/7, /*height=*/8, /*enabled=*/true);
    SetViewSize(view, 640, 480);
    // Resizing also moves the view to the origin: {0, 0, 480, 640}.
    EXPECT_TRUE(SameRect(view->Bounds(), Rect{0, 0, 480, 640}));
    // A null view must be accepted; the test passes only if this call returns.
    SetViewSize(nullptr, 1, 1);
}
} // namespace
