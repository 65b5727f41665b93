// What a plug-in instance reads from its installation: the Resources folder
// found through the registry, and its layout document loaded from there.
#pragma once

#include <string>

class IPlugXML;

// Size of the buffer ResourcesFolder writes.
constexpr int kResourcesFolderSize = 256;
// Size of the buffer the layout file's path is built in.
constexpr int kResourcesPathSize = 260;

class IPlugResources
{
public:
    // Null key or value name reads as ""; a null layout file creates no
    // document. With a layout file: when the Resources folder is not found
    // (or the path would not fit), no file is read and the document stays
    // empty; FolderStatus() then tells why. A file that cannot be read also
    // leaves the document empty. Layout faults of a readable file throw
    // LayoutError.
    IPlugResources(const char* key, const char* valueName, const char* layoutFile);
    virtual ~IPlugResources();
    IPlugResources(const IPlugResources&) = delete;
    IPlugResources& operator=(const IPlugResources&) = delete;

    // Writes the Resources folder (install folder + "\\Resources\\") into
    // out, which must hold kResourcesFolderSize bytes, and returns 0. On any
    // failure returns a non-zero Windows error code with out set to "":
    // key or value missing, a value that is not a string, and an empty value
    // or one too long for the folder to fit (both count as missing).
    virtual int ResourcesFolder(char* out);
    // Null when no layout file was named.
    virtual IPlugXML* LayoutDocument();

    // 0 when the layout's folder was found (or no layout was named), else
    // the error code that kept the file from being read.
    long FolderStatus() const { return mFolderStatus; }

    // The creation path points this at a flag that the destructor sets, so
    // that it knows whether a failed plug-in constructor already deleted
    // this object. Null stops it.
    void WatchDeletion(bool* deleted) { mDeleted = deleted; }

private:
    std::string mKey;
    std::string mValueName;
    IPlugXML* mLayout = nullptr;
    long mFolderStatus = 0;
    bool* mDeleted = nullptr;
};
