/*
 * Reads and writes the tool's audio files. Raw .f32 is little-endian float32 interleaved stereo,
 * with the byte order handled by hand so the result does not depend on the machine's byte order.
 * Off Windows, libsndfile reads any format it knows and writes 32-bit float WAV. The public
 * functions pick the format by the path's extension. Writing goes to a temporary file named after
 * the target and the process id; that file is renamed over the target only when both the write and
 * the close succeed, and is removed otherwise.
 */
#include "tools/zentrice-host/AudioFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sndfile.h>
#include <unistd.h>
#endif

namespace
{
bool HasExtension(const std::string& path, const char* extension)
{
    const std::size_t length = std::strlen(extension);
    // The path must be longer than the extension, so ".f32" alone does not count; only the path's
    // letters are folded to lower case, so the extension must be passed in lower case and
    // "OUT.F32" matches ".f32".
    if (path.size() <= length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        char c = path[path.size() - length + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i])
            return false;
    }
    return true;
}

std::string TemporaryNameFor(const std::string& path)
{
#ifdef _WIN32
    const unsigned long id = GetCurrentProcessId();
#else
    const unsigned long id = static_cast<unsigned long>(getpid());
#endif
    // The process id keeps two processes writing the same target from sharing a temporary, e.g.
    // "out.wav.partial-1234".
    return path + ".partial-" + std::to_string(id);
}

// Puts the finished temporary file in place of the target.
bool MoveIntoPlace(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    // std::rename replaces an existing target on POSIX; on Windows, MoveFileExA needs
    // MOVEFILE_REPLACE_EXISTING for the same effect.
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool ReadRawFloat(const std::string& path, AudioData& audio, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t got = 0;
    // Reads until fread returns 0; ferror then tells a read error from the end of the file.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = "cannot read " + path;
        return false;
    }
    // A frame is two channels of four bytes, so a 12-byte file is refused.
    if (bytes.size() % 8 != 0)
    {
        error = path + " is not a whole number of stereo float32 frames";
        return false;
    }
    audio.channels = 2;
    // A raw file carries no rate; 0 tells the caller to choose one.
    audio.rate = 0.0;
    audio.frames = static_cast<long>(bytes.size() / 8);
    audio.samples.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
    {
        const unsigned char* b = &bytes[i * 4];
        // Bytes are assembled least significant first, and memcpy then reinterprets the 32 bits as
        // a float.
        const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        std::memcpy(&audio.samples[i], &bits, 4);
    }
    return true;
}

// Writes to path; messages name shown, the file the user asked for.
bool WriteRawFloat(const std::string& path, const std::string& shown, const std::vector<float>& samples,
                   std::size_t count, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = "cannot create " + shown + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> bytes(count * 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &samples[i], 4);
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(bits >> (8 * k));
    }
    // An empty buffer counts as written, leaving a zero-length file.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close is checked too, because buffered data may fail to reach the file only at fclose.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        error = "cannot write " + shown;
        return false;
    }
    return true;
}

#ifndef _WIN32
bool ReadSoundFile(const std::string& path, AudioData& audio, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The channel check comes first, so the division never sees zero; the frame cap keeps frames
    // times channels at most 2^31 samples.
    if (info.channels < 1 || info.channels > 2 || info.frames < 0 ||
        info.frames > (sf_count_t(1) << 31) / info.channels)
    {
        sf_close(file);
        error = path + ": only mono or stereo files of fewer than 2^30 frames are supported";
        return false;
    }
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    // The buffer is zero-filled to frames times channels before libsndfile writes into it.
    audio.samples.assign(static_cast<std::size_t>(info.frames * info.channels), 0.0f);
    // A zero-frame file skips the read, and got is 0, which equals info.frames.
    const sf_count_t got = info.frames > 0 ? sf_readf_float(file, audio.samples.data(), info.frames) : 0;
    sf_close(file);
    if (got != info.frames)
    {
        error = "cannot read all frames of " + path;
        return false;
    }
    // frames is set only after every frame has been read.
    audio.frames = static_cast<long>(info.frames);
    return true;
}

bool WriteWav(const std::string& path, const std::string& shown, const std::vector<float>& samples, long frames,
              double rate, std::string& error)
{
    SF_INFO info{};
    info.channels = 2;
    // The rate is rounded to the nearest whole number: 44100.4 becomes 44100.
    info.samplerate = static_cast<int>(rate + 0.5);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        error = "cannot create " + shown + ": " + sf_strerror(nullptr);
        return false;
    }
    // Zero frames skip the write, and the file is still closed and checked.
    const sf_count_t written = frames > 0 ? sf_writef_float(file, samples.data(), frames) : 0;
    const bool closed = sf_close(file) == 0;
    if (written != frames || !closed)
    {
        error = "cannot write " + shown;
        return false;
    }
    return true;
}
#endif
} // namespace

bool IsRawFloatPath(const std::string& path)
{
    return HasExtension(path, ".f32");
}

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error)
{
    if (IsRawFloatPath(path))
        return ReadRawFloat(path, audio, error);
#ifdef _WIN32
    // The Windows build has no libsndfile, so only .f32 is read.
    error = "cannot read " + path + ": this build reads only .f32 files";
    return false;
#else
    return ReadSoundFile(path, audio, error);
#endif
}

bool CanWriteAudioPath(const std::string& path, std::string& error)
{
#ifdef _WIN32
    if (!IsRawFloatPath(path))
    {
        error = "cannot write " + path + ": this build writes only .f32 files";
        return false;
    }
#else
    // Off Windows, output is limited to .wav or .f32, even though reading accepts any libsndfile
    // format.
    if (!IsRawFloatPath(path) && !HasExtension(path, ".wav"))
    {
        error = "cannot write " + path + ": output must be .wav or .f32";
        return false;
    }
#endif
    return true;
}

bool WriteStereoAudioFile(const std::string& path, const std::vector<float>& samples, long frames, double rate,
                          std::string& error)
{
    if (!CanWriteAudioPath(path, error))
        return false;
    const bool raw = IsRawFloatPath(path);
    // samples must hold at least frames times two floats; any extra samples are ignored.
    if (frames < 0 || samples.size() < static_cast<std::size_t>(frames) * 2)
    {
        error = "internal error: fewer samples than frames to write";
        return false;
    }
    const std::string temporary = TemporaryNameFor(path);
    // The format was settled by extension in CanWriteAudioPath, so a path that is not .f32 is WAV
    // here.
    bool ok = false;
    if (raw)
        ok = WriteRawFloat(temporary, path, samples, static_cast<std::size_t>(frames) * 2, error);
#ifndef _WIN32
    else
        ok = WriteWav(temporary, path, samples, frames, rate, error);
#else
    (void)rate;
#endif
    // The move happens only after a complete write, so the target never holds a partial file.
    if (ok && !MoveIntoPlace(temporary, path))
    {
        error = "cannot put " + path + " in place of its temporary " + temporary;
        ok = false;
    }
    // After any failure, including a failed move, the temporary is removed; a failure to remove it
    // is ignored.
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}
