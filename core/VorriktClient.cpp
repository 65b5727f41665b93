#include "core/VorriktClient.h"

#include "platform/Library.h"
#include "platform/Registry.h"

#include <atomic>
#include <cstring>

namespace
{
// Entry points of the client library.
typedef int (*GetVersionProc)();
typedef Vorrikt::Connection* (*CreateProc)(Vorrikt::Client*);
typedef void (*DestroyProc)(Vorrikt::Connection*);

const int kClientVersion = 10;
const char* const kServerKey = "Software\\Quelbrin\\Vorrikt Server";
const char* const kDirValue = "VorriktDir";
const int kDirSize = 256;  // the folder value is read with this bound
const int kPathSize = 260; // the full library path

const char* ClientFileName()
{
    return sizeof(void*) == 8 ? "\\VorriktClient64.dll" : "\\VorriktClient.dll";
}

DummyConnection gDummyConnection;

// "DLLDestroy" of the last library loaded; written when an instance is
// created, read when one is destroyed, possibly on other threads.
std::atomic<DestroyProc> gDestroy{nullptr};

template <typename Proc>
Proc FindProc(void* library, const char* name)
{
    return reinterpret_cast<Proc>(FindLibrarySymbol(library, name));
}
} // namespace

DummyConnection* TheDummyConnection()
{
    return &gDummyConnection;
}

void ControllerClientPath(char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    out[0] = '\0';

    // Current user first; the machine-wide key only when that does not open.
    RegistryRoot root = RegistryKeyOpens(RegistryRoot::CurrentUser, kServerKey) ? RegistryRoot::CurrentUser
                                                                                : RegistryRoot::LocalMachine;
    char dir[kDirSize];
    if (RegistryReadString(root, kServerKey, kDirValue, dir, kDirSize) != kRegistryOk)
        return;

    // A folder that leaves no room for the file name gives no path at all.
    const char* file = ClientFileName();
    size_t dirLength = std::strlen(dir);
    size_t fileLength = std::strlen(file);
    if (dirLength + fileLength + 1 > static_cast<size_t>(outSize))
        return;
    std::memcpy(out, dir, dirLength);
    std::memcpy(out + dirLength, file, fileLength + 1);
}

Vorrikt::Connection* CreateControllerConnection(Vorrikt::Client* client)
{
    char path[kPathSize];
    ControllerClientPath(path, kPathSize);
    void* library = LoadLibraryAt(path);
    if (!library)
        return &gDummyConnection;

    GetVersionProc getVersion = FindProc<GetVersionProc>(library, "DLLGetVersion");
    CreateProc create = FindProc<CreateProc>(library, "DLLCreate");
    gDestroy.store(FindProc<DestroyProc>(library, "DLLDestroy"));

    if (!getVersion || getVersion() != kClientVersion || !create)
        return &gDummyConnection;
    Vorrikt::Connection* connection = create(client);
    return connection ? connection : &gDummyConnection;
}

void DestroyControllerConnection(Vorrikt::Connection* connection)
{
    DestroyProc destroy = gDestroy.load();
    if (destroy && connection && connection != &gDummyConnection)
        destroy(connection);
}
