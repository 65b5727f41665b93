#include "core/Helpers.h"
#include "platform/Lock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

// ---------------------------------------------------------------------------
// DbToGain

TEST(DbToGain, Values)
{
    EXPECT_EQ(DbToGain(0.0f), 1.0f);
    EXPECT_EQ(DbToGain(20.0f), 10.0f);
    EXPECT_NEAR(DbToGain(-6.0206f), 0.5f, 1e-6f);
    EXPECT_NEAR(DbToGain(-40.0f), 0.01f, 1e-8f);
}

TEST(DbToGain, SilenceFloor)
{
    // Floor in single precision: log10f(2^32) = 9.6329603f, times 20 rounds to
    // 192.65921f. Float neighbours near it are 1.5e-5 apart: 192.659195f
    // lies just above -floor; times 0.05f it rounds to -9.6329603f, and
    // 10^-9.6329603 = 2.3283040e-10 (about 2^-32).
    EXPECT_EQ(DbToGain(-200.0f), 0.0f);
    EXPECT_EQ(DbToGain(-1000.0f), 0.0f);
    EXPECT_EQ(DbToGain(-192.65921f), 0.0f);
    EXPECT_NEAR(DbToGain(-192.659195f), 2.3283040e-10f, 1e-15f);
}

// ---------------------------------------------------------------------------
// CopyFloatToDouble

TEST(CopyFloatToDouble, CopiesExactlyNValues)
{
    const float source[3] = {0.5f, -1.25f, 0.1f};
    double destination[4] = {9.0, 9.0, 9.0, 9.0};
    CopyFloatToDouble(destination, source, 3);
    EXPECT_EQ(destination[0], 0.5);
    EXPECT_EQ(destination[1], -1.25);
    EXPECT_EQ(destination[2], 0.100000001490116119384765625); // exact value of 0.1f
    EXPECT_EQ(destination[3], 9.0);

    CopyFloatToDouble(destination, source, 0);
    EXPECT_EQ(destination[0], 0.5);
}

// ---------------------------------------------------------------------------
// LowerCaseCopy

TEST(LowerCaseCopy, LowersAndStaysWithinDestination)
{
    struct Case
    {
        const char* source;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"REAPER v6.12 (x64)", 32, "reaper v6.12 (x64)"},
        {"AbC", 4, "abc"},    // exactly length + 1
        {"AbCdEf", 4, "abc"}, // truncated, terminated
        {"XYZ", 1, ""},
        {"", 8, ""},
        {nullptr, 8, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        char buffer[40];
        std::memset(buffer, '#', sizeof(buffer));
        LowerCaseCopy(buffer, c.source, c.size);
        EXPECT_STREQ(buffer, c.expected);
        for (int i = c.size; i < static_cast<int>(sizeof(buffer)); ++i)
            ASSERT_EQ(buffer[i], '#') << "written past the destination at " << i;
    }

    char untouched = '#';
    LowerCaseCopy(&untouched, "abc", 0);
    EXPECT_EQ(untouched, '#');
}

// ---------------------------------------------------------------------------
// IdentifyHost

TEST(IdentifyHost, KeywordTable)
{
    struct Case
    {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"Cubase", 3},
        {"Steinberg CUBASE 12 Pro", 3},
        {"REAPER", 1},
        {"Nuendo", 4},
        {"SONAR by Cakewalk", 5},
        {"Samplitude Pro X", 8},
        {"Fruity Wrapper", 7},
        {"Ableton Live 11", 21},
        {"Melodyne", 11},
        {"VSTManLib", 12},
        {"AU Lab", 0}, // the keyword has no blank
        {"AULab", 13},
        {"Forte 4", 14},
        {"Chainer", 15},
        {"Adobe Audition", 16},
        {"Orion Platinum", 17},
        {"SAWStudio", 19},
        {"Melodyne Live Edition", 21},   // "live" is searched before "melodyne"
        {"Cubase via Reaper bridge", 3}, // "cubase" first in the order
        {"Nuendo and Cubase", 3},
        {"Pro Tools", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(IdentifyHost(c.name), c.kind);
    }
    EXPECT_EQ(kHostUnidentified, -1);
}

TEST(IdentifyHost, LongNames)
{
    std::string name(5000, 'x');
    name += "SawStudio";
    EXPECT_EQ(IdentifyHost(name.c_str()), kHostSawStudio);
}

// ---------------------------------------------------------------------------
// Trace hooks and timestamp

TEST(Trace, HooksDoNothing)
{
    TraceCall("VSTDispatcher", 42, "opcode %d value %s", 7, "x");
    EXPECT_STREQ(TraceOpcodeName(0), "");
    EXPECT_STREQ(TraceOpcodeName(12345), "");
}

#ifndef _WIN32
namespace
{
class TimeZone
{
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (hadOld)
            oldValue = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (hadOld)
            setenv("TZ", oldValue.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string oldValue;
};
} // namespace

TEST(TimestampText, DateTimeThenZoneCapitals)
{
    // POSIX zone "abCDe" at 3 hours west of UTC: its name printed with %Z is
    // "abCDe", whose capitals are "CD".
    TimeZone zone("abCDe3");
    const std::time_t before = std::time(nullptr);
    const std::string text = TimestampText();
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(text.size(), 17u) << text; // "YYYYmmdd HH:MM CD"
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
    EXPECT_EQ(text[8], ' ');
    EXPECT_EQ(text[11], ':');
    EXPECT_EQ(text[14], ' ');
    EXPECT_EQ(text.substr(15), "CD");

    // The clock fields are local time: UTC minus three hours.
    auto expected = [](std::time_t t) {
        t -= 3 * 3600;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buffer[32];
        std::strftime(buffer, sizeof(buffer), "%Y%m%d %H:%M ", &utc);
        return std::string(buffer);
    };
    const std::string stamp = text.substr(0, 15);
    EXPECT_TRUE(stamp == expected(before) || stamp == expected(after)) << text;
}
#endif

// ---------------------------------------------------------------------------
// Lock

TEST(Lock, RecursiveAndExclusive)
{
    CriticalSection section;
    {
        LockGuard outer(&section);
        LockGuard inner(&section); // same thread enters again
        inner.Release();
        inner.Release(); // second release does nothing
    }

    // Two threads adding under the lock lose no increments.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i)
        {
            LockGuard guard(&section);
            ++counter;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);

    // After a guard is released early, another thread can enter.
    LockGuard held(&section);
    held.Release();
    bool entered = false;
    std::thread other([&] {
        LockGuard guard(&section);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(Lock, NullGuardAndDeleteLock)
{
    LockGuard nothing(nullptr);
    nothing.Release();

    CriticalSection* moduleLock = new CriticalSection;
    moduleLock->Enter();
    moduleLock->Leave();
    DeleteLock(moduleLock); // LeakSanitizer reports it if not deleted
    EXPECT_EQ(moduleLock, nullptr);
    DeleteLock(moduleLock);
}
