// The layout document of a plug-in: its XML file loaded with TinyXML, the
// "parameter" declarations collected from it, the editor's size and
// background image, and the readers shared with the editor's control builder.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "core/IPlugParam.h"

class IPlugBase;
// Editor types the control builder reads into; the editor library defines
// them and the builder (so the core library never needs either).
class IControl;
class IGroupControl;
class IEditorCanvas;
class ParamBindingSet;
class ITextStyle;
struct IBitmapStrip;
struct IBounds;

// A fault in the layout file; what() is the text shown to the user.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const std::string& text) : std::runtime_error(text) {}
};

class IPlugXML
{
public:
    // Bounds on a layout file, far above what a layout needs (a few KB, four
    // levels, a dozen attributes). TinyXML's parser recurses once per level
    // of element nesting (some 5,000 levels, a 35 KB file, overflow a host
    // thread's 1 MB stack) and compares each attribute with all earlier ones
    // of its element (40,000 on one element take seconds); the file is
    // measured against these before TinyXML parses it. At the bounds a load
    // takes well under a second.
    static constexpr long kMaxFileBytes = 4L * 1024 * 1024;
    // Elements open at once, the root counting as 1.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxAttributes = 256;
    // Points of one parameter's custom curve (each insert walks the curve).
    static constexpr int kMaxCurvePoints = 1024;

    // Loads the file at path (null: no file). A file that cannot be opened
    // or parsed, or that exceeds one of the bounds above, leaves the
    // document empty: no parameters, size 0, no background; LoadError()
    // tells why. A document that loads but has no root element, no
    // "resource" child of the root or no "fn" on it throws LayoutError.
    explicit IPlugXML(const char* path);
    ~IPlugXML();
    IPlugXML(const IPlugXML&) = delete;
    IPlugXML& operator=(const IPlugXML&) = delete;

    // True when the file was read and parsed.
    bool Loaded() const { return mLoaded; }
    // Why the document is empty ("" when loaded or when no path was given).
    const std::string& LoadError() const { return mLoadError; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const char* BackgroundFileName() const { return mBackgroundFileName.c_str(); }
    int BackgroundId() const { return mBackgroundId; }

    // Null when the document is empty.
    const TiXmlElement* RootElement() const;

    // Every "parameter" element, in document order at any depth.
    int ParameterCount() const { return static_cast<int>(mCollector.Found().size()); }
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
    // As DoubleAttribute; a value that is not finite ("nan", "inf", or a
    // number beyond the double range) throws ThrowInvalidAttribute's text
    // with the attribute's text and the element's name.
    static double FiniteDoubleAttribute(const TiXmlElement* element, const char* name);
    // Throws "attribute <value>  invalid for element <element>".
    [[noreturn]] static void ThrowInvalidAttribute(const char* value, const char* element);

    // What TinyXML's parse of text (terminated, newlines already
    // normalised as its file loader does) reaches: the deepest element
    // nesting and the most attributes on one element. Found without
    // recursion by walking the text as the parser does, with its own
    // character readers; the walk ends where the parse would end, or once
    // depth passes depthLimit (depth is then depthLimit + 1).
    struct TextShape
    {
        int depth = 0;
        int attributes = 0;
    };
    static TextShape MeasureText(const char* text, int depthLimit);

    // ---- the editor's controls (defined in the editor library) ----

    // Makes the suite's own controls; BuildControls asks it first and
    // attaches what it returns.
    class IControlFactory
    {
    public:
        virtual ~IControlFactory(); // 0 [host]
        // A control for a "control" element, or null to let the builder
        // make a built-in class. [host][allocates]
        virtual IControl* CreateControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas); // 1
        // The same for a "group_control" element. [host][allocates]
        virtual IGroupControl* CreateGroupControl(const TiXmlElement* element, IPlugBase* plug,
                                                  IEditorCanvas* canvas) = 0; // 2
    };

    // Builds and attaches every control of the "controls" element in
    // document order; factory may be null. Throws LayoutError at the first
    // fault; the control being made is freed, those attached stay.
    // [host][allocates]
    void BuildControls(IPlugBase* plug, IEditorCanvas* canvas, IControlFactory* factory) const;
    // One "control" or "group_control" element, attached; null for an
    // unknown class. [host][allocates]
    static IControl* CreateControlFromXml(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas,
                                          IControlFactory* factory);
    static IGroupControl* CreateGroupFromXml(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas,
                                             IControlFactory* factory);
    // A built-in class by its exact name, not attached; null for an unknown
    // class. [host][allocates]
    static IControl* CreateBuiltinControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas);
    static IGroupControl* CreateBuiltinGroupControl(const TiXmlElement* element, IPlugBase* plug);

    // Readers the control creators share. [host][allocates]
    static IBitmapStrip ReadBitmapResource(const TiXmlElement* resource, IEditorCanvas* canvas);
    static ParamBindingSet ReadParamBindings(const TiXmlElement* element, IPlugBase* plug);
    static IBounds ReadBounds(const TiXmlElement* element);
    static ITextStyle ReadTextStyle(const TiXmlElement* element);
    static int ReadDirection(const TiXmlElement* element);
    static int ReadFileAction(const TiXmlElement* element);
    // "law", any case, as ReadParamLaw but "standard" (like any other word)
    // gives kLawNone.
    static ParamLaw ReadKnobLaw(const TiXmlElement* element);
    // Throws "element <name> not found for element <element>".
    [[noreturn]] static void ThrowElementNotFound(const char* name, const TiXmlElement* element);

    // Law for a keyword, any case; kLawNone for any other word or null.
    static ParamLaw ReadParamLaw(const char* keyword);
    // Image id of a file name: h = h * 101 + byte (signed), wrapping at 32 bits.
    static int ImageId(const char* fileName);
    // ASCII comparison without regard to case; null equals only null.
    static bool EqualsNoCase(const char* a, const char* b);

private:
    // Finds every element with one exact name, at any depth. It keeps the
    // document's own elements, not copies: nothing changes the document once
    // it is loaded, and copying each of nested elements would copy the inner
    // ones once more for every level (gigabytes from a 4 MB file).
    class ElementCollector : public TiXmlVisitor
    {
    public:
        explicit ElementCollector(const char* name) : mName(name) {}
        bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;
        const std::vector<const TiXmlElement*>& Found() const { return mFound; }

    private:
        std::string mName;
        std::vector<const TiXmlElement*> mFound;
    };

    // Reads the file, measures it against the bounds and parses it; false
    // (with mLoadError set) when the document stays empty.
    bool Load(const char* path);

    static void DeclareParameter(const TiXmlElement* element, IPlugParam* const* params, int count);
    static void ReadParamDisplays(const TiXmlElement* element, IPlugParam* param);
    static void ReadParamCurve(const TiXmlElement* values, IPlugParam* param);

    ElementCollector mCollector;
    TiXmlDocument mDocument;
    std::string mBackgroundFileName;
    int mBackgroundId = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mLoaded = false;
    std::string mLoadError;
};
