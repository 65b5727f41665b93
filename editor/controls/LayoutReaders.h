// Readers that the built-in creators and the suite's control factory share
// beyond those of IPlugXML. Each throws LayoutError as the layout readers
// do.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include "core/IPlugXML.h"
#include "editor/EditorTypes.h"
#include "editor/controls/IControl.h"

namespace LayoutReaders
{

// The first "resource" child's image; none is "element resource not
// found". [host][allocates]
IBitmapStrip ReadFirstResource(const TiXmlElement* element, IEditorCanvas* canvas);
// The "param_binding" children, at least one ("element param_binding not
// found"). [host][allocates]
ParamBindingSet ReadRequiredBindings(const TiXmlElement* element, IPlugBase* plug);
// The parameter the first binding stands for now, for the classes made for
// one parameter. [host][allocates]
int ReadFirstParam(const TiXmlElement* element, IPlugBase* plug);
// Required "y", then "x". [host]
void ReadPosition(const TiXmlElement* element, int* x, int* y);
// Required "gearing"; a drag divides by it, so anything but a finite
// positive number is refused with the invalid-attribute text. [host]
double ReadGearing(const TiXmlElement* element);
// Optional "discrete": on only when it says "true", any case. [host]
bool ReadDiscrete(const TiXmlElement* element);

} // namespace LayoutReaders
