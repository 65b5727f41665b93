// A library whose entry point hands out a record that is not a VST 2 plug-in
// record (wrong magic); zentrice-host must refuse it without touching it.
// It exports no "main", so it also serves as a library without that entry.

#include "platform/VstInterface.h"

#ifdef _WIN32
#define WRONG_MAGIC_EXPORT extern "C" __declspec(dllexport)
#else
#define WRONG_MAGIC_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{
// Any call through this record would land on a null pointer.
AEffect gRecord{};
} // namespace

WRONG_MAGIC_EXPORT AEffect* ZENTRICE_VST_CALL VSTPluginMain(VstHostCallback)
{
    gRecord.magic = VstFourCC('N', 'o', 'p', 'e');
    return &gRecord;
}
