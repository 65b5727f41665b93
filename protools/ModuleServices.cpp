/*
 * Keeps the module-wide services' state in file-scope globals: the resource file's open count and
 * host reference, the running instance number, and the control-message server and object.
 * OpenModuleResourceFile asks the host to open the file only when the count is 0; otherwise it
 * only makes the file current again. CloseModuleResourceFile closes the file when the count falls
 * to 0 and then restores the previous file. Each open must therefore be paired with one close, as
 * ModuleResourceFileScope does.
 */
#include "protools/ModuleServices.h"

#include "protools/CDAEError.h"
#include "protools/HostLibraries.h"
#include "protools/ModuleState.h"

namespace
{
constexpr std::int8_t kReadPermission = 1;

void* gControlMessageServer = nullptr;
void* gControlMessageObject = nullptr;
std::int16_t gRunningInstanceNumber = 0;
std::int16_t gResourceFileOpenCount = 0;
std::int16_t gResourceFileReference = 0;
} // namespace

// ---- the module's resource file ----

std::int16_t OpenModuleResourceFile()
{
    const HostLibraryTable& host = HostLibraries();
    // The current file is read before anything changes, so it is the one the matching close
    // restores.
    const std::int16_t previous = host.CurrentResourceFile ? host.CurrentResourceFile() : 0;
    if (gResourceFileOpenCount == 0)
    {
        const std::int16_t reference =
            host.OpenResourceFile ? host.OpenResourceFile(GetModuleFileRecord(), kReadPermission) : 0;
        // A failed open throws before the count rises, so it needs no matching close.
        if (reference <= 0)
            throw CDAEError(kErrHostAnsweredFalse);
        gResourceFileReference = reference;
        UseResourceFile(reference);
    }
    else if (previous != gResourceFileReference)
    {
        UseResourceFile(gResourceFileReference);
    }
    ++gResourceFileOpenCount;
    return previous;
}

void CloseModuleResourceFile(std::int16_t previous)
{
    --gResourceFileOpenCount;
    // An unpaired close is clamped, leaving the count at 0 rather than negative.
    if (gResourceFileOpenCount <= 0)
    {
        gResourceFileOpenCount = 0;
        if (gResourceFileReference > 0 && HostLibraries().CloseResourceFile)
            HostLibraries().CloseResourceFile(gResourceFileReference);
        gResourceFileReference = 0;
    }
    // The caller's previous file is restored even when the module's file stays open.
    UseResourceFile(previous);
}

std::int16_t ModuleResourceFileOpenCount()
{
    return gResourceFileOpenCount;
}

void UseResourceFile(std::int16_t reference)
{
    if (HostLibraries().UseResourceFile)
        HostLibraries().UseResourceFile(reference);
}

// ---- the running number ----

std::int16_t RunningInstanceNumber()
{
    return gRunningInstanceNumber;
}

void CountNewInstance()
{
    // The number only rises; nothing here lowers it, except the reset for tests.
    ++gRunningInstanceNumber;
}

// ---- the control-message service ----

void* ControlMessageServer()
{
    return gControlMessageServer;
}

void* ControlMessageObject()
{
    return gControlMessageObject;
}

void SetControlMessageService(void* server, void* object)
{
    gControlMessageServer = server;
    gControlMessageObject = object;
}

// ---- tests ----

void ResetModuleWideState()
{
    gControlMessageServer = nullptr;
    gControlMessageObject = nullptr;
    gRunningInstanceNumber = 0;
    gResourceFileOpenCount = 0;
    gResourceFileReference = 0;
}
