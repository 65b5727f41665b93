// Opening files by the Windows-style paths the framework builds.
#pragma once

#include <cstdio>
#include <string>

// Opens path for binary reading; null when it cannot be opened (or path is
// null). Elsewhere than on Windows the path is first made native (below).
FILE* OpenFileForRead(const char* path);

// The path as this system wants it: unchanged on Windows; elsewhere every
// backslash becomes a slash and runs of separators collapse to one (paths are
// built as folder + "\\" + name, and folders may already end in one).
std::string NativePath(const char* path);
