// Ogg Vorbis and WAV reading.
#include "platform/AudioStream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lf {
namespace {

// Reads Ogg Vorbis and WAV files behind one interface of 16-bit interleaved frames.
// AudioStream::Open picks the reader by extension, lets it parse the headers, then checks the
// channel count and sample rate for both kinds. OggStream decodes from the file as Read is called,
// while WavStream converts the whole file when opened and Read only copies from memory. DecodeFile
// runs on top of Open and calls Read until it returns 0.
std::string VorbisError(int code) {
    switch (code) {
        case OV_EREAD:
            return "the file cannot be read";
        case OV_ENOTVORBIS:
            return "not an Ogg Vorbis file";
        case OV_EVERSION:
            return "unsupported Vorbis version";
        case OV_EBADHEADER:
            return "damaged Vorbis header";
        case OV_EFAULT:
            return "decoder fault";
        case OV_EBADLINK:
            return "damaged Ogg stream";
        default:
            return "damaged Ogg Vorbis data (code " + std::to_string(code) + ")";
    }
}

class OggStream : public AudioStream {
public:
    ~OggStream() override {
        // vf_ may be cleared only after a successful ov_fopen; the flag also covers an OpenFile
        // that fails later, at ov_info.
        if (open_) ov_clear(&vf_);
    }
    bool OpenFile(const std::filesystem::path& file, std::string* error) {
        const int rc = ov_fopen(file.string().c_str(), &vf_);
        if (rc != 0) {
            if (error) *error = VorbisError(rc);
            return false;
        }
        open_ = true;
        const vorbis_info* vi = ov_info(&vf_, -1);
        if (!vi) {
            if (error) *error = "no Vorbis stream";
            return false;
        }
        sampleRate_ = static_cast<int>(vi->rate);
        channels_ = vi->channels;
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // ov_pcm_total is negative when the length cannot be known, as in a file that cannot seek;
        // such a file counts as 0 frames but can still be read.
        totalFrames_ = total > 0 ? total : 0;
        return true;
    }
    long Read(int16_t* out, long maxFrames, std::string* error) override {
        // Two bytes per sample: 4096 stereo frames ask for 16384 bytes.
        const long bytesWanted = maxFrames * channels_ * 2;
        long got = 0;
        // ov_read usually hands over less than it is asked for, so the loop goes on until out is
        // full or the stream ends. A short result therefore means the end is near, not an error.
        while (got < bytesWanted) {
            int section = 0;
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
            const long n = ov_read(&vf_, reinterpret_cast<char*>(out) + got,
                                   static_cast<int>(bytesWanted - got), 0, 2, 1, &section);
            if (n == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
            if (n < 0) {
                if (error) *error = VorbisError(static_cast<int>(n));
                // Frames already decoded in this call are given up, since the result can carry
                // either a count or an error.
                return -1;
            }
            if (n == 0) break;
            const vorbis_info* vi = ov_info(&vf_, section);
            // An Ogg file may chain several streams with different formats. The caller sized its
            // buffer and set its playback by the first one, so a change of channels or rate ends
            // the reading.
            if (vi && (vi->channels != channels_ || static_cast<int>(vi->rate) != sampleRate_)) {
                if (error) *error = "the stream changes its format midway";
                return -1;
            }
            got += n;
        }
        return got / (channels_ * 2);
    }
    bool Rewind() override { return ov_pcm_seek(&vf_, 0) == 0; }

private:
    OggVorbis_File vf_{};
    bool open_ = false;
};

class WavStream : public AudioStream {
public:
    bool OpenFile(const std::filesystem::path& file, std::string* error) {
        std::ifstream f(file, std::ios::binary);
        if (!f) {
            if (error) *error = "the file cannot be read";
            return false;
        }
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The header takes 12 bytes: "RIFF", a 4-byte size that is not used here, and "WAVE".
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
            if (error) *error = "not a WAV file";
            return false;
        }
        // WAV numbers are little-endian. Each byte passes through uint8_t because a signed char
        // would extend its sign: the bytes 0x44 0xAC give 0xAC44, which is 44100.
        auto u16 = [&](size_t o) {
            return static_cast<uint16_t>(static_cast<uint8_t>(bytes[o]) | static_cast<uint8_t>(bytes[o + 1])
                                                                              << 8);
        };
        auto u32 = [&](size_t o) {
            return static_cast<uint32_t>(u16(o)) | static_cast<uint32_t>(u16(o + 2)) << 16;
        };
        int bits = 0;
        bool haveFormat = false;
        const char* data = nullptr;
        size_t dataSize = 0;
        // Walks the chunks, each a 4-byte name and a 4-byte size before its body. Unknown chunks
        // are skipped, and samples are converted only after the loop, so the format may stand
        // after the data.
        for (size_t pos = 12; pos + 8 <= bytes.size();) {
            size_t size = u32(pos + 4);
            const size_t body = pos + 8;
            // A chunk that claims more than the file holds is cut to what is there, which keeps
            // later reads inside bytes. The loop condition ensures that body is not past the end.
            size = std::min(size, bytes.size() - body);
            // The fields read below reach up to byte 15 of the body, hence the minimum of 16.
            if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && size >= 16) {
                // Format tag 1 is plain PCM.
                if (u16(body) != 1) {
                    if (error) *error = "only PCM WAV files are read";
                    return false;
                }
                channels_ = u16(body + 2);
                sampleRate_ = static_cast<int>(u32(body + 4));
                bits = u16(body + 14);
                haveFormat = true;
            } else if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
                data = bytes.data() + body;
                dataSize = size;
            }
            // Chunks are padded to an even length: a body of 5 bytes moves pos on by 6.
            pos = body + size + (size & 1);
        }
        if (!haveFormat || !data || sampleRate_ <= 0 || channels_ <= 0 || (bits != 8 && bits != 16)) {
            if (error) *error = "a WAV file without 8- or 16-bit PCM data";
            return false;
        }
        const size_t count = dataSize / static_cast<size_t>(bits / 8);
        samples_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                samples_[i] =
                    static_cast<int16_t>((static_cast<int>(static_cast<uint8_t>(data[i])) - 128) * 256);
            } else {
                const auto lo = static_cast<uint8_t>(data[2 * i]), hi = static_cast<uint8_t>(data[2 * i + 1]);
                samples_[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
            }
        }
        // Drops an incomplete last frame, so 7 stereo samples become 6. Read relies on whole
        // frames.
        samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
        totalFrames_ = static_cast<int64_t>(samples_.size() / static_cast<size_t>(channels_));
        return true;
    }
    long Read(int16_t* out, long maxFrames, std::string*) override {
        const size_t ch = static_cast<size_t>(channels_);
        const size_t left = samples_.size() / ch - pos_;
        // A negative maxFrames is raised to 0 before the cast, which would otherwise turn it into
        // a huge count. pos_ counts frames, not samples.
        const size_t n = std::min(left, static_cast<size_t>(std::max(0L, maxFrames)));
        std::memcpy(out, samples_.data() + pos_ * ch, n * ch * sizeof(int16_t));
        pos_ += n;
        return static_cast<long>(n);
    }
    bool Rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::vector<int16_t> samples_;
    size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<AudioStream> AudioStream::Open(const std::filesystem::path& file, std::string* error) {
    std::string ext = file.extension().string();
    // Lower-casing lets ".OGG" and ".Wav" match. The character is taken as unsigned because
    // tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    std::unique_ptr<AudioStream> stream;
    if (ext == ".ogg") {
        auto ogg = std::make_unique<OggStream>();
        if (!ogg->OpenFile(file, error)) return nullptr;
        stream = std::move(ogg);
    } else if (ext == ".wav") {
        auto wav = std::make_unique<WavStream>();
        if (!wav->OpenFile(file, error)) return nullptr;
        stream = std::move(wav);
    } else {
        if (error) *error = "unknown sound file type \"" + ext + "\"";
        return nullptr;
    }
    if (stream->Channels() != 1 && stream->Channels() != 2) {
        if (error) *error = std::to_string(stream->Channels()) + " channels (only mono and stereo play)";
        return nullptr;
    }
    if (stream->SampleRate() < 1000 || stream->SampleRate() > 192000) {
        if (error) *error = "sample rate " + std::to_string(stream->SampleRate()) + " Hz out of range";
        return nullptr;
    }
    return stream;
}

std::optional<PcmClip> AudioStream::DecodeFile(const std::filesystem::path& file, std::string* error) {
    std::unique_ptr<AudioStream> s = Open(file, error);
    if (!s) return std::nullopt;
    PcmClip clip;
    clip.sampleRate = s->SampleRate();
    clip.channels = s->Channels();
    const size_t ch = static_cast<size_t>(clip.channels);
    // TotalFrames only sizes the first allocation; when it is 0 the vector grows as pieces arrive.
    clip.samples.reserve(static_cast<size_t>(std::max<int64_t>(0, s->TotalFrames())) * ch);
    std::vector<int16_t> chunk(4096 * ch);
    for (;;) {
        const long n = s->Read(chunk.data(), 4096, error);
        // Damage anywhere discards the whole clip, including the pieces already decoded.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        clip.samples.insert(clip.samples.end(), chunk.begin(),
                            chunk.begin() + static_cast<long>(static_cast<size_t>(n) * ch));
    }
    // Open accepts a well-formed file without samples, so an empty sound is turned into a failure
    // here.
    if (clip.samples.empty()) {
        if (error) *error = "the file holds no sound";
        return std::nullopt;
    }
    return clip;
}

}  // namespace lf
