// The host-facing face of the module's one plug-in group: one virtual
// operation per host routine the group serves, in the host's slot order,
// plus the group's own services (version, host callback, host requests,
// lock, time code, sample rate). Every operation has a default that answers
// without doing anything useful (0, or a fixed error code), so that a group
// class overrides only what it supports. The routine dispatcher reaches
// these operations only; the host never calls this table itself.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]), except where it says otherwise. Out-arguments
// come from the host: a null one is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "protools/HostLibraries.h"
#include "protools/HostRecords.h"

// GetTypeInfoByIndex is pure, which makes the class abstract. A group class can be instantiated
// only once it defines that one operation, while every other operation may keep its default.
// Copying and assignment are deleted as well, so each group object alone holds its host data,
// context value, sample rate and time-code fields.
class CProcessGroupInterface
{
public:
    // Records the dispatcher builds from consecutive routine arguments.
    struct SProcessSpecifier
    {
        // Type comes first, then instance. The dispatcher fills these two fields from two argument
        // words in that order. The control and parameter specifiers embed this record at offset 0,
        // so all three begin with the same two words.
        TypeID typeID;
        // Every per-process operation below takes this pair as its first two arguments. Calls that
        // take only a type, such as GetTypeName, CreateProcess and GetTypeKind, answer for the
        // type before any instance exists or without naming one.
        InstanceID instanceID;
    };
    // A process specifier followed by a control index. The layout check at the end expects 12
    // bytes, which is the two process words plus one more word.
    struct SControlSpecifier
    {
        SProcessSpecifier process;
        // The index is 32 bits wide here, as it is in every control operation. Only GetNumControls
        // reports the count in 16 bits.
        std::int32_t controlIndex;
    };
    // A process specifier followed by three 16-bit values. Those values are not widened to words
    // the way the other specifier fields are.
    struct SParamSpecifier
    {
        SProcessSpecifier process;
        // The values start at byte 8, right after the process words. The check at the end pins
        // only this offset, because the record's total size depends on how its 6 trailing bytes
        // are padded.
        std::int16_t values[3];
    };
    // Two words in this order: the stereo flag, then the channel count.
    struct SStemSpecifier
    {
        std::int32_t stereo;
        // A 32-bit count, so the record stays two whole words and matches the 8-byte check at the
        // end.
        std::int32_t channelCount;
    };

    // [host, allocates] Fields at their initial values, interface version 99.
    CProcessGroupInterface();
    // HostDataField hands out the address of this object's own field, and effect types keep that
    // address. A copied object would carry a second host data field that those holders never read
    // or write.
    CProcessGroupInterface(const CProcessGroupInterface&) = delete;
    CProcessGroupInterface& operator=(const CProcessGroupInterface&) = delete;

    // Slots 0-3.
    virtual std::int32_t Initialize();
    // The selector is a 16-bit value, wide enough for every selector from 0 to
    // kRoutineSelectorCount - 1, that is 0 to 175.
    virtual std::int32_t IsRoutineSelectorValid(std::int16_t selector);
    // This reports the group's own version. It is separate from the interface version that
    // SetInterfaceVersion receives and the static InterfaceVersion returns.
    virtual std::int32_t GetGroupVersion();
    virtual std::int32_t ReservedGroupCall3();
    // Slots 4-10: views.
    virtual std::int32_t DrawView(TypeID type, InstanceID instance, Rect* area);
    virtual std::int32_t ViewMouseDown(TypeID type, InstanceID instance, EventRecord* event);
    // Besides the event, this takes a one-byte out-flag. The other view event calls, mouse-down
    // and null event, have no such flag.
    virtual std::int32_t ViewKeyDown(TypeID type, InstanceID instance, EventRecord* event, std::uint8_t* handled);
    virtual std::int32_t HandleNullEvent(TypeID type, InstanceID instance, EventRecord* event);
    virtual std::int32_t GetViewRect(TypeID type, InstanceID instance, Rect* out);
    virtual std::int32_t SetViewPort(TypeID type, InstanceID instance, OpaqueGrafPtr* port);
    // The origin arrives as a Point by value. Only GetViewRect hands a rectangle back through the
    // host's record.
    virtual std::int32_t SetViewOrigin(TypeID type, InstanceID instance, Point origin);
    // Slots 11-22.
    virtual std::int32_t GetManufacturerName(std::int16_t maxLength, char* out);
    // Takes a type but no instance, so its 32-bit answer belongs to the type as a whole.
    virtual std::int32_t HostRoutine25(TypeID type, std::int32_t* out);
    // The length limit here is 32 bits, while GetManufacturerName takes a 16-bit one. Overrides
    // must bound their writes to the limit each call passes.
    virtual std::int32_t GetTypeName(TypeID type, std::int32_t maxLength, char* out);
    // Each concrete group must implement this. For a 32-bit index it reports three unsigned 32-bit
    // codes through separate out-pointers, and the host may pass null for any of them.
    virtual std::int32_t GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                            std::uint32_t* outType) = 0;
    // The rate field starts at 44100, so the object already holds a rate before the host first
    // calls this slot.
    virtual std::int32_t SetSampleRate(std::int32_t rate);
    virtual std::int32_t HostRoutine125(std::int32_t value);
    // The time-code fields start at kind 5 and value 0, and keep those values until something
    // changes them.
    virtual std::int32_t SetTimeCode(SFicTimeCodeInfo* info);
    virtual std::int32_t ReservedGroupCall18();
    virtual std::int32_t ActivateView(TypeID type, InstanceID instance);
    virtual std::int32_t DeactivateView(TypeID type, InstanceID instance);
    // Input and output counts come back as 16-bit values per instance, not per type.
    virtual std::int32_t GetTypeInputCount(TypeID type, InstanceID instance, std::int16_t* out);
    // Fills one host record with the instance's stem formats in a single call. GetNumStems and
    // GetStemInfo, further down, report stems one index at a time instead.
    virtual std::int32_t GetStemFormats(TypeID type, InstanceID instance, SFicPlugInStemFormats* out);
    // Slots 23-31.
    virtual std::int32_t SetHostCallback(HostCallbackProc callback);
    virtual std::int32_t HostRoutine15(TypeID type, InstanceID instance, EventRecord* event);
    virtual std::int32_t HostRoutine16();
    virtual std::int32_t GetTypeOutputCount(TypeID type, InstanceID instance, std::int16_t* out);
    virtual std::int32_t HostRoutine18();
    // Creation takes a type only. The new instance comes back as a 32-bit word through
    // outInstance, and every later per-process call takes the type and instance together.
    virtual std::int32_t CreateProcess(TypeID type, std::int32_t* outInstance);
    // Takes the same type and instance pair that the process operations use, and has no
    // out-argument.
    virtual std::int32_t DeleteProcess(TypeID type, InstanceID instance);
    virtual std::int32_t HostRoutine144(TypeID type, InstanceID instance);
    virtual std::int32_t ReservedGroupCall31();
    // Slots 32-45: listing, formats, connections.
    virtual std::int32_t GetNumListedTypes(std::int16_t* out);
    // Formats for input and output are passed as 16-bit values, one call per direction.
    virtual std::int32_t SetInputFormat(TypeID type, InstanceID instance, std::int16_t format);
    virtual std::int32_t SetOutputFormat(TypeID type, InstanceID instance, std::int16_t format);
    virtual std::int32_t HostRoutine79(TypeID type, std::int16_t* out);
    // Takes four words and answers through a one-byte out-flag. The next slot takes the same four
    // words without an out-argument.
    virtual std::int32_t ReservedGroupCall36(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                             std::int32_t c, std::int32_t d, std::uint8_t* out);
    virtual std::int32_t ReservedGroupCall37(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                             std::int32_t c, std::int32_t d);
    // This query, IsOutputFree and IsOutputConnected each answer through a one-byte flag for the
    // connection at the given index.
    virtual std::int32_t IsInputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputFree(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out);
    virtual std::int32_t IsOutputConnected(TypeID type, InstanceID instance, std::int32_t index, std::uint8_t* out);
    // Connecting passes a conversant word with the index. Disconnecting, below, takes the index
    // alone.
    virtual std::int32_t ConnectInput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant);
    virtual std::int32_t ConnectOutput(TypeID type, InstanceID instance, std::int32_t index, std::int32_t conversant);
    virtual std::int32_t DisconnectInput(TypeID type, InstanceID instance, std::int32_t index);
    virtual std::int32_t DisconnectOutput(TypeID type, InstanceID instance, std::int32_t index);
    virtual std::int32_t ReservedGroupCall45();
    // Slots 46-49.
    virtual std::int32_t HostRoutine35(std::int32_t* out, char** text);
    // count is a separate 32-bit argument that travels alongside the two out-pointers.
    virtual std::int32_t HostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count, std::uint32_t* out2);
    virtual std::int32_t HostRoutine36(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                                       std::int32_t value);
    virtual std::int32_t HostRoutine37(std::int32_t* out1, std::int32_t* inOut2, TypeID type, InstanceID instance,
                                       std::int32_t value);
    // Slots 50-55: requests to the host.
    virtual std::int32_t SendHostRequest10(std::int32_t* out1, std::int32_t* out2, std::int16_t a, std::int16_t b,
                                           std::int16_t c, std::int16_t d);
    // These request slots take only 32-bit words and pointers, which is what the words list of
    // SendHostRequest holds. Of the request slots, only SendHostRequest10 also carries 16-bit
    // values.
    virtual std::int32_t SendHostRequest11(std::int32_t a, std::int32_t b);
    virtual std::int32_t SendHostRequest12(std::int32_t a, std::int32_t b, std::int32_t c, void* p);
    virtual std::int32_t SendHostRequest14(std::int32_t a, std::int32_t b);
    virtual std::int32_t SendHostRequest19(std::int32_t a, std::int32_t b, void* p);
    virtual std::int32_t SendHostRequest20(std::int32_t a, std::int32_t b);
    // Slots 56-72: controls.
    virtual std::int32_t GetNumControls(TypeID type, InstanceID instance, std::int16_t* out);
    // Reports a control index as a 32-bit word. That is the same width that SetMasterBypass and
    // BypassEngaged take for their control argument.
    virtual std::int32_t BypassControlIndex(TypeID type, InstanceID instance, std::int32_t* out);
    // The answer is 16 bits wide, not the one-byte flag that most yes-or-no queries here use.
    virtual std::int32_t IsControlAutomatable(TypeID type, InstanceID instance, std::int32_t control,
                                              std::int16_t* out);
    virtual std::int32_t GetControlNumSteps(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out);
    // Takes no length, unlike ControlNameFitting below, so the buffer size must be agreed outside
    // this signature.
    virtual std::int32_t GetControlName(TypeID type, InstanceID instance, std::int32_t control, char* out);
    // Takes a length limit and flags, writes text to out, and reports a 16-bit result through
    // outResult.
    virtual std::int32_t ControlNameFitting(TypeID type, InstanceID instance, std::int32_t control, char* out,
                                            std::int32_t maxLength, std::uint32_t flags, std::int16_t* outResult);
    virtual std::int32_t GetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out);
    // Takes the same arguments as ApplyControlValue at slot 136. The two are separate table
    // entries and can be overridden apart.
    virtual std::int32_t SetControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value);
    // The ramp comes in as a host record pointer, tied to one control of one instance.
    virtual std::int32_t SetAutoTimeRamp(TypeID type, InstanceID instance, std::int32_t control,
                                         SFicAutoTimeRampData* ramp);
    virtual std::int32_t ReservedGroupCall65(TypeID type, InstanceID instance, std::int32_t value);
    virtual std::int32_t ReservedGroupCall66(TypeID type, InstanceID instance, std::int32_t value);
    virtual std::int32_t HostRoutine120(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small);
    virtual std::int32_t ReservedGroupCall68(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t a,
                                             std::int16_t b, std::int16_t c);
    virtual std::int32_t HostRoutine129(TypeID type, InstanceID instance, std::uint32_t value, std::int16_t small);
    virtual std::int32_t HostRoutine166(TypeID type, InstanceID instance, char* text, std::int32_t* out);
    virtual std::int32_t HostRoutine167(TypeID type, InstanceID instance, std::int32_t* out);
    virtual std::int32_t HostRoutine75();
    // Slots 73-92: bypass, category, meters.
    virtual std::int32_t SetMasterBypass(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t on);
    // Reports the bypass state for one control through a one-byte flag.
    virtual std::int32_t BypassEngaged(TypeID type, InstanceID instance, std::int32_t control, std::uint8_t* out);
    virtual std::int32_t HostRoutine50(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag);
    virtual std::int32_t HostRoutine52(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t* out);
    virtual std::int32_t HostRoutine133(TypeID type, InstanceID instance, std::uint32_t a, std::uint32_t b,
                                        std::int32_t* out);
    // The category is an unsigned 32-bit code per instance.
    virtual std::int32_t GetTypeCategory(TypeID type, InstanceID instance, std::uint32_t* out);
    virtual std::int32_t HostRoutine135(TypeID type, InstanceID instance, std::uint32_t value, std::uint32_t* out);
    virtual std::int32_t GetNumMeters(TypeID type, InstanceID instance, std::int32_t* out);
    // first is the starting meter index, and the values are written through out. GetNumMeters
    // reports how many meters an instance has.
    virtual std::int32_t GetMeterValues(TypeID type, InstanceID instance, std::int32_t first, std::int32_t* out);
    virtual std::int32_t HostRoutine55(TypeID type, InstanceID instance, std::int32_t meter, char* out);
    // The orientation is reported as an EMeterOrientation for the given meter.
    virtual std::int32_t GetMeterOrientation(TypeID type, InstanceID instance, std::int32_t meter,
                                             EMeterOrientation* out);
    virtual std::int32_t GetMeterType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t* out);
    // Takes both a meter type and an index within that type.
    virtual std::int32_t GetMeterOfType(TypeID type, InstanceID instance, EMeterType meterType, std::int32_t index,
                                        std::int32_t* out);
    // The clip state is a one-byte flag. ClearClip takes no further argument and resets it for the
    // whole instance.
    virtual std::int32_t HasClipped(TypeID type, InstanceID instance, std::uint8_t* out);
    virtual std::int32_t ClearClip(TypeID type, InstanceID instance);
    virtual std::int32_t HostRoutine160(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                        std::uint8_t flag);
    virtual std::int32_t HostRoutine161(TypeID type, InstanceID instance, std::uint8_t* out);
    virtual std::int32_t HostRoutine162(TypeID type, InstanceID instance, std::int32_t a, void* p, std::uint8_t* out);
    virtual std::int32_t HostRoutine163(TypeID type, InstanceID instance);
    virtual std::int32_t HostRoutine164(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b);
    // Slots 93-102: chunks.
    virtual std::int32_t GetNumChunks(TypeID type, InstanceID instance, std::int32_t* out);
    // Chunks are listed by a 32-bit index, but the name, size, get and set calls address a chunk
    // by the unsigned 32-bit ID returned here.
    virtual std::int32_t GetChunkID(TypeID type, InstanceID instance, std::int32_t index, std::uint32_t* out);
    // The name is written as bytes through out, with no length argument.
    virtual std::int32_t GetChunkName(TypeID type, InstanceID instance, std::uint32_t chunk, std::uint8_t* out);
    virtual std::int32_t GetChunkSize(TypeID type, InstanceID instance, std::uint32_t chunk, std::int32_t* out);
    // GetChunk and SetChunk pass the same host record type.
    virtual std::int32_t GetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record);
    virtual std::int32_t SetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record);
    // Unlike the four calls above, this takes no chunk ID argument. Its answer is a one-byte flag.
    virtual std::int32_t CompareChunk(TypeID type, InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out);
    virtual std::int32_t HostRoutine165(TypeID type, InstanceID instance, char* text);
    virtual std::int32_t HostRoutine171(TypeID type, InstanceID instance, void* p);
    // The count comes back as a 32-bit value per instance.
    virtual std::int32_t GetControlChangeCount(TypeID type, InstanceID instance, std::int32_t* out);
    // Slots 103-125: matching, flags, kinds, gestalts.
    virtual std::int32_t FindMatchingType(SFicPlugInSpec* spec, std::int32_t a, std::int32_t b);
    // The stereo flags and channel counts arrive as separate words rather than as an
    // SStemSpecifier.
    virtual std::int32_t FindMatchingTypeForFormats(SFicPlugInSpec* spec, std::int32_t x, std::int32_t inCount,
                                                    std::int32_t outCount, std::int32_t inStereo,
                                                    std::int32_t outStereo);
    virtual std::int32_t HostRoutine69(std::uint8_t flag);
    virtual std::int32_t HostRoutine71(TypeID type, InstanceID instance, std::int32_t value, std::uint8_t flag);
    virtual std::int32_t HostRoutine70(std::uint8_t flag);
    virtual std::int32_t HostRoutine72(std::uint8_t flag);
    virtual std::int32_t SendHostRequest15(std::int32_t a, void* p);
    // The out pointer is untyped, so its layout must be agreed between the host and the override
    // for each kind.
    virtual std::int32_t GetGroupInfo(std::int32_t value, std::int32_t kind, void* out);
    virtual std::int32_t HostRoutine80(TypeID type, InstanceID instance, std::int16_t* out);
    virtual std::int32_t HostRoutine145(TypeID type, InstanceID instance, std::int32_t* out);
    // Has no out-argument, so its whole answer is the returned value.
    virtual std::int32_t ListTypesOfKind(std::int32_t kind);
    virtual std::int32_t GetTypeKind(TypeID type, std::int32_t* out);
    virtual std::int32_t GetGestalt(TypeID type, std::int32_t code, std::int32_t* inOut);
    // The mode text is written as bytes through out, with no length argument.
    virtual std::int32_t GetProcessModeText(TypeID type, InstanceID instance, std::int32_t selector, std::uint8_t* out);
    virtual std::int32_t HostRoutine94(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t HostRoutine95(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b, char* out);
    virtual std::int32_t ReservedGroupCall119(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b,
                                              std::int16_t c, std::int16_t* out);
    virtual std::int32_t ReservedGroupCall120(TypeID type, InstanceID instance, std::int16_t a, std::int16_t b,
                                              std::int16_t c, std::int16_t d, char* text);
    virtual std::int32_t HostRoutine101(TypeID type, InstanceID instance);
    virtual std::int32_t HostRoutine102(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t HostRoutine103(TypeID type, InstanceID instance, std::int16_t a, std::int32_t b,
                                        std::int32_t* out);
    virtual std::int32_t HostRoutine104(TypeID type, InstanceID instance, std::int32_t* out);
    virtual std::int32_t HostRoutine105(TypeID type, InstanceID instance, std::int32_t* out);
    // Slots 126-145: control values and more queries.
    virtual std::int32_t AddToControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t delta);
    virtual std::int32_t HostRoutine82(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out);
    // Hands back a pointer through out, not a value.
    virtual std::int32_t HostRoutine85(TypeID type, InstanceID instance, void** out);
    virtual std::int32_t HostRoutine86(TypeID type, InstanceID instance, std::int32_t control, void** out);
    virtual std::int32_t HostRoutine88(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t HostRoutine89(TypeID type, InstanceID instance, std::int32_t control, std::int32_t* out);
    virtual std::int32_t ReservedGroupCall132(TypeID type, InstanceID instance, std::int32_t control,
                                              std::int32_t value, char* out, std::int32_t length);
    virtual std::int32_t ReservedGroupCall133(TypeID type, InstanceID instance, std::int32_t control, char* text,
                                              std::int32_t* out);
    virtual std::int32_t HostRoutine126(TypeID type, InstanceID instance, std::int32_t control, std::int16_t* out1,
                                        std::int16_t* out2);
    virtual std::int32_t HostRoutine127(TypeID type, InstanceID instance, std::int32_t control, std::int16_t a,
                                        std::int16_t b);
    virtual std::int32_t ApplyControlValue(TypeID type, InstanceID instance, std::int32_t control, std::int32_t value);
    // Takes the same arguments as AddToControlValue at slot 126. The two are separate table
    // entries and can be overridden apart.
    virtual std::int32_t AddToControlValueFromHost(TypeID type, InstanceID instance, std::int32_t control,
                                                   std::int32_t delta);
    // Takes the point by value and reports the control index found there as a 32-bit word.
    virtual std::int32_t GetControlAtPoint(TypeID type, InstanceID instance, Point where, std::int32_t* out);
    // The default value is the same 32-bit width that GetControlValue and SetControlValue use.
    virtual std::int32_t GetControlDefaultValue(TypeID type, InstanceID instance, std::int32_t control,
                                                std::int32_t* out);
    virtual std::int32_t HostRoutine156(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                        std::int32_t c, std::int32_t* out);
    virtual std::int32_t HostRoutine59(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b,
                                       std::int16_t* out);
    virtual std::int32_t HostRoutine122(std::int32_t a, std::int32_t b);
    // This slot and the next pass an SASPRegion record together with one word.
    virtual std::int32_t HostRoutine123(TypeID type, InstanceID instance, std::int32_t a, SASPRegion* region);
    virtual std::int32_t HostRoutine124(TypeID type, InstanceID instance, std::int32_t a, SASPRegion* region);
    virtual std::int32_t HostRoutine130(TypeID type, InstanceID instance, std::int32_t a);
    // Slots 146-150: the group lock ([host], runs outside the lock) and the
    // interface version.
    virtual std::int32_t AcquireGroupLock();
    virtual std::int32_t TryAcquireGroupLock();
    virtual std::int32_t ReleaseGroupLock();
    // This is the overridable slot. The private YieldLock below sits outside the table, and a
    // subclass can neither call nor override it.
    virtual std::int32_t YieldGroupLock();
    virtual std::int32_t SetInterfaceVersion(std::int32_t version);
    // Slots 151-168: plug-in specs, stems, files.
    virtual std::int32_t SetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec);
    // Getting and setting a spec both go through an SFicPlugInSpec record that the host owns.
    virtual std::int32_t GetPlugInSpec(TypeID type, InstanceID instance, SFicPlugInSpec* spec);
    virtual std::int32_t HostRoutine141(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                        std::int32_t* out);
    virtual std::int32_t HostRoutine142(TypeID type, InstanceID instance, SFicPlugInSpec* spec, std::int32_t a,
                                        std::int32_t* out);
    virtual std::int32_t HostRoutine143(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag);
    virtual std::int32_t HostRoutine151(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t HostRoutine152(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out);
    virtual std::int32_t HostRoutine153(TypeID type, InstanceID instance, std::int32_t* out);
    virtual std::int32_t HostRoutine154(TypeID type, InstanceID instance, std::int32_t a, std::int32_t b);
    virtual std::int32_t HostRoutine155(TypeID type, InstanceID instance, std::int32_t a, std::int32_t* out);
    virtual std::int32_t HostRoutine157(TypeID type, InstanceID instance, std::int32_t a, std::uint8_t flag);
    virtual std::int32_t GetNumStems(TypeID type, InstanceID instance, std::int32_t* out);
    // Stems are addressed by a 32-bit index, and each one's details fill a host SFicPlugInStemInfo
    // record.
    virtual std::int32_t GetStemInfo(TypeID type, InstanceID instance, std::int32_t index, SFicPlugInStemInfo* out);
    virtual std::int32_t HostRoutine168(TypeID type, InstanceID instance, void* p);
    virtual std::int32_t HostRoutine169(TypeID type, InstanceID instance, SFileList* a, SFileList* b);
    virtual std::int32_t HostRoutine170(TypeID type, InstanceID instance, SFileList* a, SFileList* b,
                                        std::uint8_t flag);
    virtual std::int32_t HostRoutine173(TypeID type, InstanceID instance);
    // Hands back an IACFUnknown pointer through out.
    virtual std::int32_t HostRoutine172(TypeID type, InstanceID instance, IACFUnknown** out);
    // Slots 169-171.
    virtual std::int32_t GetTimeCodeKind();
    // These slots take no arguments and return their value directly instead of through an
    // out-pointer.
    virtual std::int32_t GetTimeCodeValue();
    virtual std::int32_t GetSampleRate();
    // Slot 172: the deleting destructor. [host]
    virtual ~CProcessGroupInterface();

    // [host] Routine 38: host data := the argument.
    void SetHostData(void* data);
    // [host] The host data field; effect types keep its address.
    void** HostDataField() { return &mHostData; }
    // [host] The host context value routine 122 sets.
    std::int32_t HostContextValue() const { return mHostContextValue; }

    // [host, any thread] Module-wide: the interface version the dispatcher
    // reads, and the host callback routine 14 hands over.
    static std::int32_t InterfaceVersion();
    // Static, so reading it needs no group object.
    static HostCallbackProc HostCallback();

protected:
    // Builds a request block in a host handle (the words, then the 16-bit
    // values) and hands it to the host callback; the host's answer.
    std::int32_t SendHostRequest(std::int16_t selector, std::initializer_list<std::uintptr_t> words,
                                 std::initializer_list<std::int16_t> values = {});

private:
    // Private and non-virtual, with exactly the signature of the SendHostRequest10 slot.
    // Subclasses that override the slot cannot reach this helper.
    std::int32_t SendRequest10(std::int32_t* out1, std::int32_t* out2, std::int16_t a, std::int16_t b, std::int16_t c,
                               std::int16_t d);
    // Private and non-virtual, so it sits outside the slot table.
    std::int32_t YieldLock();

    // Starts at 0 until routine 122 sets it. HostContextValue reads it without taking the group
    // lock.
    std::int32_t mHostContextValue = 0;
    // Starts at 44100.
    std::int32_t mSampleRate = 44100;
    // Starts at 5, and the value at 0 on the next line.
    std::int32_t mTimeCodeKind = 5;
    std::int32_t mTimeCodeValue = 0;
    // Null until routine 38 sets it. HostDataField exposes its address, which is one reason the
    // class forbids copying.
    void* mHostData = nullptr;
};

// The routine selectors: 0 to 175.
constexpr int kRoutineSelectorCount = 176;

#if PT_HOST_ABI
// Specifiers are consecutive routine arguments, one 32-bit word each but
// the 16-bit values of a parameter specifier.
static_assert(sizeof(CProcessGroupInterface::SProcessSpecifier) == 8, "type ID, instance ID");
// 12 bytes: the two process words plus the control index word.
static_assert(sizeof(CProcessGroupInterface::SControlSpecifier) == 12, "process, control index");
// Pins the values at byte 8, right after the process words.
static_assert(offsetof(CProcessGroupInterface::SParamSpecifier, values) == 8, "process, three 16-bit values");
// 8 bytes: the stereo flag and the channel count, one word each.
static_assert(sizeof(CProcessGroupInterface::SStemSpecifier) == 8, "stereo flag, channel count");
#endif
