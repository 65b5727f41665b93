// The editor canvas of this build: the Windows editor window, or natively a
// canvas that paints into memory and reads its images from the plug-in's
// Resources folder.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#ifdef _WIN32
#include "editor/win32/IWin32Canvas.h"
#else
#include "editor/HeadlessCanvas.h"

// A headless canvas at the size, 24 frames per second. [host][allocates]
HeadlessCanvas* CreateEditorWindow(IPlugBase* plug, int width, int height);
#endif
