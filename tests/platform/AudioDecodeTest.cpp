// The shipped clips decode as the game needs them (rate, channels, length, no clipping, songs that
// loop without a click), and clips that cannot be loaded are reported once, by file, while the rest
// still load.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/Audio.h"
#include "platform/AudioClipLoader.h"
#include "platform/AudioStream.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// Checks sound files at two levels. The first tests decode each .ogg in the game's audio folder
// and hold it to limits on level, length and loop seam. The rest drive AudioClipLoader and
// AudioStream on small files they write themselves. For those the fixture points Resources at a
// fresh temporary folder, so a test writes its files before loading them, and a real clip has to
// come from LF_SOURCE_DATA_DIR.
constexpr double kPeakLimit = 0.8913;  // -1 dBFS

// Sorted because directory_iterator gives entries in no set order; the checks then run in the same
// order everywhere.
std::vector<fs::path> ShippedClips() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(Resources::DataDir() / "audio"))
        if (e.path().extension() == ".ogg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Channels are interleaved, so frame 3, channel 1 of a stereo clip is samples[7]. Dividing by
// 32768 maps -32768 to -1. The caller keeps frame below Frames().
double Sample(const PcmClip& c, size_t frame, int channel) {
    return c.samples[frame * static_cast<size_t>(c.channels) + static_cast<size_t>(channel)] / 32768.0;
}

TEST(AudioDecodeTest, EveryShippedClipDecodesCleanly) {
    const auto files = ShippedClips();
    // Without a minimum, an empty folder would let the loop below pass with nothing checked.
    ASSERT_GE(files.size(), 20u);
    int songs = 0;
    uintmax_t bytes = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        bytes += fs::file_size(f);
        std::string error;
        auto clip = AudioStream::DecodeFile(f, &error);
        ASSERT_TRUE(clip.has_value()) << error;
        EXPECT_EQ(clip->sampleRate, 32000);
        const bool music = f.stem().string().rfind("music_", 0) == 0;
        double peak = 0;
        for (int16_t s : clip->samples) peak = std::max(peak, std::fabs(s / 32768.0));
        EXPECT_LT(peak, kPeakLimit) << "peaks stay below -1 dBFS";
        EXPECT_GT(peak, 0.05) << "audible";
        if (music) {
            ++songs;
            EXPECT_EQ(clip->channels, 2);
            EXPECT_GE(clip->Seconds(), 60.0);
        } else {
            EXPECT_EQ(clip->channels, 1);
            EXPECT_LT(clip->Seconds(), 4.0) << "effects are short";
            // 0.002 of full scale is 65.5, so the last sample may be at most 65 either way from
            // zero; a larger one could end in a click.
            EXPECT_LT(std::fabs(Sample(*clip, clip->Frames() - 1, 0)), 0.002) << "fades out to silence";
        }
    }
    EXPECT_GE(songs, 3);
    EXPECT_LT(bytes, 3u * 1024 * 1024) << "the sound of the game stays small";
}

TEST(AudioDecodeTest, SongsLoopWithoutAClick) {
    for (const fs::path& f : ShippedClips()) {
        if (f.stem().string().rfind("music_", 0) != 0) continue;
        SCOPED_TRACE(f.filename().string());
        auto clip = AudioStream::DecodeFile(f, nullptr);
        ASSERT_TRUE(clip.has_value());
        const size_t n = clip->Frames();
        // The step from the last sample back to the first is no bigger than a step inside the song:
        // compare it with the largest of 1000 ordinary steps spread over the file.
        double ordinary = 0;
        for (size_t k = 1; k <= 1000; ++k) {
            // i must stay below n - 1 because i + 1 is read too. With n = 1920000, k = 1 gives
            // 1918 and k = 1000 gives 1918079. Multiplying before dividing keeps the spread even.
            const size_t i = k * (n - 2) / 1001;
            for (int ch = 0; ch < clip->channels; ++ch)
                ordinary = std::max(ordinary, std::fabs(Sample(*clip, i + 1, ch) - Sample(*clip, i, ch)));
        }
        for (int ch = 0; ch < clip->channels; ++ch) {
            const double seam = std::fabs(Sample(*clip, 0, ch) - Sample(*clip, n - 1, ch));
            // The fixed bound holds loud songs, whose ordinary steps may be large; the next check
            // holds quiet ones, where a step of 0.02 would still stand out.
            EXPECT_LT(seam, 0.02) << "channel " << ch;
            EXPECT_LE(seam, ordinary) << "channel " << ch;
            EXPECT_LT(std::fabs(Sample(*clip, 0, ch)), 0.02) << "starts at a quiet sample";
        }
    }
}

class AudioLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lf_audio_loader_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "audio");
        Resources::SetDataDir(dir);
    }
    void TearDown() override {
        Resources::SetDataDir({});
        fs::remove_all(dir);
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test opens it.
        std::ofstream(dir / "audio" / name, std::ios::binary) << bytes;
    }
    // A 16-bit stereo PCM WAV of the given frames.
    static std::string Wav(const std::vector<int16_t>& interleaved, int rate) {
        // RIFF numbers are little-endian: 22050 is 0x5622 and becomes 22 56 00 00.
        auto u32 = [](uint32_t v) {
            return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        std::string data;
        for (int16_t s : interleaved) data += u16(static_cast<uint16_t>(s));
        // 36 counts the bytes between the RIFF size field and the samples: WAVE 4, the fmt chunk
        // 24, the data header 8. A stereo frame is 2 x 2 = 4 bytes, hence rate * 4 bytes a second.
        return "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) +
               u16(2) + u32(static_cast<uint32_t>(rate)) + u32(static_cast<uint32_t>(rate * 4)) + u16(4) +
               u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    }
    fs::path dir;
};

TEST_F(AudioLoaderTest, AClipThatCannotBeLoadedIsLoggedOnceAndTheOthersStillLoad) {
    WriteFile("broken.ogg", std::string(4000, 'x'));
    WriteFile("good.wav", Wav({100, -100, 2000, -2000, 32767, -32768}, 22050));
    // Most of a real clip: the header is fine, the data ends early.
    {
        std::ifstream in(fs::path(LF_SOURCE_DATA_DIR) / "audio" / "victory.ogg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u);
        WriteFile("cut_short.ogg", bytes.substr(0, bytes.size() * 7 / 10));
    }
    AudioClipLoader loader;
    LogCapture log;
    EXPECT_FALSE(loader.LoadClip("broken").has_value());
    EXPECT_FALSE(loader.OpenStream("broken"));
    EXPECT_FALSE(loader.LoadClip("missing").has_value());
    // Three failed calls, two lines: LoadClip and OpenStream share the record of failed clips, so
    // the second try at broken is silent.
    ASSERT_EQ(log.Lines().size(), 2u) << "one line per clip, however often it is asked for";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot be loaded from"));
    EXPECT_NE(log.Lines()[0].text.find("broken.ogg"), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[1].text.find("missing.ogg"), std::string::npos) << log.Lines()[1].text;
    EXPECT_TRUE(loader.HasFailed("broken"));

    auto good = loader.LoadClip("good");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->sampleRate, 22050);
    EXPECT_EQ(good->channels, 2);
    EXPECT_EQ(good->samples, (std::vector<int16_t>{100, -100, 2000, -2000, 32767, -32768}));

    // A cut file plays what it has.
    auto partial = loader.LoadClip("cut_short");
    ASSERT_TRUE(partial.has_value());
    EXPECT_GT(partial->Frames(), 1000u);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AudioLoaderTest, AStreamLoopsByRewinding) {
    std::vector<int16_t> frames;
    for (int i = 0; i < 300; ++i)
        frames.insert(frames.end(), {static_cast<int16_t>(i), static_cast<int16_t>(-i)});
    WriteFile("loop.wav", Wav(frames, 8000));
    AudioClipLoader loader;
    auto s = loader.OpenStream("loop");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->TotalFrames(), 300);
    std::vector<int16_t> buf(2 * 256);
    // Read counts frames, not samples. Of 300 frames the first call takes 256, the second the 44
    // left, and the third gets 0: the stream does not wrap by itself.
    EXPECT_EQ(s->Read(buf.data(), 256, nullptr), 256);
    EXPECT_EQ(s->Read(buf.data(), 256, nullptr), 44);
    EXPECT_EQ(s->Read(buf.data(), 256, nullptr), 0);
    ASSERT_TRUE(s->Rewind());
    EXPECT_EQ(s->Read(buf.data(), 2, nullptr), 2);
    // Frame 1 again. The second read had left 257 here, so 1 shows that reading restarted at the
    // beginning.
    EXPECT_EQ(buf[2], 1);
    EXPECT_EQ(buf[3], -1);
}

TEST_F(AudioLoaderTest, UnusableFilesSayWhy) {
    struct Case {
        std::string file, bytes, reason;
    };
    // The extension decides which format is expected, and the rows fail for different reasons:
    // b.wav has RIFF and WAVE in place but no fmt chunk.
    const Case cases[] = {
        {"a.ogg", "OggS but not really", "not an Ogg Vorbis file"},
        {"b.wav", "RIFF....WAVEjunk", "8- or 16-bit PCM"},
        {"c.wav", "not a riff file", "not a WAV file"},
        {"d.mp3", "ID3", "unknown sound file type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, c.bytes);
        std::string error;
        EXPECT_FALSE(AudioStream::DecodeFile(dir / "audio" / c.file, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace lf
