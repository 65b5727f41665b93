/*
 * Turns a layout element into one of the suite's controls. CreateControl matches the element's
 * "class" attribute against a fixed table of names, and the matching creator reads the control's
 * image strips, parameter bindings and position from the element through the layout readers before
 * constructing it. Each meter made is also recorded in mMeters in creation order, which Meters()
 * exposes. A missing or unknown class yields null, and group controls are always null.
 */
#include "editor/controls/ControlFactory.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/LayoutReaders.h"
#include "editor/controls/SuiteControls.h"

using namespace LayoutReaders;

namespace
{

// The range a VU meter spans when the layout gives none.
constexpr double kDefaultMeterRangeDb = 42.0;

IControl* CreatePowerSwitch(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    // Both frame attributes are required, and the constructor takes the on frame before the off
    // frame, the reverse of the order they are read here.
    const int offFrame = IPlugXML::RequireIntAttribute(element, "stack_off");
    const int onFrame = IPlugXML::RequireIntAttribute(element, "stack_on");
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new PowerSwitch(plug, x, y, param, image, onFrame, offFrame);
}

IControl* CreateVUMeter(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    // The overlay is the element right after the first image.
    const TiXmlElement* overlayResource = element->FirstChildElement("resource")->NextSiblingElement();
    // The overlay lookup calls NextSiblingElement() with no name, so whatever element follows the
    // first resource is taken; only its absence reaches ThrowElementNotFound.
    if (!overlayResource)
        IPlugXML::ThrowElementNotFound("resource", element);
    const IBitmapStrip overlay = IPlugXML::ReadBitmapResource(overlayResource, canvas);
    const ParamBindingSet bindings = IPlugXML::ReadParamBindings(element, plug);
    // The 42 dB default holds only while range_db is absent; once present, it must parse as a
    // double.
    double range = kDefaultMeterRangeDb;
    if (element->Attribute("range_db"))
        range = IPlugXML::RequireDoubleAttribute(element, "range_db");
    // Any value inverts, even "false".
    const bool invert = element->Attribute("invert") != nullptr;
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new VUMeter(plug, x, y, bindings, image, overlay, invert, range);
}

IControl* CreatePresetMenu(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas*)
{
    const ParamBindingSet bindings = IPlugXML::ReadParamBindings(element, plug);
    // Unlike the other creators, this one takes its whole rectangle from the element's bounds
    // rather than a position plus an image's frame size.
    return new PresetMenu(plug, IPlugXML::ReadBounds(element), bindings);
}

IControl* CreateGateModeSwitch(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const int param = ReadFirstParam(element, plug);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new GateModeSwitch(plug, x, y, param, image);
}

IControl* CreateWarpedKnob(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const bool discrete = ReadDiscrete(element);
    const IBitmapStrip image = ReadFirstResource(element, canvas);
    const ParamBindingSet bindings = ReadRequiredBindings(element, plug);
    const double gearing = ReadGearing(element);
    const int direction = IPlugXML::ReadDirection(element);
    const ParamLaw law = IPlugXML::ReadKnobLaw(element);
    int x = 0, y = 0;
    ReadPosition(element, &x, &y);
    return new WarpedKnobControl(plug, x, y, bindings, image, law, direction, gearing, discrete);
}

using Creator = IControl* (*)(const TiXmlElement*, IPlugBase*, IEditorCanvas*);

struct SuiteClass
{
    const char* name;
    Creator create;
};

// The suite's classes, compared in this order.
constexpr SuiteClass kSuiteClasses[] = {
    {"PowerSwitch", CreatePowerSwitch},      {"VUMeter", CreateVUMeter},
    {"PresetMenu", CreatePresetMenu},        {"GateModeSwitch", CreateGateModeSwitch},
    {"WarpedKnobControl", CreateWarpedKnob},
};

} // namespace

ControlFactory::~ControlFactory() = default;

IControl* ControlFactory::CreateControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas)
{
    const char* cls = element->Attribute("class");
    // An element without a class attribute makes nothing here.
    if (!cls)
        return nullptr;
    for (const SuiteClass& entry : kSuiteClasses)
    {
        // The comparison is exact and case-sensitive, and the first matching entry wins.
        if (std::strcmp(cls, entry.name) != 0)
            continue;
        IControl* control = entry.create(element, plug, canvas);
        // Meters are recognised by their creator function, not by name, and are recorded only
        // after the creator has returned one, so Meters() lists them in the order the layout made
        // them.
        if (entry.create == CreateVUMeter)
            mMeters.push_back(static_cast<VUMeter*>(control));
        return control;
    }
    return nullptr;
}

IGroupControl* ControlFactory::CreateGroupControl(const TiXmlElement*, IPlugBase*, IEditorCanvas*)
{
    return nullptr;
}
