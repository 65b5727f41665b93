/*
 * Collects the sample conversions and text routines the framework shares, the host lookup and the
 * trace plumbing. IdentifyHost lowers the product name with LowerCaseCopy and returns the kind of
 * the first table keyword found anywhere inside it. Trace messages go from TraceCall, empty under
 * NDEBUG, through one process-wide atomic sink pointer that starts at the stderr sink and that
 * SetTraceSink swaps. TimestampText reuses one static buffer, so each call overwrites what earlier
 * calls returned.
 */
#include "core/Helpers.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace
{
// Gains below 2^-32 are silence; computed once, in single precision.
const float kSilenceFloorDb = 20.0f * std::log10(4294967296.0f);

struct HostKeyword
{
    const char* keyword;
    HostKind kind;
};

// Search order: the first keyword found decides.
const HostKeyword kHostKeywords[] = {
    {"cubase", kHostCubase},     {"reaper", kHostReaper},         {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk}, {"samplitude", kHostSamplitude}, {"fruity", kHostFruity},
    {"live", kHostLive},         {"melodyne", kHostMelodyne},     {"vstmanlib", kHostVstManLib},
    {"aulab", kHostAuLab},       {"forte", kHostForte},           {"chainer", kHostChainer},
    {"audition", kHostAudition}, {"orion", kHostOrion},           {"sawstudio", kHostSawStudio},
};
} // namespace

// The floor is 20 * log10(2^32), about 192.66 dB, and dB * 0.05 is dB / 20: -20 dB gives 0.1,
// while -193 dB gives 0.
float DbToGain(float dB)
{
    if (dB > -kSilenceFloorDb)
        return std::pow(10.0f, dB * 0.05f);
    return 0.0f;
}

void CopyFloatToDouble(double* destination, const float* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i];
}

void CopyDoubleToFloat(float* destination, const double* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void AddDoubleToFloat(float* destination, const double* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] += static_cast<float>(source[i]);
}

// The loop stops at the source's end or one byte before the limit: destinationSize 4 and "hello"
// give "hel".
void CopyText(char* destination, const char* source, int destinationSize)
{
    if (!destination || destinationSize <= 0)
        return;
    int i = 0;
    if (source)
    {
        for (; i < destinationSize - 1 && source[i]; ++i)
            destination[i] = source[i];
    }
    destination[i] = '\0';
}

// The range checks come before the cast because converting an out-of-range double to int is
// undefined; INT_MAX is exact as a double. Examples: 3e9 gives INT_MAX, -2.7 gives -2.
int TruncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int WholeNumberShown(double v)
{
    constexpr double kRounding = 1e-12;
    const double nearest = std::round(v);
    // The tolerance scales with |v|, so 0 matches only exactly; -0.9999999999999999 lies within it
    // of -1 and shows -1 instead of truncating to 0, while 2.5 shows 2.
    return TruncateToInt(std::fabs(v - nearest) <= kRounding * std::fabs(v) ? nearest : v);
}

// Signs, points, exponents and other characters are skipped; the first nonzero digit ends the
// scan. "-0.00" is true, while "-" and null hold no digit and are false.
bool ShowsOnlyZeros(const char* number)
{
    bool digits = false;
    for (const char* c = number ? number : ""; *c; ++c)
    {
        if (*c >= '1' && *c <= '9')
            return false;
        digits = digits || *c == '0';
    }
    return digits;
}

void LowerCaseCopy(char* destination, const char* source, int destinationSize)
{
    if (!destination || destinationSize <= 0)
        return;
    int i = 0;
    if (source)
    {
        for (; i < destinationSize - 1 && source[i]; ++i)
        {
            const char c = source[i];
            // Only ASCII A-Z change; every other byte, including non-ASCII ones, is copied as is.
            destination[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    destination[i] = '\0';
}

HostKind IdentifyHost(const char* productName)
{
    if (!productName)
        return kHostUnknown;
    const std::size_t length = std::strlen(productName);
    // The length must fit an int for LowerCaseCopy; the string has room for every character plus
    // the terminator, so nothing is cut.
    if (length >= static_cast<std::size_t>(INT_MAX))
        return kHostUnknown;
    std::string lower(length + 1, '\0');
    LowerCaseCopy(&lower[0], productName, static_cast<int>(lower.size()));
    for (const HostKeyword& entry : kHostKeywords)
    {
        // Plain substring search: a keyword inside a longer word also matches, and a name holding
        // two keywords gets the earlier entry's kind.
        if (std::strstr(lower.c_str(), entry.keyword))
            return entry.kind;
    }
    return kHostUnknown;
}

namespace
{
void StderrSink(const char* where, int line, const char* message)
{
    // Read once, at the first trace, so setting the variable later in the process has no effect.
    static const bool wanted = std::getenv("ZENTRICE_TRACE") != nullptr;
    if (wanted)
        std::fprintf(stderr, "%s:%d: %s\n", where ? where : "", line, message ? message : "");
}

std::atomic<TraceSink> gTraceSink{&StderrSink};
} // namespace

TraceSink SetTraceSink(TraceSink sink)
{
    // Null maps to the default, so TraceCall never loads a null sink.
    return gTraceSink.exchange(sink ? sink : &StderrSink);
}

#ifdef NDEBUG
void TraceCall(const char*, int, const char*, ...)
{
}
#else
void TraceCall(const char* method, int line, const char* format, ...)
{
    char message[256];
    std::va_list args;
    va_start(args, format);
    // vsnprintf cuts longer messages to 255 characters plus the terminator.
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    gTraceSink.load()(method, line, message);
}
#endif

const char* TraceOpcodeName(int)
{
    // Every opcode gives "".
    return "";
}

const char* TimestampText()
{
    static char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &now) == 0;
#else
    const bool ok = localtime_r(&now, &local) != nullptr;
#endif
    text[0] = '\0';
    if (!ok)
        return text;

    // The reentrant localtime variants fill a local tm; on failure the empty string is returned.
    std::size_t used = std::strftime(text, sizeof(text), "%Y%m%d %H:%M ", &local);
    char zone[64];
    if (std::strftime(zone, sizeof(zone), "%Z", &local) == 0)
        zone[0] = '\0';
    // Only the capital letters of the zone name are kept, leaving room for the terminator:
    // "Central European Time" adds "CET".
    for (const char* c = zone; *c && used + 1 < sizeof(text); ++c)
    {
        if (*c >= 'A' && *c <= 'Z')
            text[used++] = *c;
    }
    text[used] = '\0';
    return text;
}
