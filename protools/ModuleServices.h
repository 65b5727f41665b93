// Module-wide services that the group sets up and its types, instances and
// views use: the module's resource file, opened by count for a stretch of
// work, the host's control-message service, and the running number of
// instances. They outlive any one object, so they live here, beneath all
// of them, and none of their users reaches up to the group for them.
#pragma once

#include <cstdint>

// [host] The module's resource file, opened by count and made current;
// answers the file that was current before, to hand back at close. Throws
// kErrHostAnsweredFalse when the host cannot open the file.
std::int16_t OpenModuleResourceFile();
// [host] Count - 1, the file closed at 0; previous made current.
void CloseModuleResourceFile(std::int16_t previous);
// [host] Opens of the module's resource file not yet closed.
std::int16_t ModuleResourceFileOpenCount();
// [host] Makes the host's resource file reference current.
void UseResourceFile(std::int16_t reference);

// Keeps the module's resource file open and current for a scope; the file
// current before is current again at its end. [host]
class ModuleResourceFileScope
{
public:
    ModuleResourceFileScope() : mPrevious(OpenModuleResourceFile()) {}
    ~ModuleResourceFileScope() { CloseModuleResourceFile(mPrevious); }
    ModuleResourceFileScope(const ModuleResourceFileScope&) = delete;
    ModuleResourceFileScope& operator=(const ModuleResourceFileScope&) = delete;

private:
    std::int16_t mPrevious;
};

// [host] Raised by every instance the group makes, never lowered.
std::int16_t RunningInstanceNumber();
void CountNewInstance();

// [host] The host's control-message server and its standard object, null
// when absent; the group sets them when it connects and clears them.
void* ControlMessageServer();
void* ControlMessageObject();
void SetControlMessageService(void* server, void* object);

// [host] Back to the state at load. For tests.
void ResetModuleWideState();
