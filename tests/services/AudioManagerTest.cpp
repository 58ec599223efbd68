// The sound calls against the recording silent backend: which clip each effect plays, the pitch rule,
// songs that do not restart when asked for again, hand-overs and stops with their fades, and volumes
// that are saved and come back in the next run. Also: every clip the manager names ships as a file.
#include "services/AudioManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Resources.h"

namespace lf {
namespace {

using Kind = NullAudioBackend::CallKind;

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        StartRun();
    }
    void TearDown() override {
        Engine::Reset();
        Audio::SetBackend(nullptr);
        Haptics::SetBackend(nullptr);
        PreferenceStore::OpenInMemory();
    }
    // A run of the game: a fresh engine, sound output and manager over whatever store is open.
    void StartRun() {
        Engine::Reset();
        auto owned = std::make_unique<NullAudioBackend>();
        audio = owned.get();
        Audio::SetBackend(std::move(owned));
        auto haptics = std::make_unique<NullHaptics>();
        pulses = haptics.get();
        Haptics::SetBackend(std::move(haptics));
        manager = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    }
    static void Wait(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 64) Engine::Get().Tick(1.0 / 64);
    }
    int Count(Kind kind) const {
        int n = 0;
        for (const auto& c : audio->Calls()) n += c.kind == kind;
        return n;
    }
    std::vector<std::string> SongsStarted() const {
        std::vector<std::string> s;
        for (const auto& c : audio->Calls())
            if (c.kind == Kind::PlayMusic) s.push_back(c.clip);
        return s;
    }

    NullAudioBackend* audio = nullptr;
    NullHaptics* pulses = nullptr;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, EachEffectPlaysItsClipOnce) {
    struct Case {
        std::function<void(AudioManager&)> play;
        std::string AudioManager::*clip;
    };
    const Case cases[] = {
        {[](AudioManager& m) { m.PlayButtonClick(); }, &AudioManager::buttonClip},
        {[](AudioManager& m) { m.PlayError(); }, &AudioManager::errorClip},
        {[](AudioManager& m) { m.PlayStar(); }, &AudioManager::starClip},
        {[](AudioManager& m) { m.PlayCoins(); }, &AudioManager::coinsClip},
        {[](AudioManager& m) { m.PlayCoin(); }, &AudioManager::coinClip},
        {[](AudioManager& m) { m.PlayPurchase(); }, &AudioManager::purchaseClip},
        {[](AudioManager& m) { m.PlayLevelComplete(); }, &AudioManager::levelComplete},
        {[](AudioManager& m) { m.PlayHandClap(); }, &AudioManager::handClap},
        {[](AudioManager& m) { m.PlayBuildingConnect(); }, &AudioManager::buildingConnect},
        {[](AudioManager& m) { m.PlayBuildingCut(); }, &AudioManager::buildingCut},
        {[](AudioManager& m) { m.PlayBuildingClick(); }, &AudioManager::buildingClick},
        {[](AudioManager& m) { m.PlayBuildingGained(); }, &AudioManager::buildingGained},
        {[](AudioManager& m) { m.PlayBuildingLost(); }, &AudioManager::buildingLost},
        {[](AudioManager& m) { m.PlayOnAvatarAttack(); }, &AudioManager::onAvatarAttack},
        {[](AudioManager& m) { m.PlayOnAvatarDefend(); }, &AudioManager::onAvatarDefend},
        {[](AudioManager& m) { m.PlayLoss(); }, &AudioManager::lossClip},
        {[](AudioManager& m) { m.PlayPowerUp(); }, &AudioManager::powerUpClip},
        {[](AudioManager& m) { m.PlayFreeze(); }, &AudioManager::freezeClip},
        {[](AudioManager& m) { m.PlayMeteor(); }, &AudioManager::meteorClip},
        {[](AudioManager& m) { m.PlayShield(); }, &AudioManager::shieldClip},
        {[](AudioManager& m) { m.PlayBuildingGrow(); }, &AudioManager::buildingGrowClip},
        {[](AudioManager& m) { m.PlayPopupOpen(); }, &AudioManager::popupOpenClip},
        {[](AudioManager& m) { m.PlayPopupClose(); }, &AudioManager::popupCloseClip},
    };
    for (const Case& c : cases) {
        const std::string clip = manager->*c.clip;
        SCOPED_TRACE(clip);
        audio->ClearCalls();
        c.play(*manager);
        ASSERT_EQ(audio->Calls().size(), 1u);
        EXPECT_EQ(audio->OneShotCount(clip), 1);
        EXPECT_FLOAT_EQ(audio->Calls()[0].pitch, 1.0f);
    }
    EXPECT_EQ(pulses->Pulses(), std::vector<HapticPulse>{HapticPulse::Soft})
        << "only the button click buzzes";

    // A clip left unset plays nothing.
    audio->ClearCalls();
    manager->coinClip.clear();
    manager->PlayCoin();
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(AudioManagerTest, AUnitDiesAtExactlyThePitchAskedFor) {
    for (float pitch : {1.0f, 0.5f, 1.0f}) {
        audio->ClearCalls();
        manager->PlayOnAvatarDie(pitch);
        ASSERT_EQ(audio->OneShotCount("avatar_die"), 1);
        EXPECT_FLOAT_EQ(audio->Calls()[0].pitch, pitch);
        EXPECT_FLOAT_EQ(manager->sfxSourcePitch.pitch, pitch);
    }
}

TEST_F(AudioManagerTest, ASongAskedForAgainDoesNotRestart) {
    manager->PlayMenuSong();
    Wait(0.1);
    manager->PlayMenuSong();  // the menu opened a second time
    Wait(0.5);
    manager->PlayMenuSong();
    EXPECT_EQ(SongsStarted(), std::vector<std::string>{"music_menu"});

    // PlayNewSong leaves any playing song alone.
    manager->PlayNewSong();
    EXPECT_EQ(SongsStarted().size(), 1u);

    // A level hands over to a battle song once, and keeps it through a restart of the level.
    manager->PlayLevelSong(EGameMode::CAMPAIGN);
    EXPECT_EQ(manager->CurrentSong(), "music_battle");
    EXPECT_EQ(audio->CurrentMusic(), "music_menu") << "the menu song fades out first";
    Wait(AudioManager::kHandOverSeconds + 0.05);
    EXPECT_EQ(audio->CurrentMusic(), "music_battle");
    manager->PlayLevelSong(EGameMode::CAMPAIGN);
    manager->PlayLevelSong(EGameMode::BATTLE);
    Wait(0.5);
    EXPECT_EQ(SongsStarted(), (std::vector<std::string>{"music_menu", "music_battle"}));
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f) << "faded back up to the saved volume";

    // The daily challenge brings the boss song.
    manager->PlayLevelSong(EGameMode::DAILY_CHALLENGE);
    Wait(1);
    EXPECT_EQ(audio->CurrentMusic(), "music_boss");
    EXPECT_EQ(Count(Kind::PlayMusic), 3);
}

TEST_F(AudioManagerTest, NewSongsComeFromTheListAndFadeInToTheSavedVolume) {
    manager->songs = {"song_a", "song_b", "song_c"};
    manager->SetMusicVolume(0.8f);
    for (int i = 0; i < 12; ++i) {
        manager->PlayNewSong();
        EXPECT_TRUE(manager->IsSongPlaying());
        ASSERT_FALSE(SongsStarted().empty());
        EXPECT_NE(std::find(manager->songs.begin(), manager->songs.end(), SongsStarted().back()),
                  manager->songs.end());
        EXPECT_LT(audio->MusicVolume(), 0.05f) << "starts from silence";
        Wait(AudioManager::kFadeSeconds + 0.05);
        EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.8f);
        manager->StopSong(false);
        Wait(0.3);
    }

    // An empty list is a content fault: logged, and nothing plays.
    manager->songs.clear();
    LogCapture log;
    audio->ClearCalls();
    manager->PlayNewSong();
    EXPECT_TRUE(audio->Calls().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "song list is empty"));
}

TEST_F(AudioManagerTest, StopSongFadesOutOrStopsAtOnce) {
    manager->PlayNewSong();
    Wait(0.5);
    // With a fade the song plays on while its volume falls, then stops.
    manager->StopSong(true);
    EXPECT_FALSE(manager->IsSongPlaying());
    EXPECT_TRUE(audio->IsMusicPlaying());
    Wait(0.1);
    EXPECT_GT(audio->MusicVolume(), 0.0f);
    EXPECT_LT(audio->MusicVolume(), 0.5f);
    Wait(0.2);
    EXPECT_FALSE(audio->IsMusicPlaying());
    EXPECT_EQ(Count(Kind::StopMusic), 1);

    // Without a fade it stops at once; the volume still falls to 0 and the next song fades back in.
    manager->PlayNewSong();
    Wait(0.5);
    manager->StopSong(false);
    EXPECT_FALSE(audio->IsMusicPlaying());
    Wait(0.3);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.0f);
    EXPECT_EQ(Count(Kind::StopMusic), 2) << "stopped once, not again when the fade ends";
    manager->PlayNewSong();
    Wait(0.3);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);

    // A song asked for while the last one is still fading out (a quick retry) plays: the stop does
    // not swallow it.
    manager->StopSong(true);
    Wait(0.05);
    manager->PlayLevelSong(EGameMode::CAMPAIGN);
    Wait(0.5);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(manager->CurrentSong(), "music_battle");
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
}

TEST_F(AudioManagerTest, VolumesAreSavedAndToggled) {
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager->GetSFXVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->EffectsVolume(), 0.5f) << "applied when the manager starts";

    manager->PlayNewSong();
    Wait(0.3);
    // A music volume of 0 keeps a running song silent; switching music on brings 0.5.
    manager->SetMusicVolume(0);
    EXPECT_FALSE(manager->IsMusicOn());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.0f);
    EXPECT_TRUE(audio->IsMusicPlaying());
    manager->SetMusicOn(true);
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("MusicVolume", -1), 0.5f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);

    // "On" keeps a volume the player chose; only a volume at or below 0.1 counts as off.
    struct Case {
        float volume;
        bool on;
    };
    for (const Case c : {Case{0.8f, true}, Case{0.11f, true}, Case{0.1f, false}, Case{0.0f, false}}) {
        manager->SetSFXVolume(c.volume);
        EXPECT_EQ(manager->IsSoundOn(), c.on) << c.volume;
        manager->SetSoundOn(true);
        EXPECT_FLOAT_EQ(manager->GetSFXVolume(), c.on ? c.volume : 0.5f) << c.volume;
    }
    manager->SetSoundOn(false);
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("SFXVolume", -1), 0.0f);
    EXPECT_FLOAT_EQ(audio->EffectsVolume(), 0.0f);

    // Out-of-range values are kept inside 0..1.
    manager->SetMusicVolume(3);
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 1.0f);
    manager->SetMusicVolume(-1);
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.0f);
}

// Two advertisements over the game at once (a start boost's video and an interstitial, say): the music
// stays silent until both are over and then comes back at the saved volume, which they never touch.
TEST_F(AudioManagerTest, OverlappingSilentHoldsRestoreTheMusicOnceBothEnd) {
    manager->PlayNewSong();
    Wait(0.3);
    ASSERT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    manager->HoldMusicSilent();
    manager->HoldMusicSilent();
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.0f);
    manager->ReleaseMusicSilent();
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.0f) << "the other advertisement still plays";
    manager->ReleaseMusicSilent();
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    manager->ReleaseMusicSilent();  // one release too many changes nothing
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.5f) << "the saved volume is untouched";
}

TEST_F(AudioManagerTest, VolumesComeBackAfterARestart) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lf_audio_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(PreferenceStore::Open(dir));
    StartRun();
    manager->SetMusicVolume(0.25f);
    manager->SetSoundOn(false);

    // Quit and start again over the same store file.
    Engine::Reset();
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(dir));
    StartRun();
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.25f);
    EXPECT_FALSE(manager->IsSoundOn());
    EXPECT_TRUE(manager->IsMusicOn());
    EXPECT_FLOAT_EQ(audio->EffectsVolume(), 0.0f);

    Engine::Reset();
    PreferenceStore::OpenInMemory();
    std::filesystem::remove_all(dir);
}

TEST_F(AudioManagerTest, TheFirstManagerStaysTheInstance) {
    EXPECT_EQ(AudioManager::Instance(), manager);
    AudioManager* second = GameObject::Create("Another")->AddComponent<AudioManager>();
    EXPECT_EQ(AudioManager::Instance(), manager);
    GameObject::Destroy(&second->gameObject());
    Engine::Get().Tick(0.01);
    EXPECT_EQ(AudioManager::Instance(), manager);
    GameObject::Destroy(&manager->gameObject());
    Engine::Get().Tick(0.01);
    EXPECT_EQ(AudioManager::Instance(), nullptr);
}

TEST(AudioManagerClips, EveryNamedClipShipsAsAFile) {
    Engine::Reset();
    PreferenceStore::OpenInMemory();
    AudioManager* m = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    std::vector<std::string> names = {
        m->buttonClip,       m->starClip,       m->buildingConnect, m->buildingClick,  m->buildingCut,
        m->buildingGained,   m->buildingLost,   m->coinsClip,       m->coinClip,       m->purchaseClip,
        m->onAvatarAttack,   m->onAvatarDefend, m->onAvatarDie,     m->levelComplete,  m->handClap,
        m->errorClip,        m->lossClip,       m->powerUpClip,     m->freezeClip,     m->meteorClip,
        m->buildingGrowClip, m->shieldClip,     m->popupOpenClip,   m->popupCloseClip, m->bossSong,
        m->menuSong};
    names.insert(names.end(), m->songs.begin(), m->songs.end());
    for (const std::string& n : names) {
        auto path = Audio::ClipPath(n);
        ASSERT_TRUE(path.has_value()) << n;
        EXPECT_EQ(path->extension(), ".ogg") << n;
    }
    Engine::Reset();
}

}  // namespace
}  // namespace lf
