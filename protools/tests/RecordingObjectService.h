// The host's object service as the tests of the native plug-in objects see
// it, and a group of no types to hold the host callback that hands it out.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/HostObjectService.h"

// Who is registered as what, and every message in order. Like the engine,
// it answers a data block's description (1, kind, record size, where to
// store the address) with a record of its own: sharedRecord when set, else
// a copy per block when copiesRecords is set; otherwise it stores nothing.
class RecordingService : public IHostObjectService
{
public:
    using Words = std::vector<MessageWord>;

    explicit RecordingService(bool copiesRecords = false) : copiesRecords(copiesRecords) {}

    HostResult16 PT_THISCALL RegisterObject(void* object, std::int32_t kind) override
    {
        registered[object] = kind;
        return 0;
    }
    HostResult16 PT_THISCALL UnregisterObject(void* object) override
    {
        if (onUnregister)
            onUnregister(object);
        registered.erase(object);
        return 0;
    }
    HostResult16 PT_THISCALL SendObjectMessage(void* object, const SHostObjectMessage* message) override
    {
        Words words(message->words, message->words + message->wordCount);
        messages.push_back({object, words});
        const auto found = registered.find(object);
        if (found == registered.end() || found->second != static_cast<std::int32_t>(HostObjectKind::kDataBlock) ||
            words.size() != 4)
            return 0;
        if (sharedRecord)
        {
            *reinterpret_cast<void**>(words[3]) = sharedRecord;
        }
        else if (copiesRecords)
        {
            std::vector<unsigned char>& copy = copies[object];
            copy.assign(words[2], 0);
            *reinterpret_cast<void**>(words[3]) = copy.data();
        }
        return 0;
    }

    struct Message
    {
        void* object;
        Words words;
    };
    std::map<void*, std::int32_t> registered;
    std::vector<Message> messages;
    void* sharedRecord = nullptr;
    bool copiesRecords;
    std::map<void*, std::vector<unsigned char>> copies;
    void (*onUnregister)(void* object) = nullptr;
};

// A group without types.
class NoTypesGroup : public CProcessGroupInterface
{
public:
    std::int32_t GetTypeInfoByIndex(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override
    {
        return kErrNoSuchType;
    }
};
