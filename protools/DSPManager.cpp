/*
 * Finds the host's DSP manager interface and keeps it. TheDSPManager asks the library for the
 * manager object, queries it for the DSP interface, keeps that interface and releases the manager
 * object. ReleaseDSPManager drops the kept interface, so the next call queries again.
 */
#include "protools/DSPManager.h"

#include "protools/HostLibraries.h"

namespace
{
// Stays null until a query succeeds; a non-null value carries the reference that the query added.
DSPManagerInterface* gManager = nullptr;
} // namespace

const DOA::InterfaceId kIID_IDSPManager = {
    0x27B87CA0u, 0x2294u, 0x11D2u, {0x81, 0x7A, 0x01, 0x60, 0x08, 0x9A, 0x89, 0x16}};

DSPManagerInterface* TheDSPManager()
{
    if (gManager)
        return gManager;
    const HostLibraryTable& host = HostLibraries();
    HostComObject* manager = host.GetDSPManager ? static_cast<HostComObject*>(host.GetDSPManager()) : nullptr;
    if (!manager || !manager->functions)
        return nullptr;
    void* found = nullptr;
    // The interface is kept only when the query answers 0 and gives a non-null object that has a
    // function table.
    if (manager->functions->queryInterface &&
        manager->functions->queryInterface(manager, &kIID_IDSPManager, &found) == 0 && found &&
        static_cast<DSPManagerInterface*>(found)->functions)
        gManager = static_cast<DSPManagerInterface*>(found);
    // The interface holds its own reference; the manager object goes.
    if (manager->functions->release)
        manager->functions->release(manager);
    return gManager;
}

void ReleaseDSPManager()
{
    DSPManagerInterface* manager = gManager;
    gManager = nullptr;
    if (manager && manager->functions && manager->functions->unknown.release)
        manager->functions->unknown.release(reinterpret_cast<HostComObject*>(manager));
}
