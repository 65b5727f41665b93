/*
 * Reads the install folder as a registry string under the given key and value name and appends
 * "\\Resources\\" to it. The constructor then joins that folder and the layout file name into a
 * path and loads the layout document from it. When the folder lookup fails, it passes null and
 * leaves the document empty. The destructor frees the document and reports its own deletion
 * through the watched flag.
 */
#include "core/IPlugResources.h"

#include <cstdio>
#include <cstring>

#include "core/IPlugXML.h"
#include "platform/Registry.h"

namespace
{

const char kResourcesSuffix[] = "\\Resources\\";

// Windows error code for a path longer than its buffer.
constexpr long kPathTooLong = 206; // ERROR_FILENAME_EXCED_RANGE

} // namespace

IPlugResources::IPlugResources(const char* key, const char* valueName, const char* layoutFile)
    : mKey(key ? key : ""), mValueName(valueName ? valueName : "")
{
    if (!layoutFile)
        return;

    char path[kResourcesPathSize] = {};
    char folder[kResourcesFolderSize] = {};
    const char* load = nullptr;
    mFolderStatus = ResourcesFolder(folder);
    if (mFolderStatus == 0)
    {
        const int n = std::snprintf(path, sizeof path, "%s\\%s", folder, layoutFile);
        // snprintf returns the full length even when it cuts the text, so n >= 260 means the path
        // did not fit.
        if (n < 0 || n >= static_cast<int>(sizeof path))
            mFolderStatus = kPathTooLong;
        else
            load = path;
    }
    // Without a folder nothing is read: a bare "\\file" would name the
    // drive's root.
    mLayout = new IPlugXML(load);
}

IPlugResources::~IPlugResources()
{
    delete mLayout;
    if (mDeleted)
        *mDeleted = true;
}

int IPlugResources::ResourcesFolder(char* out)
{
    if (!out)
        return static_cast<int>(kRegistryBadArgument);
    char value[kResourcesFolderSize] = {};
    long rc = RegistryReadString(RegistryRoot::LocalMachine, mKey.c_str(), mValueName.c_str(), value,
                                 static_cast<int>(sizeof value));
    // Terminates the value even if the read filled the whole buffer.
    value[sizeof value - 1] = '\0';
    const std::size_t length = std::strlen(value);
    if (rc == 0 && length == 0)
        rc = kRegistryNotFound;
    else if (rc == 0 && length + sizeof kResourcesSuffix > static_cast<std::size_t>(kResourcesFolderSize))
        rc = kRegistryMoreData;
    if (rc != 0)
    {
        out[0] = '\0';
        return static_cast<int>(rc);
    }
    std::memcpy(out, value, length);
    // Copies the suffix together with its terminator.
    std::memcpy(out + length, kResourcesSuffix, sizeof kResourcesSuffix);
    return 0;
}

IPlugXML* IPlugResources::LayoutDocument()
{
    return mLayout;
}
