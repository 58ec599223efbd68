// Audio and haptics outputs: the silent backends keep state and record calls; switched-off haptics
// never reach the backend; clip files are looked up only inside the data folder.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Audio.h"
#include "platform/Haptics.h"

namespace lf {
namespace {

TEST(AudioHapticsTest, NullAudioRecordsCallsAndKeepsMusicState) {
    auto owned = std::make_unique<NullAudioBackend>();
    NullAudioBackend* audio = owned.get();
    Audio::SetBackend(std::move(owned));
    Audio::PlayOneShot("coin", 0.5f, 1.2f);
    Audio::Backend().PlayMusic("song_1", 0.8f, 0.2f);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->CurrentMusic(), "song_1");
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.8f);
    audio->SetMusicVolume(3);  // clamped
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 1.0f);
    audio->PauseAll();
    EXPECT_FALSE(audio->IsMusicPlaying());
    audio->ResumeAll();
    audio->StopMusic(0.2f);
    EXPECT_FALSE(audio->IsMusicPlaying());
    ASSERT_EQ(audio->Calls().size(), 5u);
    EXPECT_EQ(audio->Calls()[0].kind, NullAudioBackend::CallKind::OneShot);
    EXPECT_FLOAT_EQ(audio->Calls()[0].pitch, 1.2f);
    EXPECT_EQ(audio->OneShotCount("coin"), 1);
    // Null puts the silent default back; the old backend is released.
    Audio::SetBackend(nullptr);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&Audio::Backend()), nullptr);
    EXPECT_FALSE(Audio::Backend().IsMusicPlaying());
}

TEST(AudioHapticsTest, ClipPathStaysInsideTheDataFolder) {
    EXPECT_FALSE(Audio::ClipPath("").has_value());
    EXPECT_FALSE(Audio::ClipPath("../../etc/passwd").has_value());
    EXPECT_FALSE(Audio::ClipPath("no_such_clip").has_value());
}

TEST(AudioHapticsTest, DisabledHapticsDropPulses) {
    auto owned = std::make_unique<NullHaptics>();
    NullHaptics* haptics = owned.get();
    Haptics::SetBackend(std::move(owned));
    Haptics::Light();
    Haptics::SetEnabled(false);
    Haptics::Heavy();
    Haptics::Success();
    Haptics::SetEnabled(true);
    Haptics::Soft();
    EXPECT_EQ(haptics->Pulses(), (std::vector<HapticPulse>{HapticPulse::Light, HapticPulse::Soft}));
    Haptics::SetBackend(nullptr);
}

}  // namespace
}  // namespace lf
