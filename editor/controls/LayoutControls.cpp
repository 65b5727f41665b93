// Builds an editor's controls from the "controls" element of its layout
// document: the readers the creators share, a creator per built-in class
// (each reads its attributes in a fixed order, which decides the error a
// faulty element reports first), the groups, and the generic attributes.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/IPlugBase.h"
#include "core/IPlugXML.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/IBitmapControls.h"
#include "editor/controls/IControl.h"
#include "editor/controls/IFaderControl.h"
#include "editor/controls/IGroupControls.h"
#include "editor/controls/IKnobControls.h"
#include "editor/controls/ITextControls.h"
#include "editor/controls/LayoutReaders.h"

using namespace LayoutReaders;

namespace
{

// Scales angles given in half turns: a min_angle of -0.75 becomes about -2.356 radians.
constexpr double kPi = 3.141592653589793;
// What a text style's font is when "font" is absent.
constexpr const char* kDefaultFontFace = "Arial";
// The blend every layout-made control draws with.
constexpr IBlendMode kLayoutBlend = {kBlendSourceAlpha, 1.0f};

using ControlPtr = std::unique_ptr<IControl>;

// Pairs a word the layout may use with the enum value it stands for. The tables are searched in
// order.
struct Keyword
{
    const char* word;
    int value;
};

constexpr Keyword kDirections[] = {{"Vertical", kDirectionVertical}, {"Horizontal", kDirectionHorizontal}};
// 0 and 1 match kFileActionOpen and kFileActionSave.
constexpr Keyword kFileActions[] = {{"Open", 0}, {"Save", 1}};
constexpr Keyword kTextStyles[] = {{"Normal", kTextNormal}, {"Bold", kTextBold}, {"Italic", kTextItalic}};
constexpr Keyword kTextAligns[] = {{"Left", kAlignLeft}, {"Center", kAlignCentre}, {"Right", kAlignRight}};

// A required keyword attribute's value from table, any case: absent throws
// the not-found text, an unknown word the invalid text.
template <std::size_t N>
int ReadKeyword(const TiXmlElement* element, const char* name, const Keyword (&table)[N])
{
    // The attribute is required, so an absent one throws before any table entry is compared.
    const char* word = IPlugXML::RequireTextAttribute(element, name);
    for (const Keyword& entry : table)
    {
        // The first entry that matches wins. Example: "horizontal" matches "Horizontal" and gives
        // kDirectionHorizontal.
        if (IPlugXML::EqualsNoCase(word, entry.word))
            return entry.value;
    }
    // The message names the word as written and the element's name.
    IPlugXML::ThrowInvalidAttribute(word, element->Value());
}

// Refuses a present attribute whose value the control cannot work with:
// the invalid-attribute text with the attribute's own text.
[[noreturn]] void ThrowInvalidValue(const TiXmlElement* element, const char* name)
{
    // The attribute's own text is passed, so the message repeats exactly what the document said.
    IPlugXML::ThrowInvalidAttribute(element->Attribute(name), element->Value());
}

// An optional keyword that is on only when it says "true" (any case).
bool ReadTrueFlag(const TiXmlElement* element, const char* name)
{
    // Any other text, such as "yes" or "1", reads as off, as does an absent attribute.
    return IPlugXML::EqualsNoCase(element->Attribute(name), "true");
}

// A required double times scale that a float holds: the knobs draw their
// angles and radii in single precision, so "nan", "inf" and anything
// beyond the float range are refused with the invalid text.
double ReadSingleRange(const TiXmlElement* element, const char* name, double scale)
{
    const double v = IPlugXML::RequireDoubleAttribute(element, name) * scale;
    // The negated comparison also refuses NaN, since every comparison with NaN is false. The scale
    // is applied first: a min_angle of 1e38 fits a float, but times pi it does not, so it is
    // refused.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
        ThrowInvalidValue(element, name);
    return v;
}

// "min_angle" and "max_angle", in turns of half a circle, as radians.
void ReadAngles(const TiXmlElement* element, double* start, double* end)
{
    *start = ReadSingleRange(element, "min_angle", /*scale=*/kPi);
    *end = ReadSingleRange(element, "max_angle", /*scale=*/kPi);
}

// count images: the first "resource" child and the sibling elements after
// it, whatever their names.
std::vector<IBitmapStrip> ReadResources(const TiXmlElement* element, IEditorCanvas* canvas, int count)
{
    std::vector<IBitmapStrip> images;
    const TiXmlElement* resource = element->FirstChildElement("resource");
    // The first image comes from the first "resource" child. Each later one comes from the next
    // sibling element, whatever its name.
    for (int i = 0; i < count; ++i, resource = resource->NextSiblingElement())
    {
        // Fewer elements than count report a missing "resource" at the first gap.
        if (!resource)
            IPlugXML::ThrowElementNotFound("resource", element);
        images.push_back(IPlugXML::ReadBitmapResource(resource, canvas));
    }
    return images;
}

IColour ReadColour(const TiXmlElement* element)
{
    IColour colour;
    // The channels are read B, G, R, A, so the first of these that is missing is the one reported.
    // Values are not range-checked here.
    colour.B = IPlugXML::RequireIntAttribute(element, "B");
    colour.G = IPlugXML::RequireIntAttribute(element, "G");
    colour.R = IPlugXML::RequireIntAttribute(element, "R");
    colour.A = IPlugXML::RequireIntAttribute(element, "A");
    return colour;
}

// ---- creators of the built-in classes, each reading in its own order ----

// res, bind, pos: the image classes made for one parameter.
template <class Control>
IControl* CreateImageSwitch(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    // The reads go image, then binding, then position, so a missing resource is reported before a
    // missing binding.
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    // Only binding 0's effective index reaches the control. Any other bindings are read and
    // checked, then dropped.
    return new Control(plug, x, y, param, image, kLayoutBlend);
}

IControl* CreateBitmap(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    // Unlike the one-parameter classes, the bitmap control keeps every binding.
    const ParamBindingSet bindings = ReadRequiredBindings(element, plug);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new IBitmapControl(plug, x, y, bindings, image, kLayoutBlend);
}

// bind, box: the invisible areas.
template <class Control>
IControl* CreateArea(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    const int param = ReadFirstParam(element, plug);
    return new Control(plug, IPlugXML::ReadBounds(element), param);
}

IControl* CreateRadioButtons(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int buttons = IPlugXML::RequireIntAttribute(element, "num_buttons");
    // Zero or fewer buttons are refused. Such a count would leave no button to show.
    if (buttons < 1)
        ThrowInvalidValue(element, "num_buttons");
    const int x = IPlugXML::RequireIntAttribute(element, "x");
    const int y = IPlugXML::RequireIntAttribute(element, "y");
    const int direction = IPlugXML::ReadDirection(element);
    const int param = ReadFirstParam(element, plug);
    // The sizes are widened so the button count times the frame size is computed in 64 bits.
    const long long w = image.width;
    // A strip with no frames uses its full height, which also avoids dividing by zero. Example: 30
    // by 120 with 4 frames gives frames 30 high; 3 buttons then span 90 by 30 horizontally or 30
    // by 90 vertically.
    const long long fh = image.frames > 0 ? image.height / image.frames : image.height;
    const IBounds bounds = direction == kDirectionHorizontal ? IBounds::Spanning(x, y, buttons * w, fh)
                                                             : IBounds::Spanning(x, y, w, buttons * fh);
    return new IRadioButtonsControl(plug, bounds, param, buttons, image, direction);
}

IControl* CreateFader(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip handle = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    const int direction = IPlugXML::ReadDirection(element);
    const int length = IPlugXML::RequireIntAttribute(element, "length");
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    // Held in a unique_ptr so the fader is destroyed if the length check below throws.
    ControlPtr fader(new IFaderControl(plug, x, y, length, param, handle, direction));
    // A track no longer than the handle leaves the handle nowhere to go.
    if (!static_cast<IFaderControl*>(fader.get())->HasTravel())
        ThrowInvalidValue(element, "length");
    // Ownership passes to the caller only after the check succeeds.
    return fader.release();
}

IControl* CreateKnobLine(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    // Reading "discrete" never throws, so the first possible error for a line knob is in the
    // angles.
    const bool discrete = ReadDiscrete(element);
    double start = 0.0, end = 0.0;
    ReadAngles(element, &start, &end);
    const int param = ReadFirstParam(element, plug);
    const IColour colour = ReadColour(element);
    const IBounds bounds = IPlugXML::ReadBounds(element);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    // The outer radius is read before the inner one. Both are checked to fit a float before they
    // are narrowed below.
    const double outer = ReadSingleRange(element, "outer_radius", /*scale=*/1.0);
    const double inner = ReadSingleRange(element, "inner_radius", /*scale=*/1.0);
    return new IKnobLineControl(plug, bounds, param, colour, static_cast<float>(inner), static_cast<float>(outer),
                                static_cast<float>(start), static_cast<float>(end), direction, gearing, discrete);
}

IControl* CreateKnobRotater(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const bool discrete = ReadDiscrete(element);
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    double start = 0.0, end = 0.0;
    ReadAngles(element, &start, &end);
    const int param = ReadFirstParam(element, plug);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    // "y_offset" is required, and it is read before the position.
    const int yOffset = IPlugXML::RequireIntAttribute(element, "y_offset");
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new IKnobRotaterControl(plug, x, y, param, image, start, end, yOffset, direction, gearing, discrete);
}

IControl* CreateKnobMulti(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const bool discrete = ReadDiscrete(element);
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const ParamBindingSet bindings = ReadRequiredBindings(element, plug);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new IKnobMultiControl(plug, x, y, bindings, image, direction, gearing, discrete);
}

IControl* CreateKnobRotatingMask(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const bool discrete = ReadDiscrete(element);
    // Three images, in the order base, mask, top.
    const std::vector<IBitmapStrip> images = ReadResources(element, canvas, /*count=*/3);
    double start = 0.0, end = 0.0;
    ReadAngles(element, &start, &end);
    const int param = ReadFirstParam(element, plug);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new IKnobRotatingMaskControl(plug, x, y, param, images[0], images[1], images[2], start, end, direction,
                                        gearing, discrete);
}

IControl* CreateKnobOverlay(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const bool discrete = ReadDiscrete(element);
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const ParamBindingSet bindings = ReadRequiredBindings(element, plug);
    const IBounds bounds = IPlugXML::ReadBounds(element);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    return new IKnobOverlayControl(plug, bounds, bindings, image, direction, gearing, discrete);
}

IControl* CreateBitmapOverlay(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    // The target rectangle is read h, y, w, x, which decides which missing attribute is reported
    // first.
    const int h = IPlugXML::RequireIntAttribute(element, "h_targ");
    const int y0 = IPlugXML::RequireIntAttribute(element, "y_targ");
    const int w = IPlugXML::RequireIntAttribute(element, "w_targ");
    const int x0 = IPlugXML::RequireIntAttribute(element, "x_targ");
    const int param = ReadFirstParam(element, plug);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new IBitmapOverlayControl(plug, x, y, param, image, IBounds::Spanning(x0, y0, w, h), kLayoutBlend);
}

template <class Control>
IControl* CreateText(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    // The text is read before the style, so a missing "text" is reported before any style
    // attribute.
    const std::string text = IPlugXML::RequireTextAttribute(element, "text");
    const ITextStyle style = IPlugXML::ReadTextStyle(element);
    const int param = ReadFirstParam(element, plug);
    return new Control(plug, IPlugXML::ReadBounds(element), style, param, text.c_str());
}

IControl* CreateCaption(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    // "show_units" is required. Only "yes", in any case, turns it on, unlike the flags that want
    // "true".
    const bool showUnits = IPlugXML::EqualsNoCase(IPlugXML::RequireTextAttribute(element, "show_units"), "yes");
    const ITextStyle style = IPlugXML::ReadTextStyle(element);
    const int param = ReadFirstParam(element, plug);
    return new ICaptionControl(plug, IPlugXML::ReadBounds(element), param, style, showUnits);
}

IControl* CreateUrl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    // The control keeps each text cut to its field.
    const char* url = element->Attribute("url");
    // Absent attributes come back null, which the control keeps as empty texts.
    const char* backup = element->Attribute("backup_url");
    const char* error = element->Attribute("error_msg");
    return new IURLControl(plug, IPlugXML::ReadBounds(element), url, backup, error);
}

IControl* CreateFileSelector(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    // "directory" and "extensions" are optional, while the file action is read last and required.
    const char* folder = element->Attribute("directory");
    const char* extensions = element->Attribute("extensions");
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    const IBounds bounds = IPlugXML::ReadBounds(element);
    const int action = IPlugXML::ReadFileAction(element);
    return new IFileSelectorControl(plug, bounds, param, image, action, folder, extensions);
}

IControl* CreateMeter(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    // The meter reads no direction, gearing or discrete flag, since its constructor fixes them.
    return new IMeterControl(plug, param, x, y, image);
}

using Creator = IControl* (*)(const TiXmlElement*, IPlugBase*, IEditorCanvas*);

// One row of the class table: the name compared with the "class" attribute and the creator it
// selects.
struct BuiltinClass
{
    const char* name;
    Creator create;
};

// The built-in classes, compared in this order.
constexpr BuiltinClass kBuiltinClasses[] = {
    {"IBitmapControl", CreateBitmap},
    {"IBitmapMenuControl", CreateImageSwitch<IBitmapMenuControl>},
    {"IMaskedVerticalBitmapControl", CreateImageSwitch<IMaskedVerticalBitmapControl>},
    {"ISwitchControl", CreateImageSwitch<ISwitchControl>},
    {"IInvisibleSwitchControl", CreateArea<IInvisibleSwitchControl>},
    {"ITooltipControl", CreateArea<ITooltipControl>},
    {"IRadioButtonsControl", CreateRadioButtons},
    {"IContactControl", CreateImageSwitch<IContactControl>},
    {"IFaderControl", CreateFader},
    {"IKnobLineControl", CreateKnobLine},
    {"IKnobRotaterControl", CreateKnobRotater},
    {"IKnobMultiControl", CreateKnobMulti},
    {"IKnobRotatingMaskControl", CreateKnobRotatingMask},
    {"IKnobOverlayControl", CreateKnobOverlay},
    {"IBitmapOverlayControl", CreateBitmapOverlay},
    {"ITextControl", CreateText<ITextControl>},
    {"ITextEntryControl", CreateText<ITextEntryControl>},
    {"ICaptionControl", CreateCaption},
    {"IURLControl", CreateUrl},
    {"IFileSelectorControl", CreateFileSelector},
    {"IMeterControl", CreateMeter},
};

bool IsClass(const TiXmlElement* element, const char* name)
{
    // Without a "class" attribute nothing matches. The comparison is exact and case-sensitive,
    // unlike the keyword reads.
    const char* cls = element->Attribute("class");
    return cls && std::strcmp(cls, name) == 0;
}

// "read_only", "disable_prompt" and "hidden", in this order.
void ApplyGenericAttributes(const TiXmlElement* element, IControl* control)
{
    // Only presence is checked, so any value, even "false", empties the target bounds.
    if (element->Attribute("read_only"))
        control->SetTargetBounds(IBounds());
    if (element->Attribute("disable_prompt"))
        control->SetPromptDisabled(true);
    if (element->Attribute("hidden"))
        control->SetHidden(IPlugXML::IntAttribute(element, "hidden") == 1);
}

// One "param_binding" element appended to bindings.
void ReadParamBinding(const TiXmlElement* element, IPlugBase* plug, ParamBindingSet* bindings)
{
    const int id = IPlugXML::RequireIntAttribute(element, "id");
    ParamBindingOptions options;
    const bool hasOffset = element->Attribute("offset_id") != nullptr;
    if (hasOffset)
    {
        // This is not a required read, since presence was checked just above.
        options.offsetId = IPlugXML::IntAttribute(element, "offset_id");
        options.offsetStride = IPlugXML::RequireIntAttribute(element, "offset_stride");
        // A stride of -1 takes the offsets from the "id" of each "index" child, in document order.
        if (options.offsetStride == -1)
        {
            for (const TiXmlElement* index = element->FirstChildElement("index"); index;
                 index = index->NextSiblingElement("index"))
                options.indexList.push_back(IPlugXML::IntAttribute(index, "id"));
        }
    }
    options.readOnly = ReadTrueFlag(element, "read_only");
    // "value_on" and "range_on" are plain values of the parameter that
    // selects, else of the bound one.
    const IPlugParam* param = plug ? plug->ParamAt(hasOffset ? options.offsetId : id) : nullptr;
    if (element->Attribute("value_on") && param)
        options.valueOn = param->ToNormalized(IPlugXML::DoubleAttribute(element, "value_on"));
    if (element->Attribute("range_on") && param)
        options.rangeOn =
            param->ToNormalized(IPlugXML::DoubleAttribute(element, "range_on")) - param->ToNormalized(0.0);
    options.invert = ReadTrueFlag(element, "invert");
    // Bindings keep document order, so binding 0 is the first "param_binding" element.
    bindings->AddBinding(id, options);
}

} // namespace

// ---- readers shared with the suite's factory ----

IBitmapStrip LayoutReaders::ReadFirstResource(const TiXmlElement* element, IEditorCanvas* canvas)
{
    const TiXmlElement* resource = element->FirstChildElement("resource");
    if (!resource)
        IPlugXML::ThrowElementNotFound("resource", element);
    return IPlugXML::ReadBitmapResource(resource, canvas);
}

ParamBindingSet LayoutReaders::ReadRequiredBindings(const TiXmlElement* element, IPlugBase* plug)
{
    // Every binding is read and checked before the count is tested.
    ParamBindingSet bindings = IPlugXML::ReadParamBindings(element, plug);
    // No "param_binding" child at all is reported as a missing element.
    if (bindings.Count() == 0)
        IPlugXML::ThrowElementNotFound("param_binding", element);
    return bindings;
}

int LayoutReaders::ReadFirstParam(const TiXmlElement* element, IPlugBase* plug)
{
    // Only binding 0's effective index is returned, after the whole set has been read and checked.
    return ReadRequiredBindings(element, plug).EffectiveParamIndex(0);
}

void LayoutReaders::ReadPosition(const TiXmlElement* element, int* x, int* y)
{
    *y = IPlugXML::RequireIntAttribute(element, "y");
    *x = IPlugXML::RequireIntAttribute(element, "x");
}

double LayoutReaders::ReadGearing(const TiXmlElement* element)
{
    const double gearing = IPlugXML::RequireDoubleAttribute(element, "gearing");
    // The negated test refuses zero, negatives and NaN, and isinf refuses infinity.
    if (!(gearing > 0.0) || std::isinf(gearing))
        ThrowInvalidValue(element, "gearing");
    return gearing;
}

bool LayoutReaders::ReadDiscrete(const TiXmlElement* element)
{
    return ReadTrueFlag(element, "discrete");
}

// ---- factory interface ----

IPlugXML::IControlFactory::~IControlFactory() = default;

IControl* IPlugXML::IControlFactory::CreateControl(const TiXmlElement*, IPlugBase*, IEditorCanvas*)
{
    // The base factory makes nothing, so every element falls through to the built-in classes.
    return nullptr;
}

// ---- readers ----

IBitmapStrip IPlugXML::ReadBitmapResource(const TiXmlElement* resource, IEditorCanvas* canvas)
{
    // Without "stacks" the image is a single frame. A count below 1 is refused.
    int frames = 1;
    if (resource->Attribute("stacks"))
    {
        frames = RequireIntAttribute(resource, "stacks");
        if (frames < 1)
            ThrowInvalidValue(resource, "stacks");
    }
    const std::string name = RequireTextAttribute(resource, "fn");
    bool sideBySide = false;
    // "stack_direction" is required only for two or more frames.
    if (frames >= 2)
        sideBySide = ReadKeyword(resource, "stack_direction", kDirections) == kDirectionHorizontal;
    const int id = ImageId(name.c_str());
    // A "hue" attribute switches to an uncached load, and it makes "saturation" and "value"
    // required too.
    if (!resource->Attribute("hue"))
        return canvas->LoadBitmapStrip(id, name.c_str(), frames, sideBySide, /*useCache=*/true);
    // A private copy: shifting it must not recolour the image elsewhere.
    IBitmapStrip strip = canvas->LoadBitmapStrip(id, name.c_str(), frames, sideBySide, /*useCache=*/false);
    const double hue = RequireDoubleAttribute(resource, "hue");
    const double saturation = RequireDoubleAttribute(resource, "saturation");
    const double value = RequireDoubleAttribute(resource, "value");
    canvas->AdjustHsv(&strip, static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(value));
    return strip;
}

ParamBindingSet IPlugXML::ReadParamBindings(const TiXmlElement* element, IPlugBase* plug)
{
    // The plug is handed to the set, and each binding below looks up its parameter through it.
    ParamBindingSet bindings(plug);
    for (const TiXmlElement* binding = element->FirstChildElement("param_binding"); binding;
         binding = binding->NextSiblingElement("param_binding"))
        ReadParamBinding(binding, plug, &bindings);
    return bindings;
}

IBounds IPlugXML::ReadBounds(const TiXmlElement* element)
{
    // The bounds are read h, w, y, x, which decides which missing attribute is reported first.
    const int h = RequireIntAttribute(element, "h");
    const int w = RequireIntAttribute(element, "w");
    const int y = RequireIntAttribute(element, "y");
    const int x = RequireIntAttribute(element, "x");
    return IBounds::Spanning(x, y, w, h);
}

ITextStyle IPlugXML::ReadTextStyle(const TiXmlElement* element)
{
    const IColour colour = ReadColour(element);
    // "font" is optional; without it the default face is used.
    const char* face = element->Attribute("font");
    // The style is checked before the alignment.
    const int style = ReadKeyword(element, "font_style", kTextStyles);
    const int align = ReadKeyword(element, "font_align", kTextAligns);
    // Orientation and size are read after both keywords, so a bad keyword is reported before a
    // missing size.
    const int orientation = RequireIntAttribute(element, "font_orientation");
    const int size = RequireIntAttribute(element, "font_size");
    // The style cuts the face to its field.
    ITextStyle text(face ? face : kDefaultFontFace, size, colour, style, align, orientation);
    text.RefreshFont();
    return text;
}

int IPlugXML::ReadDirection(const TiXmlElement* element)
{
    return ReadKeyword(element, "direction", kDirections);
}

int IPlugXML::ReadFileAction(const TiXmlElement* element)
{
    return ReadKeyword(element, "action", kFileActions);
}

ParamLaw IPlugXML::ReadKnobLaw(const TiXmlElement* element)
{
    const ParamLaw law = ReadParamLaw(element->Attribute("law"));
    // The standard law is mapped to kLawNone, and every other law passes through unchanged.
    return law == kLawStandard ? kLawNone : law;
}

// ---- building ----

IControl* IPlugXML::CreateBuiltinControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    // The first row whose name equals the element's class builds it. An unknown class gives
    // nullptr.
    for (const BuiltinClass& entry : kBuiltinClasses)
    {
        if (IsClass(element, entry.name))
            return entry.create(element, plug, canvas);
    }
    return nullptr;
}

IGroupControl* IPlugXML::CreateBuiltinGroupControl(const TiXmlElement* element, IPlugBase* plug)
{
    // A plain group gets empty bounds and only its bindings.
    if (IsClass(element, "IGroupControl"))
        return new IGroupControl(plug, IBounds(), ReadParamBindings(element, plug));
    if (!IsClass(element, "IGroupControlSwitch"))
        return nullptr;
    std::vector<IBounds> areas;
    // Only the run of "target_area" elements starting at the first one is read. Example: area,
    // area, param_binding, area gives two areas.
    for (const TiXmlElement* area = element->FirstChildElement("target_area");
         area && std::strcmp(area->Value(), "target_area") == 0; area = area->NextSiblingElement())
        areas.push_back(ReadBounds(area));
    const ParamBindingSet bindings = ReadParamBindings(element, plug);
    return new IGroupControlSwitch(plug, ReadBounds(element), areas, bindings);
}

IControl* IPlugXML::CreateControlFromXml(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas,
                                         IControlFactory* factory)
{
    // The factory is asked first, so it can take over a built-in class name. Its nullptr falls
    // back to the built-in classes.
    ControlPtr control(factory ? factory->CreateControl(element, plug, canvas) : nullptr);
    if (!control)
        control.reset(CreateBuiltinControl(element, plug, canvas));
    // An unknown class adds nothing and returns nullptr.
    if (!control)
        return nullptr;
    // The generic attributes apply to factory-made and built-in controls alike.
    ApplyGenericAttributes(element, control.get());
    IControl* attached = control.release();
    // The control is handed to the canvas, and a negative result from AddControl makes this return
    // nullptr.
    return canvas->AddControl(attached) < 0 ? nullptr : attached;
}

IGroupControl* IPlugXML::CreateGroupFromXml(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas,
                                            IControlFactory* factory)
{
    std::unique_ptr<IGroupControl> group(factory ? factory->CreateGroupControl(element, plug, canvas) : nullptr);
    if (!group)
        group.reset(CreateBuiltinGroupControl(element, plug));
    if (!group)
        return nullptr;
    // Starting at the first "group" child, each later sibling element, whatever its name, is read
    // as one member list.
    for (const TiXmlElement* members = element->FirstChildElement("group"); members;
         members = members->NextSiblingElement())
    {
        std::vector<IControl*> list;
        for (const TiXmlElement* child = members->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            IControl* member = nullptr;
            // A nested group is built the same way, recursively, with the same factory.
            if (std::strcmp(child->Value(), "group_control") == 0)
                member = CreateGroupFromXml(child, plug, canvas, factory);
            else if (std::strcmp(child->Value(), "control") == 0)
                member = CreateControlFromXml(child, plug, canvas, factory);
            // A member of an unknown class is no member.
            if (member)
                list.push_back(member);
        }
        // A list is added as a group even when none of its children could be built.
        group->AddGroup(list);
    }
    IGroupControl* attached = group.release();
    return canvas->AddControl(attached) < 0 ? nullptr : attached;
}

void IPlugXML::BuildControls(IPlugBase* plug, IEditorCanvas* canvas, IControlFactory* factory) const
{
    const TiXmlElement* root = RootElement();
    // A document without a root element throws.
    if (!root)
        throw LayoutError("element root not found for layout document");
    const TiXmlElement* controls = root->FirstChildElement("controls");
    if (!controls)
        ThrowElementNotFound("controls", root);
    // Only "control" and "group_control" children are built, in document order; any other element
    // is skipped. The results are not kept here.
    for (const TiXmlElement* element = controls->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        if (std::strcmp(element->Value(), "group_control") == 0)
            CreateGroupFromXml(element, plug, canvas, factory);
        else if (std::strcmp(element->Value(), "control") == 0)
            CreateControlFromXml(element, plug, canvas, factory);
    }
}
