// From the compressor's parameter values to the values its engine takes.
// Each is computed in double precision from the parameter's value rounded to
// float, and handed over as float. The attack and release values depend on
// the sample rate: re-run them whenever the rate changes.
#pragma once

namespace Zentrice
{

// The compressor's parameter indices.
enum CompressorParam
{
    kCompressorOnOff = 0,
    kCompressorInputGain,  // dB
    kCompressorOutputGain, // dB
    kCompressorThreshold,  // dB
    kCompressorRatio,      // r = 1 - 1/ratio: 0 is 1:1, 0.99 is 100:1
    kCompressorAttack,     // ms
    kCompressorRelease,    // s
    kCompressorMeterSource,
    kCompressorParamCount
};

// Linear gain 10^(dB/20) (input and output gain; no lower limit).
float CompressorGainFromDb(double db);
// Threshold in the engine's unit of dB/64.
float CompressorThresholdFromDb(double db);
// Ratio factor R = r/2 of the ratio parameter r.
float CompressorRatioFactor(double r);
// Attack coefficient -exp(-1 / (ms/1000 * rate)). A time or rate that gives
// no positive product (zero, negative, NaN) counts as an instant attack
// (-0), so the coefficient always stays within the stable range [-1, 0].
float CompressorAttackCoefficient(double milliseconds, double sampleRate);
// Release multiplier exp(-1 / (s * rate)); 0 (instant) where the product is
// not positive, so it always stays within [0, 1].
float CompressorReleaseMultiplier(double seconds, double sampleRate);

} // namespace Zentrice
