/*
 * Tests the plug-in side of a controller-mapping link: the shared fallback connection, the
 * client's default slot answers, the registry lookup of the client library's path, and the loader
 * that asks that library for a connection. The path is taken from the current user's server key
 * before the machine-wide one, and it must fit the caller's buffer. The loader tests copy a test
 * library into a temporary folder and point the registry at it. They check that only a version-10
 * library that returns a connection replaces the fallback, and that a library written in C reaches
 * each client operation by its slot number.
 */
#include "core/VorriktClient.h"
#include "core/tests/TestPlugin.h"
#include "core/tests/VorriktSlotReport.h"
#include "platform/Library.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/tests/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace
{
const char* const kServerKey = "Software\\Quelbrin\\Vorrikt Server";
// The file name starts with a backslash because it is appended straight to the folder read from
// the registry. A 64-bit build looks for the 64 name.
const std::string kClientFile = sizeof(void*) == 8 ? "\\VorriktClient64.dll" : "\\VorriktClient.dll";

// A plug-in as the client library sees it: counts its parameters and records
// the last parameter move the library made.
class FakeClient : public Vorrikt::Client
{
public:
    explicit FakeClient(int paramCount) : mParamCount(paramCount) {}

    void DeleteClient() override {} // lives on the test's stack

    void ClientEffectName(char* out) override { std::strcpy(out, "Zentrice Gate"); }
    void ClientMakerName(char* out) override { std::strcpy(out, "Morvantic"); }
    void ClientKindText(char* out) override { std::strcpy(out, "FX"); }
    ControllerGuid ClientIdentity() override { return ControllerGuid(); }
    void ClientLongName(char* out) override { std::strcpy(out, "Morvantic - Zentrice Gate"); }
    void ClientShortName(char* out) override { std::strcpy(out, "Zentrice Gate"); }
    int ClientParamCount() override { return mParamCount; }
    bool ClientParamInfo(int, ControllerParamInfo*) override { return false; }
    float ClientParamText(int, char*) override { return 0.0f; }
    // This only records the index and value, so a test can see what a connection sent back to the
    // client.
    void ClientSetParam(int index, float normalised) override
    {
        lastIndex = index;
        lastValue = normalised;
    }
    Vorrikt::Connection* ClientConnection() override { return nullptr; }
    int ClientParamKind(int) override { return 0; }

    // -1 in both fields means no parameter move has reached the client yet.
    int lastIndex = -1;
    float lastValue = -1.0f;

private:
    int mParamCount;
};

// Returns the folder of the running program, where InstallClient looks for the test libraries, or
// "." when the path can't be read.
std::string ExecutableFolder()
{
#ifdef _WIN32
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut, so it is dropped and "." is used.
    std::string result(path, length < MAX_PATH ? length : 0);
    size_t slash = result.find_last_of("\\/");
#else
    char path[PATH_MAX] = {};
    // readlink writes no terminator and returns -1 on failure, in which case the path stays empty.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string result(path, length > 0 ? static_cast<size_t>(length) : 0);
    size_t slash = result.rfind('/');
#endif
    return slash == std::string::npos ? std::string(".") : result.substr(0, slash);
}

// Copies a file in 4096-byte blocks. It returns true only when both files open, every block is
// written whole and the output closes cleanly.
bool CopyBytes(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char block[4096];
    size_t n;
    // The loop stops at the first short write, which leaves ok false.
    while (ok && (n = std::fread(block, 1, sizeof(block), in)) > 0)
        ok = std::fwrite(block, 1, n, out) == n;
    std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

// The server's registry key, set up by the tests (product code only reads).
struct ServerKeys : TestRegistryKey
{
    ServerKeys() : TestRegistryKey(kServerKey) {}
};

// Calls ControllerClientPath with outSize bytes followed by 8 guard bytes of 'X'. The test fails
// if any guard byte changed, and the result is the text up to the first zero within outSize.
std::string ClientPath(int outSize = 260)
{
    std::vector<char> out(static_cast<size_t>(outSize) + 8, 'X');
    ControllerClientPath(out.data(), outSize);
    for (size_t i = static_cast<size_t>(outSize); i < out.size(); ++i)
        EXPECT_EQ(out[i], 'X') << "written past the buffer at " << i;
    // strnlen stops at outSize, so a result left without a terminator still gives a bounded
    // string.
    return std::string(out.data(), strnlen(out.data(), static_cast<size_t>(outSize)));
}
} // namespace

// ---------------------------------------------------------------------------
// Interface defaults

TEST(VorriktInterfaces, DummyConnectionAnswers)
{
    // TheDummyConnection hands out one shared object, the same pointer on every call.
    DummyConnection* dummy = TheDummyConnection();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(TheDummyConnection(), dummy);

    // The fallback opens and answers false on the reserved slots. Slot 27 gives 0 here, while a
    // version-10 library's connection gives 10.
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
    // Calling through the base reference reaches the base-class defaults, since FakeClient
    // overrides none of these reserved slots.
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
    // None of the defaults moves a parameter, so ClientSetParam was never reached.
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

    keys.SetString(RegistryRoot::LocalMachine, "VorriktDir", machine);
    EXPECT_EQ(ClientPath(), machine + kClientFile) << "machine-wide only";

    keys.SetString(RegistryRoot::CurrentUser, "VorriktDir", user);
    // Once both roots hold a folder, the current user's folder is used.
    EXPECT_EQ(ClientPath(), user + kClientFile) << "the user's folder wins";

    // The user's key opens but holds no folder: no fall-back to the machine.
    keys.Remove(RegistryRoot::CurrentUser);
    keys.SetString(RegistryRoot::CurrentUser, "Other", user);
    EXPECT_EQ(ClientPath(), "");
}

TEST(ControllerClientPath, FolderLeavingNoRoomGivesNoPath)
{
    ServerKeys keys;
    const int outSize = 40;
    // The path is the folder, then the file name, then a terminator. The 64-bit name with its
    // backslash has 20 characters, so a 40-byte buffer leaves room for a folder of 19.
    const int room = outSize - 1 - static_cast<int>(kClientFile.size()); // longest folder that fits

    struct Case
    {
        int folderLength;
        int outSize;
        bool fits;
    } cases[] = {
        {room, outSize, true}, {room + 1, outSize, false},
        {255, 260, false},  // the longest folder the value may hold, in the loader's buffer
        {256, 1000, false}, // longer than the value may be: not read at all
        {3, 1, false},
    };
    // A folder one longer than room gives an empty path. So does 255 in 260 bytes, which makes 275
    // characters with the name, and any folder with a 1-byte buffer, which holds only the
    // terminator.
    for (const Case& c : cases)
    {
        const std::string folder(static_cast<size_t>(c.folderLength), 'd');
        keys.SetString(RegistryRoot::CurrentUser, "VorriktDir", folder);
        EXPECT_EQ(ClientPath(c.outSize), c.fits ? folder + kClientFile : "")
            << "folder " << c.folderLength << ", buffer " << c.outSize;
        // Removing the user's key after each case lets the next case start from nothing.
        keys.Remove(RegistryRoot::CurrentUser);
    }
}

// ---------------------------------------------------------------------------
// Loader against the two test client libraries

class ControllerLoader : public ::testing::Test
{
protected:
    // Copies a test client library (VorriktTestClient10 or 9, or
    // VorriktSlotClient) into a folder of its own under the name the loader
    // looks for, and points "VorriktDir" at that folder.
    std::string InstallClient(const std::string& libraryName, const std::string& folderName)
    {
#ifdef _WIN32
        // On Windows the source library is the .dll beside the executable, and the target carries
        // the file name the loader looks for.
        const std::string source = ExecutableFolder() + "\\" + libraryName + ".dll";
        const std::string folder = TestTempFolder(folderName);
        const std::string target = folder + kClientFile;
#else
        const std::string source = ExecutableFolder() + "/" + libraryName + ".so";
        const std::string folder = TestTempFolder(folderName);
        // Elsewhere the source is the .so, and the target keeps the same file name without its
        // leading backslash, joined with '/'.
        const std::string target = folder + "/" + kClientFile.substr(1);
#endif
        // A failed copy is recorded but the install goes on, so later checks fail on a missing
        // library.
        EXPECT_TRUE(CopyBytes(source, target)) << "test client library missing: " << source;
        keys.SetString(RegistryRoot::CurrentUser, "VorriktDir", folder);
        // The copy's path is returned so that DestroyCount looks in that same library.
        return target;
    }

    static int DestroyCount(const std::string& library)
    {
        typedef int (*CountProc)();
        // Looks up the test library's "TestClientDestroyCount" export. The result is -1 when it is
        // not found, which callers reject with ASSERT_GE.
        CountProc count =
            reinterpret_cast<CountProc>(FindLibrarySymbol(LoadLibraryAt(library.c_str()), "TestClientDestroyCount"));
        return count ? count() : -1;
    }

    ServerKeys keys;
};

TEST_F(ControllerLoader, Version10GivesTheLibrarysConnection)
{
    const std::string library = InstallClient("VorriktTestClient10", "v10");
    FakeClient client(4);

    Vorrikt::Connection* connection = CreateControllerConnection(&client);
    ASSERT_NE(connection, nullptr);
    // A version-10 library that creates a connection replaces the shared fallback.
    ASSERT_NE(connection, TheDummyConnection());
    EXPECT_EQ(connection->ConnectionReserved27(), 10);
    // The library's connection answers through the client it was given.
    connection->ControllerParamChanged(3, 0);
    // With a client of four parameters, the client saw parameter 3 set to 0.25 through its
    // ClientSetParam.
    EXPECT_EQ(client.lastIndex, 3);
    EXPECT_EQ(client.lastValue, 0.25f);

    // Only a connection of the library reaches its "DLLDestroy".
    const int before = DestroyCount(library);
    ASSERT_GE(before, 0);
    // Null and the fallback connection are passed over and leave the library's count as it was.
    // Only the library's own connection raises it by one.
    DestroyControllerConnection(nullptr);
    DestroyControllerConnection(TheDummyConnection());
    EXPECT_EQ(DestroyCount(library), before);
    DestroyControllerConnection(connection);
    EXPECT_EQ(DestroyCount(library), before + 1);
}

TEST_F(ControllerLoader, DummyWhenTheLibraryGivesNoConnection)
{
    FakeClient client(4);

    // Four cases give the fallback: no folder in the registry, a folder without the library, a
    // library of version 9, and a DLLCreate that returns null.
    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "not installed";

    keys.SetString(RegistryRoot::CurrentUser, "VorriktDir", TestTempFolder("empty"));
    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "library missing";
    keys.Remove(RegistryRoot::CurrentUser);

    InstallClient("VorriktTestClient9", "v9");
    EXPECT_EQ(CreateControllerConnection(&client), TheDummyConnection()) << "version 9";
    keys.Remove(RegistryRoot::CurrentUser);

    // The test library creates nothing for a client without parameters.
    InstallClient("VorriktTestClient10", "v10-none");
    FakeClient empty(0);
    EXPECT_EQ(CreateControllerConnection(&empty), TheDummyConnection()) << "DLLCreate gave null";
}

// A library built apart in C calls the plug-in base's client operations by
// slot number: every operation must sit in its own slot, in table order.
TEST_F(ControllerLoader, LibraryBuiltApartReachesEachOperationBySlot)
{
    const std::string library = InstallClient("VorriktSlotClient", "slots");
    // The plug-in has two parameters: Amount, 2.5 in 0 to 10 with a 0.1 step, and a switch.
    TestPlugin plugin(2, kTestChannelIO, 1, nullptr, "Zentrice Gate");
    plugin.ParamAt(0)->SetupDouble("Amount", 2.5, 0.0, 10.0, 0.1, /*automate=*/true, /*meta=*/false, "dB", "Amt");
    plugin.ParamAt(1)->SetupBool("Power", /*defaultValue=*/true, /*automate=*/true, /*meta=*/false, "", "Pwr");

    // The C library probes the client inside DLLCreate and returns null, so the fallback comes
    // back while the report gets filled.
    EXPECT_EQ(CreateControllerConnection(&plugin), TheDummyConnection()) << "the library gives no connection";

    typedef const SlotReport* (*ReportProc)();
    ReportProc readReport =
        reinterpret_cast<ReportProc>(FindLibrarySymbol(LoadLibraryAt(library.c_str()), "SlotClientReport"));
    ASSERT_NE(readReport, nullptr);
    const SlotReport& report = *readReport();
    // probed is set only when DLLCreate got a non-null client and went through every slot.
    ASSERT_TRUE(report.probed);

    EXPECT_STREQ(report.effectName, "Zentrice Gate");
    EXPECT_STREQ(report.makerName, "Morvantic");
    EXPECT_STREQ(report.kindText, "FX");
    // The identity is compared byte for byte with the plug-in's, all 16 bytes.
    EXPECT_EQ(std::memcmp(report.identity.bytes, plugin.Identity().bytes, 16), 0);
    EXPECT_STREQ(report.longName, "Morvantic - Zentrice Gate");
    EXPECT_STREQ(report.shortName, "Zentrice Gate");
    EXPECT_EQ(report.paramCount, 2);
    EXPECT_TRUE(report.infoFound);
    EXPECT_STREQ(report.info.name, "Amount");
    // The info's range and step are ints, so 0 to 10 stays whole while the 0.1 step reads as 0.
    EXPECT_EQ(report.info.min, 0);
    EXPECT_EQ(report.info.max, 10);
    EXPECT_EQ(report.info.step, 0);
    // Asking for info on index paramCount, one past the last parameter, finds nothing.
    EXPECT_FALSE(report.infoFoundOutOfRange);
    // Parameter 0 normalised is (2.5 - 0) / (10 - 0) = 0.25, and its text is "2.5".
    EXPECT_FLOAT_EQ(report.normalised, 0.25f);
    EXPECT_STREQ(report.valueText, "2.5");
    // Slots 12 to 19 give the same defaults as in ClientDefaults, which shows each slot lands on
    // its own operation in table order.
    EXPECT_EQ(report.slot12, 0);
    EXPECT_EQ(report.slot13, -1);
    EXPECT_EQ(report.slot15, 0);
    EXPECT_EQ(report.slot18, 0);
    EXPECT_EQ(report.slot19, 5);
    EXPECT_EQ(report.kind, 1) << "a continuous parameter";
    // Index -1 gives kind 0.
    EXPECT_EQ(report.kindOutOfRange, 0);
}
