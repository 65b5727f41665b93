/*
 * Implements the engine-facing process object: an IProcess2 table whose counting goes to the outer
 * unknown, plus activation and deactivation through the host's connection functions. Those
 * functions come from the HostLibraries table; when one is absent, a channel call answers success,
 * Gestalt answers false and the status answers 0. Activate takes the DSP object and tells the
 * owner. When the engine manages connections (gestalt 'cmvc'), it opens listeners and then
 * talkers, wrapped in PrepareForConnections 1 and 0. Deactivate closes them in reverse order. Both
 * paths undo the channels already changed when one fails. The connection-array and format-record
 * routines are static and touch only what they are given.
 */
#include "protools/CDSPProcess.h"

#include <cstring>
#include <iterator>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/HostLibraries.h"
#include "protools/ModuleState.h"

namespace
{
// The engine wants connection changes announced; the sidechain input of a
// type.
constexpr FourCharCode kGestaltManagedConnections = MakeFourCharCode("cmvc");
// Passed to the owning type's GetGestalt; a positive answer is the sidechain input channel.
constexpr std::int32_t kSidechainGestalt = 5;

// The format record's fixed values and their places.
constexpr std::int16_t kFormatValues[] = {1, 2, 1};
// Byte offsets of the three 16-bit values, in the same order as kFormatValues; the float rate
// follows at byte 8 and ends at byte 12 (kFormatRecordSize).
constexpr std::size_t kFormatValueOffsets[] = {2, 4, 6};
constexpr std::size_t kFormatRateOffset = 8;
constexpr float kFormatRate = 44100.0f;

// Turns a nonzero answer into a thrown CDAEError, so Activate and Deactivate unwind every step
// through one catch block.
void RaiseIfError(std::int32_t answer)
{
    if (answer != kNoErr)
        throw CDAEError(answer);
}

// kErrNotInList counts as success, so a channel the engine does not list neither stops a loop nor
// starts an undo.
bool Succeeded(std::int32_t answer)
{
    return answer == kNoErr || answer == kErrNotInList;
}

// Keeps the low 16 bits with their sign before the host call: 0x00010002 becomes 2 and 0x0000FFFF
// becomes -1.
std::int32_t Narrow(std::int32_t channel)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(channel));
}
// The gestalt whose answer is the address of the host's precision function.
constexpr FourCharCode kGestaltPrecision = MakeFourCharCode("prec");
using PrecisionFunction = std::int16_t(PT_STDCALL*)(std::int32_t);
} // namespace

// {297F5760-2366-11D2-817A-0060089A8916}, {297F5761-...}
const DOA::InterfaceId kIID_IProcess = {
    0x297F5760u, 0x2366u, 0x11D2u, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
const DOA::InterfaceId kIID_IProcess2 = {
    0x297F5761u, 0x2366u, 0x11D2u, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};

std::int32_t SPIFicConnectionsAPI::ReactivateTalker(SConversantInfoFromCDSPProcess* info, std::int32_t channel)
{
    const HostLibraryTable& host = HostLibraries();
    // A missing host function counts as success, so activation still proceeds when the engine
    // lacks it.
    return host.FicReactivateTalker ? host.FicReactivateTalker(info, Narrow(channel)) : std::int32_t{kNoErr};
}

std::int32_t SPIFicConnectionsAPI::DeactivateTalker(SConversantInfoFromCDSPProcess* info, std::int32_t channel)
{
    const HostLibraryTable& host = HostLibraries();
    return host.FicDeactivateTalker ? host.FicDeactivateTalker(info, Narrow(channel)) : std::int32_t{kNoErr};
}

std::int32_t SPIFicConnectionsAPI::ReactivateListener(SConversantInfoFromCDSPProcess* info, std::int32_t channel)
{
    const HostLibraryTable& host = HostLibraries();
    return host.FicReactivateListener ? host.FicReactivateListener(info, Narrow(channel)) : std::int32_t{kNoErr};
}

std::int32_t SPIFicConnectionsAPI::DeactivateListener(SConversantInfoFromCDSPProcess* info, std::int32_t channel)
{
    const HostLibraryTable& host = HostLibraries();
    return host.FicDeactivateListener ? host.FicDeactivateListener(info, Narrow(channel)) : std::int32_t{kNoErr};
}

bool SPIFicConnectionsAPI::Gestalt(FourCharCode selector, std::intptr_t* out)
{
    const HostLibraryTable& host = HostLibraries();
    // Gives false when the function is missing or answers nonzero; out may then be left unwritten,
    // so callers preset it to 0.
    return host.FicGestalt && host.FicGestalt(selector, out) == kNoErr;
}

std::int32_t SPIFicConnectionsAPI::PrepareForConnections(SConversantInfoFromCDSPProcess* info, std::uint16_t flag)
{
    const HostLibraryTable& host = HostLibraries();
    return host.FicPrepareForConnections ? host.FicPrepareForConnections(info, static_cast<std::int16_t>(flag))
                                         : std::int32_t{kNoErr};
}

std::uint8_t SPIFicConnectionsAPI::PrepareForConnectionsStatus(SConversantInfoFromCDSPProcess* info)
{
    const HostLibraryTable& host = HostLibraries();
    // Gives 0 without a status function. Activate and Deactivate read 0 as 'not prepared' and so
    // do the preparing themselves.
    return host.FicPrepareForConnectionsStatus ? host.FicPrepareForConnectionsStatus(info) : 0;
}

CDSPProcess::CDSPProcess() = default;

CDSPProcess::~CDSPProcess()
{
    DropDSPObject();
}

std::int32_t CDSPProcess::NondelegatingQueryInterface(const DOA::InterfaceId* iid, void** out)
{
    // Both process ids give the same IProcess2 pointer, counted before returning; any other id, or
    // a null iid or out, goes to the base class.
    if (out && iid && (DOA::SameInterfaceId(*iid, kIID_IProcess) || DOA::SameInterfaceId(*iid, kIID_IProcess2)))
    {
        *out = static_cast<IProcess2*>(this);
        NondelegatingAddRef();
        return kNoErr;
    }
    return DOA::CUnknown::NondelegatingQueryInterface(iid, out);
}

void* CDSPProcess::DeletingDestructor(unsigned int flags)
{
    return DOA::CUnknown::DeletingDestructor(flags);
}

std::int32_t CDSPProcess::QueryInterface(const DOA::InterfaceId* iid, void** out)
{
    // The engine's table delegates to the outer unknown, so an aggregated instance answers and
    // counts as its outer object.
    return Outer()->NondelegatingQueryInterface(iid, out);
}

std::uint32_t CDSPProcess::AddRef()
{
    return Outer()->NondelegatingAddRef();
}

std::uint32_t CDSPProcess::Release()
{
    return Outer()->NondelegatingRelease();
}

std::int32_t CDSPProcess::EngineActivate(DSPObject* object)
{
    try
    {
        return Activate(object);
    }
    catch (...)
    {
        // kUnknown makes a failed allocation answer -7401 like any other exception, not -9006.
        return CurrentExceptionCode(OutOfMemoryAnswer::kUnknown);
    }
}

std::int32_t CDSPProcess::EngineDeactivate()
{
    try
    {
        return Deactivate();
    }
    catch (...)
    {
        return CurrentExceptionCode(OutOfMemoryAnswer::kUnknown);
    }
}

std::int32_t CDSPProcess::EngineOwnerRoutine23(std::int32_t value)
{
    try
    {
        return mOwner ? mOwner->Routine23(value) : 0;
    }
    catch (...)
    {
        // An exception from the owner gives 0, the same answer as having no owner.
        return 0;
    }
}

std::int32_t CDSPProcess::EngineOwnerRoutine24()
{
    try
    {
        return mOwner ? mOwner->Routine24() : 0;
    }
    catch (...)
    {
        return 0;
    }
}

std::int32_t CDSPProcess::EngineSetAttribute(std::int32_t value)
{
    mAttribute = value;
    return kNoErr;
}

std::int16_t CDSPProcess::EnginePrecisionRoutine()
{
    std::intptr_t answer = 0;
    // Gives 0 both when the gestalt is missing and when it answers a null address, so only a
    // nonzero address is ever called.
    if (!SPIFicConnectionsAPI::Gestalt(kGestaltPrecision, &answer) || answer == 0)
        return 0;
    return reinterpret_cast<PrecisionFunction>(answer)(0);
}

void CDSPProcess::SetDSPObject(std::int32_t value, DSPObject* object)
{
    // The count rises only for an object that differs from the current one, so setting the same
    // object twice counts it once. Clearing lowers the old count but never calls release, unlike
    // DropDSPObject.
    if (object && object != mDSPObject)
        ++object->useCount;
    if (!object && mDSPObject)
        --mDSPObject->useCount;
    mActivationValue = value;
    mDSPObject = object;
}

void CDSPProcess::DropDSPObject()
{
    DSPObject* object = mDSPObject;
    // The member is cleared before release can run, so the instance never keeps a pointer to a
    // released object. Release runs once the count drops to 0 or below, and only if the object has
    // a release function.
    mDSPObject = nullptr;
    if (!object)
        return;
    if (--object->useCount <= 0 && object->release)
        object->release(object);
}

void CDSPProcess::Terminate()
{
    DropDSPObject();
    CProcess::Terminate();
}

std::int32_t CDSPProcess::SidechainChannel() const
{
    CProcessType* type = OwningType();
    if (!type)
        return 0;
    std::int32_t channel = 0;
    if (type->GetGestalt(kSidechainGestalt, &channel) != kNoErr)
        return 0;
    // Gives 0 when there is no owning type, the query fails or the answer is not positive.
    return channel > 0 ? channel : 0;
}

SConversantInfoFromCDSPProcess CDSPProcess::Conversant()
{
    SConversantInfoFromCDSPProcess info = {};
    std::uint32_t maker = 0;
    std::uint32_t product = 0;
    std::uint32_t type = 0;
    // Without a group, the maker, product and type ids stay 0.
    if (CProcessGroupInterface* group = PlugInGroup())
        group->GetTypeInfoByIndex(GetTypeIndex(), &maker, &product, &type);
    const HostLibraryTable& host = HostLibraries();
    if (host.FicCreatePlugInSpec)
        host.FicCreatePlugInSpec(maker, product, type, info.plugInRecord);
    const InstanceID id = GetInstanceID();
    // The instance id is written after FicCreatePlugInSpec fills the record, so it is present even
    // when that function is missing and the record is otherwise zero.
    std::memcpy(info.plugInRecord + PlugInRecordField::kInstanceID, &id, sizeof id);
    GetNumInputs(&info.inputCount);
    GetNumOutputs(&info.outputCount);
    info.firstInput = FirstInputChannel();
    info.firstOutput = FirstOutputChannel();
    info.sidechainChannel = SidechainChannel();
    // A sidechain channel of 3 gives true; 0 gives false.
    info.hasSidechain = info.sidechainChannel > 0;
    info.process = this;
    return info;
}

std::int32_t CDSPProcess::EachChannel(SConversantInfoFromCDSPProcess* info, std::int32_t first, std::int32_t count,
                                      ChannelCall call, ChannelCall undo, bool skipConnectedInputs)
{
    // Example: with first 1, count 2 and a failure on channel 2, undo runs on channels 1 and 2 and
    // the failure is answered. Inputs skipped as connected are undone too.
    for (std::int32_t channel = first; channel < first + count; ++channel)
    {
        if (skipConnectedInputs)
        {
            std::uint8_t connected = 0;
            // The answer of IsInputConnected is ignored; connected stays 0 if nothing is written.
            IsInputConnected(channel, &connected);
            if (connected)
                continue;
        }
        const std::int32_t answer = call(info, channel);
        if (Succeeded(answer))
            continue;
        for (std::int32_t done = first; done <= channel; ++done)
            undo(info, done);
        return answer;
    }
    return kNoErr;
}

std::int32_t CDSPProcess::DeactivateTalkers()
{
    SConversantInfoFromCDSPProcess info = Conversant();
    // Outputs are the talkers; the undo reactivates the ones already changed.
    return EachChannel(&info, info.firstOutput, info.outputCount, &SPIFicConnectionsAPI::DeactivateTalker,
                       &SPIFicConnectionsAPI::ReactivateTalker, /*skipConnectedInputs=*/false);
}

std::int32_t CDSPProcess::ActivateTalkers()
{
    SConversantInfoFromCDSPProcess info = Conversant();
    return EachChannel(&info, info.firstOutput, info.outputCount, &SPIFicConnectionsAPI::ReactivateTalker,
                       &SPIFicConnectionsAPI::DeactivateTalker, /*skipConnectedInputs=*/false);
}

std::int32_t CDSPProcess::DeactivateListeners()
{
    SConversantInfoFromCDSPProcess info = Conversant();
    const std::int32_t answer =
        EachChannel(&info, info.firstInput, info.inputCount, &SPIFicConnectionsAPI::DeactivateListener,
                    &SPIFicConnectionsAPI::ReactivateListener, /*skipConnectedInputs=*/false);
    if (answer != kNoErr || !info.hasSidechain)
        return answer;
    // The sidechain follows the ordinary inputs. On its failure, every ordinary input is
    // reactivated and the sidechain's own failure is answered.
    const std::int32_t sidechain = SPIFicConnectionsAPI::DeactivateListener(&info, info.sidechainChannel);
    if (Succeeded(sidechain))
        return kNoErr;
    for (std::int32_t channel = info.firstInput; channel < info.firstInput + info.inputCount; ++channel)
        SPIFicConnectionsAPI::ReactivateListener(&info, channel);
    return sidechain;
}

std::int32_t CDSPProcess::ActivateListeners()
{
    SConversantInfoFromCDSPProcess info = Conversant();
    const std::int32_t answer =
        EachChannel(&info, info.firstInput, info.inputCount, &SPIFicConnectionsAPI::ReactivateListener,
                    &SPIFicConnectionsAPI::DeactivateListener, /*skipConnectedInputs=*/true);
    if (answer != kNoErr || !info.hasSidechain)
        return answer;
    // On a sidechain failure, every ordinary input is deactivated, including any that were skipped
    // as already connected.
    const std::int32_t sidechain = SPIFicConnectionsAPI::ReactivateListener(&info, info.sidechainChannel);
    if (Succeeded(sidechain))
        return kNoErr;
    for (std::int32_t channel = info.firstInput; channel < info.firstInput + info.inputCount; ++channel)
        SPIFicConnectionsAPI::DeactivateListener(&info, channel);
    return sidechain;
}

bool CDSPProcess::ConnectionsManaged()
{
    std::intptr_t answer = 0;
    return SPIFicConnectionsAPI::Gestalt(kGestaltManagedConnections, &answer) && answer != 0;
}

void CDSPProcess::ReleaseActivation()
{
    SetInstanceWords(0, 0);
    if (mOwner)
        mOwner->InstanceActivated(this, /*active=*/false);
    SetDSPObject(0, nullptr);
}

std::int32_t CDSPProcess::OpenConnections()
{
    std::int32_t answer = ActivateListeners();
    if (answer != kNoErr)
        return answer;
    answer = ActivateTalkers();
    // A failure while closing the listeners again is ignored; the talkers' failure is answered.
    if (answer != kNoErr)
        DeactivateListeners();
    return answer;
}

std::int32_t CDSPProcess::Activate(DSPObject* object)
{
    // A null object gives 0 for both words. The owner is still told that the instance is active.
    SetInstanceWords(object ? object->secondValue : 0, object ? object->firstValue : 0);
    if (mOwner)
        mOwner->InstanceActivated(this, /*active=*/true);
    SetDSPObject(object ? object->firstValue : 0, object);
    SConversantInfoFromCDSPProcess info = Conversant();
    bool opened = false;
    std::int32_t answer = kNoErr;
    try
    {
        // Without managed connections, no channel is touched and activation succeeds.
        if (ConnectionsManaged())
        {
            // Status 0 means not prepared, so this call prepares with flag 1 and ends with flag 0.
            // A nonzero status leaves preparation alone.
            opened = SPIFicConnectionsAPI::PrepareForConnectionsStatus(&info) == 0;
            if (opened)
                RaiseIfError(SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/1));
            answer = OpenConnections();
        }
    }
    catch (...)
    {
        // Ending preparation before releasing and rethrowing keeps flags 1 and 0 paired on every
        // path.
        if (opened)
            SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/0);
        ReleaseActivation();
        throw;
    }
    if (opened)
        SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/0);
    // A failure answered by OpenConnections is undone the same way but returned rather than
    // thrown.
    if (answer != kNoErr)
    {
        ReleaseActivation();
        return answer;
    }
    // Marked only when it succeeded.
    mActivated = true;
    return kNoErr;
}

std::int32_t CDSPProcess::Deactivate()
{
    SConversantInfoFromCDSPProcess info = Conversant();
    // Read once, so the catch block sees the same answer as the try.
    const bool managed = ConnectionsManaged();
    bool opened = false;
    try
    {
        if (managed)
        {
            opened = SPIFicConnectionsAPI::PrepareForConnectionsStatus(&info) == 0;
            if (opened)
                RaiseIfError(SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/1));
            // Talkers close before listeners, the reverse of OpenConnections; any failure throws
            // into the catch block.
            RaiseIfError(DeactivateTalkers());
            RaiseIfError(DeactivateListeners());
        }
    }
    catch (...)
    {
        // The instance stays active: its talkers sound again.
        if (managed)
            ActivateTalkers();
        if (opened)
            SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/0);
        throw;
    }
    // Reached only without a thrown failure; on a throw, mActivated stays true and the DSP object
    // is kept.
    mActivated = false;
    if (opened)
        SPIFicConnectionsAPI::PrepareForConnections(&info, /*flag=*/0);
    ReleaseActivation();
    return kNoErr;
}

std::int32_t CDSPProcess::IsConnectionFree(const std::int32_t* entries, std::int32_t count, std::int32_t n,
                                           std::uint8_t* out)
{
    if (out)
        *out = entries && n >= 1 && n <= count && entries[n - 1] == 0 ? 1 : 0;
    return kNoErr;
}

std::int32_t CDSPProcess::IsConnectionMade(const std::int32_t* entries, std::int32_t count, std::int32_t n,
                                           std::uint8_t* out)
{
    if (!entries || n < 1 || n > count)
        return kErrBadConnection;
    if (out)
        *out = entries[n - 1] != 0 ? 1 : 0;
    return kNoErr;
}

std::int32_t CDSPProcess::Connect(std::int32_t* entries, std::int32_t count, std::int32_t n, std::int32_t handle,
                                  std::int32_t alreadyMade)
{
    if (!entries || n < 1 || n > count)
        return kErrBadConnection;
    // A zero handle may always be written, so a handle of 0 clears an entry without
    // kErrNotConnected. A nonzero handle over a set entry answers alreadyMade and leaves the entry
    // as it was.
    if (entries[n - 1] != 0 && handle != 0)
        return alreadyMade;
    entries[n - 1] = handle;
    return kNoErr;
}

std::int32_t CDSPProcess::Disconnect(std::int32_t* entries, std::int32_t count, std::int32_t n)
{
    if (!entries || n < 1 || n > count)
        return kErrBadConnection;
    if (entries[n - 1] == 0)
        return kErrNotConnected;
    entries[n - 1] = 0;
    return kNoErr;
}

std::int32_t CDSPProcess::OfferFormat(unsigned char* record)
{
    // A null record is accepted and left unwritten. Otherwise the record needs at least 12
    // writable bytes; memcpy avoids any alignment need.
    if (!record)
        return kNoErr;
    for (std::size_t i = 0; i < std::size(kFormatValues); ++i)
        std::memcpy(record + kFormatValueOffsets[i], &kFormatValues[i], sizeof(std::int16_t));
    std::memcpy(record + kFormatRateOffset, &kFormatRate, sizeof kFormatRate);
    return kNoErr;
}

std::int32_t CDSPProcess::CheckFormat(const unsigned char* record)
{
    if (!record)
        return kErrBadFormat;
    for (std::size_t i = 0; i < std::size(kFormatValues); ++i)
    {
        std::int16_t value = 0;
        std::memcpy(&value, record + kFormatValueOffsets[i], sizeof value);
        if (value != kFormatValues[i])
            return kErrBadFormat;
    }
    float rate = 0.0f;
    std::memcpy(&rate, record + kFormatRateOffset, sizeof rate);
    // Any nonzero rate passes, so 48000.0 is accepted as well as 44100.0; only the three 16-bit
    // values must match exactly.
    return rate != 0.0f ? kNoErr : kErrBadFormat;
}
