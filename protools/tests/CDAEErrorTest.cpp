/*
 * Checks how exceptions become the numeric codes handed back to the host. Translate runs a thrower
 * inside catch (...) and passes whatever escaped to CurrentExceptionCode, and the first test
 * compares that code for each kind of exception under both out-of-memory answers. The helper tests
 * check that ThrowIfError, ThrowIfFalse and ThrowIfNull throw a CDAEError only on failure. The
 * last test checks that NarrowResult keeps each listed host code through a 16-bit result.
 */
#include "protools/CDAEError.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace
{
// The code an entry point answers for what throw_ throws.
std::int32_t Translate(const std::function<void()>& throw_, OutOfMemoryAnswer outOfMemory)
{
    try
    {
        throw_();
    }
    catch (...)
    {
        // CurrentExceptionCode is called inside the catch block, while the caught exception is
        // still current; the cases below show that outOfMemory only changes how std::bad_alloc is
        // coded.
        return CurrentExceptionCode(outOfMemory);
    }
    // This sentinel matches no expected code, so a thrower that returns without throwing fails the
    // comparison.
    return 12345;
}
} // namespace

TEST(HostErrorTranslation, EveryKindOfExceptionBecomesItsCode)
{
    struct Case
    {
        const char* what;
        std::function<void()> throw_;
        std::int32_t dispatcherCode;
        std::int32_t newPlugInCode;
    };
    // Each row gives the code for both answers. Only bad_alloc differs between them (-9006 against
    // -7401), and anything that is not a CDAEError, even a thrown int, falls to -7401.
    const Case cases[] = {
        {"our error", [] { throw CDAEError(-7106); }, -7106, -7106},
        {"our error, 16-bit host code", [] { ThrowIfError(-7125); }, -7125, -7125},
        {"out of memory", [] { throw std::bad_alloc(); }, -9006, -7401},
        {"a standard exception", [] { throw std::runtime_error("x"); }, -7401, -7401},
        {"an integer", [] { throw 5; }, -7401, -7401},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Translate(c.throw_, OutOfMemoryAnswer::kOwnCode), c.dispatcherCode) << c.what;
        EXPECT_EQ(Translate(c.throw_, OutOfMemoryAnswer::kUnknown), c.newPlugInCode) << c.what;
    }
}

TEST(HostErrorHelpers, ThrowOnlyOnFailure)
{
    // A zero result passes through unchanged instead of throwing.
    EXPECT_EQ(ThrowIfError(0), 0);
    try
    {
        ThrowIfError(-7106);
        FAIL() << "no throw";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7106);
    }

    // Only the low byte of a host answer is its truth value.
    struct FlagCase
    {
        std::int32_t flag;
        bool throws;
    };
    // 0x101 has low byte 1, so it passes. 0x100 and 0xFFFFFF00 are nonzero as a whole but have a
    // zero low byte, so they throw.
    for (const FlagCase& c : {FlagCase{1, false}, FlagCase{0x101, false}, FlagCase{0, true}, FlagCase{0x100, true},
                              FlagCase{static_cast<std::int32_t>(0xFFFFFF00u), true}})
    {
        try
        {
            // On success ThrowIfFalse returns its argument unchanged.
            EXPECT_EQ(ThrowIfFalse(c.flag), c.flag);
            EXPECT_FALSE(c.throws) << c.flag;
        }
        catch (const CDAEError& error)
        {
            EXPECT_TRUE(c.throws) << c.flag;
            EXPECT_EQ(error.Code(), -7400);
        }
    }

    int object = 0;
    EXPECT_NO_THROW(ThrowIfNull(static_cast<const void*>(&object)));
    try
    {
        ThrowIfNull(static_cast<const void*>(nullptr));
        FAIL() << "no throw";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7053);
    }
}

TEST(HostErrorHelpers, EveryCodeKeepsItsValueThroughA16BitResult)
{
    // The codes the module answers, as the host knows them.
    const std::int32_t codes[] = {0,     -1,    -333,  -7000, -7003, -7026, -7027, -7053, -7055, -7060,
                                  -7075, -7077, -7080, -7083, -7100, -7101, -7102, -7103, -7104, -7106,
                                  -7107, -7110, -7125, -7126, -7150, -7152, -7153, -7157, -7175, -7176,
                                  -7300, -7304, -7400, -7401, -9006, -9007, -9013, -9060};
    for (std::int32_t code : codes)
    {
        const HostResult16 narrow = NarrowResult(code);
        // Casting the 16-bit result back to 32 bits must sign-extend to the same code, so every
        // code listed lies within -32768..32767.
        EXPECT_EQ(static_cast<std::int32_t>(narrow), code);
    }
    // A code outside 16 bits keeps its low 16 bits.
    EXPECT_EQ(NarrowResult(0x12345), 0x2345);
}
