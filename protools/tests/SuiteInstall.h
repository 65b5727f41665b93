// The suite installed for a test: a fresh folder whose Resources folder
// holds the shipped layouts and images, named by the suite's registry value
// "InstallDir" while the object lives. Tests run in protools/.
#pragma once

#include <filesystem>
#include <string>

#include "platform/tests/TestEnvironment.h"

// <windows.h> (under Windows) names CreateProcess after its ANSI variant:
// the group's and the types' CreateProcess keep their names.
#undef CreateProcess

class SuiteInstall
{
public:
    // Where the plug-ins look (the framework's factories name the same).
    static constexpr char kKey[] = "Software\\Morvantic\\MVZentriceSuite.dll";
    static constexpr char kValue[] = "InstallDir";

    SuiteInstall() : mKey(kKey)
    {
        mFolder = FreshTempFolder();
        const std::filesystem::path resources = std::filesystem::path(mFolder) / "Resources";
        MakeFolder(resources.string());
        for (const auto& entry : std::filesystem::directory_iterator("../resources"))
            std::filesystem::copy_file(entry.path(), resources / entry.path().filename());
        mKey.SetString(RegistryRoot::LocalMachine, kValue, mFolder);
    }

    const std::string& Folder() const { return mFolder; }

private:
    TestRegistryKey mKey;
    std::string mFolder;
};
