// The host's object service: the native engine learns of the module's native
// plug-in objects through it. The host hands it out once through its
// request entry (request 18); objects register with a kind, unregister, and
// describe themselves in messages of machine words.
//
// The service is a host object whose table holds three member functions
// with the 32-bit Windows member-function convention. Without a service
// every registration and message is skipped and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/CDAEError.h"
#include "protools/HostCall.h"

// A message word: 32 bits in the module, a pointer's width natively so that
// addresses fit.
using MessageWord = std::uintptr_t;

// Kinds of the objects that register with the service.
enum class HostObjectKind : std::int32_t
{
    kPlugIn = 3,
    kInputPort = 4,
    kOutputPort = 5,
    kWorker = 7,
    kDataBlock = 8
};

// A message as the service receives it: the number of words, then the
// address of the first.
struct SHostObjectMessage
{
    std::int32_t wordCount;
    const MessageWord* words;
};

class IHostObjectService
{
public:
    // [host] Registers the object (identified by its address) as kind.
    virtual HostResult16 PT_THISCALL RegisterObject(void* object, std::int32_t kind) = 0;
    // [host] Forgets the object.
    virtual HostResult16 PT_THISCALL UnregisterObject(void* object) = 0;
    // [host] Hands the service a message about the object.
    virtual HostResult16 PT_THISCALL SendObjectMessage(void* object, const SHostObjectMessage* message) = 0;

protected:
    ~IHostObjectService() = default;
};

// [host] The service, asked of the host callback once: null when no host
// callback is set or when the host refused it (then never asked again).
IHostObjectService* GetHostObjectService();
// [host] The service's answers, or 0 without a service.
HostResult16 RegisterHostObject(void* object, HostObjectKind kind);
HostResult16 UnregisterHostObject(void* object);
HostResult16 SendHostObjectMessage(void* object, const SHostObjectMessage* message);
// [host] Lets the service go, so that the next use asks the host again.
void ForgetHostObjectService();

// A message being built: a growing list of words. Allocation failures throw
// CDAEError -1.
class CHostObjectMessage
{
public:
    CHostObjectMessage() = default;
    // [host]
    ~CHostObjectMessage();
    CHostObjectMessage(const CHostObjectMessage&) = delete;
    CHostObjectMessage& operator=(const CHostObjectMessage&) = delete;

    // [host, allocates] Appends one word.
    void Append(MessageWord word);
    // [host, allocates] Appends an address as a word.
    void AppendAddress(const void* address) { Append(reinterpret_cast<MessageWord>(address)); }

    // [host] The words so far.
    const MessageWord* Words() const { return mWords; }
    std::size_t Count() const { return mCount; }

    // [host] Sends the words as a message about object.
    HostResult16 SendAbout(void* object) const;

private:
    MessageWord* mWords = nullptr;
    std::size_t mCount = 0;
    std::size_t mCapacity = 0;
};

// [host] Runs body at a face the engine calls: 0, or the code of the
// failure it threw (out of memory kErrOutOfMemory), so that no exception reaches the
// engine.
template <class Body>
HostResult16 AnswerAsCode(Body body)
{
    try
    {
        body();
        return 0;
    }
    catch (...)
    {
        return NarrowResult(CurrentExceptionCode(OutOfMemoryAnswer::kOwnCode));
    }
}

#if PT_HOST_ABI
static_assert(sizeof(MessageWord) == 4, "message words are 32 bits");
static_assert(sizeof(SHostObjectMessage) == 8, "message: word count, first word's address");
#endif
