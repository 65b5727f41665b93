/* A controller-mapping client library written in C, built apart from the
 * plug-in: it knows the client interface only as a table of slots and calls
 * each operation by its number, as a library built by another compiler
 * does. "DLLCreate" reads the client through its slots into a report and
 * gives no connection; the test reads the report back. */
#include <string.h>

#include "core/tests/VorriktSlotReport.h"

#ifdef _WIN32
#define CLIENT_EXPORT __declspec(dllexport)
#else
#define CLIENT_EXPORT __attribute__((visibility("default")))
#endif

/* Member functions take the object in ECX on 32-bit Windows. */
#if defined(_WIN32) && defined(__i386__)
#define MEMBER __attribute__((thiscall))
#else
#define MEMBER
#endif

typedef void(MEMBER* TextSlot)(void* self, char* out);
typedef SlotGuid(MEMBER* GuidSlot)(void* self);
typedef void(MEMBER* VoidSlot)(void* self);
typedef int(MEMBER* IntSlot)(void* self);
typedef unsigned char(MEMBER* BoolSlot)(void* self);
typedef unsigned char(MEMBER* InfoSlot)(void* self, int index, SlotParamInfo* out);
typedef float(MEMBER* ValueTextSlot)(void* self, int index, char* out);
typedef int(MEMBER* IndexSlot)(void* self, int index);

static SlotReport gReport;

static void* Slot(void* client, int number)
{
    void** table = *(void***)client;
    return table[number];
}

static void CallText(void* client, int number, char* out)
{
    ((TextSlot)Slot(client, number))(client, out);
}

static void Probe(void* client)
{
    CallText(client, 1, gReport.effectName);
    CallText(client, 2, gReport.makerName);
    CallText(client, 3, gReport.kindText);
    gReport.identity = ((GuidSlot)Slot(client, 4))(client);
    CallText(client, 5, gReport.longName);
    CallText(client, 6, gReport.shortName);
    ((VoidSlot)Slot(client, 7))(client);
    gReport.paramCount = ((IntSlot)Slot(client, 8))(client);
    gReport.infoFound = ((InfoSlot)Slot(client, 9))(client, 0, &gReport.info);
    {
        SlotParamInfo unused;
        gReport.infoFoundOutOfRange = ((InfoSlot)Slot(client, 9))(client, gReport.paramCount, &unused);
    }
    gReport.normalised = ((ValueTextSlot)Slot(client, 10))(client, 0, gReport.valueText);
    gReport.slot12 = ((IntSlot)Slot(client, 12))(client);
    gReport.slot13 = ((IntSlot)Slot(client, 13))(client);
    gReport.slot15 = ((BoolSlot)Slot(client, 15))(client);
    gReport.slot18 = ((IntSlot)Slot(client, 18))(client);
    gReport.slot19 = ((IntSlot)Slot(client, 19))(client);
    gReport.kind = ((IndexSlot)Slot(client, 21))(client, 0);
    gReport.kindOutOfRange = ((IndexSlot)Slot(client, 21))(client, -1);
    gReport.probed = 1;
}

CLIENT_EXPORT int DLLGetVersion(void)
{
    return 10;
}

CLIENT_EXPORT void* DLLCreate(void* client)
{
    memset(&gReport, 0, sizeof(gReport));
    if (client)
        Probe(client);
    return 0;
}

CLIENT_EXPORT void DLLDestroy(void* connection)
{
    (void)connection;
}

CLIENT_EXPORT const SlotReport* SlotClientReport(void)
{
    return &gReport;
}
