#include "protools/CProcessType.h"

#include <gtest/gtest.h>

#include <string>

#include "protools/CDSPProcessType.h"
#include "protools/CProcess.h"
#include "protools/CProcessGroup.h"
#include "protools/ModuleLifetime.h"
#include "protools/ModuleServices.h"
#include "protools/tests/FakeHost.h"

namespace
{
constexpr FourCharCode Code(const char (&text)[5])
{
    return MakeFourCharCode(text);
}

class NamedType : public CDSPProcessType
{
public:
    std::int32_t GetTypeID(TypeID* out) override
    {
        *out = Code("mzer");
        return 0;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        *out = 1;
        return 0;
    }
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }
    CProcess* NewProcessObject() override { return new CProcess(); }
};

// 16-bit words, most significant byte first.
std::string Words(std::initializer_list<int> words)
{
    std::string bytes;
    for (int word : words)
    {
        bytes += static_cast<char>((word >> 8) & 0xFF);
        bytes += static_cast<char>(word & 0xFF);
    }
    return bytes;
}

// A DSP type that answers only what its base answers.
class PlainDSPType : public CDSPProcessType
{
public:
    std::int32_t GetInputChannelCount(std::int16_t*) override { return 0; }
    std::int32_t GetOutputChannelCount(std::int16_t*) override { return 0; }
};

class ProcessTypeTest : public testing::Test
{
protected:
    ProcessTypeTest()
    {
        ResetModuleWideState();
        // Every type the cache may ask for, under the type's name.
        for (FourCharCode type : CProcessType::kPreloadedResourceTypes)
            host.resources[{type, "mzer"}] = "data";
        host.resources[{Code("ZZZZ"), "mzer"}] = "eleventh";
        host.resources[{Code("Ztwo"), "mzer"}] = std::string("ab\0c", 4);
    }
    ~ProcessTypeTest() override
    {
        ResetModuleState();
        ResetModuleWideState();
    }

    FakeHost host;
};

TEST_F(ProcessTypeTest, TheCacheKeepsTenTypesAndEvictsTheOneUsedLongestAgo)
{
    // The host's tick stands still: all of this happens within one tick.
    host.tickStep = 0;
    NamedType type;
    type.PreloadResources();
    for (FourCharCode resourceType : CProcessType::kPreloadedResourceTypes)
        EXPECT_EQ(host.resourceReads[resourceType], 1);

    // Asking again for a cached type refreshes it and rereads nothing.
    const ResourceBlock first = type.GetCachedResource(Code("PgTL"));
    ASSERT_NE(first.data, nullptr);
    EXPECT_EQ(host.resourceReads[Code("PgTL")], 1);

    // The eleventh type takes the place of 'MkTL', now the oldest.
    const ResourceBlock eleventh = type.GetCachedResource(Code("ZZZZ"));
    ASSERT_NE(eleventh.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(eleventh.data), eleventh.size), "eleventh");
    type.GetCachedResource(Code("PgTL"));
    EXPECT_EQ(host.resourceReads[Code("PgTL")], 1);
    type.GetCachedResource(Code("MkTL"));
    EXPECT_EQ(host.resourceReads[Code("MkTL")], 2);

    // Every read opened and closed the module's file, and gave its handle back.
    EXPECT_EQ(host.resourceFileOpens, host.resourceFileCloses);
    EXPECT_EQ(host.liveHandles, 0);
    EXPECT_EQ(host.currentResourceFile, 1);
}

TEST_F(ProcessTypeTest, ABlockCarriesItsSizeAndTwoZeroBytesAfterIt)
{
    NamedType type;
    const ResourceBlock block = type.GetCachedResource(Code("Ztwo"));
    ASSERT_NE(block.data, nullptr);
    ASSERT_EQ(block.size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), std::string("ab\0c", 4));
    EXPECT_EQ(block.data[4], 0);
    EXPECT_EQ(block.data[5], 0);

    // A missing resource is cached as absent: no data, no size.
    const ResourceBlock missing = type.GetCachedResource(Code("none"));
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.size, 0u);
}

TEST_F(ProcessTypeTest, InstancesLookUpRecordsOfTheTypesResources)
{
    // {key, value, count, entries...}: 2 -> 10; 4 -> 7 with one entry;
    // 1 -> 9; then the end.
    host.resources[{Code("Rec1"), "mzer"}] = Words({2, 10, 0, 4, 7, 1, 5, 1, 9, 0, 0});
    // A record that claims more entries than the block holds.
    host.resources[{Code("Bad1"), "mzer"}] = Words({2, 10, 1000, 4, 7, 0});
    NamedType type;
    std::int32_t id = 0;
    ASSERT_EQ(type.AddNewProcess(&id), 0);
    const std::uint32_t kind = Code("Rec1");
    struct Case
    {
        std::int16_t key;
        std::int32_t routine120;
        std::int32_t routine129;
    };
    const Case cases[] = {
        {-1, 10, 1}, // the first record's value
        {4, 7, 1},   // ceil(7 / (4 / 4))
        {8, 2, 0},   // no key 8: the key-1 record, ceil(9 / 8)
        {3, 3, 0},   // ceil(9 / 3)
        {0, -1, 0},  // the key-1 record gives no divisor for key 0
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(type.Routine120(id, kind, c.key), c.routine120) << c.key;
        EXPECT_EQ(type.Routine129(id, kind, c.key), c.routine129) << c.key;
    }
    EXPECT_EQ(type.Routine120(id, Code("Bad1"), -1), -1);
    EXPECT_EQ(type.Routine120(id, Code("none"), -1), -1);
    EXPECT_EQ(type.Routine129(id, Code("none"), -1), 0);
    // No such instance: 0.
    EXPECT_EQ(type.Routine120(id + 1, kind, -1), 0);
}

TEST_F(ProcessTypeTest, PagesOfARecordsItemsStayInsideItsEntries)
{
    // Key 2, three items of two entries: {10, 11}, {20, 21}, {30, 31}.
    host.resources[{Code("Pag1"), "mzer"}] = Words({2, 3, 6, 10, 11, 20, 21, 30, 31, 0});
    // Key 1, three items of one entry: other keys page through it.
    host.resources[{Code("Pag2"), "mzer"}] = Words({1, 3, 3, 100, 200, 300, 0});
    // Five items announced, three there.
    host.resources[{Code("Pag3"), "mzer"}] = Words({2, 5, 6, 10, 11, 20, 21, 30, 31, 0});
    NamedType type;
    std::int32_t id = 0;
    ASSERT_EQ(type.AddNewProcess(&id), 0);
    struct Case
    {
        const char* kind;
        std::int16_t key;
        std::int16_t page;
        std::int16_t index;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Pag1", -1, 1, 1, 21},                        // item 1, entry 1
        {"Pag1", -1, 3, 0, 0},                         // no item 3
        {"Pag1", -1, 0, 2, 0},                         // an item has two entries
        {"Pag1", 2, 1, 1, 21},                         // one item a page
        {"Pag1", 3, 0, 0, -1},                         // no record for key 3, none for key 1
        {"Pag2", 2, 0, 1, 200},                        // two items a page: page 0 holds items 0 and 1
        {"Pag2", 2, 1, 0, 300},                        // page 1 holds item 2 alone
        {"Pag2", 2, 1, 1, 0},   {"Pag2", 2, 2, 0, 0},  // no page 2
        {"Pag3", -1, 2, 1, 31}, {"Pag3", -1, 4, 0, 0}, // announced, but past the entries
    };
    for (const Case& c : cases)
    {
        const FourCharCode kind = MakeFourCharCode({c.kind[0], c.kind[1], c.kind[2], c.kind[3], 0});
        EXPECT_EQ(type.Routine121(id, kind, c.key, c.page, c.index), c.expected)
            << c.kind << " " << c.key << " " << c.page << " " << c.index;
    }
    EXPECT_EQ(type.Routine121(id + 1, Code("Pag1"), -1, 0, 0), 0);
}

TEST_F(ProcessTypeTest, TheResourceNameIsTheTypeIDsFourCharacters)
{
    NamedType type;
    unsigned char name[8] = {};
    EXPECT_EQ(type.GetResourceName(name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 5), "\x04mzer");
}

TEST_F(ProcessTypeTest, APlainDSPTypeAnswersItsOwnIdentity)
{
    PlainDSPType type;
    TypeID id = 0;
    EXPECT_EQ(type.GetTypeID(&id), 0);
    EXPECT_EQ(id, Code("SDws"));
    std::int32_t kind = -1;
    type.GetKind(&kind);
    EXPECT_EQ(kind, 0);
    std::int16_t index = 0;
    EXPECT_EQ(type.GetTypeIndex(&index), -1);
    unsigned char name[16] = {};
    type.GetTypeName(4, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Unna");
    // No instance object: -7053 and nothing listed.
    std::int32_t instance = 0;
    EXPECT_EQ(type.AddNewProcess(&instance), -7053);
    EXPECT_EQ(type.GetNumProcesses(), 0);
    // Instance routines for an instance that does not exist.
    EXPECT_EQ(type.GetNumControls(1, nullptr), -7126);
    EXPECT_EQ(type.Routine120(1, 0, 0), 0);
    EXPECT_EQ(type.Routine166(1, nullptr, nullptr), -9013);
}

TEST_F(ProcessTypeTest, StemFormatsAreUnansweredByDefault)
{
    PlainDSPType type;
    SFicPlugInStemFormats formats = {{1, 2, 3}};
    EXPECT_EQ(type.GetStemFormats(&formats), 0);
    for (std::int32_t value : formats.values)
        EXPECT_EQ(value, -100);
}
} // namespace
