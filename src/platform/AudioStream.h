// Reads the game's sound files: Ogg Vorbis (.ogg, through libvorbisfile) and PCM WAV (.wav, 8 or 16
// bit), as 16-bit interleaved samples. Music is streamed a piece at a time (Read, Rewind to loop);
// effects are decoded whole (DecodeFile). Only mono and stereo files are accepted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lf {

// A decoded clip: interleaved 16-bit samples.
struct PcmClip {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

class AudioStream {
public:
    // Opens a file by its extension (.ogg or .wav); null with *error saying why it cannot be read.
    static std::unique_ptr<AudioStream> Open(const std::filesystem::path& file, std::string* error);
    // The whole file; nothing with *error on failure.
    static std::optional<PcmClip> DecodeFile(const std::filesystem::path& file, std::string* error);

    virtual ~AudioStream() = default;
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    // Frames in the whole file (a frame is one sample per channel).
    int64_t TotalFrames() const { return totalFrames_; }

    // Decodes up to maxFrames frames into out (maxFrames * Channels() samples). Returns the frames
    // written: 0 at the end of the file, -1 when the data is damaged (*error says how).
    virtual long Read(int16_t* out, long maxFrames, std::string* error) = 0;
    // Back to the first frame; false when the file cannot seek.
    virtual bool Rewind() = 0;

protected:
    int sampleRate_ = 0;
    int channels_ = 0;
    int64_t totalFrames_ = 0;
};

}  // namespace lf
