// Calls into the Pro Tools module as the host makes them, for the stand-in
// host programs: argument words pushed on the stack and checked for how
// many the callee removed, the module's routines fetched by selector,
// checks counted and reported, the host's control values, and the set-up
// the programs share (the stand-in libraries, the module and the suite's
// install folder).
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace StandIn
{

inline int gPassed = 0;
inline int gFailed = 0;

// Counts a check; a failed one is printed with two numbers that explain it.
inline bool Check(bool ok, const char* what, long a = 0, long b = 0)
{
    if (ok)
    {
        ++gPassed;
        return true;
    }
    ++gFailed;
    std::printf("FAILED: %s (%ld, %ld)\n", what, a, b);
    return false;
}

// Pushes count words (the first argument last, so that it ends on top),
// calls function and answers its result; *stackWords is how many words the
// call left on the stack (0 for a standard call that removed its
// arguments, count for a C call).
inline std::int32_t CallWords(void* function, const std::uint32_t* words, int count, int* stackWords)
{
    std::int32_t result;
    int delta;
    asm volatile("movl %%esp, %%esi\n\t"
                 "movl %[count], %%ecx\n\t"
                 "1:\n\t"
                 "testl %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%[words],%%ecx,4)\n\t"
                 "decl %%ecx\n\t"
                 "jmp 1b\n\t"
                 "2:\n\t"
                 "call *%[function]\n\t"
                 "movl %%esi, %%edx\n\t"
                 "subl %%esp, %%edx\n\t"
                 "movl %%esi, %%esp\n\t"
                 : "=a"(result), "=d"(delta)
                 : [function] "b"(function), [words] "D"(words), [count] "m"(count)
                 : "ecx", "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    *stackWords = delta / 4;
    return result;
}

inline std::uint32_t Word(const void* pointer)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

inline std::uint32_t Code(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The module's routine entry: routines fetched by selector and called with
// their argument words, each checked to remove exactly its arguments.
class Routines
{
public:
    explicit Routines(void* getRoutine) : mGetRoutine(getRoutine) {}

    // The routine the module hands out for selector, as it is (null when it
    // writes null), with the module's answer in *answer; the entry must
    // remove its two arguments.
    void* Fetch(std::uint32_t selector, std::int32_t* answer) const
    {
        void* routine = reinterpret_cast<void*>(1);
        const std::uint32_t words[2] = {selector, Word(&routine)};
        int stackWords = -1;
        *answer = CallWords(mGetRoutine, words, 2, &stackWords);
        Check(stackWords == 0, "_PI_GetRoutineDescriptor removes its two arguments", static_cast<long>(selector),
              stackWords);
        return routine;
    }

    void* Routine(std::uint32_t selector) const
    {
        std::int32_t answer = -1;
        void* routine = Fetch(selector, &answer);
        Check(answer == 0, "a routine is handed out", static_cast<long>(selector), answer);
        return answer == 0 ? routine : nullptr;
    }

    std::int32_t Call(std::uint32_t selector, std::initializer_list<std::uint32_t> words) const
    {
        void* routine = Routine(selector);
        if (!routine)
            return -1;
        int stackWords = -1;
        const std::int32_t result = CallWords(routine, words.begin(), static_cast<int>(words.size()), &stackWords);
        Check(stackWords == 0, "a routine removes exactly its arguments", static_cast<long>(selector), stackWords);
        return result;
    }

private:
    void* mGetRoutine;
};

// Host control values and the normalised value the module makes of them.
inline std::int32_t HostValue(double normalised)
{
    return static_cast<std::int32_t>(std::floor(normalised * 4294967295.0 + 0.5) - 2147483648.0);
}
inline double Normalised(std::int32_t value)
{
    return (static_cast<double>(value) + 2147483648.0) / 4294967295.0;
}

// ---- set-up

template <typename Function>
Function Export(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The stand-in libraries are looked for in directory (the DAE.dll of the
// mode); the others lie beside the program.
inline void UseStandInDirectory(const char* directory)
{
    char fullPath[MAX_PATH];
    GetFullPathNameA(directory, sizeof fullPath, fullPath, nullptr);
    SetDllDirectoryA(fullPath);
}

// The stand-in DAE.dll and DigiExt.dll, looked for in directory first;
// false, and reported, when one does not load.
inline bool LoadStandInLibraries(const char* directory, HMODULE* engine, HMODULE* extension)
{
    UseStandInDirectory(directory);
    *engine = LoadLibraryA("DAE.dll");
    *extension = LoadLibraryA("DigiExt.dll");
    if (*engine && *extension)
        return true;
    std::printf("FAILED: the stand-in libraries do not load\n");
    return false;
}

// The module loaded from path; null (a failed check) when it does not load.
inline HMODULE LoadModule(const char* path)
{
    char fullPath[MAX_PATH];
    GetFullPathNameA(path, sizeof fullPath, fullPath, nullptr);
    HMODULE library = LoadLibraryA(fullPath);
    Check(library != nullptr, "the module loads", static_cast<long>(GetLastError()));
    return library;
}

// The registry value "InstallDir" of the suite (the registry's 32-bit
// view, where the plug-ins read it) names folder while the object lives;
// the value found before, or none, is put back afterwards.
class InstallDirValue
{
public:
    explicit InstallDirValue(const char* folder)
    {
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &mKey,
                            nullptr) != ERROR_SUCCESS)
        {
            mKey = nullptr;
            return;
        }
        DWORD size = sizeof mPrevious - 1;
        DWORD kind = 0;
        mHadPrevious = RegQueryValueExA(mKey, kValue, nullptr, &kind, reinterpret_cast<BYTE*>(mPrevious), &size) ==
                           ERROR_SUCCESS &&
                       kind == REG_SZ;
        mPrevious[mHadPrevious ? size : 0] = 0;
        mSet = Write(folder);
    }
    ~InstallDirValue()
    {
        if (!mKey)
            return;
        if (mHadPrevious)
            Write(mPrevious);
        else
            RegDeleteValueA(mKey, kValue);
        RegCloseKey(mKey);
    }
    InstallDirValue(const InstallDirValue&) = delete;
    InstallDirValue& operator=(const InstallDirValue&) = delete;

    bool IsSet() const { return mSet; }

private:
    static constexpr char kKey[] = "Software\\Morvantic\\MVZentriceSuite.dll";
    static constexpr char kValue[] = "InstallDir";

    bool Write(const char* folder)
    {
        return RegSetValueExA(mKey, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                              static_cast<DWORD>(std::strlen(folder) + 1)) == ERROR_SUCCESS;
    }

    HKEY mKey = nullptr;
    char mPrevious[MAX_PATH + 1] = {};
    bool mHadPrevious = false;
    bool mSet = false;
};

} // namespace StandIn
