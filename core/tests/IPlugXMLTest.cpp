/*
 * Tests for IPlugXML, which reads a layout file, refuses hostile files by measuring their nesting
 * and attribute counts before TinyXML parses them, collects every parameter element and declares
 * them into IPlugParam slots by id. The LayoutFiles fixture writes each text to a file in the
 * temporary folder and loads it. Its Declare turns a LayoutError into a returned text, so
 * table-driven cases can compare exact messages. Free helpers build deeply nested layouts, run
 * work on a thread with a small stack, and walk the tree TinyXML built so the fuzz test can
 * compare that tree's shape with IPlugXML::MeasureText.
 */
#include "core/IPlugXML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace
{

// Writes layout texts to files in the test's temporary folder and loads them.
class LayoutFiles : public ::testing::Test
{
protected:
    // Deletes every file Write created during the test; a failed remove is ignored.
    void TearDown() override
    {
        for (const std::string& path : mPaths)
            std::remove(path.c_str());
    }

    std::string Write(const std::string& text)
    {
        // The running count of files already written keeps several writes in one test apart, and
        // the test name keeps different tests apart.
        const std::string path = ::testing::TempDir() + "zentrice_layout_" + std::to_string(mPaths.size()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
        // Binary mode writes CR bytes unchanged, which the line-ending test relies on; the
        // temporary stream closes at the end of the statement, so the file is complete before it
        // is loaded.
        std::ofstream(path, std::ios::binary) << text;
        mPaths.push_back(path);
        return path;
    }

    std::unique_ptr<IPlugXML> Load(const std::string& text)
    {
        // The path string from Write lives until the end of this full expression, so c_str stays
        // valid throughout the constructor; exceptions the constructor throws reach the test.
        return std::unique_ptr<IPlugXML>(new IPlugXML(Write(text).c_str()));
    }

    // A layout with a background and the given parameter elements.
    std::unique_ptr<IPlugXML> LoadParams(const std::string& params)
    {
        // The resource element with an fn attribute is needed, or the constructor throws, so
        // parameter tests only vary what follows it.
        return Load("<layout w=\"400\" h=\"300\"><resource fn=\"bg.png\"/>" + params + "</layout>");
    }

    // Declares into count fresh parameters; returns the error text, "" when none.
    std::string Declare(const IPlugXML& xml, int count)
    {
        // Clearing drops the parameters of any earlier Declare, so references from Param taken
        // before this call must not be used afterwards.
        mParams.clear();
        // mParams owns the parameters; table only hands their addresses to DeclareParameters in
        // slot order.
        std::vector<IPlugParam*> table;
        for (int i = 0; i < count; ++i)
        {
            mParams.emplace_back(new IPlugParam());
            table.push_back(mParams.back().get());
        }
        try
        {
            // Only LayoutError is turned into text; any other exception leaves the test as a
            // failure.
            xml.DeclareParameters(table.data(), count);
        }
        catch (const LayoutError& e)
        {
            return e.what();
        }
        return "";
    }

    // No bounds check: i must be below the count given to the last Declare.
    IPlugParam& Param(int i) { return *mParams[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> mPaths;
    std::vector<std::unique_ptr<IPlugParam>> mParams;
};

// Runs work on a thread whose stack holds stackBytes, as a host's threads
// hold 1 MB; false when no such thread could be started.
bool RunOnStackOf(std::size_t stackBytes, const std::function<void()>& work)
{
    // Call adapts the std::function to the thread entry signature of each platform; work is
    // reached through the untyped argument.
    struct Call
    {
#ifdef _WIN32
        static DWORD WINAPI Run(LPVOID arg)
#else
        static void* Run(void* arg)
#endif
        {
            (*static_cast<const std::function<void()>*>(arg))();
            return 0;
        }
    };
    // The thread APIs take a non-const pointer; Run only calls the function through a const
    // pointer, and work outlives the thread because it is joined before returning.
    void* arg = const_cast<std::function<void()>*>(&work);
#ifdef _WIN32
    // With this flag stackBytes sets the reserved stack size rather than the initially committed
    // size.
    HANDLE thread = CreateThread(nullptr, stackBytes, &Call::Run, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return false;
    // Waiting keeps work and everything its lambda captures alive until the thread ends.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    // The && keeps a thread from starting when the stack size is refused, for instance when it is
    // below the platform minimum.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(&thread, &attributes, &Call::Run, arg) == 0;
    // The attributes are destroyed on both paths, since pthread_create copies what it needs.
    pthread_attr_destroy(&attributes);
    // Join only a thread that was created; the result tells the caller whether work ran.
    if (started)
        pthread_join(thread, nullptr);
    return started;
#endif
}

// A layout whose root holds levels - 1 elements nested in one another (the
// root is level 1). Each nested element carries inTag in its start tag and
// begins its content with inContent.
std::string Nested(int levels, const std::string& inTag = "", const std::string& inContent = "")
{
    // Every nested layout starts with a valid root and background, so only depth decides whether
    // it loads.
    std::string text = "<layout><resource fn=\"bg.png\"/>";
    // For example Nested(3, "", "c") builds a layout, then e, c, e, c, then two end tags: the root
    // is level 1 and the inner e is level 3.
    for (int i = 1; i < levels; ++i)
        text += "<e" + inTag + ">" + inContent;
    for (int i = 1; i < levels; ++i)
        text += "</e>";
    return text + "</layout>";
}

// Exact LoadError text expected once a file nests deeper than IPlugXML::kMaxDepth.
const std::string kTooDeep = "layout elements nested deeper than 64";

// The deepest element and the most attributes on one element in what
// TinyXML built (also from a parse that failed part of the way).
void MeasureTree(const TiXmlNode* node, int depth, IPlugXML::TextShape* shape)
{
    // Visits every child node but counts only elements, so text, comments and other nodes add
    // neither depth nor attributes.
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    {
        if (const TiXmlElement* element = child->ToElement())
        {
            int attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++attributes;
            // Called with depth 0 on the document, so the root element is depth 1, matching how
            // Nested counts levels.
            shape->depth = std::max(shape->depth, depth + 1);
            // The attribute count is per element; only the largest one over the whole tree is
            // kept.
            shape->attributes = std::max(shape->attributes, attributes);
            MeasureTree(element, depth + 1, shape);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- the document

TEST_F(LayoutFiles, ReadsSizeAndBackground)
{
    // The first resource child is the background even with another element before it, and a later
    // resource is ignored.
    auto xml = Load("<layout w=\"412px\" h=\"wide\"><other/><resource fn=\"ab\"/><resource fn=\"x\"/></layout>");
    EXPECT_TRUE(xml->Loaded());
    // Width is read like the other integer attributes: 412px keeps its leading 412.
    EXPECT_EQ(412, xml->Width()); // leading digits count
    EXPECT_EQ(0, xml->Height());  // no number reads as 0
    EXPECT_STREQ("ab", xml->BackgroundFileName());
    // 'a' = 97, 'b' = 98: 97 * 101 + 98 = 9895.
    EXPECT_EQ(9895, xml->BackgroundId());
    // The parsed tree stays reachable after loading through its root element.
    ASSERT_NE(nullptr, xml->RootElement());
    EXPECT_STREQ("layout", xml->RootElement()->Value());
}

TEST(IPlugXMLImageId, HashOfSignedBytesWrapsAt32Bits)
{
    // Empty and null names both leave the hash at its start value of 0.
    EXPECT_EQ(0, IPlugXML::ImageId(""));
    EXPECT_EQ(0, IPlugXML::ImageId(nullptr));
    // 0xE9 is -23 as a signed byte: 97 * 101 - 23 = 9774.
    EXPECT_EQ(9774, IPlugXML::ImageId("a\xE9"));
    // "abcde": 97; 9895; 9895*101+99 = 999494; 999494*101+100 = 100948994;
    // 100948994*101+101 = 10195848495, minus 2 * 2^32 = 1605913903.
    EXPECT_EQ(1605913903, IPlugXML::ImageId("abcde"));
}

// A missing file, an unclosed root and an empty file all leave an unloaded document without
// throwing; every accessor then reports empty values.
TEST_F(LayoutFiles, UnreadableFileGivesEmptyDocument)
{
    const std::string missing = ::testing::TempDir() + "zentrice_no_such_layout.xml";
    // Two of the three paths are written here, inside the list itself.
    for (const std::string& path : {missing, Write("<layout><resource fn=\"a\"/>"), Write("")})
    {
        SCOPED_TRACE(path);
        std::unique_ptr<IPlugXML> xml;
        ASSERT_NO_THROW(xml.reset(new IPlugXML(path.c_str())));
        EXPECT_FALSE(xml->Loaded());
        EXPECT_EQ(0, xml->ParameterCount());
        EXPECT_EQ(0, xml->Width());
        EXPECT_EQ(0, xml->Height());
        EXPECT_STREQ("", xml->BackgroundFileName());
        EXPECT_EQ(nullptr, xml->RootElement());
        // An index into an empty parameter list gives null rather than failing.
        EXPECT_EQ(nullptr, xml->ParameterAt(0));
        // With no slots and no collected parameters, declaring does nothing and raises no error.
        EXPECT_EQ("", Declare(*xml, 0));
    }
    // A null path also gives an unloaded document.
    IPlugXML none(nullptr);
    EXPECT_FALSE(none.Loaded());
}

// A file that parses but lacks the root, a background or its fn attribute makes the constructor
// throw; a resource nested inside a group does not count as a direct child of layout.
TEST_F(LayoutFiles, DocumentWithoutRootOrBackgroundIsALayoutError)
{
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- nothing -->", "element root not found for layout document"},
        {"<layout w=\"10\"><group><resource fn=\"a\"/></group></layout>",
         "element resource not found for element layout"},
        {"<layout><resource name=\"a\"/></layout>", "attribute fn not found for element resource"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const std::string path = Write(c.xml);
        try
        {
            IPlugXML xml(path.c_str());
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            // The message must match exactly, naming the missing element or attribute and its
            // parent.
            EXPECT_STREQ(c.error, e.what());
        }
    }
}

// Parameter elements count at any depth, even inside another parameter, and are kept in document
// order with a parent before its children; tag names match case-sensitively.
TEST_F(LayoutFiles, CollectsParametersAtAnyDepthInDocumentOrder)
{
    auto xml = LoadParams("<parameter id=\"0\" name=\"A\" type=\"bool\">"
                          "  <parameter id=\"1\" name=\"B\" type=\"bool\"/>"
                          "</parameter>"
                          "<controls><group><parameter id=\"2\" name=\"C\" type=\"bool\"/></group></controls>"
                          "<Parameter id=\"3\" name=\"not collected: other case\" type=\"bool\"/>");
    ASSERT_EQ(3, xml->ParameterCount());
    EXPECT_STREQ("A", xml->ParameterAt(0)->Attribute("name"));
    EXPECT_STREQ("B", xml->ParameterAt(1)->Attribute("name"));
    EXPECT_STREQ("C", xml->ParameterAt(2)->Attribute("name"));
    // Indices past either end give null.
    EXPECT_EQ(nullptr, xml->ParameterAt(3));
    EXPECT_EQ(nullptr, xml->ParameterAt(-1));

    // Three slots, one per id 0 to 2, so each collected element lands in its own parameter.
    ASSERT_EQ("", Declare(*xml, 3));
    EXPECT_STREQ("A", Param(0).Name());
    EXPECT_STREQ("B", Param(1).Name());
    EXPECT_STREQ("C", Param(2).Name());
}

// ---------------------------------------------------------------- errors

TEST_F(LayoutFiles, DeclarationErrorsCarryTheirExactTexts)
{
    // Each row gives the parameter elements, the number of slots and the exact error text;
    // invalid-attribute texts have two spaces before invalid, so an empty value leaves three.
    const struct
    {
        const char* params;
        int count;
        const char* error;
    } cases[] = {
        {"<parameter id=\"0\" name=\"P\" type=\"float\"/>", 1, "attribute float  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"\"/>", 1, "attribute   invalid for element parameter"},
        {"<parameter id=\"0\" type=\"bool\"/>", 1, "attribute name not found for element parameter"},
        {"<parameter id=\"0\" name=\"P\"/>", 1, "attribute type not found for element parameter"},
        // The id must name one of the plug-in's parameters.
        {"<parameter id=\"1\" name=\"P\" type=\"bool\"/>", 1, "attribute 1  invalid for element parameter"},
        {"<parameter id=\"-1\" name=\"P\" type=\"bool\"/>", 1, "attribute -1  invalid for element parameter"},
        {"<parameter name=\"P\" type=\"bool\"/>", 0, "attribute 0  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"bool\"><display name=\"Off\"/></parameter>", 1,
         "attribute value not found for element display"},
        {"<parameter id=\"0\" name=\"P\" type=\"bool\"><display value=\"0\"/></parameter>", 1,
         "attribute name  invalid for parameter display"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\"><values><point y=\"1\"/></values></parameter>", 1,
         "attribute x not found for element point"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\"><values><point x=\"1\"/></values></parameter>", 1,
         "attribute y not found for element point"},
        // A law that cannot be prepared for the range names the law as written.
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"0\" max=\"10\" law=\"LOG\"/>", 1,
         "attribute LOG  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"-1\" max=\"10\" law=\"log10\"/>", 1,
         "attribute log10  invalid for element parameter"},
        // A second declaration of the id whose range no longer suits the
        // log law the first one set.
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"1\" max=\"10\" law=\"log\"/>"
         "<parameter id=\"0\" name=\"P\" type=\"double\" min=\"0\" max=\"10\"/>",
         1, "attribute double  invalid for element parameter"},
    };
    // Each row loads its own file and declares into fresh slots. A missing id reads as 0, which is
    // out of range when there are no slots. LOG is a valid law in any case, but a range starting
    // at 0 cannot take it. The last row shows a second declaration keeping the first one's log
    // law.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        auto xml = LoadParams(c.params);
        EXPECT_EQ(c.error, Declare(*xml, c.count));
    }
}

// Declaration stops at the first bad element: id 1 declared before it stays declared, and the
// element after it is never reached.
TEST_F(LayoutFiles, FirstErrorEndsDeclarationAndKeepsEarlierParameters)
{
    auto xml = LoadParams("<parameter id=\"1\" name=\"First\" type=\"int\" min=\"1\" max=\"5\"/>"
                          "<parameter id=\"0\" name=\"Bad\" type=\"string\"/>"
                          "<parameter id=\"2\" name=\"Never\" type=\"bool\"/>");
    // string is not one of the parameter types, so the element is refused by its type text.
    EXPECT_EQ("attribute string  invalid for element parameter", Declare(*xml, 3));
    EXPECT_EQ(kParamInt, Param(1).Kind());
    EXPECT_STREQ("First", Param(1).Name());
    // The refused element leaves its slot unset rather than half filled.
    EXPECT_EQ(kParamUnset, Param(0).Kind());
    EXPECT_EQ(kParamUnset, Param(2).Kind());
    EXPECT_STREQ("", Param(2).Name());
}

TEST(IPlugXMLReaders, RequiredAttributesAndKeywords)
{
    TiXmlElement e("control");
    e.SetAttribute("x", "12abc");
    e.SetAttribute("gain", "-2.5dB");
    e.SetAttribute("big", "99999999999999999999");
    // Integer reading keeps leading digits, so 12abc gives 12; -2.5dB gives -2.5 as a double.
    EXPECT_EQ(12, IPlugXML::RequireIntAttribute(&e, "x"));
    EXPECT_DOUBLE_EQ(-2.5, IPlugXML::RequireDoubleAttribute(&e, "gain"));
    // An integer too large for int saturates at the int maximum instead of wrapping.
    EXPECT_EQ(2147483647, IPlugXML::IntAttribute(&e, "big"));
    // Optional readers give 0 for a missing attribute; only the Require versions throw.
    EXPECT_EQ(0, IPlugXML::IntAttribute(&e, "y"));
    EXPECT_EQ(0.0, IPlugXML::DoubleAttribute(&e, "y"));
    try
    {
        IPlugXML::RequireIntAttribute(&e, "y");
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& err)
    {
        EXPECT_STREQ("attribute y not found for element control", err.what());
    }
    try
    {
        IPlugXML::RequireDoubleAttribute(&e, "w");
        ADD_FAILURE() << "no error";
    }
    catch (const LayoutError& err)
    {
        EXPECT_STREQ("attribute w not found for element control", err.what());
    }
    try
    {
        // ThrowInvalidAttribute builds the same message as the declaration errors, with the value
        // first and then the element name.
        IPlugXML::ThrowInvalidAttribute("Diagonal", "resource");
    }
    catch (const LayoutError& err)
    {
        EXPECT_STREQ("attribute Diagonal  invalid for element resource", err.what());
    }
}

// Law keywords are matched ignoring case but only as whole words: logarithmic and lo give
// kLawNone, as do an empty and a null word.
TEST(IPlugXMLReaders, LawKeywordsInAnyCase)
{
    const struct
    {
        const char* word;
        ParamLaw law;
    } cases[] = {
        {"linear", kLawLinear},    {"LOG", kLawLog},       {"Log2", kLawLog2},       {"lOg10", kLawLog10},
        {"exp", kLawExp},          {"Power2", kLawPower2}, {"POWER10", kLawPower10}, {"discrete", kLawDiscrete},
        {"Custom", kLawCustom},    {"square", kLawSquare}, {"dB", kLawDb},           {"Standard", kLawStandard},
        {"logarithmic", kLawNone}, {"lo", kLawNone},       {"", kLawNone},           {nullptr, kLawNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.law, IPlugXML::ReadParamLaw(c.word)) << (c.word ? c.word : "(null)");
}

// ---------------------------------------------------------------- declarations

TEST_F(LayoutFiles, EachKindReadsItsAttributes)
{
    // The type is matched in any case (BOOL, Enum); each kind reads only the attributes it uses.
    auto xml = LoadParams(
        "<parameter id=\"3\" name=\"Power\" type=\"BOOL\" def=\"1\" min=\"5\" max=\"9\" automate=\"FALSE\"/>"
        "<parameter id=\"2\" name=\"Mode\" type=\"Enum\" def=\"2\" min=\"1\" max=\"4\" units=\"mode\""
        " name_short=\"Md\" meta=\"TRUE\"/>"
        "<parameter id=\"1\" name=\"Hold\" type=\"int\" def=\"7.9\" min=\"-3.5\" max=\"12\" step=\"5\""
        " automate=\"no\" meta=\"yes\"/>"
        "<parameter id=\"0\" name=\"Gain\" type=\"double\" def=\"0.5\" min=\"-1.25\" max=\"2.75\" step=\"0.25\""
        " units=\"dB\" law=\"linear\"/>");
    // Four slots, declared in the reverse order of their ids.
    ASSERT_EQ("", Declare(*xml, 4));

    // bool: only "def"; range 0..1.
    IPlugParam& power = Param(3);
    EXPECT_EQ(kParamBool, power.Kind());
    EXPECT_STREQ("Power", power.Name());
    EXPECT_EQ(1.0, power.DefaultValue());
    EXPECT_EQ(0.0, power.Min());
    EXPECT_EQ(1.0, power.Max());
    // automate is off for FALSE in capitals too, so that comparison ignores case.
    EXPECT_FALSE(power.Automate());
    EXPECT_FALSE(power.Meta());

    // enum: "def" and "max" as integers; min is 0 whatever "min" says.
    IPlugParam& mode = Param(2);
    EXPECT_EQ(kParamEnum, mode.Kind());
    EXPECT_EQ(2.0, mode.DefaultValue());
    EXPECT_EQ(0.0, mode.Min());
    EXPECT_EQ(4.0, mode.Max());
    EXPECT_STREQ("mode", mode.Label());
    EXPECT_STREQ("Md", mode.ShortName());
    EXPECT_TRUE(mode.Automate());
    // meta written TRUE in capitals still sets it.
    EXPECT_TRUE(mode.Meta());

    // int: "def", "min", "max" read as integers (leading digits); step 1.
    IPlugParam& hold = Param(1);
    EXPECT_EQ(kParamInt, hold.Kind());
    // Integer reading takes the leading digits: 7.9 gives 7 and -3.5 gives -3; step is 1 whatever
    // step says.
    EXPECT_EQ(7.0, hold.DefaultValue());
    EXPECT_EQ(-3.0, hold.Min());
    EXPECT_EQ(12.0, hold.Max());
    EXPECT_EQ(1.0, hold.Step());
    EXPECT_TRUE(hold.Automate()); // any word but "false"
    EXPECT_FALSE(hold.Meta());    // only "true" sets it
    EXPECT_STREQ("", hold.Label());
    EXPECT_STREQ("", hold.ShortName());

    // A double keeps def, min, max and step exactly as written, and takes its law from the
    // keyword.
    IPlugParam& gain = Param(0);
    EXPECT_EQ(kParamDouble, gain.Kind());
    EXPECT_EQ(0.5, gain.DefaultValue());
    EXPECT_EQ(-1.25, gain.Min());
    EXPECT_EQ(2.75, gain.Max());
    EXPECT_EQ(0.25, gain.Step());
    EXPECT_STREQ("dB", gain.Label());
    EXPECT_EQ(kLawLinear, gain.Law());
}

TEST_F(LayoutFiles, DoubleWithoutStepAndLabelFromCharacterCode)
{
    // A max below min is lifted to min: min 5 with max 2 gives max 5. units_ascii wins over units
    // and becomes a one-byte label with value 176.
    auto xml = LoadParams("<parameter id=\"0\" name=\"Angle\" type=\"double\" def=\"6\" min=\"5\" max=\"2\""
                          " units=\"deg\" units_ascii=\"176\"/>"
                          "<parameter id=\"1\" name=\"Freq\" type=\"double\" min=\"20\" max=\"20000\""
                          " law=\"Log10\"/>"
                          "<parameter id=\"2\" name=\"Freq\" type=\"double\" min=\"20\" max=\"20000\""
                          " law=\"logarithmic\"/>");
    ASSERT_EQ("", Declare(*xml, 3));
    EXPECT_EQ(0.0, Param(0).Step());
    EXPECT_EQ(0, Param(0).Decimals());
    EXPECT_EQ(5.0, Param(0).Max()); // max(max, min)
    EXPECT_STREQ("\xB0", Param(0).Label());
    EXPECT_EQ(kLawLog10, Param(1).Law());
    // An unknown law word leaves kLawNone without an error, unlike a known law that does not fit
    // the range.
    EXPECT_EQ(kLawNone, Param(2).Law());
}

TEST_F(LayoutFiles, NamesAndTextsAreCutToTheirFields)
{
    // 300 characters overrun every text field, so each read shows its own cut length.
    const std::string longText(300, 'n');
    auto xml = LoadParams("<parameter id=\"0\" type=\"bool\" name=\"" + longText + "\" units=\"" + longText +
                          "\" name_short=\"" + longText + "\"><display value=\"0\" name=\"" + longText +
                          "\" name_short=\"" + longText + "\"/></parameter>");
    ASSERT_EQ("", Declare(*xml, 1));
    // Name, label and display text keep 32 characters, the short name 8.
    EXPECT_EQ(std::string(32, 'n'), Param(0).Name());
    EXPECT_EQ(std::string(32, 'n'), Param(0).Label());
    EXPECT_EQ(std::string(8, 'n'), Param(0).ShortName());
    EXPECT_EQ(std::string(32, 'n'), Param(0).DisplayTextFor(0.0));
    char shortText[64];
    // The short display text is formatted into 15 characters even though the buffer holds 64.
    Param(0).FormatValueShort(0.0, false, shortText, sizeof shortText);
    EXPECT_EQ(std::string(15, 'n'), shortText);
}

TEST_F(LayoutFiles, DisplayTextsAndCurvePoints)
{
    // Only children named display add display texts, so the other element is skipped. A display
    // without show_units shows the units, as Peak does. Points are given out of order to show they
    // are sorted by x.
    auto xml = LoadParams("<parameter id=\"0\" name=\"Mode\" type=\"enum\" max=\"3\" units=\"x\">"
                          "  <display value=\"0\" name=\"Peak\" name_short=\"Pk\"/>"
                          "  <other value=\"1\" name=\"skipped\"/>"
                          "  <display value=\"1.75\" name=\"Shelf\" show_units=\"yes\"/>"
                          "  <display value=\"2\" name=\"Cut\" show_units=\"TRUE\"/>"
                          "</parameter>"
                          "<parameter id=\"1\" name=\"Curve\" type=\"double\" max=\"10\">"
                          "  <values><point x=\"1\" y=\"10\" spline=\"0.3\"/><point x=\"0\" y=\"0\"/></values>"
                          "</parameter>"
                          "<parameter id=\"2\" name=\"Empty\" type=\"double\" max=\"1\"><values/></parameter>");
    ASSERT_EQ("", Declare(*xml, 3));

    IPlugParam& mode = Param(0);
    ASSERT_EQ(3, mode.DisplayTextCount());
    EXPECT_STREQ("Peak", mode.DisplayTextAt(0)->text);
    EXPECT_TRUE(mode.DisplayTextAt(0)->showUnits);
    EXPECT_EQ(1.75, mode.DisplayTextAt(1)->value);
    // yes is not true, so show_units here hides the units.
    EXPECT_FALSE(mode.DisplayTextAt(1)->showUnits); // any word but "true" hides
    EXPECT_TRUE(mode.DisplayTextAt(2)->showUnits);
    char shortText[32];
    // At value 0 the short form is the display text's name_short.
    mode.FormatValueShort(0.0, false, shortText, sizeof shortText);
    EXPECT_STREQ("Pk", shortText);

    IPlugParam& curve = Param(1);
    EXPECT_TRUE(curve.CustomCurve());
    ASSERT_EQ(2, curve.CurvePointCount());
    EXPECT_EQ(0.0, curve.CurvePointAt(0)->x);
    EXPECT_EQ(1.0, curve.CurvePointAt(1)->x);
    EXPECT_EQ(10.0, curve.CurvePointAt(1)->y);

    // A values element turns on the custom curve even when it holds no point.
    EXPECT_TRUE(Param(2).CustomCurve());
    EXPECT_EQ(0, Param(2).CurvePointCount());
}

TEST_F(LayoutFiles, ShortDisplayTextOfHugeValueIsSafe)
{
    // The short text's value is the display value cut to an integer; values
    // beyond the int range saturate instead of overflowing.
    auto xml = LoadParams("<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\">"
                          "<display value=\"1e300\" name=\"Big\" name_short=\"B\"/>"
                          "<display value=\"nan\" name=\"NaN\" name_short=\"N\"/></parameter>");
    // Both huge and NaN values are accepted as display values without error.
    EXPECT_EQ("", Declare(*xml, 1));
    EXPECT_EQ(2, Param(0).DisplayTextCount());
}

TEST_F(LayoutFiles, DuplicateIdDeclaresTheSameParameterTwice)
{
    auto xml = LoadParams("<parameter id=\"1\" name=\"First\" type=\"int\" max=\"4\">"
                          "<display value=\"1\" name=\"one\"/></parameter>"
                          "<parameter id=\"1\" name=\"Second\" type=\"int\" max=\"8\">"
                          "<display value=\"2\" name=\"two\"/></parameter>");
    // Both elements use id 1; two slots make the id valid, and slot 0 is never named.
    ASSERT_EQ("", Declare(*xml, 2));
    // The second declaration replaces name and range, while its display text adds to the first
    // one's rather than replacing it.
    EXPECT_STREQ("Second", Param(1).Name());
    EXPECT_EQ(8.0, Param(1).Max());
    EXPECT_EQ(2, Param(1).DisplayTextCount());
    EXPECT_EQ(kParamUnset, Param(0).Kind());
    EXPECT_STREQ("", Param(0).Name());
}

// ---------------------------------------------------------------- hostile files

TEST_F(LayoutFiles, DeepNestingIsRefusedWithoutRecursing)
{
    // TinyXML's parser would recurse 100,000 levels deep; a thread with a
    // quarter of a host thread's stack survives because the file is measured
    // first.
    const std::string path = Write(Nested(100000));
    // Nested(100000) writes 99,999 nested elements; the flags below start with values a successful
    // run must overwrite.
    bool loaded = true;
    std::string error;
    int parameters = -1;
    bool threw = false;
    // Fails the test if the small-stack thread could not be started; the lambda captures these
    // locals by reference, which is sound because RunOnStackOf joins before returning.
    ASSERT_TRUE(RunOnStackOf(256 * 1024, [&] {
        try
        {
            IPlugXML xml(path.c_str());
            loaded = xml.Loaded();
            error = xml.LoadError();
            parameters = xml.ParameterCount();
        }
        catch (...)
        {
            threw = true;
        }
    }));
    // Refusal is reported through LoadError, not by throwing.
    EXPECT_FALSE(threw);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(kTooDeep, error);
    EXPECT_EQ(0, parameters);
}

TEST_F(LayoutFiles, NestingUpToTheBoundLoads)
{
    // The cases below are built around this bound.
    ASSERT_EQ(64, IPlugXML::kMaxDepth);
    // One parameter in each of the 62 nested elements, the last as the 64th
    // level: all are collected and declared.
    auto atBound = Load(Nested(63, "", "<parameter id=\"0\" name=\"Deep\" type=\"bool\"/>"));
    EXPECT_TRUE(atBound->Loaded());
    EXPECT_EQ("", atBound->LoadError());
    ASSERT_EQ(62, atBound->ParameterCount());
    ASSERT_EQ("", Declare(*atBound, 1));
    EXPECT_STREQ("Deep", Param(0).Name());

    // One more level puts the innermost parameter at level 65, so the whole file is refused and no
    // tree is kept.
    auto beyond = Load(Nested(64, "", "<parameter id=\"0\" name=\"Deep\" type=\"bool\"/>"));
    EXPECT_FALSE(beyond->Loaded());
    EXPECT_EQ(kTooDeep, beyond->LoadError());
    EXPECT_EQ(0, beyond->ParameterCount());
    EXPECT_EQ(nullptr, beyond->RootElement());

    // End tags bring the depth back: chains side by side, each reaching the
    // bound, load.
    const std::string chain = [] {
        std::string text;
        // Alternates f elements with an attribute and e elements, 63 of them, so each chain
        // reaches level 64 inside the root.
        for (int i = 0; i < 63; ++i)
            text += i % 2 ? "<e>" : "<f a=\"1\">";
        // Closes in reverse order; even indices are f, closed with a space before the bracket,
        // which still closes the element.
        for (int i = 62; i >= 0; --i)
            text += i % 2 ? "</e>" : "</f >";
        return text;
    }();
    // Three chains and an empty element side by side: depth returns to 1 after each, so none goes
    // past 64.
    auto chains = Load("<layout><resource fn=\"bg.png\"/>" + chain + chain + "<g/>" + chain + "</layout>");
    EXPECT_TRUE(chains->Loaded()) << chains->LoadError();
}

TEST_F(LayoutFiles, MarkupThatHidesTagsDoesNotFoolTheDepthBound)
{
    // Each wrapper hides its X from the parser: tags in it neither open nor
    // close elements. A file at the bound with hidden start tags on every
    // level loads; a file past it with hidden end tags on every level does
    // not.
    const struct
    {
        const char* name;
        const char* inTag;
        const char* inContent;
    } wrappers[] = {
        {"comment", "", "<!-- X -->"},
        {"CDATA", "", "<![CDATA[ X ]]>"},
        {"double-quoted attribute", " v=\"X\"", ""},
        {"single-quoted attribute", " v='X'", ""},
        // A numeric entity runs to the next ';' and counts back to its 'x'.
        {"entity", "", "&#xX x41;"},
        // A processing instruction or other "<!" or "<?" node runs to the
        // first '>'.
        {"processing instruction", "", "<?pi X?>"},
        {"document type", "", "<!DOCTYPE X>"},
    };
    for (const auto& w : wrappers)
    {
        SCOPED_TRACE(w.name);
        // These two wrappers end at the first greater-than sign, so their hidden tags are left
        // unclosed fragments without one.
        const bool stopsAtGreaterThan =
            std::string(w.name) == "processing instruction" || std::string(w.name) == "document type";
        const std::string opens = stopsAtGreaterThan ? "<e <e <e <e" : "<e><e><e><e>";
        const std::string closes = stopsAtGreaterThan ? "</e </e </e </e" : "</e></e></e></e>";
        // Replaces the first X with the hidden tags; a wrapper with no X, such as an empty inTag,
        // is returned unchanged.
        auto fill = [](std::string text, const std::string& x) {
            const std::size_t at = text.find('X');
            return at == std::string::npos ? text : text.replace(at, 1, x);
        };

        // 64 levels is at the bound, so hidden start tags must not be counted as elements.
        auto hiddenOpens = Load(Nested(64, fill(w.inTag, opens), fill(w.inContent, opens)));
        EXPECT_TRUE(hiddenOpens->Loaded()) << hiddenOpens->LoadError();

        // 65 levels is past the bound, so hidden end tags must not lower the counted depth.
        auto hiddenCloses = Load(Nested(65, fill(w.inTag, closes), fill(w.inContent, closes)));
        EXPECT_FALSE(hiddenCloses->Loaded());
        EXPECT_EQ(kTooDeep, hiddenCloses->LoadError());
    }
}

TEST_F(LayoutFiles, OversizeFileIsRefused)
{
    ASSERT_EQ(4L * 1024 * 1024, IPlugXML::kMaxFileBytes);
    // A layout padded with a comment to exactly the bound loads; one byte
    // more does not.
    const std::string head = "<layout><resource fn=\"bg.png\"/><!--";
    const std::string tail = "--></layout>";
    // The comment padding makes the text exactly kMaxFileBytes long: 4,194,304 bytes.
    std::string text = head + std::string(IPlugXML::kMaxFileBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(static_cast<std::size_t>(IPlugXML::kMaxFileBytes), text.size());
    auto atBound = Load(text);
    EXPECT_TRUE(atBound->Loaded()) << atBound->LoadError();

    // One more byte inside the comment keeps the text well formed but one byte over the bound.
    text.insert(head.size(), "x");
    auto beyond = Load(text);
    EXPECT_FALSE(beyond->Loaded());
    // The refusal text names the bound in bytes.
    EXPECT_EQ("layout file larger than 4194304 bytes", beyond->LoadError());
    EXPECT_EQ(nullptr, beyond->RootElement());
}

TEST_F(LayoutFiles, ElementWithTooManyAttributesIsRefused)
{
    // The parser compares every attribute with all earlier ones of its
    // element: 40,000 of them take seconds.
    ASSERT_EQ(256, IPlugXML::kMaxAttributes);
    // Builds one controls element with n distinct attribute names a0, a1 and so on.
    auto withAttributes = [](int n) {
        std::string text = "<layout><resource fn=\"bg.png\"/><controls";
        for (int i = 0; i < n; ++i)
            text += " a" + std::to_string(i) + "=\"1\"";
        return text + "/></layout>";
    };
    // 256 is allowed; 257 is refused before parsing, by the message below.
    EXPECT_TRUE(Load(withAttributes(256))->Loaded());
    auto beyond = Load(withAttributes(257));
    EXPECT_FALSE(beyond->Loaded());
    EXPECT_EQ("layout element with more than 256 attributes", beyond->LoadError());
}

TEST_F(LayoutFiles, FailedParseSaysWhy)
{
    auto unclosed = Load("<layout><resource fn=\"a\"/>");
    EXPECT_FALSE(unclosed->Loaded());
    // find returning 0 checks that the message begins with this prefix, followed by the parser's
    // reason.
    EXPECT_EQ(0u, unclosed->LoadError().find("layout file cannot be parsed: "));
    IPlugXML missing((::testing::TempDir() + "zentrice_no_such_layout.xml").c_str());
    EXPECT_EQ("layout file cannot be opened", missing.LoadError());
    // A document that loaded has an empty LoadError.
    EXPECT_EQ("", LoadParams("")->LoadError());
}

TEST_F(LayoutFiles, LineEndingsAreNormalisedAsTinyXmlLoadsFiles)
{
    // CR LF and lone CR read as LF; the text ends at a zero byte.
    const char text[] = "<layout w=\"1\"\r\nh=\"2\"\r><resource fn=\"a\r\nb\rc\"/></layout>\0<junk";
    // Dropping only the literal's own terminator keeps the embedded zero byte and the junk after
    // it in the file.
    auto xml = Load(std::string(text, sizeof text - 1));
    ASSERT_TRUE(xml->Loaded()) << xml->LoadError();
    // The attribute after a lone CR is still read, so CR separates attributes like other white
    // space.
    EXPECT_EQ(2, xml->Height());
    // Inside the attribute value, CR LF and a lone CR each become one LF.
    EXPECT_STREQ("a\nb\nc", xml->BackgroundFileName());
}

// Random documents are parsed by TinyXML and also measured by IPlugXML::MeasureText; depth and
// largest attribute count must agree every time. The fixed seed makes each run build the same
// documents.
TEST(IPlugXMLMeasure, AgreesWithWhatTinyXmlBuilds)
{
    // Random documents, mostly well formed, with the parser's quirks mixed
    // in. The walk must reach exactly the depth and the largest attribute
    // count that the parser reaches, also where the parse fails part of the
    // way (what was built up to there stays in the document).
    std::mt19937 rng(20240611u);
    // pick(n) gives a number from 0 to n - 1.
    auto pick = [&rng](std::uint32_t n) { return static_cast<int>(rng() % n); };
    // Fragments that open, close or disturb tags, quotes, entities, comments, CDATA sections,
    // declarations and multibyte characters.
    static const char* const kNoise[] = {
        "<",
        ">",
        "/>",
        "</",
        "</e>",
        "</f>",
        "<e",
        "<f",
        "\"",
        "'",
        "=",
        "&",
        ";",
        "&#x",
        "x41;",
        "&#65;",
        "&amp;",
        "&#x</e>x3c;",
        "<!--",
        "-->",
        "<![CDATA[",
        "]]>",
        "<?xml",
        "<?XML encoding='latin-1'",
        "?>",
        "<!",
        "<!DOCTYPE d>",
        " ",
        "\n",
        "\t",
        "x",
        "\xEF\xBB\xBF",
        "\xE0",
        "\xE0<e>",
        "\xC3\xA9",
        "\xF0<e></e>",
        "<_",
        "<\xC3\xA9",
        "< e",
        "</ e>",
        "</e >",
        "\x7F",
        "<\x7F>",
    };
    const int noiseCount = static_cast<int>(sizeof kNoise / sizeof kNoise[0]);
    // Content at depth; while depth is below spine it holds an element that
    // leads further down.
    std::function<void(std::string*, int, int)> content;
    // Writes one e or f element with 0 to 3 attributes, each value usually v but sometimes a noise
    // fragment.
    auto element = [&](std::string* out, int depth, int spine, bool down) {
        const char* name = pick(2) ? "e" : "f";
        *out += std::string("<") + name;
        const int attributes = pick(4);
        for (int a = 0; a < attributes; ++a)
        {
            // Now and then a repeated name, at which the parser stops.
            *out += " a" + std::to_string(pick(10) ? a : 0) + "=";
            const char* quote = pick(2) ? "\"" : "'";
            *out += std::string(quote) + (pick(6) ? "v" : kNoise[pick(noiseCount)]) + quote;
        }
        // Off the spine an element closes itself past depth 30 or one time in four, which keeps
        // side branches shallow.
        if (!down && (depth > 30 || pick(4) == 0))
        {
            *out += "/>";
            return;
        }
        *out += ">";
        // Only the element on the way down passes the spine on; its siblings' content gets spine 0
        // and does not lead further down.
        content(out, depth + 1, down ? spine : 0);
        *out += std::string("</") + name + ">";
    };
    content = [&](std::string* out, int depth, int spine) {
        const int parts = pick(4);
        // downAt picks where among 0 to 3 parts the spine element goes; -1 once depth reaches
        // spine.
        const int downAt = depth >= spine ? -1 : pick(2) ? 0 : pick(static_cast<std::uint32_t>(parts) + 1);
        // The loop runs parts + 1 times so that downAt equal to parts still writes the spine
        // element before breaking.
        for (int i = 0; i <= parts; ++i)
        {
            if (i == downAt)
                element(out, depth, spine, true);
            if (i == parts)
                break;
            // Out of 20: three elements, ten plain text pieces, then comment, CDATA, text with an
            // entity, processing instruction, and three raw noise fragments through the default.
            switch (pick(20))
            {
            case 0:
            case 1:
            case 2:
                element(out, depth, spine, false);
                break;
            case 9:
            case 10:
            case 11:
            case 12:
            case 14:
            case 15:
            case 16:
            case 17:
            case 18:
            case 19:
                *out += pick(2) ? "text" : "\n ";
                break;
            case 3:
                *out += std::string("<!--") + kNoise[pick(noiseCount)] + "-->";
                break;
            case 4:
                *out += std::string("<![CDATA[") + kNoise[pick(noiseCount)] + "]]>";
                break;
            case 5:
                *out += std::string("text ") + (pick(3) ? "&lt;" : kNoise[pick(noiseCount)]);
                break;
            case 6:
                *out += std::string("<?pi ") + kNoise[pick(noiseCount)] + "?>";
                break;
            default:
                *out += kNoise[pick(noiseCount)];
                break;
            }
        }
    };

    int accepted = 0;
    int deepest = 0;
    for (int n = 0; n < 20000; ++n)
    {
        std::string text;
        // One document in four starts with one of two prefixes.
        if (pick(4) == 0)
            text += pick(2) ? "\xEF\xBB\xBF" : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // A third of the documents get a spine of 0 to 59 levels; the rest get 1, which places one
        // element at the top.
        content(&text, 0, pick(3) == 0 ? pick(60) : 1);
        // The text before padding is kept for the failure message.
        const std::string source = text;
        // The parser may read three bytes past the end within a character.
        text.append(4, '\0');

        // Each iteration parses into a fresh document, so nothing carries over between cases.
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        IPlugXML::TextShape built;
        MeasureTree(&document, 0, &built);
        // A limit of 1000 is far above the depth of any generated document, so the walk never
        // stops early here.
        const IPlugXML::TextShape walked = IPlugXML::MeasureText(text.c_str(), 1000);

        ASSERT_EQ(built.depth, walked.depth) << source;
        ASSERT_EQ(built.attributes, walked.attributes) << source;
        // Counts documents TinyXML accepted without error, and the deepest tree built.
        if (!document.Error())
            ++accepted;
        deepest = std::max(deepest, built.depth);
    }
    // The documents were varied enough to mean something.
    EXPECT_GT(accepted, 5000);
    EXPECT_GT(deepest, 40);
}

TEST(IPlugXMLMeasure, StopsPastTheLimit)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "<e>";
    // The walk stops once depth passes the limit and reports limit + 1, so 10 gives 11; unclosed
    // start tags still count.
    EXPECT_EQ(11, IPlugXML::MeasureText(text.c_str(), 10).depth);
    EXPECT_EQ(1000, IPlugXML::MeasureText(text.c_str(), 1000).depth);
    EXPECT_EQ(0, IPlugXML::MeasureText("", 10).depth);
    EXPECT_EQ(0, IPlugXML::MeasureText(nullptr, 10).depth);
    // Text before the first element leaves the depth at 0, as do empty and null input.
    EXPECT_EQ(0, IPlugXML::MeasureText("text before any element <e>", 10).depth);
}

TEST_F(LayoutFiles, NonFiniteNumbersOfADoubleParameterAreRefused)
{
    // Each of the four numbers in turn carries the bad text, the others 0.5;
    // numbers that overflow the double range count as infinite.
    const char* const attributes[] = {"def", "min", "max", "step"};
    // Includes overflowing decimal and hexadecimal numbers and text with a leading space, all read
    // as not finite.
    const char* const texts[] = {"nan",       "NaN",      "-nan",  "nan(123)", "inf",   "-inf",      "INF", "infinity",
                                 "-Infinity", "infinite", "1e999", "-1e999",   "1e309", "0x1p99999", " inf"};
    for (const char* attribute : attributes)
    {
        for (const char* text : texts)
        {
            SCOPED_TRACE(std::string(attribute) + "=" + text);
            std::string params = "<parameter id=\"0\" name=\"P\" type=\"double\"";
            for (const char* other : attributes)
                params += std::string(" ") + other + "=\"" + (other == attribute ? text : "0.5") + "\"";
            auto xml = LoadParams(params + "/>");
            // The message quotes the text as written, leading space included.
            EXPECT_EQ(std::string("attribute ") + text + "  invalid for element parameter", Declare(*xml, 1));
            // Refused before the parameter was set up.
            EXPECT_EQ(kParamUnset, Param(0).Kind());
        }
    }
}

TEST_F(LayoutFiles, RangesBeyondTheDoubleRangeAreRefused)
{
    // Each row holds numbers that are finite on their own but sit near the ends of the double
    // range; the message quotes the refused number's text.
    const struct
    {
        const char* numbers;
        const char* refused;
    } cases[] = {
        {"min=\"-1e308\" max=\"1e308\" step=\"1\"", "1e308"},
        {"min=\"1e308\" max=\"1e308\" step=\"1e308\"", "1e308"},
        {"min=\"-1.7e308\" max=\"-1.7e308\" step=\"-1.7e308\"", "-1.7e308"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numbers);
        auto xml =
            LoadParams(std::string("<parameter id=\"0\" name=\"P\" type=\"double\" def=\"0\" ") + c.numbers + "/>");
        EXPECT_EQ(std::string("attribute ") + c.refused + "  invalid for element parameter", Declare(*xml, 1));
        EXPECT_EQ(kParamUnset, Param(0).Kind());
    }
    // The widest range a double holds is kept.
    auto xml = LoadParams("<parameter id=\"0\" name=\"P\" type=\"double\" min=\"-8e307\" max=\"8e307\"/>");
    // -8e307 to 8e307 spans 1.6e308, which is still below the largest double.
    EXPECT_EQ("", Declare(*xml, 1));
}

TEST_F(LayoutFiles, NonFiniteCurvePointsAreRefused)
{
    const char* const points[] = {"x=\"nan\" y=\"1\"", "x=\"0.5\" y=\"inf\"", "x=\"0.5\" y=\"-1e999\""};
    const char* const refused[] = {"nan", "inf", "-1e999"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(points[i]);
        // The first point is valid, so the error comes from the second one.
        auto xml = LoadParams(std::string("<parameter id=\"0\" name=\"P\" type=\"double\" max=\"10\"><values>"
                                          "<point x=\"0\" y=\"0\"/><point ") +
                              points[i] + "/></values></parameter>");
        // The message names the point element, not the parameter.
        EXPECT_EQ(std::string("attribute ") + refused[i] + "  invalid for element point", Declare(*xml, 1));
    }
}

TEST_F(LayoutFiles, TextThatIsNotANumberStillReadsAsZero)
{
    // Non-numbers, an underflowing value and empty text in a double, infinite words in an int and
    // an enum, and nan in a bool: none is refused.
    auto xml =
        LoadParams("<parameter id=\"0\" name=\"D\" type=\"double\" def=\"abc\" min=\"1e-999\" max=\"12dB\" step=\"\"/>"
                   "<parameter id=\"1\" name=\"I\" type=\"int\" def=\"nan\" min=\"-inf\" max=\"inf\"/>"
                   "<parameter id=\"2\" name=\"E\" type=\"enum\" def=\"1e999\" max=\"infinity\"/>"
                   "<parameter id=\"3\" name=\"B\" type=\"bool\" def=\"nan\"/>");
    ASSERT_EQ("", Declare(*xml, 4));
    EXPECT_EQ(0.0, Param(0).DefaultValue());
    EXPECT_EQ(0.0, Param(0).Min()); // underflows to 0: finite
    // 12dB reads its leading 12.
    EXPECT_EQ(12.0, Param(0).Max());
    EXPECT_EQ(0.0, Param(0).Step());
    // Integer attributes never read a value that is not finite.
    EXPECT_EQ(0.0, Param(1).DefaultValue());
    EXPECT_EQ(0.0, Param(1).Min());
    EXPECT_EQ(1.0, Param(1).Max()); // max(0, 0 + step 1)
    // The enum's def reads only the leading 1 of 1e999.
    EXPECT_EQ(1.0, Param(2).DefaultValue());
    EXPECT_EQ(1.0, Param(2).Max());
    // A bool's def of nan reads as 0.
    EXPECT_EQ(0.0, Param(3).DefaultValue());
}

TEST_F(LayoutFiles, ManyDisplayTextsDeclareQuickly)
{
    // 100,000 display texts in a file of about 4 MB (each new text used to be
    // compared with all earlier ones: minutes); a repeated value still
    // replaces the earlier text.
    const int count = 100000;
    // 100,000 display texts with values 0 to 99,999, then one more repeating value 7.
    std::string params = "<parameter id=\"0\" name=\"P\" type=\"int\" max=\"100000\">";
    for (int i = 0; i < count; ++i)
        params += "<display value=\"" + std::to_string(i) + "\" name=\"t" + std::to_string(i) + "\"/>";
    params += "<display value=\"7\" name=\"again\" show_units=\"no\"/></parameter>";
    auto xml = LoadParams(params);
    ASSERT_TRUE(xml->Loaded()) << xml->LoadError();
    // Only the declaration is timed, not loading the file.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ("", Declare(*xml, 1));
    // Well under a second; the bound leaves room for a busy machine.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
    // The repeated value replaces value 7's text, so the count stays 100,000.
    ASSERT_EQ(count, Param(0).DisplayTextCount());
    EXPECT_STREQ("again", Param(0).DisplayTextAt(7)->text);
    EXPECT_FALSE(Param(0).DisplayTextAt(7)->showUnits);
    // Lookup by value finds the text of the last value.
    EXPECT_STREQ("t99999", Param(0).DisplayTextFor(99999.0));
}

TEST_F(LayoutFiles, CurvePointsAreBoundedPerParameter)
{
    ASSERT_EQ(1024, IPlugXML::kMaxCurvePoints);
    // Points are written with x falling from n to 1, so storing them in order means sorting.
    auto points = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "<point x=\"" + std::to_string(n - i) + "\" y=\"" + std::to_string(i) + "\"/>";
        return text;
    };
    const std::string head = "<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\"><values>";
    const std::string tail = "</values></parameter>";

    // Exactly 1024 points are accepted.
    auto atBound = LoadParams(head + points(1024) + tail);
    ASSERT_EQ("", Declare(*atBound, 1));
    ASSERT_EQ(1024, Param(0).CurvePointCount());
    EXPECT_EQ(1.0, Param(0).CurvePointAt(0)->x); // kept sorted by x
    EXPECT_EQ(1024.0, Param(0).CurvePointAt(1023)->x);

    const std::string error = "element values holds more than 1024 points";
    // The 1025th point raises the error.
    EXPECT_EQ(error, Declare(*LoadParams(head + points(1025) + tail), 1));
    // The 1024 points added before the error stay on the parameter.
    EXPECT_EQ(1024, Param(0).CurvePointCount());
    // Elements that repeat an id add to one curve.
    EXPECT_EQ(error, Declare(*LoadParams(head + points(600) + tail + head + points(600) + tail), 1));
}
