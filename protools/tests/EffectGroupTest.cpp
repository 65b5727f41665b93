// Tests of the suite's group: its identity and the texts fitted to the
// host's lengths, the group gestalts, the maker check on chunk records, the
// eight effect types registered from the factory registry with their
// identities, categories, gestalts and formats, and the search for the
// mono or stereo variant of an effect.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CEffectType.h"
#include "protools/CProcessGroup.h"
#include "protools/ChunkDataParser.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/SuiteFactories.h"
#include "protools/tests/FakeHost.h"
#include "protools/tests/SuiteInstall.h"

namespace
{
// The maker code written into test records by default and expected wherever the group stamps its
// own fields.
constexpr FourCharCode kMaker = MakeFourCharCode("MRVT");

// Reads a length-prefixed text: the first byte is the length and the characters follow.
std::string Pascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A four-character code from a text of four characters.
FourCharCode Code(const char* text)
{
    // Packs the first character into the highest byte, so Code and IdText undo each other for four
    // characters.
    FourCharCode id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<unsigned char>(text[i]);
    return id;
}

// Unpacks the highest byte first, matching Code.
std::string IdText(FourCharCode id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>(id >> shift);
    return text;
}

class EffectGroupTest : public testing::Test
{
protected:
    // Module state is reset before the factories are registered, so each test sees only this
    // registration.
    EffectGroupTest()
    {
        ResetModuleWideState();
        RegisterModuleFactories();
    }
    ~EffectGroupTest() override { ResetModuleWideState(); }

    // The group as the module starts it, its types listed as the host
    // lists them.
    void Start()
    {
        // Initialize must succeed before listing; ListTypesOfKind then fills the list that the
        // index-based lookups read.
        ASSERT_EQ(group.Initialize(), 0);
        group.ListTypesOfKind(CEffectType::kEffectKind);
    }

    // dynamic_cast on a reference throws std::bad_cast rather than returning null if the type
    // found is not a CEffectType.
    CEffectType& Type(const char* id) { return dynamic_cast<CEffectType&>(group.GetTypeByID(Code(id))); }

    // Members are built in this order, so the fake host and install exist before the group and
    // outlive it.
    FakeHost host;
    SuiteInstall install;
    IPlugNoUIGroup group;
};

// ---- identity

TEST_F(EffectGroupTest, TheSuitesIdentityFittedToTheHostsLengths)
{
    EXPECT_EQ(group.GetGroupVersion(), 1);
    EXPECT_EQ(group.HostRoutine75(), 3);
    struct Case
    {
        std::int32_t maxLength;
        const char* maker;
        const char* product;
    };
    // Each text is cut to maxLength characters; zero or a negative length gives an empty text, and
    // a length beyond the text leaves it whole.
    const Case cases[] = {
        {31, "Morvantic", "Zentrice Plug-in Suite"},
        {4, "Morv", "Zent"},
        {9, "Morvantic", "Zentrice "},
        {0, "", ""},
        {-3, "", ""},
        {255, "Morvantic", "Zentrice Plug-in Suite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxLength);
        // Filled with 0xEE so any byte written past the text shows.
        unsigned char maker[300];
        std::memset(maker, 0xEE, sizeof maker);
        EXPECT_EQ(group.GetManufacturerName(static_cast<std::int16_t>(c.maxLength), reinterpret_cast<char*>(maker)), 0);
        EXPECT_EQ(Pascal(maker), c.maker);
        // Nothing beyond the length-prefixed text is written.
        EXPECT_EQ(maker[1 + maker[0]], 0xEE);
        unsigned char product[300];
        std::memset(product, 0xEE, sizeof product);
        EXPECT_EQ(group.GroupProductName(product, c.maxLength), 0);
        EXPECT_EQ(Pascal(product), c.product);
        EXPECT_EQ(product[1 + product[0]], 0xEE);
    }
}

TEST_F(EffectGroupTest, TheBaseNameNamesMakerProductAndVersion)
{
    // Filled with x so a missing terminator would fail the comparison; asking again gives the same
    // name.
    char first[CEffectGroup::kBaseNameSize];
    std::memset(first, 'x', sizeof first);
    group.GetBaseName(first);
    EXPECT_STREQ(first, "Plug-Ins/Morvantic/Zentrice Plug-in Suite/1");
    char again[CEffectGroup::kBaseNameSize] = {};
    group.GetBaseName(again);
    EXPECT_STREQ(again, first);
}

TEST_F(EffectGroupTest, PluginCategoriesMapToHostCategories)
{
    // Categories 0 to 4 map to distinct host bits and 5 to none, while any other value, here 6 and
    // -1, maps like 0.
    const std::pair<int, std::uint32_t> table[] = {{0, 0x2000}, {1, 0x800}, {2, 0x8},    {3, 0x2},
                                                   {4, 0x1},    {5, 0},     {6, 0x2000}, {-1, 0x2000}};
    for (const auto& [category, host] : table)
        EXPECT_EQ(IPlugNoUIGroup::HostCategory(category), host) << category;
}

// ---- gestalts

TEST_F(EffectGroupTest, GroupGestaltsAnswerForAnyTypeAndOthersAskTheType)
{
    Start();
    struct Case
    {
        const char* type;
        std::int32_t code;
        std::int32_t in;
        std::int32_t out;
        std::int32_t result;
    };
    const std::int32_t midi = static_cast<std::int32_t>(MakeFourCharCode("midi"));
    // Codes 14 and 28 are answered by the group even for an unknown type; other codes go to the
    // named type, and an unknown type answers -7125 with the value cleared.
    const Case cases[] = {
        {"zzzz", 14, 0, 1, 0},                              // the group's own gestalt, even for no type
        {"mzeq", 14, 5, 1, 0},   {"zzzz", 28, midi, 2, 0},  // 'midi' asked
        {"mzeq", 28, 7, 0, 0},   {"zzzz", 21, 9, 0, -7125}, // the type's gestalt, without a type
        {"mzeq", 21, 9, 0x1, 0},                            // categories
        {"mzer", 21, 9, 0x1, 0}, {"mzcp", 21, 9, 0x2, 0},   {"mzgu", 21, 9, 0x2, 0},
        {"mzvr", 21, 9, 0x8, 0}, {"mzcq", 32, 9, 6, 0},     {"mzeq", 5, 9, 0, 0}, // no sidechain
        {"mzeq", 7, 9, 1, 0},    {"mzeq", 8, 9, 1, 0},      {"mzgt", 29, 9, 1, 0},
        {"mzvs", 48, 9, 1, 0},   {"mzeq", 41, 9, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.code));
        std::int32_t value = c.in;
        EXPECT_EQ(group.GetGestalt(Code(c.type), c.code, &value), c.result);
        EXPECT_EQ(value, c.out);
    }
}

// ---- chunks

TEST_F(EffectGroupTest, ChunkRecordsOfAnotherMakerAreRefused)
{
    Start();
    // A zeroed 200-byte buffer read as a chunk record, large enough for the fields set here.
    std::vector<std::uint8_t> bytes(200, 0);
    auto* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    record->makerID = MakeFourCharCode("XXXX");
    record->productID = MakeFourCharCode("mzeq");
    record->totalSize = 200;
    // Kept to show that a refused record is left unchanged.
    const std::vector<std::uint8_t> before = bytes;
    std::uint8_t equal = 9;
    EXPECT_EQ(group.SetChunk(MakeFourCharCode("mzeq"), 1, kControlsChunkID, record), -7157);
    EXPECT_EQ(group.CompareChunk(MakeFourCharCode("mzeq"), 1, record, &equal), -7157);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(equal, 9);
    // A null record is refused with the same code.
    EXPECT_EQ(group.SetChunk(MakeFourCharCode("mzeq"), 1, kControlsChunkID, nullptr), -7157);
    EXPECT_EQ(group.CompareChunk(MakeFourCharCode("mzeq"), 1, nullptr, &equal), -7157);

    // The group's fields are stamped before the type is asked.
    record->makerID = 0;
    try
    {
        group.GetChunk(MakeFourCharCode("zzzz"), 1, kControlsChunkID, record);
        ADD_FAILURE() << "no such type";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7125);
    }
    // Stamped even though the type lookup then failed.
    EXPECT_EQ(record->makerID, kMaker);
    EXPECT_EQ(record->version, 1);
}

// ---- the types

TEST_F(EffectGroupTest, EachEffectGetsAMonoAndAStereoTypeInTheRegistrysOrder)
{
    Start();
    std::int16_t listed = 0;
    group.GetNumListedTypes(&listed);
    ASSERT_EQ(listed, 8);
    struct Expected
    {
        const char* type;
        const char* product;
        const char* name;
        std::int16_t channels;
        std::int32_t stem;
        std::uint32_t category;
    };
    // Each effect's mono type comes just before its stereo type; both share the stereo type's code
    // as product, and the stem format is 0 for mono and 1 for stereo.
    const Expected expected[] = {
        {"mzcq", "mzcp", "Zentrice Compressor", 1, 0, 0x2}, {"mzcp", "mzcp", "Zentrice Compressor", 2, 1, 0x2},
        {"mzer", "mzeq", "Zentrice Equaliser", 1, 0, 0x1},  {"mzeq", "mzeq", "Zentrice Equaliser", 2, 1, 0x1},
        {"mzgu", "mzgt", "Zentrice Gate", 1, 0, 0x2},       {"mzgt", "mzgt", "Zentrice Gate", 2, 1, 0x2},
        {"mzvs", "mzvr", "Zentrice Reverb", 1, 0, 0x8},     {"mzvr", "mzvr", "Zentrice Reverb", 2, 1, 0x8},
    };
    // Type indices start at 1; 0 and 9 are outside the list and throw.
    for (int index = 1; index <= 8; ++index)
    {
        const Expected& e = expected[index - 1];
        SCOPED_TRACE(e.type);
        std::uint32_t maker = 0, product = 0, type = 0;
        EXPECT_EQ(group.GetTypeInfoByIndex(index, &maker, &product, &type), 0);
        EXPECT_EQ(IdText(maker), "MRVT");
        EXPECT_EQ(IdText(product), e.product);
        EXPECT_EQ(IdText(type), e.type);
        unsigned char name[64] = {};
        EXPECT_EQ(group.GetTypeName(type, 31, reinterpret_cast<char*>(name)), 0);
        EXPECT_EQ(Pascal(name), e.name);

        CEffectType& effect = Type(e.type);
        EXPECT_EQ(effect.InputChannels(), e.channels);
        EXPECT_EQ(effect.OutputChannels(), e.channels);
        SFicPlugInStemFormats formats = {};
        effect.GetStemFormats(&formats);
        EXPECT_EQ(formats.values[0], e.stem);
        EXPECT_EQ(formats.values[1], e.stem);
        EXPECT_EQ(formats.values[2], 0);
        EXPECT_EQ(effect.Category(), e.category);
        EXPECT_EQ(effect.Gestalts(), (std::set<std::int32_t>{7, 8, 29, 48}));
        EXPECT_EQ(effect.Gestalt32Answer(), 6);
        EXPECT_EQ(effect.PlugInID(), MakeFourCharCode("grID"));
        EXPECT_EQ(effect.HostData(), group.HostDataField());
        // The creator must be the registry's mono or stereo creator for the type's product.
        const ProcessCreatorProc creator =
            e.channels == 1 ? MonoProcessCreator(effect.ProductID()) : StereoProcessCreator(effect.ProductID());
        EXPECT_NE(creator, nullptr);
        EXPECT_EQ(effect.CreateProc(), creator);
    }
    EXPECT_THROW(group.GetTypeInfoByIndex(9, nullptr, nullptr, nullptr), CDAEError);
    EXPECT_THROW(group.GetTypeInfoByIndex(0, nullptr, nullptr, nullptr), CDAEError);
}

TEST_F(EffectGroupTest, WithoutItsLayoutsAnEffectIsLeftOut)
{
    // No install: every probe fails, and no type is registered.
    IPlugNoUIGroup bare;
    {
        // While this key is held empty, Initialize still succeeds but registers no type.
        TestRegistryKey empty(SuiteInstall::kKey);
        ASSERT_EQ(bare.Initialize(), 0);
    }
    EXPECT_TRUE(bare.Types().empty());
}

// ---- matching variants

// The host's plug-in record, naming a type.
struct PlugInRecord
{
    // Writes maker, type and product at their field offsets in the raw record; the product starts
    // out equal to the type.
    explicit PlugInRecord(const char* type, FourCharCode maker = kMaker)
    {
        std::memcpy(bytes + PlugInRecordField::kMakerID, &maker, 4);
        const FourCharCode id = Code(type);
        std::memcpy(bytes + PlugInRecordField::kTypeID, &id, 4);
        std::memcpy(bytes + PlugInRecordField::kProductID, &id, 4);
    }
    SFicPlugInSpec* Record() { return reinterpret_cast<SFicPlugInSpec*>(bytes); }
    // Reads a four-byte field back as text.
    std::string Word(std::size_t offset) const
    {
        FourCharCode id = 0;
        std::memcpy(&id, bytes + offset, 4);
        return IdText(id);
    }
    unsigned char bytes[PlugInRecordField::kSize] = {};
};

TEST_F(EffectGroupTest, TheMatchingVariantIsOneOfTheSameEffect)
{
    Start();
    struct Case
    {
        const char* named;
        std::int32_t a;
        std::int32_t b;
        std::int32_t result;
        const char* type; // the record's type afterwards
        const char* product;
    };
    // A match rewrites the record's type and product; after a failed search the record names the
    // last type in the list.
    const Case cases[] = {
        {"mzer", 2, 2, 0, "mzeq", "mzeq"},      // mono equaliser to stereo
        {"mzeq", 1, 1, 0, "mzer", "mzeq"},      // and back
        {"mzvr", 1, 1, 0, "mzvs", "mzvr"},      // the last effect
        {"mzcq", -3, 3, 0, "mzcq", "mzcp"},     // its own counts
        {"mzgu", 1, 2, -7055, "mzvr", "mzvr"},  // no such layout: every type looked at
        {"mzeq", 3, 2, 0, "mzeq", "mzeq"},      // counts beyond stereo: nothing changes
        {"mzeq", -3, 0, -7055, "mzvr", "mzvr"}, // no type of kind 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.named) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        PlugInRecord plugIn(c.named);
        EXPECT_EQ(group.FindMatchingType(plugIn.Record(), c.a, c.b), c.result);
        EXPECT_EQ(plugIn.Word(PlugInRecordField::kTypeID), c.type);
        EXPECT_EQ(plugIn.Word(PlugInRecordField::kProductID), c.product);
    }

    // Open stereo flags: the channel counts decide.
    PlugInRecord open("mzgt");
    // Counts of 1 and 1 pick the mono gate.
    EXPECT_EQ(group.FindMatchingTypeForFormats(open.Record(), 3, 1, 1, -1, -1), 0);
    EXPECT_EQ(open.Word(PlugInRecordField::kTypeID), "mzgu");
    // Another maker, an unknown type.
    PlugInRecord foreign("mzeq", MakeFourCharCode("XXXX"));
    EXPECT_EQ(group.FindMatchingType(foreign.Record(), 2, 2), -7055);
    PlugInRecord unknown("zzzz");
    // An unknown type of this maker throws, unlike another maker or a null record, which answer
    // -7055.
    EXPECT_THROW(group.FindMatchingType(unknown.Record(), 2, 2), CDAEError);
    EXPECT_EQ(group.FindMatchingType(nullptr, 2, 2), -7055);
}

TEST_F(EffectGroupTest, InstancesTakeTheGroupsBaseName)
{
    Start();
    std::unique_ptr<CProcess> process;
    {
        // The instance asks the current group for its base name, so once the scope ends it has
        // none.
        const ScopedPlugInGroup current(&group);
        process.reset(NewSuiteInstance(MakeFourCharCode("mzeq")));
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->GetBaseName(), "Plug-Ins/Morvantic/Zentrice Plug-in Suite/1");
    }
    EXPECT_EQ(process->GetBaseName(), "");
}
} // namespace
