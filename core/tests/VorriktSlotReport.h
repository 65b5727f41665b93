/* What the slot-calling test client library read from a client, shared by
 * the library (C) and the test that reads it back (C++). */
#ifndef VORRIKT_SLOT_REPORT_H
#define VORRIKT_SLOT_REPORT_H

#define SLOT_REPORT_TEXT_SIZE 256

typedef struct
{
    char name[36];
    int min;
    int max;
    int step;
} SlotParamInfo;

typedef struct
{
    unsigned char bytes[16];
} SlotGuid;

/* The client's answers, slot by slot. */
typedef struct
{
    char effectName[SLOT_REPORT_TEXT_SIZE]; /* 1 */
    char makerName[SLOT_REPORT_TEXT_SIZE];  /* 2 */
    char kindText[SLOT_REPORT_TEXT_SIZE];   /* 3 */
    SlotGuid identity;                      /* 4 */
    char longName[SLOT_REPORT_TEXT_SIZE];   /* 5 */
    char shortName[SLOT_REPORT_TEXT_SIZE];  /* 6 */
    int paramCount;                         /* 8 */
    int infoFound;                          /* 9, parameter 0 */
    SlotParamInfo info;
    int infoFoundOutOfRange; /* 9, parameter paramCount */
    float normalised;        /* 10, parameter 0 */
    char valueText[SLOT_REPORT_TEXT_SIZE];
    int slot12;
    int slot13;
    int slot15;
    int slot18;
    int slot19;
    int kind;           /* 21, parameter 0 */
    int kindOutOfRange; /* 21, parameter -1 */
    int probed;
} SlotReport;

#endif
