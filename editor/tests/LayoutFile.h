// Builds an editor's controls from a layout's text, as a plug-in does from
// its layout file: the text is written to path first.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

#include "core/IPlugXML.h"

// "" when the controls build, else the error's text.
inline std::string BuildLayoutControls(const std::string& path, const std::string& text, IPlugBase* plug,
                                       IEditorCanvas* canvas, IPlugXML::IControlFactory* factory = nullptr)
{
    std::ofstream(path, std::ios::binary) << text;
    const IPlugXML xml(path.c_str());
    try
    {
        xml.BuildControls(plug, canvas, factory);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}
