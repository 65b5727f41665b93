// The layout document of a plug-in: its XML file loaded with TinyXML, the
// "parameter" declarations collected from it, the editor's size and
// background image, and the readers shared with the editor's control builder.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "core/IPlugParam.h"

class IPlugBase;

// A fault in the layout file; what() is the text shown to the user.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const std::string& text) : std::runtime_error(text) {}
};

class IPlugXML
{
public:
    // Loads the file at path (null: no file). A file that cannot be opened
    // or parsed leaves the document empty: no parameters, size 0, no
    // background. A document that loads but has no root element, no
    // "resource" child of the root or no "fn" on it throws LayoutError.
    explicit IPlugXML(const char* path);
    ~IPlugXML();
    IPlugXML(const IPlugXML&) = delete;
    IPlugXML& operator=(const IPlugXML&) = delete;

    // True when the file was read and parsed.
    bool Loaded() const { return mLoaded; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const char* BackgroundFileName() const { return mBackgroundFileName.c_str(); }
    int BackgroundId() const { return mBackgroundId; }

    // Null when the document is empty.
    const TiXmlElement* RootElement() const;

    // Copies of every "parameter" element, in document order at any depth.
    int ParameterCount() const { return static_cast<int>(mParameters.size()); }
    // Null when index is out of range.
    const TiXmlElement* ParameterAt(int index) const;

    // Sets up the plug-in's parameters from the collected elements; the
    // element's "id" picks the parameter. Throws LayoutError at the first
    // fault; parameters set up before it stay so.
    void DeclareParameters(IPlugBase* plug) const;
    // The same against a plain table of count parameters (null entries are
    // refused like an id out of range).
    void DeclareParameters(IPlugParam* const* params, int count) const;

    // Attribute readers. Numbers are read as the C library reads a leading
    // decimal number (no number reads as 0); absent reads as 0.
    static int IntAttribute(const TiXmlElement* element, const char* name);
    static double DoubleAttribute(const TiXmlElement* element, const char* name);
    // Absent throws "attribute <name> not found for element <element>".
    static int RequireIntAttribute(const TiXmlElement* element, const char* name);
    static double RequireDoubleAttribute(const TiXmlElement* element, const char* name);
    static const char* RequireTextAttribute(const TiXmlElement* element, const char* name);
    // Throws "attribute <value>  invalid for element <element>".
    [[noreturn]] static void ThrowInvalidAttribute(const char* value, const char* element);

    // Law for a keyword, any case; kLawNone for any other word or null.
    static ParamLaw ReadParamLaw(const char* keyword);
    // Image id of a file name: h = h * 101 + byte (signed), wrapping at 32 bits.
    static int ImageId(const char* fileName);
    // ASCII comparison without regard to case; null equals only null.
    static bool EqualsNoCase(const char* a, const char* b);

private:
    // Keeps a copy of every element with one exact name, at any depth.
    class ElementCollector : public TiXmlVisitor
    {
    public:
        explicit ElementCollector(const char* name) : mName(name) {}
        bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;
        std::vector<std::unique_ptr<TiXmlNode>>& Copies() { return mCopies; }
        const std::vector<std::unique_ptr<TiXmlNode>>& Copies() const { return mCopies; }

    private:
        std::string mName;
        std::vector<std::unique_ptr<TiXmlNode>> mCopies;
    };

    static void DeclareParameter(const TiXmlElement* element, IPlugParam* const* params, int count);
    static void ReadParamDisplays(const TiXmlElement* element, IPlugParam* param);
    static void ReadParamCurve(const TiXmlElement* values, IPlugParam* param);

    ElementCollector mCollector;
    TiXmlDocument mDocument;
    std::vector<const TiXmlElement*> mParameters;
    std::string mBackgroundFileName;
    int mBackgroundId = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mLoaded = false;
};
