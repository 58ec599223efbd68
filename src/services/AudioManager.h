// The game's sounds by name: one call per effect, the music (a song list picked at random, a calm menu
// song, the daily challenge's boss song) and the two saved volumes. The first AudioManager created
// becomes the instance; game code calls it by name, as in
//
//   if (AudioManager* audio = AudioManager::Instance()) audio->PlayBuildingConnect();
//
// Sound goes out through platform/Audio.h, so the manager runs the same with a real device, with the
// silent default and in tests (which read the calls back from a NullAudioBackend).
//
// Music: asking for the song that is already playing changes nothing (a screen opened twice does not
// restart it); another song takes over after the current one fades out. Fades are tweens on real time,
// so they run while the game is paused. Volumes are saved in the PreferenceStore ("MusicVolume",
// "SFXVolume") when they change and applied again when the next run's manager is created.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

// What the manager last set on one of its players (the backend holds the sound itself).
struct AudioPlayerState {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
};

class AudioManager : public Component {
public:
    static constexpr float kDefaultVolume = 0.5f;    // also the volume a settings toggle switches on to
    static constexpr float kOnThreshold = 0.1f;      // a volume above this counts as on
    static constexpr float kFadeSeconds = 0.2f;      // song fade in and stop fade
    static constexpr float kHandOverSeconds = 0.4f;  // the old song's fade when another song takes over

    // The registered manager, or null (then nothing plays).
    static AudioManager* Instance();

    // ---- players ----
    AudioPlayerState musicSource{1, 1, true};  // the looping song
    AudioPlayerState sfxSource;                // one-shots over whatever is sounding
    AudioPlayerState sfxSourcePitch;           // one-shots whose pitch is set per sound

    // ---- clips (file names under data/audio/, without the extension) ----
    std::string buttonClip = "button_click";
    std::string starClip = "star";
    std::string buildingConnect = "building_connect";
    std::string buildingClick = "building_click";
    std::string buildingCut = "building_cut";
    std::string buildingGained = "building_gained";
    std::string buildingLost = "building_lost";
    std::string coinsClip = "coins";
    std::string coinClip = "coin";
    std::string purchaseClip = "purchase";
    std::string onAvatarAttack = "avatar_attack";
    std::string onAvatarDefend = "avatar_defend";
    std::string onAvatarDie = "avatar_die";
    std::string levelComplete = "victory";
    std::string handClap = "hand_clap";
    std::string errorClip = "error";
    std::string lossClip = "loss";
    std::string powerUpClip = "power_up";
    std::string freezeClip = "freeze";
    std::string meteorClip = "meteor";
    std::string buildingGrowClip = "building_grow";
    std::string shieldClip = "shield";
    std::string popupOpenClip = "popup_open";
    std::string popupCloseClip = "popup_close";

    // ---- songs ----
    std::vector<std::string> songs = {"music_battle"};  // picked at random for play
    std::string bossSong = "music_boss";
    std::string menuSong = "music_menu";

    // ---- volumes, saved at once ----
    void SetMusicVolume(float v);  // 0..1
    float GetMusicVolume() const;  // the saved value (0.5 when never set)
    void SetSFXVolume(float v);    // 0..1, both effect players
    float GetSFXVolume() const;
    // Settings and pause toggles: on restores 0.5 when the volume was off, off sets 0.
    void SetMusicOn(bool on);
    void SetSoundOn(bool on);
    bool IsMusicOn() const { return GetMusicVolume() > kOnThreshold; }
    bool IsSoundOn() const { return GetSFXVolume() > kOnThreshold; }
    // Silences the music while an advertisement plays over the game, without touching the saved volume.
    // Holds nest: the music comes back when the last one is released, so two offers that overlap cannot
    // leave it silent (each one remembering the other's silence as the volume to restore).
    void HoldMusicSilent();
    void ReleaseMusicSilent();
    bool IsMusicHeldSilent() const { return silentHolds_ > 0; }

    // ---- effects ----
    void PlayButtonClick();  // with a soft haptic pulse
    void PlayError() { Play(errorClip); }
    void PlayStar() { Play(starClip); }
    void PlayCoins() { Play(coinsClip); }
    void PlayCoin() { Play(coinClip); }
    void PlayPurchase() { Play(purchaseClip); }
    void PlayLevelComplete() { Play(levelComplete); }
    void PlayHandClap() { Play(handClap); }
    void PlayBuildingConnect() { Play(buildingConnect); }
    void PlayBuildingCut() { Play(buildingCut); }
    void PlayBuildingClick() { Play(buildingClick); }
    void PlayBuildingGained() { Play(buildingGained); }
    void PlayBuildingLost() { Play(buildingLost); }
    void PlayOnAvatarAttack() { Play(onAvatarAttack); }
    void PlayOnAvatarDefend() { Play(onAvatarDefend); }
    void PlayLoss() { Play(lossClip); }
    void PlayPowerUp() { Play(powerUpClip); }
    void PlayFreeze() { Play(freezeClip); }
    void PlayMeteor() { Play(meteorClip); }
    void PlayShield() { Play(shieldClip); }
    void PlayBuildingGrow() { Play(buildingGrowClip); }
    void PlayPopupOpen() { Play(popupOpenClip); }
    void PlayPopupClose() { Play(popupCloseClip); }
    // On the pitched player, at exactly `pitch` (1 for a unit of the player's, 0.5 for the boss's jump).
    void PlayOnAvatarDie(float pitch = 1);

    // ---- music ----
    // A song from `songs` at random, unless a song is playing already.
    void PlayNewSong();
    void PlayBossSong();
    void PlayMenuSong();
    // The song for a level's play: the boss song in the daily challenge, otherwise the playing song when
    // it is one of `songs`, else one of them at random.
    void PlayLevelSong(EGameMode mode);
    // Plays this song (nothing when it is the one playing or about to).
    void PlaySong(const std::string& song);
    // Fades the song out over 0.2 s and stops it; without fade it stops at once (the fade still runs,
    // so the next song fades in from silence).
    void StopSong(bool fade = true);
    // The song playing or taking over; empty when silent or stopping.
    std::string CurrentSong() const;
    bool IsSongPlaying() const { return !CurrentSong().empty(); }

    void Awake() override;
    // The app may install its sound output after the manager was made: the volumes go to it again.
    void Start() override;
    void OnDestroy() override;

private:
    void Play(const std::string& clip, float pitch = 1);
    void StartSong(const std::string& song);
    void FadeTo(float target, float seconds, std::function<void()> done = {});
    void ApplyMusicVolume();
    const std::string* PickSong();

    float musicVolume_ = kDefaultVolume;  // the saved music volume
    float fade_ = 1;                      // the fade's share of it, 0..1
    int silentHolds_ = 0;                 // advertisements playing over the game
    bool stopping_ = false;
    std::string pendingSong_;  // takes over when the current song has faded out
    Tween fadeTween_;
    RandomGenerator songRandom_;  // its own stream: picking music never shifts the game's random draws
    static inline Ref<AudioManager> s_instance;
};

}  // namespace lf
