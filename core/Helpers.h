// Small numeric and string helpers shared across the framework, and the
// trace hooks.
#pragma once

// Host application identified from its product name; -1 until identified.
enum HostKind : int
{
    kHostUnidentified = -1,
    kHostUnknown = 0,
    kHostReaper = 1,
    kHostCubase = 3,
    kHostNuendo = 4,
    kHostCakewalk = 5,
    kHostFruity = 7,
    kHostSamplitude = 8,
    kHostMelodyne = 11,
    kHostVstManLib = 12,
    kHostAuLab = 13,
    kHostForte = 14,
    kHostChainer = 15,
    kHostAudition = 16,
    kHostOrion = 17,
    kHostSawStudio = 19,
    kHostLive = 21,
};

// 10^(dB / 20) in single precision; 0 at or below -20*log10(2^32) dB.
float DbToGain(float dB);

// Sample conversions of the processing path, n samples (nothing for n <= 0):
// exact widening, and narrowing rounded to nearest. The buffers must not
// overlap.
void CopyFloatToDouble(double* destination, const float* source, int n);
void CopyDoubleToFloat(float* destination, const double* source, int n);
// destination[i] += (float) source[i], the addition in single precision.
void AddDoubleToFloat(float* destination, const double* source, int n);

// Copies at most destinationSize - 1 characters of source and terminates
// (nothing when destinationSize <= 0); null reads as "".
void CopyText(char* destination, const char* source, int destinationSize);

// Truncation toward zero that never overflows: out-of-range values stick to
// the int range, NaN gives 0.
int TruncateToInt(double v);

// The whole number a display shows for v: v cut toward zero, except that a
// value within rounding of a whole number (1e-12 of its size, a few units
// in a double's last place) is that number: 1999.9999999999998 shows 2000.
int WholeNumberShown(double v);

// Whether a printed number ("-0.0", "+0", "0.00") holds digits and every
// one of them is 0: it shows zero, whatever sign it was printed with.
bool ShowsOnlyZeros(const char* number);

// Copies source with A-Z lowered, writing at most destinationSize bytes
// including the terminator (truncates; nothing when destinationSize <= 0).
void LowerCaseCopy(char* destination, const char* source, int destinationSize);

// Case-insensitive keyword search over the product name; kHostUnknown when
// no keyword matches.
HostKind IdentifyHost(const char* productName);

// Trace hooks. Release builds (NDEBUG) trace nothing. Debug builds format
// the message and hand it to the trace sink: by default one line on stderr
// when the environment sets ZENTRICE_TRACE, else nothing.
void TraceCall(const char* method, int line, const char* format, ...);
const char* TraceOpcodeName(int opcode);
// Receives each traced message with where it was traced (debug builds).
using TraceSink = void (*)(const char* where, int line, const char* message);
// Installs a sink (tests); null restores the default. The previous one.
TraceSink SetTraceSink(TraceSink sink);

// Host input we refuse (bad sizes, indexes, rates) and exceptions caught
// at the host edge, reported through the trace hook with the condition,
// file and line; silent in release builds. ZENTRICE_REFUSE_IF(c) is c, and
// traces "refused: c" when c holds.
#ifdef NDEBUG
#define ZENTRICE_REFUSE_IF(condition) (condition)
#define ZENTRICE_TRACE_CAUGHT() ((void)0)
#else
#define ZENTRICE_REFUSE_IF(condition)                                                                                  \
    ((condition) ? (TraceCall(__FILE__, __LINE__, "refused: %s", #condition), true) : false)
#define ZENTRICE_TRACE_CAUGHT() TraceCall(__FILE__, __LINE__, "refused: exception caught at the host edge")
#endif

// Local time as "YYYYmmdd HH:MM " followed by the capital letters of the
// time-zone name, in a static buffer (overwritten by the next call).
const char* TimestampText();
