// Optional link to the Vorrikt hardware-controller mapping server.
//
// The plug-in presents itself to the server's client library through
// Vorrikt::Client (IPlugBase implements it) and talks to it through a
// Vorrikt::Connection the library creates. Both are binary interfaces shared
// with a separately built library that calls them by slot number: each
// operation takes exactly one slot, in the order below, which must not
// change.
#pragma once

#include <cstddef>

// Parameter description handed to the client library.
struct ControllerParamInfo
{
    char name[36];
    int min;
    int max;
    int step;
};

// 16-byte identifier of a plug-in (its PluginIdentity).
struct ControllerGuid
{
    unsigned char bytes[16];
};

namespace Vorrikt
{
class Connection;

// What the plug-in offers the client library. Operations in table order;
// the ones without a default are implemented by the plug-in base.
//
// Slot 0 is the deleting destructor. It is an ordinary virtual operation
// because our compilers give a virtual destructor two slots (complete and
// deleting), which would move every later operation one slot on. The
// destructor itself is protected and not virtual: nothing deletes a client
// through this interface, and the plug-in base's own virtual destructor
// sits after all of these slots.
class Client
{
public:
    virtual void DeleteClient() = 0;                                       // 0
    virtual void ClientEffectName(char* out) = 0;                          // 1
    virtual void ClientMakerName(char* out) = 0;                           // 2
    virtual void ClientKindText(char* out) = 0;                            // 3
    virtual ControllerGuid ClientIdentity() = 0;                           // 4
    virtual void ClientLongName(char* out) = 0;                            // 5
    virtual void ClientShortName(char* out) = 0;                           // 6
    virtual void ClientReserved7() {}                                      // 7
    virtual int ClientParamCount() = 0;                                    // 8
    virtual bool ClientParamInfo(int index, ControllerParamInfo* out) = 0; // 9
    virtual float ClientParamText(int index, char* out) = 0;               // 10
    virtual void ClientSetParam(int index, float normalised) = 0;          // 11
    virtual int ClientReserved12() { return 0; }                           // 12
    virtual int ClientReserved13() { return -1; }                          // 13
    virtual void ClientReserved14() {}                                     // 14
    virtual bool ClientReserved15() { return false; }                      // 15
    virtual void ClientReserved16() {}                                     // 16
    virtual Connection* ClientConnection() = 0;                            // 17
    virtual int ClientReserved18() { return 0; }                           // 18
    virtual int ClientReserved19() { return 5; }                           // 19
    virtual void ClientReserved20() {}                                     // 20
    virtual int ClientParamKind(int index) = 0;                            // 21

protected:
    ~Client() = default;
};

// The per-instance connection created by the client library. Thirty
// operations (slots 0 to 29) and the destructor (slot 30). The plug-in base
// uses slots 0 to 3: OpenConnection, StartConnection, ControllerTick and
// ControllerParamChanged; the others are the library's own business.
class Connection
{
public:
    virtual bool OpenConnection() = 0;                             // 0
    virtual void StartConnection() = 0;                            // 1
    virtual void ControllerTick() = 0;                             // 2
    virtual void ControllerParamChanged(int index, int value) = 0; // 3
    virtual void ConnectionReserved4() = 0;                        // 4
    virtual void ConnectionReserved5() = 0;                        // 5
    virtual void ConnectionReserved6() = 0;                        // 6
    virtual void ConnectionReserved7() = 0;                        // 7
    virtual void ConnectionReserved8() = 0;                        // 8
    virtual void ConnectionReserved9() = 0;                        // 9
    virtual void ConnectionReserved10() = 0;                       // 10
    virtual void ConnectionReserved11() = 0;                       // 11
    virtual void ConnectionReserved12() = 0;                       // 12
    virtual void ConnectionReserved13() = 0;                       // 13
    virtual void ConnectionReserved14() = 0;                       // 14
    virtual bool ConnectionReserved15() = 0;                       // 15
    virtual bool ConnectionReserved16() = 0;                       // 16
    virtual void ConnectionReserved17() = 0;                       // 17
    virtual void ConnectionReserved18() = 0;                       // 18
    virtual void ConnectionReserved19() = 0;                       // 19
    virtual void ConnectionReserved20() = 0;                       // 20
    virtual void ConnectionReserved21() = 0;                       // 21
    virtual bool ConnectionReserved22() = 0;                       // 22
    virtual bool ConnectionReserved23() = 0;                       // 23
    virtual bool ConnectionReserved24() = 0;                       // 24
    virtual bool ConnectionReserved25() = 0;                       // 25
    virtual bool ConnectionReserved26() = 0;                       // 26
    virtual int ConnectionReserved27() = 0;                        // 27
    virtual void ConnectionReserved28() = 0;                       // 28
    virtual void ConnectionReserved29() = 0;                       // 29
    virtual ~Connection() {}                                       // 30
};
} // namespace Vorrikt

// Stand-in connection used whenever the client library cannot give one:
// every operation does nothing.
class DummyConnection : public Vorrikt::Connection
{
public:
    bool OpenConnection() override { return true; }
    void StartConnection() override {}
    void ControllerTick() override {}
    void ControllerParamChanged(int, int) override {}
    void ConnectionReserved4() override {}
    void ConnectionReserved5() override {}
    void ConnectionReserved6() override {}
    void ConnectionReserved7() override {}
    void ConnectionReserved8() override {}
    void ConnectionReserved9() override {}
    void ConnectionReserved10() override {}
    void ConnectionReserved11() override {}
    void ConnectionReserved12() override {}
    void ConnectionReserved13() override {}
    void ConnectionReserved14() override {}
    bool ConnectionReserved15() override { return false; }
    bool ConnectionReserved16() override { return false; }
    void ConnectionReserved17() override {}
    void ConnectionReserved18() override {}
    void ConnectionReserved19() override {}
    void ConnectionReserved20() override {}
    void ConnectionReserved21() override {}
    bool ConnectionReserved22() override { return false; }
    bool ConnectionReserved23() override { return false; }
    bool ConnectionReserved24() override { return false; }
    bool ConnectionReserved25() override { return false; }
    bool ConnectionReserved26() override { return false; }
    int ConnectionReserved27() override { return 0; }
    void ConnectionReserved28() override {}
    void ConnectionReserved29() override {}
};

// The module's one DummyConnection.
DummyConnection* TheDummyConnection();

// Full path of the client library from "VorriktDir" (current user first,
// then local machine), or "" when it is not installed or the folder leaves
// no room for the file name. out is always terminated when outSize > 0.
void ControllerClientPath(char* out, int outSize);

// Loads the client library (never unloaded) and asks it for a connection
// for this client; the DummyConnection when it cannot. Never null.
Vorrikt::Connection* CreateControllerConnection(Vorrikt::Client* client);

// Hands a connection from the library back to it; null and the
// DummyConnection are ignored.
void DestroyControllerConnection(Vorrikt::Connection* connection);
