/*
 * Tests the platform layer with GoogleTest: registry reads, opening files under mixed path
 * separators, and loading libraries and finding symbols. The RegistryValues fixture writes values
 * through TestRegistryKey, and its Read helper wraps each call in a guarded buffer so every case
 * also checks bounds and termination. Most tests run tables of cases, each row with inputs,
 * expected code and expected text.
 */
#include "platform/FileSystem.h"
#include "platform/Library.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/TestEnvironment.h"

namespace
{
const char* const kTestKey = "Software\\Zentrice Tests\\Registry";

// Test values under kTestKey, written where the platform reads them.
class RegistryValues : public ::testing::Test
{
protected:
    TestRegistryKey mRegistry{kTestKey};

    // Reads name into a buffer of outSize bytes followed by guard bytes;
    // checks the guard and returns the code, the text in *text.
    static long Read(RegistryRoot root, const char* key, const char* name, int outSize, std::string* text)
    {
        // The 16 '#' bytes after the outSize usable bytes reveal any write past outSize.
        std::vector<char> out(static_cast<size_t>(outSize) + 16, '#');
        long result = RegistryReadString(root, key, name, out.data(), outSize);
        for (size_t i = static_cast<size_t>(outSize); i < out.size(); ++i)
            EXPECT_EQ(out[i], '#') << "written past the buffer at " << i;
        if (outSize > 0)
        {
            // Searches only within outSize, so a zero in the guard area does not count; text is
            // left as it was when outSize is 0 or less.
            const char* end = static_cast<const char*>(std::memchr(out.data(), '\0', static_cast<size_t>(outSize)));
            EXPECT_NE(end, nullptr) << "out not terminated";
            *text = end ? std::string(static_cast<const char*>(out.data()), end) : std::string();
        }
        return result;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Registry

TEST_F(RegistryValues, StringValuesWithinTheBuffer)
{
    mRegistry.SetString(RegistryRoot::LocalMachine, "InstallDir", "C:\\Program Files\\Zentrice");
    mRegistry.SetString(RegistryRoot::LocalMachine, "Five", "hello");
    mRegistry.SetString(RegistryRoot::LocalMachine, "Empty", "");
    mRegistry.SetString(RegistryRoot::LocalMachine, "Equals", "a=b c");
    mRegistry.SetString(RegistryRoot::CurrentUser, "UserOnly", "user");

    // Each row gives root, key, value name, buffer size, expected code and text. "hello" needs 6
    // bytes, so size 6 gives 0 and size 5 gives 234 with out emptied.
    struct Case
    {
        RegistryRoot root;
        const char* key;
        const char* name;
        int outSize;
        long result;
        const char* text;
    } cases[] = {
        {RegistryRoot::LocalMachine, kTestKey, "InstallDir", 256, 0, "C:\\Program Files\\Zentrice"},
        {RegistryRoot::LocalMachine, kTestKey, "Five", 6, 0, "hello"}, // exact fit with terminator
        {RegistryRoot::LocalMachine, kTestKey, "Five", 5, 234, ""},    // terminator does not fit
        {RegistryRoot::LocalMachine, kTestKey, "Five", 1, 234, ""},
        {RegistryRoot::LocalMachine, kTestKey, "Empty", 1, 0, ""},
        {RegistryRoot::LocalMachine, kTestKey, "Equals", 16, 0, "a=b c"},
        {RegistryRoot::LocalMachine, "software\\zentrice tests\\REGISTRY", "FIVE", 16, 0, "hello"}, // case
        {RegistryRoot::LocalMachine, kTestKey, "Missing", 16, 2, ""},
        {RegistryRoot::LocalMachine, "Software\\Zentrice Tests\\Missing", "Five", 16, 2, ""},
        {RegistryRoot::CurrentUser, kTestKey, "Five", 16, 2, ""}, // roots are separate
        {RegistryRoot::CurrentUser, kTestKey, "UserOnly", 16, 0, "user"},
        {RegistryRoot::LocalMachine, kTestKey, "UserOnly", 16, 2, ""},
    };
    for (const Case& c : cases)
    {
        // Starts as "unset" so a read that never sets it cannot pass by accident.
        std::string text = "unset";
        EXPECT_EQ(Read(c.root, c.key, c.name, c.outSize, &text), c.result) << c.key << " / " << c.name;
        EXPECT_EQ(text, c.text) << c.key << " / " << c.name << ", buffer " << c.outSize;
    }

    // Both roots open kTestKey since a value was set under it in each; a null key is rejected.
    EXPECT_TRUE(RegistryKeyOpens(RegistryRoot::LocalMachine, kTestKey));
    EXPECT_TRUE(RegistryKeyOpens(RegistryRoot::CurrentUser, kTestKey));
    EXPECT_FALSE(RegistryKeyOpens(RegistryRoot::LocalMachine, "Software\\Zentrice Tests\\Missing"));
    EXPECT_FALSE(RegistryKeyOpens(RegistryRoot::LocalMachine, nullptr));
}

TEST_F(RegistryValues, BadArgumentsWriteNothingOutside)
{
    mRegistry.SetString(RegistryRoot::LocalMachine, "Five", "hello");
    char out[4] = {'#', '#', '#', '#'};
    // Sizes 0 and -1 must fail without touching out[0], since ClearOut skips non-positive sizes.
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", out, 0), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", out, -1), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", nullptr, 16), 0);
    // With a null key but a usable buffer, out is emptied before the argument check fails.
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, nullptr, "Five", out, 4), 0);
    EXPECT_EQ(out[0], '\0');
}

#ifdef _WIN32
TEST_F(RegistryValues, OnlyTerminatedStringsComeOut)
{
    const DWORD number = 0x41414141; // "AAAA" if it were taken as text
    mRegistry.SetRaw(RegistryRoot::LocalMachine, "Number", REG_DWORD, &number, sizeof(number));
    mRegistry.SetRaw(RegistryRoot::LocalMachine, "Binary", REG_BINARY, "abcd", 4);
    // The setter counts a terminator the caller left out when one follows
    // the data: the byte after "abc" must not be one.
    mRegistry.SetRaw(RegistryRoot::LocalMachine, "Unterminated", REG_SZ, "abcX", 3);
    // 9 bytes: the 8 characters plus the literal's terminator, so this value is stored terminated.
    mRegistry.SetRaw(RegistryRoot::LocalMachine, "Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9);

    // "Unterminated" holds 3 bytes: size 4 leaves room for the added zero, size 3 gives 234.
    struct Case
    {
        const char* name;
        int outSize;
        long result;
        const char* text;
    } cases[] = {
        {"Number", 16, 13, ""},         {"Binary", 16, 13, ""},
        {"Unterminated", 16, 0, "abc"}, {"Unterminated", 4, 0, "abc"},  // room for the terminator we add
        {"Unterminated", 3, 234, ""},   {"Expand", 16, 0, "%TEMP%\\x"}, // read as stored, not expanded
    };
    for (const Case& c : cases)
    {
        std::string text = "unset";
        EXPECT_EQ(Read(RegistryRoot::LocalMachine, kTestKey, c.name, c.outSize, &text), c.result)
            << c.name << ", buffer " << c.outSize;
        EXPECT_EQ(text, c.text) << c.name << ", buffer " << c.outSize;
    }
}
#else
// Comment, blank CRLF and '='-less lines must be skipped; the others test long data, CR handling,
// duplicates and a last line without a newline.
TEST_F(RegistryValues, StandInFile)
{
    // 5000 bytes need outSize 5001 with the terminator; 5000 overflows and gives 234.
    const std::string longData(5000, 'x');
    WriteTextFile(mRegistry.StandInFile(), "# comment\r\n"
                                           "\r\n"
                                           "garbage line without a value\n"
                                           "HKLM\\Software\\Zentrice Tests\\Registry\\\\Long=" +
                                               longData +
                                               "\n"
                                               "HKLM\\Software\\Zentrice Tests\\Registry\\\\Crlf=dos\r\n"
                                               "HKLM\\Software\\Zentrice Tests\\Registry\\\\Inner=a\rb\r\n"
                                               "HKLM\\Software\\Zentrice Tests\\Registry\\\\Twice=first\n"
                                               "HKLM\\Software\\Zentrice Tests\\Registry\\\\Twice=second\n"
                                               "HKLM\\Software\\Zentrice Tests\\Registry\\\\Last=no newline");
    // "Crlf" fits in 4 bytes because its trailing CR is dropped; "Inner" keeps its CR since 'b'
    // follows; "Twice" yields the first line.
    struct Case
    {
        const char* name;
        int outSize;
        long result;
        std::string text;
    } cases[] = {
        {"Long", 5001, 0, longData}, {"Long", 5000, 234, ""},   {"Crlf", 4, 0, "dos"},
        {"Inner", 4, 0, "a\rb"},     {"Twice", 16, 0, "first"}, {"Last", 16, 0, "no newline"},
    };
    for (const Case& c : cases)
    {
        std::string text = "unset";
        EXPECT_EQ(Read(RegistryRoot::LocalMachine, kTestKey, c.name, c.outSize, &text), c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    std::string text;
    // A path to a missing file, then no variable at all, both read as not found (2), and the key
    // no longer opens.
    setenv("ZENTRICE_REGISTRY", (mRegistry.StandInFile() + ".missing").c_str(), 1);
    EXPECT_EQ(Read(RegistryRoot::LocalMachine, kTestKey, "Crlf", 16, &text), 2);
    unsetenv("ZENTRICE_REGISTRY");
    EXPECT_EQ(Read(RegistryRoot::LocalMachine, kTestKey, "Crlf", 16, &text), 2);
    EXPECT_FALSE(RegistryKeyOpens(RegistryRoot::LocalMachine, kTestKey));
}
#endif

// ---------------------------------------------------------------------------
// Files

TEST(OpenFileForRead, WindowsStylePaths)
{
    const std::string folder = FreshTempFolder();
    MakeFolder(folder + "/Resources");
    WriteTextFile(folder + "/Resources/gate.xml", "<gate/>");

    // Each path mixes backslashes, forward slashes or doubled separators, and each must reach the
    // same file.
    const std::string paths[] = {
        folder + "\\Resources\\gate.xml",
        folder + "\\Resources\\\\gate.xml", // folder already ending in a separator
        folder + "/Resources//gate.xml",
        folder + "/Resources\\gate.xml",
    };
    for (const std::string& path : paths)
    {
        FILE* file = OpenFileForRead(path.c_str());
        ASSERT_NE(file, nullptr) << path;
        char text[16] = {};
        // Reads at most 15 bytes so text keeps a terminator; exactly the 7 bytes of "<gate/>" must
        // come back.
        EXPECT_EQ(std::fread(text, 1, sizeof(text) - 1, file), 7u) << path;
        EXPECT_STREQ(text, "<gate/>");
        std::fclose(file);
    }
    EXPECT_EQ(OpenFileForRead((folder + "\\Resources\\missing.xml").c_str()), nullptr);
    EXPECT_EQ(OpenFileForRead(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Libraries

TEST(Library, LoadsAndFindsSymbols)
{
#ifdef _WIN32
    // A system library and a symbol it exports, per platform, so the test needs no library of its
    // own.
    const char* library = "kernel32.dll";
    const char* symbol = "GetTickCount";
#else
    const char* library = "libc.so.6";
    const char* symbol = "strlen";
#endif
    void* handle = LoadLibraryAt(library);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(FindLibrarySymbol(handle, symbol), nullptr);
    // An unknown name, and null on either side, must give null.
    EXPECT_EQ(FindLibrarySymbol(handle, "NoSuchZentriceSymbol"), nullptr);
    EXPECT_EQ(FindLibrarySymbol(handle, nullptr), nullptr);
    EXPECT_EQ(FindLibrarySymbol(nullptr, symbol), nullptr);

    // A path into a fresh empty folder, an empty name and null must all fail to load.
    const std::string missing = FreshTempFolder() + "\\NoSuchLibrary.dll";
    EXPECT_EQ(LoadLibraryAt(missing.c_str()), nullptr);
    EXPECT_EQ(LoadLibraryAt(""), nullptr);
    EXPECT_EQ(LoadLibraryAt(nullptr), nullptr);
}
