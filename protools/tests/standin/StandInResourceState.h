// What the stand-in DigiExt.dll counts of the module's resource-file and
// handle calls, as its test export (#1) copies it out to the stand-in host.
// The one layout both sides of that export use.
#pragma once

#include <cstdint>

namespace StandIn
{
struct ResourceState
{
    int registrations;
    int unregistrations;
    int liveHandles;
    int swapCalls;
    int swapAnswers;
    int swapStackError;
    std::uint32_t componentSize;
    unsigned char component[64];
    char lastPath[300];
    int fileOpens;
    int fileCloses;
    int resourceReads;
    int currentFile;
};
} // namespace StandIn
