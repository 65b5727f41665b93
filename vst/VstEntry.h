// What each VST 2 plug-in library provides to the entry point: the id of its
// own plug-in and the function that registers its factory. The entry object
// (VstEntry.cpp) references both, so every plug-in library defines them.
#pragma once

#include <cstdint>

#include "platform/HostCallback.h"

// The four-character code of the plug-in this library carries.
std::uint32_t ZentriceOwnPluginId();
// Registers this library's factory (RegisterFactory); run once, under the
// creation lock, before the first instance is created.
void ZentriceRegisterOwnFactories();

#ifdef _WIN32
#define ZENTRICE_EXPORT // exports come from the module definition file
#else
#define ZENTRICE_EXPORT __attribute__((visibility("default")))
#endif

// The exported entry point (also exported as "main"): a new instance's
// record, or null. Never throws.
extern "C" ZENTRICE_EXPORT AEffect* ZENTRICE_HOST_CALL VSTPluginMain(HostCallback hostCallback);
