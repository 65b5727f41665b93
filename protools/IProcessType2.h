// The process type as the host's engine calls it: a reference-counted
// interface whose table the host's compiler lays out. Slots 0-3 are the
// reference-counted base's (DOA::IUnknown); the type's operations
// follow in the host's order, each with the object in the object register.
// Results are signed 32-bit host codes, 0 for success.
#pragma once

#include <cstdint>

#include "protools/CUnknown.h"
#include "protools/HostRecords.h"

// Only pointers to these classes cross the interface (slots 9 and 32), so forward declarations are
// enough here.
class CProcess;
class CProcessGroupInterface;

// The order of declaration is the table order the host calls by. Adding, removing or reordering a
// virtual member shifts every later slot. The first member below sits in slot 4.
class IProcessType2 : public DOA::IUnknown
{
public:
    // [host, caller locks] Slots 4-39.
    virtual std::int32_t PT_THISCALL GuardedReleaseDSPObject(void* object) = 0;
    virtual std::int32_t PT_THISCALL GuardedAcquireDSPObject(void** outObject, std::int32_t ignored) = 0;
    virtual std::int32_t PT_THISCALL GuardedGetTypeName(std::int32_t maxLength, unsigned char* out) = 0;
    virtual std::int32_t PT_THISCALL ReleaseDSPResource(void* resource) = 0;
    virtual std::int32_t PT_THISCALL AcquireDSPResource(void** outResource, std::int32_t ignored) = 0;
    // Slot 9.
    virtual CProcessGroupInterface* PT_THISCALL GetGroupInterface() = 0;
    virtual std::int32_t PT_THISCALL GetTypeID(TypeID* out) = 0;
    // Slots 11 and 12. The numbers in these names are taken as they stand and are not slot
    // numbers.
    virtual std::int32_t PT_THISCALL CallGroupRoutine46(std::int32_t* out, char** text) = 0;
    virtual std::int32_t PT_THISCALL CallGroupRoutine47(std::int32_t query, std::int32_t* out, std::int32_t count,
                                                        std::uint32_t* out2) = 0;
    // Slot 13.
    virtual std::int32_t PT_THISCALL IsDSPObjectUnused(void* object) = 0;
    virtual std::int32_t PT_THISCALL ReleaseDSPObject(void* object) = 0;
    virtual std::int32_t PT_THISCALL AcquireDSPObject(void** outObject, std::int32_t ignored) = 0;
    // Slots 16 to 19 take untyped pointers and answer nothing, unlike the slots around them, which
    // answer a host code.
    virtual void PT_THISCALL FaceSetDSPGroup(void* group) = 0;
    virtual void PT_THISCALL FaceSetUsedDSPs(void* list) = 0;
    virtual void PT_THISCALL FaceSetDSPResources(void* list) = 0;
    virtual void PT_THISCALL FaceSetDSPObjects(void* list) = 0;
    // Slot 20.
    virtual std::int32_t PT_THISCALL GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t ignored) = 0;
    virtual std::int32_t PT_THISCALL GetDSPRequirements(std::int32_t* out1, std::int32_t* out2, std::int32_t* out3,
                                                        std::int32_t* out4) = 0;
    virtual std::int32_t PT_THISCALL NumberInstancesPerDSP() = 0;
    // Slot 23. The number in the name matches the position, which helps check the table after an
    // edit.
    virtual std::int32_t PT_THISCALL Reserved23(std::int32_t ignored) = 0;
    virtual std::int32_t PT_THISCALL QueryDSPCardKind() = 0;
    // Slot 25, with three outputs.
    virtual std::int32_t PT_THISCALL AllocateDSPObject(std::int32_t* outID, void** outObject,
                                                       std::int32_t* outExtra) = 0;
    virtual std::int32_t PT_THISCALL AllocateDSPResource(void** outResource) = 0;
    // Slots 27 to 30 answer a single byte, not a 32-bit host code.
    virtual std::uint8_t PT_THISCALL CanShareDSPObject(std::int32_t id) = 0;
    virtual std::uint8_t PT_THISCALL CanShareDSPResource(void* resource) = 0;
    virtual std::uint8_t PT_THISCALL HasRoomOnDSPObject(std::int32_t id) = 0;
    virtual std::uint8_t PT_THISCALL HasRoomOnResource(std::int32_t id) = 0;
    virtual std::int32_t PT_THISCALL GetExtraDSPCounts(std::int16_t* out1, std::int16_t* out2,
                                                       std::int32_t ignored) = 0;
    // Slot 32, the only operation that answers a process object.
    virtual CProcess* PT_THISCALL NewProcessObject() = 0;
    virtual std::int32_t PT_THISCALL UsesDSPSharing() = 0;
    virtual std::int32_t PT_THISCALL FreeDSPObject(std::int32_t id, std::int32_t slot, void* object) = 0;
    virtual std::int32_t PT_THISCALL FreeDSPResource(void* resource) = 0;
    // Slots 36 to 38 are the getters that match slots 17 to 19.
    virtual void* PT_THISCALL FaceGetUsedDSPs() = 0;
    virtual void* PT_THISCALL FaceGetDSPResources() = 0;
    virtual void* PT_THISCALL FaceGetDSPObjects() = 0;
    // Slot 39, the last in the table. Its name matches its position.
    virtual std::int32_t PT_THISCALL Reserved39(std::int32_t ignored1, std::int32_t ignored2) = 0;

protected:
    // The destructor is protected and non-virtual, so no caller can delete the object through this
    // interface; its end goes through the base's reference counting.
    ~IProcessType2() = default;
};

// The identifiers under which a type hands out this interface.
extern const DOA::InterfaceId kIID_IProcessType;
extern const DOA::InterfaceId kIID_IProcessType2;
