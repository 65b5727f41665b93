// Calls into the Pro Tools module as the host makes them, for the stand-in
// render program: argument words pushed on the stack and checked for how
// many the callee removed, the module's routines fetched by selector, and
// checks counted and reported.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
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

    void* Routine(std::uint32_t selector) const
    {
        void* routine = nullptr;
        const std::uint32_t words[2] = {selector, Word(&routine)};
        int stackWords = -1;
        const std::int32_t answer = CallWords(mGetRoutine, words, 2, &stackWords);
        Check(answer == 0 && stackWords == 0, "a routine is handed out", static_cast<long>(selector), answer);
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

} // namespace StandIn
