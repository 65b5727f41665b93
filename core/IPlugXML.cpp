#include "core/IPlugXML.h"
#include "core/Helpers.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

bool IPlugXML::ElementCollector::VisitEnter(const TiXmlElement& element, const TiXmlAttribute*)
{
    const char* name = element.Value();
    if (name && mName == name)
        mCopies.emplace_back(element.Clone());
    // Enter every element: parameters may stand inside other parameters.
    return true;
}

IPlugXML::IPlugXML(const char* path) : mCollector("parameter")
{
    if (!path)
        return;
    {
        std::unique_ptr<FILE, FileCloser> file(OpenFileForRead(path));
        if (!file || !mDocument.LoadFile(file.get(), TIXML_DEFAULT_ENCODING))
        {
            // Unreadable or unparsable: an empty document, not an error here.
            mDocument.Clear();
            return;
        }
    }
    mLoaded = true;

    mDocument.Accept(&mCollector);
    for (const std::unique_ptr<TiXmlNode>& copy : mCollector.Copies())
    {
        if (const TiXmlElement* element = copy ? copy->ToElement() : nullptr)
            mParameters.push_back(element);
    }

    const TiXmlElement* root = mDocument.RootElement();
    if (!root)
        throw LayoutError("element root not found for layout document");
    mWidth = IntAttribute(root, "w");
    mHeight = IntAttribute(root, "h");

    const TiXmlElement* resource = root->FirstChildElement("resource");
    if (!resource)
        throw LayoutError(std::string("element resource not found for element ") + ElementName(root));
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
    return mParameters[static_cast<std::size_t>(index)];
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

const char* IPlugXML::RequireTextAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = AttributeText(element, name);
    if (!text)
        throw LayoutError(std::string("attribute ") + (name ? name : "") + " not found for element " +
                          ElementName(element));
    return text;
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
        {"linear", kLawLinear}, {"log", kLawLog},         {"log2", kLawLog2},
        {"log10", kLawLog10},   {"exp", kLawExp},         {"power2", kLawPower2},
        {"power10", kLawPower10}, {"discrete", kLawDiscrete}, {"custom", kLawCustom},
        {"square", kLawSquare}, {"db", kLawDb},           {"standard", kLawStandard},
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
    for (const TiXmlElement* element : mParameters)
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
        ok = param->SetupEnum(name, IntAttribute(element, "def"), IntAttribute(element, "max"),
                              automate, meta, units, shortName);
    }
    else if (EqualsNoCase(type, "int"))
    {
        ok = param->SetupInt(name, IntAttribute(element, "def"), IntAttribute(element, "min"),
                             IntAttribute(element, "max"), automate, meta, units, shortName);
    }
    else if (EqualsNoCase(type, "double"))
    {
        ok = param->SetupDouble(name, DoubleAttribute(element, "def"), DoubleAttribute(element, "min"),
                                DoubleAttribute(element, "max"), DoubleAttribute(element, "step"),
                                automate, meta, units, shortName);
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
    param->SetCustomCurve(true);
    for (const TiXmlElement* point = values->FirstChildElement("point"); point;
         point = point->NextSiblingElement("point"))
    {
        CurvePoint p;
        p.x = RequireDoubleAttribute(point, "x");
        p.y = RequireDoubleAttribute(point, "y");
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
