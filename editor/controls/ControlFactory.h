// The suite's control factory: makes the suite's own controls for the
// layout builder and remembers the level meters it made, so that the
// plug-in can feed them afterwards.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <vector>

#include "core/IPlugXML.h"

class VUMeter;

class ControlFactory : public IPlugXML::IControlFactory
{
public:
    ControlFactory() = default; // [host]
    ~ControlFactory() override; // [host]
    ControlFactory(const ControlFactory&) = delete;
    ControlFactory& operator=(const ControlFactory&) = delete;

    // "PowerSwitch", "VUMeter", "PresetMenu", "GateModeSwitch" or
    // "WarpedKnobControl" by exact name; null for any other class.
    // [host][allocates]
    IControl* CreateControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas) override;
    // The suite has no group controls of its own: always null. [host]
    IGroupControl* CreateGroupControl(const TiXmlElement* element, IPlugBase* plug, IEditorCanvas* canvas) override;

    // The meters made, in order; the canvas owns them. [host]
    const std::vector<VUMeter*>& Meters() const { return mMeters; }

private:
    std::vector<VUMeter*> mMeters;
};
