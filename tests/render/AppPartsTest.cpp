// The desktop game's parts that need no window: its command line, the fonts, and the sound output.
#ifdef LF_HAVE_GL

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game/AppOptions.h"
#include "app/game/OpenAlAudio.h"
#include "render/gl/FontAtlas.h"

namespace lf {
namespace {

TEST(AppOptions, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string errorPart;
    };
    const std::vector<Case> cases = {
        {{}, true, ""},
        {{"--level", "a.json", "--windowed", "720x1280", "--data-dir", "/tmp/x"}, true, ""},
        {{"--screenshot", "o.png", "--level", "a.json", "--at", "12.5", "--actions", "b.json"}, true, ""},
        {{"--screenshot", "o.png", "--at", "3"}, false, "need --level"},
        {{"--windowed", "big"}, false, "WxH"},
        {{"--windowed", "8x8"}, false, "WxH"},
        {{"--at", "-1"}, false, "seconds"},
        {{"--level"}, false, "needs a file"},
        {{"--bogus"}, false, "unknown argument --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        std::string error;
        auto o = ParseAppOptions(c.args, &error);
        EXPECT_EQ(o.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
    auto o = ParseAppOptions({"--windowed", "720x1280", "--at", "12.5", "--msaa", "0"}, nullptr);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_DOUBLE_EQ(o->at, 12.5);
    EXPECT_EQ(o->msaa, 0);
    // Portrait 9:16 by default.
    AppOptions defaults;
    EXPECT_EQ(defaults.windowWidth * 16, defaults.windowHeight * 9);
    std::string error = "x";
    EXPECT_FALSE(ParseAppOptions({"--help"}, &error));
    EXPECT_TRUE(error.empty());
}

// Latin from the sans face, Chinese from the CJK face (found by language), icons for <sprite=N>, and
// a code point no font has falls back to "?".
TEST(FontAtlas, FindsLatinAndChineseGlyphs) {
    FontAtlas atlas;
    if (!atlas.Init()) GTEST_SKIP() << "no fonts installed";
    const Glyph a = atlas.GetGlyph(U'A');
    EXPECT_TRUE(a.valid);
    EXPECT_GT(a.width, 5);
    EXPECT_GT(a.advance, 10);
    FontFile cjk = FontAtlas::Find("sans-serif:lang=zh-cn");
    if (cjk.path.find("CJK") != std::string::npos) {
        const Glyph win = atlas.GetGlyph(U'\u80DC');
        EXPECT_TRUE(win.valid);
        EXPECT_GT(win.width, 20) << "a full-width character, not the fallback mark";
    }
    const Glyph coin = atlas.GetIcon(0), crown = atlas.GetIcon(1);
    EXPECT_TRUE(coin.valid && crown.valid);
    EXPECT_NE(coin.u0, crown.u0);
    const Glyph question = atlas.GetGlyph(U'?');
    const Glyph none = atlas.GetGlyph(U'\U0010FFFD');
    EXPECT_EQ(none.u0, question.u0);
    EXPECT_TRUE(atlas.dirty());
}

TEST(Sound, ClipsAreMadeFromTheirNames) {
    const char* names[] = {"building_click", "building_connect", "building_cut", "error", "building_gained",
                           "building_lost",  "avatar_attack",    "avatar_die",   "loss",  "coin",
                           "power_up",       "hand_clap",        "something_new"};
    std::vector<std::vector<int16_t>> clips;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        std::vector<int16_t> pcm = SynthesizeClip(n, OpenAlAudio::kSampleRate, false);
        ASSERT_GT(pcm.size(), static_cast<size_t>(OpenAlAudio::kSampleRate / 50)) << "at least 20 ms";
        EXPECT_LT(pcm.size(), static_cast<size_t>(OpenAlAudio::kSampleRate * 2)) << "effects are short";
        int peak = 0;
        for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 2000) << "audible";
        clips.push_back(std::move(pcm));
    }
    for (size_t i = 0; i < clips.size(); ++i)
        for (size_t j = i + 1; j < clips.size(); ++j)
            EXPECT_NE(clips[i], clips[j]) << names[i] << " / " << names[j];
    std::vector<int16_t> song = SynthesizeClip("theme", OpenAlAudio::kSampleRate, true);
    EXPECT_GE(song.size(), static_cast<size_t>(OpenAlAudio::kSampleRate * 15));
}

// With OpenAL Soft's silent driver (the test environment sets ALSOFT_DRIVERS=null) the backend opens
// and plays; with no device at all Open gives null and the game stays silent instead of failing.
TEST(Sound, OpenAlBackendPlaysOnTheSilentDevice) {
    auto audio = OpenAlAudio::Open();
    if (!audio) GTEST_SKIP() << "no OpenAL device (set ALSOFT_DRIVERS=null)";
    audio->PlayOneShot("building_click");
    audio->PlayOneShot("building_click", 0.5f, 1.2f);
    audio->PlayOneShot("");
    EXPECT_EQ(audio->oneShotsPlayed(), 2);
    audio->PlayMusic("theme", 0.8f, 1.0f);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->CurrentMusic(), "theme");
    audio->PauseAll();
    EXPECT_FALSE(audio->IsMusicPlaying());
    audio->PlayOneShot("coin");
    EXPECT_EQ(audio->oneShotsPlayed(), 2) << "nothing starts while paused";
    audio->ResumeAll();
    audio->StopMusic(0.5f);
    for (int i = 0; i < 40; ++i) audio->Update(1.0f / 60);
    EXPECT_FALSE(audio->IsMusicPlaying()) << "the fade-out ends the song";
}

}  // namespace
}  // namespace lf

#endif  // LF_HAVE_GL
