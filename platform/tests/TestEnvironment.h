// What the tests set up around the code under test: temporary folders, text
// files and registry values.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Registry.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

// Makes a folder; one that exists already is left as it is.
inline void MakeFolder(const std::string& path)
{
#ifdef _WIN32
    CreateDirectoryA(path.c_str(), nullptr);
#else
    mkdir(path.c_str(), 0700);
#endif
}

// Removes an empty folder.
inline void RemoveFolder(const std::string& path)
{
#ifdef _WIN32
    RemoveDirectoryA(path.c_str());
#else
    rmdir(path.c_str());
#endif
}

// The folder name inside the test program's own temporary folder, made when
// missing. Natively the program's folder is removed with everything in it
// when the program ends (loaded libraries stay mapped).
inline std::string TestTempFolder(const std::string& name)
{
#ifdef _WIN32
    static const std::string root = [] {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        const std::string path = std::string(temp) + "ZentriceTest" + std::to_string(GetCurrentProcessId());
        // Process ids come round again: an earlier program's folder of the
        // same name is emptied, so that fresh folders are empty.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        MakeFolder(path);
        return path;
    }();
    const std::string folder = root + "\\" + name;
#else
    struct Root
    {
        std::string path;
        ~Root()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    if (root.path.empty())
    {
        char pattern[] = "/tmp/ZentriceTestXXXXXX";
        if (const char* made = mkdtemp(pattern))
            root.path = made;
    }
    const std::string folder = root.path + "/" + name;
#endif
    MakeFolder(folder);
    return folder;
}

// A new, empty temporary folder on each call.
inline std::string FreshTempFolder()
{
    static int counter = 0;
    return TestTempFolder(std::to_string(++counter));
}

inline void WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Values under one registry key, written where the platform reads them: the
// registry's 32-bit view under Windows; elsewhere the stand-in file, which
// ZENTRICE_REGISTRY names while the object lives. The key is removed under
// both roots when the object is made and again when it goes.
class TestRegistryKey
{
public:
    explicit TestRegistryKey(const char* key) : mKey(key)
    {
#ifndef _WIN32
        const char* previous = std::getenv("ZENTRICE_REGISTRY");
        mHadPrevious = previous != nullptr;
        if (previous)
            mPrevious = previous;
        mFile = FreshTempFolder() + "/registry.txt";
        setenv("ZENTRICE_REGISTRY", mFile.c_str(), 1);
#endif
        Remove(RegistryRoot::CurrentUser);
        Remove(RegistryRoot::LocalMachine);
    }

    ~TestRegistryKey()
    {
        Remove(RegistryRoot::CurrentUser);
        Remove(RegistryRoot::LocalMachine);
#ifndef _WIN32
        if (mHadPrevious)
            setenv("ZENTRICE_REGISTRY", mPrevious.c_str(), 1);
        else
            unsetenv("ZENTRICE_REGISTRY");
#endif
    }

    TestRegistryKey(const TestRegistryKey&) = delete;
    TestRegistryKey& operator=(const TestRegistryKey&) = delete;

    // Sets the string value name = data under root, creating the key; a value
    // of that name set before is replaced.
    void SetString(RegistryRoot root, const char* name, const std::string& data)
    {
#ifdef _WIN32
        SetRaw(root, name, REG_SZ, data.c_str(), data.size() + 1);
#else
        EraseValues(root, name);
        mValues.push_back(Value{root, name, data});
        WriteStandIn();
#endif
    }

    // Removes the key under root with all its values.
    void Remove(RegistryRoot root)
    {
#ifdef _WIN32
        RegDeleteKeyExA(Native(root), mKey.c_str(), KEY_WOW64_32KEY, 0);
#else
        EraseValues(root, nullptr);
        WriteStandIn();
#endif
    }

#ifdef _WIN32
    // Sets a value of any type with the bytes given, creating the key.
    void SetRaw(RegistryRoot root, const char* name, DWORD type, const void* data, std::size_t size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(Native(root), mKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
#else
    // The stand-in file, for tests that write it themselves.
    const std::string& StandInFile() const
    {
        return mFile;
    }
#endif

private:
#ifdef _WIN32
    static HKEY Native(RegistryRoot root)
    {
        return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }
#else
    struct Value
    {
        RegistryRoot root;
        std::string name;
        std::string data;
    };

    // Drops the values of root named name (null: all of them).
    void EraseValues(RegistryRoot root, const char* name)
    {
        std::vector<Value> kept;
        for (const Value& value : mValues)
        {
            if (value.root != root || (name && value.name != name))
                kept.push_back(value);
        }
        mValues.swap(kept);
    }

    void WriteStandIn()
    {
        std::string text = "# test values\n";
        for (const Value& value : mValues)
            text += std::string(value.root == RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + mKey + "\\\\" +
                    value.name + "=" + value.data + "\n";
        WriteTextFile(mFile, text);
    }

    std::string mFile;
    std::vector<Value> mValues;
    std::string mPrevious;
    bool mHadPrevious = false;
#endif
    std::string mKey;
};
