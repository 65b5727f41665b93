/*
 * Fetches the host's object service once through the host callback, caches it, and forwards object
 * registration, unregistration and messages to it, answering 0 whenever there is no service. A
 * refusal is remembered so the host is not asked again until ForgetHostObjectService clears both
 * the cached service and the refusal. CHostObjectMessage collects words in a buffer that doubles
 * as it fills, and SendAbout hands that buffer to the service as one message.
 */
#include "protools/HostObjectService.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"

namespace
{
// The host callback's request that hands out the object service.
constexpr std::int16_t kRequestObjectService = 18;
// A message that cannot grow.
constexpr std::int32_t kErrNoMessageMemory = -1;
// Words a message starts with room for.
constexpr std::size_t kFirstCapacity = 16;

// The cached service and the refusal flag are set only by GetHostObjectService and cleared
// together only by ForgetHostObjectService.
IHostObjectService* gService = nullptr;
bool gServiceRefused = false;
} // namespace

IHostObjectService* GetHostObjectService()
{
    if (gService)
        return gService;
    const HostCallbackProc callback = CProcessGroupInterface::HostCallback();
    // A missing callback is not recorded as a refusal, so the host is still asked once a callback
    // is set.
    if (!callback || gServiceRefused)
        return nullptr;
    void* service = nullptr;
    const std::int16_t answer = callback(kRequestObjectService, nullptr, &service);
    // Both a nonzero answer and a null service count as a refusal.
    if (answer != 0 || !service)
    {
        gServiceRefused = true;
        return nullptr;
    }
    gService = static_cast<IHostObjectService*>(service);
    return gService;
}

HostResult16 RegisterHostObject(void* object, HostObjectKind kind)
{
    IHostObjectService* service = GetHostObjectService();
    return service ? service->RegisterObject(object, static_cast<std::int32_t>(kind)) : 0;
}

HostResult16 UnregisterHostObject(void* object)
{
    IHostObjectService* service = GetHostObjectService();
    return service ? service->UnregisterObject(object) : 0;
}

HostResult16 SendHostObjectMessage(void* object, const SHostObjectMessage* message)
{
    IHostObjectService* service = GetHostObjectService();
    return service ? service->SendObjectMessage(object, message) : 0;
}

void ForgetHostObjectService()
{
    gService = nullptr;
    gServiceRefused = false;
}

CHostObjectMessage::~CHostObjectMessage()
{
    delete[] mWords;
}

void CHostObjectMessage::Append(MessageWord word)
{
    if (mCount == mCapacity)
    {
        // Growth goes 0 to 16, then 32, 64 and so on; appending a 17th word to a full 16-word
        // buffer allocates 32 words and copies 16.
        const std::size_t capacity = std::max(kFirstCapacity, mCapacity * 2);
        MessageWord* words = new (std::nothrow) MessageWord[capacity];
        // The throw comes before the old buffer is freed, so a failed append leaves the words,
        // count and capacity unchanged.
        if (!words)
            throw CDAEError(kErrNoMessageMemory);
        // An empty message may have a null buffer, so the copy is skipped.
        if (mCount)
            std::memcpy(words, mWords, mCount * sizeof(MessageWord));
        delete[] mWords;
        mWords = words;
        mCapacity = capacity;
    }
    mWords[mCount++] = word;
}

HostResult16 CHostObjectMessage::SendAbout(void* object) const
{
    // The message points at this object's own buffer and is only valid during the call; the count
    // is narrowed to 32 bits.
    const SHostObjectMessage message = {static_cast<std::int32_t>(mCount), mWords};
    return SendHostObjectMessage(object, &message);
}
