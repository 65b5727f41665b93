// A stand-in for the Vorrikt client library, built twice for the loader
// tests: with CLIENT_VERSION=10 (the version the plug-ins accept) and with
// CLIENT_VERSION=9. Its connections talk back to their client, so a test can
// tell them from the DummyConnection and see that the client arrived.
#include "core/VorriktClient.h"

#ifndef CLIENT_VERSION
#define CLIENT_VERSION 10
#endif

#ifdef _WIN32
#define CLIENT_EXPORT extern "C" __declspec(dllexport)
#else
#define CLIENT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{
int gDestroyed = 0;

class TestConnection : public DummyConnection
{
public:
    explicit TestConnection(Vorrikt::Client* client) : mClient(client) {}

    // Echoes a parameter change back as a move of that parameter to 0.25.
    void ControllerParamChanged(int index, int) override { mClient->ClientSetParam(index, 0.25f); }
    int ConnectionReserved27() override { return CLIENT_VERSION; }

private:
    Vorrikt::Client* mClient;
};
} // namespace

CLIENT_EXPORT int DLLGetVersion()
{
    return CLIENT_VERSION;
}

// No connection for a client without parameters (lets a test reach the
// "DLLCreate gave nothing" path).
CLIENT_EXPORT Vorrikt::Connection* DLLCreate(Vorrikt::Client* client)
{
    if (!client || client->ClientParamCount() <= 0)
        return nullptr;
    return new TestConnection(client);
}

CLIENT_EXPORT void DLLDestroy(Vorrikt::Connection* connection)
{
    ++gDestroyed;
    delete connection;
}

// How many connections DLLDestroy has received.
CLIENT_EXPORT int TestClientDestroyCount()
{
    return gDestroyed;
}
