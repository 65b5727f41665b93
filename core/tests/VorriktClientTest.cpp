#include "core/VorriktClient.h"
#include "platform/Library.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
const char* const kServerKey = "Software\\Quelbrin\\Vorrikt Server";
const std::string kClientFile = sizeof(void*) == 8 ? "\\VorriktClient64.dll" : "\\VorriktClient.dll";

// A plug-in as the client library sees it: counts its parameters and records
// the last parameter move the library made.
class FakeClient : public Vorrikt::Client
{
public:
    explicit FakeClient(int paramCount) : mParamCount(paramCount) {}

    void ClientEffectName(char* out) override { std::strcpy(out, "Zentrice Gate"); }
    void ClientMakerName(char* out) override { std::strcpy(out, "Morvantic"); }
    void ClientKindText(char* out) override { std::strcpy(out, "FX"); }
    ControllerGuid ClientIdentity() override { return ControllerGuid(); }
    void ClientLongName(char* out) override { std::strcpy(out, "Morvantic - Zentrice Gate"); }
    void ClientShortName(char* out) override { std::strcpy(out, "Zentrice Gate"); }
    int ClientParamCount() override { return mParamCount; }
    bool ClientParamInfo(int, ControllerParamInfo*) override { return false; }
    float ClientParamText(int, char*) override { return 0.0f; }
    void ClientSetParam(int index, float normalised) override
    {
        lastIndex = index;
        lastValue = normalised;
    }
    Vorrikt::Connection* ClientConnection() override { return nullptr; }
    int ClientParamKind(int) override { return 0; }

    int lastIndex = -1;
    float lastValue = -1.0f;

private:
    int mParamCount;
};

std::string ExecutableFolder()
{
#ifdef _WIN32
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string result(path, length < MAX_PATH ? length : 0);
    size_t slash = result.find_last_of("\\/");
#else
    char path[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string result(path, length > 0 ? static_cast<size_t>(length) : 0);
    size_t slash = result.rfind('/');
#endif
    return slash == std::string::npos ? std::string(".") : result.substr(0, slash);
}

std::string MakeTempFolder(const std::string& name)
{
#ifdef _WIN32
    static std::string root;
    if (root.empty())
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "VorriktTest" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(root.c_str(), nullptr);
    }
    std::string folder = root + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
#else
    // Removed with everything in it when the test program ends (loaded
    // libraries stay mapped).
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
        char pattern[] = "/tmp/VorriktTestXXXXXX";
        if (const char* made = mkdtemp(pattern))
            root.path = made;
    }
    std::string folder = root.path + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
#endif
}

bool CopyBytes(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char block[4096];
    size_t n;
    while (ok && (n = std::fread(block, 1, sizeof(block), in)) > 0)
        ok = std::fwrite(block, 1, n, out) == n;
    std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

// The server's registry key, set up by the tests (product code only reads).
// Under Windows the real registry's 32-bit view; elsewhere the stand-in file.
class ServerKeys
{
public:
    ServerKeys()
    {
#ifndef _WIN32
        const char* previous = std::getenv("ZENTRICE_REGISTRY");
        mHadPrevious = previous != nullptr;
        if (previous)
            mPrevious = previous;
        mFile = MakeTempFolder("registry") + "/stand-in.txt";
        setenv("ZENTRICE_REGISTRY", mFile.c_str(), 1);
#endif
        Remove(RegistryRoot::CurrentUser);
        Remove(RegistryRoot::LocalMachine);
    }
    ~ServerKeys()
    {
        Remove(RegistryRoot::CurrentUser);
        Remove(RegistryRoot::LocalMachine);
#ifndef _WIN32
        if (mHadPrevious)
            setenv("ZENTRICE_REGISTRY", mPrevious.c_str(), 1);
        else
            unsetenv("ZENTRICE_REGISTRY");
#endif
    }

    // Creates the key with value name = data.
    void Set(RegistryRoot root, const char* valueName, const std::string& data)
    {
#ifdef _WIN32
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(Native(root), kServerKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
#else
        mLines[root == RegistryRoot::CurrentUser ? 0 : 1] +=
            std::string(root == RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + kServerKey + "\\\\" + valueName +
            "=" + data + "\n";
        WriteFile();
#endif
    }

    void Remove(RegistryRoot root)
    {
#ifdef _WIN32
        RegDeleteKeyExA(Native(root), kServerKey, KEY_WOW64_32KEY, 0);
#else
        mLines[root == RegistryRoot::CurrentUser ? 0 : 1].clear();
        WriteFile();
#endif
    }

private:
#ifdef _WIN32
    static HKEY Native(RegistryRoot root)
    {
        return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }
#else
    void WriteFile()
    {
        FILE* file = std::fopen(mFile.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(("# test keys\n" + mLines[0] + mLines[1]).c_str(), file);
        std::fclose(file);
    }

    std::string mFile;
    std::string mLines[2];
    std::string mPrevious;
    bool mHadPrevious = false;
#endif
};

std::string ClientPath(int outSize = 260)
{
    std::vector<char> out(static_cast<size_t>(outSize) + 8, 'X');
    ControllerClientPath(out.data(), outSize);
    for (size_t i = static_cast<size_t>(outSize); i < out.size(); ++i)
        EXPECT_EQ(out[i], 'X') << "written past the buffer at " << i;
    return std::string(out.data(), strnlen(out.data(), static_cast<size_t>(outSize)));
}
} // namespace

// ---------------------------------------------------------------------------
// Interface defaults

TEST(VorriktInterfaces, DummyConnectionAnswers)
{
    DummyConnection* dummy = TheDummyConnection();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(TheDummyConnection(), dummy);

    EXPECT_TRUE(dummy->OpenConnection());
    EXPECT_FALSE(dummy->ConnectionReserved15());
    EXPECT_FALSE(dummy->ConnectionReserved16());
    EXPECT_FALSE(dummy->ConnectionReserved22());
    EXPECT_FALSE(dummy->ConnectionReserved23());
    EXPECT_FALSE(dummy->ConnectionReserved24());
    EXPECT_FALSE(dummy->ConnectionReserved25());
    EXPECT_FALSE(dummy->ConnectionReserved26());
    EXPECT_EQ(dummy->ConnectionReserved27(), 0);
    // The calls the plug-in base makes do nothing.
    dummy->StartConnection();
    dummy->ControllerTick();
    dummy->ControllerParamChanged(3, 0);
}

TEST(VorriktInterfaces, ClientDefaults)
{
    FakeClient client(1);
    Vorrikt::Client& base = client;
    EXPECT_EQ(base.ClientReserved12(), 0);
    EXPECT_EQ(base.ClientReserved13(), -1);
    EXPECT_FALSE(base.ClientReserved15());
    EXPECT_EQ(base.ClientReserved18(), 0);
    EXPECT_EQ(base.ClientReserved19(), 5);
    base.ClientReserved7();
    base.ClientReserved14();
    base.ClientReserved16();
    base.ClientReserved20();
    EXPECT_EQ(client.lastIndex, -1);
}

// ---------------------------------------------------------------------------
// Library path

TEST(ControllerClientPath, FromCurrentUserThenLocalMachine)
{
    ServerKeys keys;
    const std::string user = "C:\\User Vorrikt";
    const std::string machine = "C:\\Machine Vorrikt";

    EXPECT_EQ(ClientPath(), "") << "nothing installed";

    keys.Set(RegistryRoot::LocalMachine, "VorriktDir", machine);
    EXPECT_EQ(ClientPath(), machine + kClientFile) << "machine-wide only";

    keys.Set(RegistryRoot::CurrentUser, "VorriktDir", user);
    EXPECT_EQ(ClientPath(), user + kClientFile) << "the user's folder wins";

    // The user's key opens but holds no folder: no fall-back to the machine.
    keys.Remove(RegistryRoot::CurrentUser);
    keys.Set(RegistryRoot::CurrentUser, "Other", user);
    EXPECT_EQ(ClientPath(), "");
}

TEST(ControllerClientPath, FolderLeavingNoRoomGivesNoPath)
{
    ServerKeys keys;
    const int outSize = 40;
    const int room = outSize - 1 - static_cast<int>(kClientFile.size()); // longest folder that fits

    struct Case
    {
        int folderLength;
        int outSize;
        bool fits;
    } cases[] = {
        {room, outSize, true},
        {room + 1, outSize, false},
        {255, 260, false}, // the longest folder the value may hold, in the loader's buffer
        {256, 1000, false}, // longer than the value may be: not read at all
        {3, 1, false},
    };
    for (const Case& c : cases)
    {
        const std::string folder(static_cast<size_t>(c.folderLength), 'd');
        keys.Set(RegistryRoot::CurrentUser, "VorriktDir", folder);
        EXPECT_EQ(ClientPath(c.outSize), c.fits ? folder + kClientFile : "")
            << "folder " << c.folderLength << ", buffer " << c.outSize;
        keys.Remove(RegistryRoot::CurrentUser);
    }
}

// ---------------------------------------------------------------------------
// Loader against the two test client libraries

class ControllerLoader : public ::testing::Test
{
protected:
    // Copies test client version (10 or 9) into a folder of its own under the
    // name the loader looks for, and points "VorriktDir" at that folder.
    std::string InstallClient(int version, const std::string& folderName)
    {
#ifdef _WIN32
        const std::string source = ExecutableFolder() + "\\VorriktTestClient" + std::to_string(version) + ".dll";
        const std::string folder = MakeTempFolder(folderName);
        const std::string target = folder + kClientFile;
#else
        const std::string source = ExecutableFolder() + "/VorriktTestClient" + std::to_string(version) + ".so";
        const std::string folder = MakeTempFolder(folderName);
        const std::string target = folder + "/" + kClientFile.substr(1);
#endif
        EXPECT_TRUE(CopyBytes(source, target)) << "test client library missing: " << source;
        keys.Set(RegistryRoot::CurrentUser, "VorriktDir", folder);
        return target;
    }

    static int DestroyCount(const std::string& library)
    {
        typedef int (*CountProc)();
        CountProc count =
            reinterpret_cast<CountProc>(FindLibrarySymbol(LoadLibraryAt(library.c_str()), "TestClientDestroyCount"));
        return count ? count() : -1;
    }

    ServerKeys keys;
};

TEST_F(ControllerLoader, Version10GivesTheLibrarysConnection)
{
    const std::string library = InstallClient(10, "v10");
    FakeClient client(4);

    Vorrikt::Connection* connection = CreateControllerConnection(&client);
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(connection, TheDummyConnection());
    EXPECT_EQ(connection->ConnectionReserved27(), 10);
    // The library's connection answers through the client it was given.
    connection->ControllerParamChanged(3, 0);
    EXPECT_EQ(client.lastIndex, 3);
    EXPECT_EQ(client.lastValue, 0.25f);

    // Only a connection of the library reaches its "DLLDestroy".
    const int before = DestroyCount(library);
    ASSERT_GE(before, 0);
    DestroyControllerConnection(nullptr);
    DestroyControllerConnection(TheDummyConnection());
    EXPECT_EQ(DestroyCount(library), before);
    DestroyControllerConnection(connection);
    EXPECT_EQ(DestroyCount(library), before + 1);
}

TEST_F(ControllerLoader, DummyWhenTheLibraryGivesNoConnection)
{
    FakeClient client(4);

    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "not installed";

    keys.Set(RegistryRoot::CurrentUser, "VorriktDir", MakeTempFolder("empty"));
    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "library missing";
    keys.Remove(RegistryRoot::CurrentUser);

    InstallClient(9, "v9");
    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "version 9";
    keys.Remove(RegistryRoot::CurrentUser);

    // The test library creates nothing for a client without parameters.
    InstallClient(10, "v10-none");
    FakeClient empty(0);
    EXPECT_EQ(CreateControllerConnection(&empty), TheDummyConnection()) << "DLLCreate gave null";
}
