// Audio files of zentrice-host: raw little-endian float32 interleaved stereo
// (".f32") in every build, WAV and what else libsndfile reads in the Linux
// build.
#pragma once

#include <string>
#include <vector>

struct AudioData
{
    int channels = 0;           // 1 or 2
    double rate = 0.0;          // 0 when the file does not say (.f32)
    std::vector<float> samples; // interleaved, frames * channels
    long frames = 0;
};

// False with a one-line message when the file cannot be read, is not audio,
// or holds other than one or two channels.
bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error);

// Writes interleaved stereo samples (".f32", or a 32-bit float WAV for
// ".wav"). The file is written under a temporary name beside the target and
// renamed when complete, so a failure leaves no output behind.
bool WriteStereoAudioFile(const std::string& path, const std::vector<float>& samples, long frames, double rate,
                          std::string& error);

// False with a message when this build cannot write the path's format
// (checked before any work, so nothing is processed in vain).
bool CanWriteAudioPath(const std::string& path, std::string& error);

// True when the path names a raw float32 file.
bool IsRawFloatPath(const std::string& path);
