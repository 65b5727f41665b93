// Showing a plug-in's editor the way a host does.
//
// On Windows: a top-level window of its own, titled, whose client area has
// the size of the editor's rectangle; the editor opened in it with the
// window's handle; a message loop that sends the editor's idle request on
// a timer; closing the window closes the editor. With a PNG file the window
// is shown long enough for the editor to paint, its pixels are written to
// the file and the window closes by itself.
//
// Natively there is no window system: the editor's window is the PNG file,
// whose path is handed to the editor's open request as the parent window;
// the editor paints itself into it.
#pragma once

#include <string>

class PluginHost;

// Opens the editor of host's plug-in (width x height from its rectangle)
// and runs it until its window closes; with png, writes the picture there
// and closes. False with a one-line message when the window or the picture
// could not be made. The plug-in stays loaded; its editor is closed.
bool ShowEditor(PluginHost& host, int width, int height, const std::string& title, const std::string& png,
                std::string& error);
