#include "core/IPlugXML.h"
#include "core/Helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "core/IPlugBase.h"
#include "platform/FileSystem.h"

namespace
{

const char* ElementName(const TiXmlElement* element)
{
    const char* name = element ? element->Value() : nullptr;
    return name ? name : "";
}

const char* AttributeText(const TiXmlElement* element, const char* name)
{
    return element && name ? element->Attribute(name) : nullptr;
}

// Closes the file when the load is done, however it ends.
struct FileCloser
{
    void operator()(FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

// Zero bytes after the text. In UTF-8 TinyXML steps over a multi-byte
// character by its lead byte's length even where the text ends within it,
// so up to three bytes past the terminator are read.
const std::size_t kTextPadding = 4;

// TinyXML's character readers (protected members of its base class), so
// that the measuring walk reads white space, names, entities, quoted text
// and multi-byte characters exactly as the parser does. Never created.
struct TinyXmlReaders : TiXmlBase
{
    using TiXmlBase::IsAlpha;
    using TiXmlBase::IsWhiteSpace;
    using TiXmlBase::ReadName;
    using TiXmlBase::ReadText;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// The walk behind IPlugXML::MeasureText: TinyXML's document, element and
// node parses step by step, an explicit list of open elements in place of
// the parser's recursion. Each step returns where the parse goes on, or
// null where it ends (an error, or the end of the text).
class TextWalk
{
public:
    IPlugXML::TextShape Run(const char* p, int depthLimit);

private:
    enum NodeKind
    {
        kDeclaration,
        kComment,
        kCdata,
        kUnknown,
        kElement
    };

    using R = TinyXmlReaders;

    const char* Skip(const char* p) const { return R::SkipWhiteSpace(p, mEncoding); }
    // p at '<'.
    NodeKind Identify(const char* p) const;
    // Comment, CDATA, unknown or declaration.
    const char* Leaf(NodeKind kind, const char* p);
    const char* Declaration(const char* p);
    // Text of an element; start is where the parser reads it from.
    const char* Text(const char* start);
    // An element's start tag up to its '>' or "/>", counting attributes;
    // *empty tells "/>", and *endTag gets "</" + name.
    const char* StartTag(const char* p, int* attributes, bool* empty, std::string* endTag);
    const char* Attribute(const char* p, std::string* value);

    TiXmlEncoding mEncoding = TIXML_ENCODING_UNKNOWN;
    std::string mName;
    std::string mScratch;
    std::string mDeclaredEncoding;
};

IPlugXML::TextShape TextWalk::Run(const char* p, int depthLimit)
{
    IPlugXML::TextShape shape;
    if (!p || !*p)
        return shape;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
        mEncoding = TIXML_ENCODING_UTF8;

    // End tags ("</" + name) of the elements whose content is being read.
    std::vector<std::string> open;
    const char* withWhiteSpace = p;
    p = Skip(p);
    while (p && *p)
    {
        NodeKind kind;
        if (open.empty())
        {
            // The document holds nodes only: anything else ends the parse.
            if (*p != '<')
                break;
            kind = Identify(p);
        }
        else if (*p != '<')
        {
            p = Text(R::IsWhiteSpaceCondensed() ? p : withWhiteSpace);
            withWhiteSpace = p;
            p = Skip(p);
            continue;
        }
        else if (R::StringEqual(p, "</", false, mEncoding))
        {
            // The end tag of the innermost open element.
            const std::string& endTag = open.back();
            if (!R::StringEqual(p, endTag.c_str(), false, mEncoding))
                break;
            p = Skip(p + endTag.size());
            if (!p || *p != '>')
                break;
            ++p;
            open.pop_back();
            withWhiteSpace = p;
            p = Skip(p);
            continue;
        }
        else
        {
            kind = Identify(p);
        }

        if (kind == kElement)
        {
            const int depth = static_cast<int>(open.size()) + 1;
            if (depth > depthLimit)
            {
                shape.depth = depthLimit + 1;
                return shape;
            }
            shape.depth = std::max(shape.depth, depth);
            int attributes = 0;
            bool empty = false;
            std::string endTag;
            p = StartTag(p, &attributes, &empty, &endTag);
            shape.attributes = std::max(shape.attributes, attributes);
            if (p && !empty)
                open.push_back(std::move(endTag));
        }
        else
        {
            p = Leaf(kind, p);
            // Only the document's own declaration names the encoding.
            if (kind == kDeclaration && open.empty() && mEncoding == TIXML_ENCODING_UNKNOWN)
            {
                const char* e = mDeclaredEncoding.c_str();
                mEncoding = (*e == '\0' || R::StringEqual(e, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                             R::StringEqual(e, "UTF8", true, TIXML_ENCODING_UNKNOWN))
                                ? TIXML_ENCODING_UTF8
                                : TIXML_ENCODING_LEGACY;
            }
        }
        withWhiteSpace = p;
        p = Skip(p);
    }
    return shape;
}

TextWalk::NodeKind TextWalk::Identify(const char* p) const
{
    if (R::StringEqual(p, "<?xml", true, mEncoding))
        return kDeclaration;
    if (R::StringEqual(p, "<!--", false, mEncoding))
        return kComment;
    if (R::StringEqual(p, "<![CDATA[", false, mEncoding))
        return kCdata;
    if (R::StringEqual(p, "<!", false, mEncoding))
        return kUnknown;
    if (R::IsAlpha(static_cast<unsigned char>(p[1]), mEncoding) || p[1] == '_')
        return kElement;
    return kUnknown;
}

const char* TextWalk::Leaf(NodeKind kind, const char* p)
{
    switch (kind)
    {
    case kDeclaration:
        return Declaration(p);
    case kComment:
        // To the first "-->"; an unclosed comment runs to the end.
        for (p += 4; *p && !R::StringEqual(p, "-->", false, mEncoding); ++p)
        {
        }
        return *p ? p + 3 : p;
    case kCdata:
        for (p += 9; *p && !R::StringEqual(p, "]]>", false, mEncoding); ++p)
        {
        }
        return R::ReadText(p, &mScratch, false, "]]>", false, mEncoding);
    default:
        // Anything else after '<' (a processing instruction, a document type,
        // "</" outside an element) runs to the first '>'.
        for (++p; *p && *p != '>'; ++p)
        {
        }
        return *p ? p + 1 : p;
    }
}

const char* TextWalk::Declaration(const char* p)
{
    mDeclaredEncoding.clear();
    for (p += 5; p && *p;)
    {
        if (*p == '>')
            return p + 1;
        p = Skip(p);
        if (!p || !*p)
            break;
        if (R::StringEqual(p, "version", true, mEncoding) || R::StringEqual(p, "standalone", true, mEncoding))
        {
            p = Attribute(p, &mScratch);
        }
        else if (R::StringEqual(p, "encoding", true, mEncoding))
        {
            p = Attribute(p, &mDeclaredEncoding);
        }
        else
        {
            while (p && *p && *p != '>' && !R::IsWhiteSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* TextWalk::Text(const char* start)
{
    const char* p = R::ReadText(start, &mScratch, true, "<", false, mEncoding);
    // The parse goes on at the '<' that ended the text.
    return p && *p ? p - 1 : nullptr;
}

const char* TextWalk::StartTag(const char* p, int* attributes, bool* empty, std::string* endTag)
{
    p = R::ReadName(Skip(p + 1), &mName, mEncoding);
    if (!p || !*p)
        return nullptr;
    endTag->assign("</").append(mName);
    std::set<std::string> names;
    while (p && *p)
    {
        p = Skip(p);
        if (!p || !*p)
            return nullptr;
        if (*p == '/')
        {
            *empty = true;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>')
            return p + 1;
        p = Attribute(p, &mScratch);
        // The parser ends at a repeated name too.
        if (!p || !*p || !names.insert(mName).second)
            return nullptr;
        ++*attributes;
    }
    return nullptr;
}

const char* TextWalk::Attribute(const char* p, std::string* value)
{
    value->clear();
    p = R::ReadName(p, &mName, mEncoding);
    if (!p || !*p)
        return nullptr;
    p = Skip(p);
    if (!p || *p != '=')
        return nullptr;
    p = Skip(p + 1);
    if (!p)
        return nullptr;
    if (*p == '\'' || *p == '"')
    {
        const char quote[2] = {*p, '\0'};
        return R::ReadText(p + 1, value, false, quote, false, mEncoding);
    }
    // An unquoted value runs to white space, '/' or '>'; a quote in it is an
    // error.
    for (; *p && !R::IsWhiteSpace(*p) && *p != '/' && *p != '>'; ++p)
    {
        if (*p == '\'' || *p == '"')
            return nullptr;
        value->push_back(*p);
    }
    return p;
}

} // namespace

bool IPlugXML::ElementCollector::VisitEnter(const TiXmlElement& element, const TiXmlAttribute*)
{
    const char* name = element.Value();
    if (name && mName == name)
        mFound.push_back(&element);
    // Enter every element: parameters may stand inside other parameters.
    return true;
}

IPlugXML::TextShape IPlugXML::MeasureText(const char* text, int depthLimit)
{
    return TextWalk().Run(text, depthLimit);
}

bool IPlugXML::Load(const char* path)
{
    std::string text;
    {
        std::unique_ptr<FILE, FileCloser> file(OpenFileForRead(path));
        if (!file)
        {
            mLoadError = "layout file cannot be opened";
            return false;
        }
        // Read one chunk past the bound at most.
        const std::size_t chunk = 64 * 1024;
        while (text.size() <= static_cast<std::size_t>(kMaxFileBytes))
        {
            const std::size_t have = text.size();
            text.resize(have + chunk);
            const std::size_t got = std::fread(&text[have], 1, chunk, file.get());
            text.resize(have + got);
            if (got < chunk)
                break;
        }
        if (std::ferror(file.get()))
        {
            mLoadError = "layout file cannot be read";
            return false;
        }
    }
    if (text.size() > static_cast<std::size_t>(kMaxFileBytes))
    {
        mLoadError = "layout file larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }

    // As TinyXML's file loader: the text ends at the first zero byte, and
    // CR LF and lone CR become LF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size() && text[in] != '\0'; ++in)
    {
        if (text[in] == '\r')
        {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n')
                ++in;
        }
        else
        {
            text[out++] = text[in];
        }
    }
    text.resize(out);
    text.append(kTextPadding, '\0');

    const TextShape shape = MeasureText(text.c_str(), kMaxDepth);
    if (shape.depth > kMaxDepth)
    {
        mLoadError = "layout elements nested deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    if (shape.attributes > kMaxAttributes)
    {
        mLoadError = "layout element with more than " + std::to_string(kMaxAttributes) + " attributes";
        return false;
    }

    mDocument.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (mDocument.Error())
    {
        mLoadError = std::string("layout file cannot be parsed: ") + mDocument.ErrorDesc();
        mDocument.Clear();
        return false;
    }
    return true;
}

IPlugXML::IPlugXML(const char* path) : mCollector("parameter")
{
    // Unreadable, unparsable or out of bounds: an empty document, not an
    // error here.
    if (!path || !Load(path))
        return;
    mLoaded = true;

    mDocument.Accept(&mCollector);

    const TiXmlElement* root = mDocument.RootElement();
    if (!root)
        throw LayoutError("element root not found for layout document");
    mWidth = IntAttribute(root, "w");
    mHeight = IntAttribute(root, "h");

    const TiXmlElement* resource = root->FirstChildElement("resource");
    if (!resource)
        ThrowElementNotFound("resource", root);
    mBackgroundFileName = RequireTextAttribute(resource, "fn");
    mBackgroundId = ImageId(mBackgroundFileName.c_str());
}

IPlugXML::~IPlugXML() = default;

const TiXmlElement* IPlugXML::RootElement() const
{
    return mDocument.RootElement();
}

const TiXmlElement* IPlugXML::ParameterAt(int index) const
{
    if (index < 0 || index >= ParameterCount())
        return nullptr;
    return mCollector.Found()[static_cast<std::size_t>(index)];
}

int IPlugXML::IntAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = AttributeText(element, name);
    if (!text)
        return 0;
    // strtol rather than atoi: an out-of-range number saturates instead of
    // being undefined.
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double IPlugXML::DoubleAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = AttributeText(element, name);
    return text ? std::strtod(text, nullptr) : 0.0;
}

int IPlugXML::RequireIntAttribute(const TiXmlElement* element, const char* name)
{
    RequireTextAttribute(element, name);
    return IntAttribute(element, name);
}

double IPlugXML::RequireDoubleAttribute(const TiXmlElement* element, const char* name)
{
    RequireTextAttribute(element, name);
    return DoubleAttribute(element, name);
}

double IPlugXML::FiniteDoubleAttribute(const TiXmlElement* element, const char* name)
{
    const double v = DoubleAttribute(element, name);
    if (!std::isfinite(v))
        ThrowInvalidAttribute(AttributeText(element, name), ElementName(element));
    return v;
}

const char* IPlugXML::RequireTextAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = AttributeText(element, name);
    if (!text)
        throw LayoutError(std::string("attribute ") + (name ? name : "") + " not found for element " +
                          ElementName(element));
    return text;
}

void IPlugXML::ThrowElementNotFound(const char* name, const TiXmlElement* element)
{
    throw LayoutError(std::string("element ") + (name ? name : "") + " not found for element " + ElementName(element));
}

void IPlugXML::ThrowInvalidAttribute(const char* value, const char* element)
{
    throw LayoutError(std::string("attribute ") + (value ? value : "") + "  invalid for element " +
                      (element ? element : ""));
}

bool IPlugXML::EqualsNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    for (;; ++a, ++b)
    {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

ParamLaw IPlugXML::ReadParamLaw(const char* keyword)
{
    static const struct
    {
        const char* word;
        ParamLaw law;
    } kLaws[] = {
        {"linear", kLawLinear}, {"log", kLawLog},       {"log2", kLawLog2},       {"log10", kLawLog10},
        {"exp", kLawExp},       {"power2", kLawPower2}, {"power10", kLawPower10}, {"discrete", kLawDiscrete},
        {"custom", kLawCustom}, {"square", kLawSquare}, {"db", kLawDb},           {"standard", kLawStandard},
    };
    if (!keyword)
        return kLawNone;
    for (const auto& entry : kLaws)
    {
        if (EqualsNoCase(keyword, entry.word))
            return entry.law;
    }
    return kLawNone;
}

int IPlugXML::ImageId(const char* fileName)
{
    std::uint32_t h = 0;
    if (fileName)
    {
        for (const char* p = fileName; *p; ++p)
            h = h * 101u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    }
    return static_cast<int>(h);
}

void IPlugXML::DeclareParameters(IPlugParam* const* params, int count) const
{
    for (const TiXmlElement* element : mCollector.Found())
        DeclareParameter(element, params, count);
}

void IPlugXML::DeclareParameter(const TiXmlElement* element, IPlugParam* const* params, int count)
{
    const char* const kElement = "parameter";

    const int id = IntAttribute(element, "id");
    const char* name = RequireTextAttribute(element, "name");
    const char* units = AttributeText(element, "units");
    char asciiLabel[2] = {};
    if (AttributeText(element, "units_ascii"))
    {
        asciiLabel[0] = static_cast<char>(IntAttribute(element, "units_ascii"));
        units = asciiLabel;
    }
    const char* type = RequireTextAttribute(element, "type");
    const char* shortName = AttributeText(element, "name_short");
    const char* automateText = AttributeText(element, "automate");
    const bool automate = !EqualsNoCase(automateText, "false");
    const bool meta = EqualsNoCase(AttributeText(element, "meta"), "true");

    // The element's id picks the parameter; one outside the table is refused.
    if (id < 0 || id >= count || !params || !params[id])
        ThrowInvalidAttribute(AttributeText(element, "id") ? AttributeText(element, "id") : "0", kElement);
    IPlugParam* param = params[id];

    bool ok = false;
    if (EqualsNoCase(type, "bool"))
    {
        ok = param->SetupBool(name, IntAttribute(element, "def") != 0, automate, meta, units, shortName);
    }
    else if (EqualsNoCase(type, "enum"))
    {
        ok = param->SetupEnum(name, IntAttribute(element, "def"), IntAttribute(element, "max"), automate, meta, units,
                              shortName);
    }
    else if (EqualsNoCase(type, "int"))
    {
        ok = param->SetupInt(name, IntAttribute(element, "def"), IntAttribute(element, "min"),
                             IntAttribute(element, "max"), automate, meta, units, shortName);
    }
    else if (EqualsNoCase(type, "double"))
    {
        // A value that is not finite would reach the engine.
        const double def = FiniteDoubleAttribute(element, "def");
        const double min = FiniteDoubleAttribute(element, "min");
        const double max = FiniteDoubleAttribute(element, "max");
        const double step = FiniteDoubleAttribute(element, "step");
        // Finite ends can still span more than a double holds; the values
        // between them would then not be finite either.
        if (!std::isfinite(max - min))
            ThrowInvalidAttribute(AttributeText(element, "max"), kElement);
        if (!std::isfinite(min + step))
            ThrowInvalidAttribute(AttributeText(element, "step"), kElement);
        ok = param->SetupDouble(name, def, min, max, step, automate, meta, units, shortName);
    }
    else
    {
        ThrowInvalidAttribute(type, kElement);
    }
    // The range does not suit a law an earlier element with this id set.
    if (!ok)
        ThrowInvalidAttribute(type, kElement);

    // The law is prepared after the range is set.
    if (const char* law = AttributeText(element, "law"))
    {
        if (!param->SetLaw(ReadParamLaw(law)))
            ThrowInvalidAttribute(law, kElement);
    }

    if (element->FirstChildElement("display"))
        ReadParamDisplays(element, param);
    if (const TiXmlElement* values = element->FirstChildElement("values"))
        ReadParamCurve(values, param);
}

void IPlugXML::ReadParamDisplays(const TiXmlElement* element, IPlugParam* param)
{
    for (const TiXmlElement* display = element->FirstChildElement("display"); display;
         display = display->NextSiblingElement("display"))
    {
        const double value = RequireDoubleAttribute(display, "value");
        const char* name = AttributeText(display, "name");
        if (!name)
            throw LayoutError("attribute name  invalid for parameter display");
        const char* shortName = AttributeText(display, "name_short");
        const char* showUnitsText = AttributeText(display, "show_units");
        const bool showUnits = !showUnitsText || EqualsNoCase(showUnitsText, "true");
        param->AddDisplayText(value, name, showUnits);
        if (shortName)
            param->AddShortDisplayText(TruncateToInt(value), shortName);
    }
}

void IPlugXML::ReadParamCurve(const TiXmlElement* values, IPlugParam* param)
{
    param->SetCustomCurve(/*on=*/true);
    for (const TiXmlElement* point = values->FirstChildElement("point"); point;
         point = point->NextSiblingElement("point"))
    {
        // Counted over the parameter's whole curve: elements that repeat an
        // id add to the same curve.
        if (param->CurvePointCount() >= kMaxCurvePoints)
            throw LayoutError("element values holds more than " + std::to_string(kMaxCurvePoints) + " points");
        CurvePoint p;
        // A curve value that is not finite would reach the engine.
        RequireTextAttribute(point, "x");
        RequireTextAttribute(point, "y");
        p.x = FiniteDoubleAttribute(point, "x");
        p.y = FiniteDoubleAttribute(point, "y");
        // "spline" may stand here too; the curve does not use it.
        param->AddCurvePoint(p);
    }
}

void IPlugXML::DeclareParameters(IPlugBase* plug) const
{
    if (!plug)
        return;
    std::vector<IPlugParam*> params;
    const int count = plug->NParams();
    params.reserve(count > 0 ? static_cast<std::size_t>(count) : 0u);
    for (int i = 0; i < count; ++i)
        params.push_back(plug->ParamAt(i));
    DeclareParameters(params.data(), count);
}
