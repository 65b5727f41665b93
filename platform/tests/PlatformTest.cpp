#include "platform/FileSystem.h"
#include "platform/Library.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
const char* const kTestKey = "Software\\Zentrice Tests\\Registry";

// A fresh folder per call, removed natively when the program ends.
std::string MakeTempFolder()
{
    static int counter = 0;
#ifdef _WIN32
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "PlatformTest" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
#else
    struct Root
    {
        std::string path;
        ~Root()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    if (root.path.empty())
    {
        char pattern[] = "/tmp/PlatformTestXXXXXX";
        if (const char* made = mkdtemp(pattern))
            root.path = made;
    }
    std::string folder = root.path + "/" + std::to_string(++counter);
    mkdir(folder.c_str(), 0700);
    return folder;
#endif
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Test values under kTestKey, written the way the platform keeps them: the
// registry's 32-bit view under Windows, the stand-in file elsewhere.
class RegistryValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef _WIN32
        const char* previous = std::getenv("ZENTRICE_REGISTRY");
        mHadPrevious = previous != nullptr;
        if (previous)
            mPrevious = previous;
        mFile = MakeTempFolder() + "/registry.txt";
        setenv("ZENTRICE_REGISTRY", mFile.c_str(), 1);
#endif
        DeleteKeys();
    }

    void TearDown() override
    {
        DeleteKeys();
#ifndef _WIN32
        if (mHadPrevious)
            setenv("ZENTRICE_REGISTRY", mPrevious.c_str(), 1);
        else
            unsetenv("ZENTRICE_REGISTRY");
#endif
    }

    void SetString(RegistryRoot root, const char* name, const std::string& data)
    {
#ifdef _WIN32
        SetRaw(root, name, REG_SZ, data.c_str(), data.size() + 1);
#else
        mText += std::string(root == RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + kTestKey + "\\\\" + name + "=" +
                 data + "\n";
        WriteTextFile(mFile, mText);
#endif
    }

#ifdef _WIN32
    void SetRaw(RegistryRoot root, const char* name, DWORD type, const void* data, size_t size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(Native(root), kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static HKEY Native(RegistryRoot root)
    {
        return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }
#else
    std::string mFile;
    std::string mText;
    std::string mPrevious;
    bool mHadPrevious = false;
#endif

    // Reads name into a buffer of outSize bytes followed by guard bytes;
    // checks the guard and returns the code, the text in *text.
    static long Read(RegistryRoot root, const char* key, const char* name, int outSize, std::string* text)
    {
        std::vector<char> out(static_cast<size_t>(outSize) + 16, '#');
        long result = RegistryReadString(root, key, name, out.data(), outSize);
        for (size_t i = static_cast<size_t>(outSize); i < out.size(); ++i)
            EXPECT_EQ(out[i], '#') << "written past the buffer at " << i;
        if (outSize > 0)
        {
            const char* end = static_cast<const char*>(std::memchr(out.data(), '\0', static_cast<size_t>(outSize)));
            EXPECT_NE(end, nullptr) << "out not terminated";
            *text = end ? std::string(static_cast<const char*>(out.data()), end) : std::string();
        }
        return result;
    }

private:
    void DeleteKeys()
    {
#ifdef _WIN32
        RegDeleteKeyExA(HKEY_CURRENT_USER, kTestKey, KEY_WOW64_32KEY, 0);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_32KEY, 0);
#else
        mText = "# test values\n";
        WriteTextFile(mFile, mText);
#endif
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Registry

TEST_F(RegistryValues, StringValuesWithinTheBuffer)
{
    SetString(RegistryRoot::LocalMachine, "InstallDir", "C:\\Program Files\\Zentrice");
    SetString(RegistryRoot::LocalMachine, "Five", "hello");
    SetString(RegistryRoot::LocalMachine, "Empty", "");
    SetString(RegistryRoot::LocalMachine, "Equals", "a=b c");
    SetString(RegistryRoot::CurrentUser, "UserOnly", "user");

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
        {RegistryRoot::LocalMachine, kTestKey, "Five", 6, 0, "hello"},            // exact fit with terminator
        {RegistryRoot::LocalMachine, kTestKey, "Five", 5, 234, ""},               // terminator does not fit
        {RegistryRoot::LocalMachine, kTestKey, "Five", 1, 234, ""},
        {RegistryRoot::LocalMachine, kTestKey, "Empty", 1, 0, ""},
        {RegistryRoot::LocalMachine, kTestKey, "Equals", 16, 0, "a=b c"},
        {RegistryRoot::LocalMachine, "software\\zentrice tests\\REGISTRY", "FIVE", 16, 0, "hello"}, // case
        {RegistryRoot::LocalMachine, kTestKey, "Missing", 16, 2, ""},
        {RegistryRoot::LocalMachine, "Software\\Zentrice Tests\\Missing", "Five", 16, 2, ""},
        {RegistryRoot::CurrentUser, kTestKey, "Five", 16, 2, ""},                 // roots are separate
        {RegistryRoot::CurrentUser, kTestKey, "UserOnly", 16, 0, "user"},
        {RegistryRoot::LocalMachine, kTestKey, "UserOnly", 16, 2, ""},
    };
    for (const Case& c : cases)
    {
        std::string text = "unset";
        EXPECT_EQ(Read(c.root, c.key, c.name, c.outSize, &text), c.result) << c.key << " / " << c.name;
        EXPECT_EQ(text, c.text) << c.key << " / " << c.name << ", buffer " << c.outSize;
    }

    EXPECT_TRUE(RegistryKeyOpens(RegistryRoot::LocalMachine, kTestKey));
    EXPECT_TRUE(RegistryKeyOpens(RegistryRoot::CurrentUser, kTestKey));
    EXPECT_FALSE(RegistryKeyOpens(RegistryRoot::LocalMachine, "Software\\Zentrice Tests\\Missing"));
    EXPECT_FALSE(RegistryKeyOpens(RegistryRoot::LocalMachine, nullptr));
}

TEST_F(RegistryValues, BadArgumentsWriteNothingOutside)
{
    SetString(RegistryRoot::LocalMachine, "Five", "hello");
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", out, 0), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", out, -1), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, kTestKey, "Five", nullptr, 16), 0);
    EXPECT_NE(RegistryReadString(RegistryRoot::LocalMachine, nullptr, "Five", out, 4), 0);
    EXPECT_EQ(out[0], '\0');
}

#ifdef _WIN32
TEST_F(RegistryValues, OnlyTerminatedStringsComeOut)
{
    const DWORD number = 0x41414141; // "AAAA" if it were taken as text
    SetRaw(RegistryRoot::LocalMachine, "Number", REG_DWORD, &number, sizeof(number));
    SetRaw(RegistryRoot::LocalMachine, "Binary", REG_BINARY, "abcd", 4);
    // The setter counts a terminator the caller left out when one follows
    // the data: the byte after "abc" must not be one.
    SetRaw(RegistryRoot::LocalMachine, "Unterminated", REG_SZ, "abcX", 3);
    SetRaw(RegistryRoot::LocalMachine, "Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9);

    struct Case
    {
        const char* name;
        int outSize;
        long result;
        const char* text;
    } cases[] = {
        {"Number", 16, 13, ""},
        {"Binary", 16, 13, ""},
        {"Unterminated", 16, 0, "abc"},
        {"Unterminated", 4, 0, "abc"}, // room for the terminator we add
        {"Unterminated", 3, 234, ""},
        {"Expand", 16, 0, "%TEMP%\\x"}, // read as stored, not expanded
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
TEST_F(RegistryValues, StandInFile)
{
    const std::string longData(5000, 'x');
    WriteTextFile(mFile, "# comment\r\n"
                         "\r\n"
                         "garbage line without a value\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Long=" + longData + "\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Crlf=dos\r\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Inner=a\rb\r\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Twice=first\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Twice=second\n"
                         "HKLM\\Software\\Zentrice Tests\\Registry\\\\Last=no newline");
    struct Case
    {
        const char* name;
        int outSize;
        long result;
        std::string text;
    } cases[] = {
        {"Long", 5001, 0, longData},
        {"Long", 5000, 234, ""},
        {"Crlf", 4, 0, "dos"},
        {"Inner", 4, 0, "a\rb"},
        {"Twice", 16, 0, "first"},
        {"Last", 16, 0, "no newline"},
    };
    for (const Case& c : cases)
    {
        std::string text = "unset";
        EXPECT_EQ(Read(RegistryRoot::LocalMachine, kTestKey, c.name, c.outSize, &text), c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    std::string text;
    setenv("ZENTRICE_REGISTRY", (mFile + ".missing").c_str(), 1);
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
    const std::string folder = MakeTempFolder();
#ifdef _WIN32
    CreateDirectoryA((folder + "\\Resources").c_str(), nullptr);
#else
    mkdir((folder + "/Resources").c_str(), 0700);
#endif
    WriteTextFile(folder + "/Resources/gate.xml", "<gate/>");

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
    const char* library = "kernel32.dll";
    const char* symbol = "GetTickCount";
#else
    const char* library = "libc.so.6";
    const char* symbol = "strlen";
#endif
    void* handle = LoadLibraryAt(library);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(FindLibrarySymbol(handle, symbol), nullptr);
    EXPECT_EQ(FindLibrarySymbol(handle, "NoSuchZentriceSymbol"), nullptr);
    EXPECT_EQ(FindLibrarySymbol(handle, nullptr), nullptr);
    EXPECT_EQ(FindLibrarySymbol(nullptr, symbol), nullptr);

    const std::string missing = MakeTempFolder() + "\\NoSuchLibrary.dll";
    EXPECT_EQ(LoadLibraryAt(missing.c_str()), nullptr);
    EXPECT_EQ(LoadLibraryAt(""), nullptr);
    EXPECT_EQ(LoadLibraryAt(nullptr), nullptr);
}
