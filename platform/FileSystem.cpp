/*
 * Turns the framework's paths into native ones and opens files for binary reading through them.
 */
#include "platform/FileSystem.h"

std::string NativePath(const char* path)
{
    std::string result;
    if (!path)
        return result;
#ifdef _WIN32
    result = path;
#else
    for (const char* p = path; *p; ++p)
    {
        char c = *p == '\\' ? '/' : *p;
        // A separator right after another is dropped, so "dir/" + "\\name" gives "dir/name".
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result += c;
    }
#endif
    return result;
}

FILE* OpenFileForRead(const char* path)
{
    if (!path)
        return nullptr;
#ifdef _WIN32
    return std::fopen(path, "rb");
#else
    return std::fopen(NativePath(path).c_str(), "rb");
#endif
}
