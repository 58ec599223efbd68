// The OpenAL sound output on OpenAL Soft's silent device (the tests run with ALSOFT_DRIVERS=null):
// shipped clips play, a clip that cannot be loaded is logged once and the others go on, the song
// streams and loops, pauses, and its fade-out ends it. With no device at all Open gives null and the
// game stays silent instead of failing.
#ifdef LF_HAVE_GL

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/game/OpenAlAudio.h"
#include "platform/Log.h"

namespace lf {
namespace {

TEST(AudioOpenAlTest, EffectsPlayAndABrokenClipStaysSilentAlone) {
    auto audio = OpenAlAudio::Open();
    if (!audio) GTEST_SKIP() << "no OpenAL device (set ALSOFT_DRIVERS=null)";
    LogCapture log;
    audio->PlayOneShot("building_click");
    audio->PlayOneShot("no_such_clip");
    audio->PlayOneShot("building_click", 0.5f, 1.2f);
    audio->PlayOneShot("no_such_clip");
    audio->PlayOneShot("coin");
    audio->PlayOneShot("");
    EXPECT_EQ(audio->oneShotsPlayed(), 3);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("cannot be loaded"));
    EXPECT_TRUE(log.Contains("no_such_clip.ogg"));
    // A burst of one effect (many units arriving at once) never fails.
    for (int i = 0; i < 100; ++i) audio->PlayOneShot("avatar_attack");
    EXPECT_EQ(audio->oneShotsPlayed(), 103);
}

TEST(AudioOpenAlTest, TheSongStreamsPausesAndFadesOut) {
    auto audio = OpenAlAudio::Open();
    if (!audio) GTEST_SKIP() << "no OpenAL device (set ALSOFT_DRIVERS=null)";
    LogCapture log;
    audio->PlayMusic("no_such_song");
    EXPECT_FALSE(audio->IsMusicPlaying());
    EXPECT_TRUE(log.Contains("no_such_song.ogg"));

    audio->PlayMusic("music_menu", 0.8f, 0.5f);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->CurrentMusic(), "music_menu");
    // Let the device play a little over one queue of pieces while the frames refill it.
    for (int i = 0; i < 90; ++i) {
        audio->Update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->musicUnderruns(), 0);
    audio->PauseAll();
    EXPECT_FALSE(audio->IsMusicPlaying());
    audio->PlayOneShot("coin");
    EXPECT_EQ(audio->oneShotsPlayed(), 0) << "nothing starts while paused";
    audio->ResumeAll();
    EXPECT_TRUE(audio->IsMusicPlaying());
    audio->StopMusic(0.5f);
    for (int i = 0; i < 40; ++i) audio->Update(1.0f / 60);
    EXPECT_FALSE(audio->IsMusicPlaying()) << "the fade-out ends the song";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace lf

#endif  // LF_HAVE_GL
