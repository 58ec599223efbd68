// The game's sounds: effects, songs and the saved volumes.
#include "services/AudioManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Audio.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "services/PrefsKeys.h"

namespace lf {
namespace {
// NaN is caught first because std::clamp would pass it through, its comparisons all being false.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

AudioManager* AudioManager::Instance() {
    return s_instance.Get();
}

void AudioManager::Awake() {
    if (s_instance) return;  // one manager per run: later ones stay silent bystanders
    s_instance = this;
    // A different first song each run; the stream is the manager's own, so the game's draws stay put.
    songRandom_.InitState(
        static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
    // Looks circular, but the setters clamp the saved values, store them back and pass them on to
    // the sources and the backend.
    SetSFXVolume(GetSFXVolume());
    SetMusicVolume(GetMusicVolume());
}

void AudioManager::Start() {
    // Only the registered manager may touch the shared backend.
    if (s_instance.Get() != this) return;
    Audio::Backend().SetEffectsVolume(sfxSource.volume);
    ApplyMusicVolume();
}

void AudioManager::OnDestroy() {
    // The fade's callbacks use this object, so the tween must not outlive it.
    fadeTween_.Kill();
    if (s_instance.Get() == this) s_instance.Reset();
}

// ---- volumes ---------------------------------------------------------------------------------------

void AudioManager::SetMusicVolume(float v) {
    // Holds the player's chosen volume, without fades or holds, which ApplyMusicVolume adds.
    musicVolume_ = Clamp01(v);
    PrefsKeys::MusicVolume.Set(musicVolume_);
    ApplyMusicVolume();
}

float AudioManager::GetMusicVolume() const {
    return PrefsKeys::MusicVolume.Get();
}

void AudioManager::SetSFXVolume(float v) {
    v = Clamp01(v);
    PrefsKeys::SFXVolume.Set(v);
    sfxSource.volume = sfxSourcePitch.volume = v;
    Audio::Backend().SetEffectsVolume(v);
}

float AudioManager::GetSFXVolume() const {
    return PrefsKeys::SFXVolume.Get();
}

void AudioManager::SetMusicOn(bool on) {
    // Switching on what is already on keeps the chosen volume, say 0.3. Switching off saves 0, so
    // switching back on gives the default and not the earlier volume.
    if (on != IsMusicOn()) SetMusicVolume(on ? kDefaultVolume : 0.0f);
}

void AudioManager::SetSoundOn(bool on) {
    if (on != IsSoundOn()) SetSFXVolume(on ? kDefaultVolume : 0.0f);
}

// Holds are counted: two holds need two releases before music is heard again.
void AudioManager::HoldMusicSilent() {
    ++silentHolds_;
    ApplyMusicVolume();
}

void AudioManager::ReleaseMusicSilent() {
    // A surplus release is ignored, so it cannot cancel a later hold.
    if (silentHolds_ > 0) --silentHolds_;
    ApplyMusicVolume();
}

// The one place that combines chosen volume, fade and holds: volume 0.5 halfway through a fade
// gives 0.25. Call it after changing any of them.
void AudioManager::ApplyMusicVolume() {
    musicSource.volume = silentHolds_ > 0 ? 0.0f : musicVolume_ * fade_;
    Audio::Backend().SetMusicVolume(musicSource.volume);
}

// ---- effects ---------------------------------------------------------------------------------------

void AudioManager::Play(const std::string& clip, float pitch) {
    if (!clip.empty()) Audio::PlayOneShot(clip, 1.0f, pitch);
}

// The haptic tap comes even when no click clip is set.
void AudioManager::PlayButtonClick() {
    Play(buttonClip);
    Haptics::Soft();
}

void AudioManager::PlayOnAvatarDie(float pitch) {
    // The pitch is drawn from [pitch, pitch]: always exactly the pitch asked for.
    sfxSourcePitch.pitch = pitch;
    Play(onAvatarDie, sfxSourcePitch.pitch);
}

// ---- music -----------------------------------------------------------------------------------------

std::string AudioManager::CurrentSong() const {
    // During a hand-over the backend still plays the old song, so the awaited one is reported. A
    // song being stopped counts as none, though it may still be audible.
    if (!pendingSong_.empty()) return pendingSong_;
    if (stopping_) return {};
    return Audio::Backend().CurrentMusic();
}

// Starts from the current fade level and replaces any running fade, so reversing midway makes no
// jump in volume.
void AudioManager::FadeTo(float target, float seconds, std::function<void()> done) {
    fadeTween_.Kill();
    Tween t = TweenFacility::Float(fade_, target, seconds,
                                   [this](float v) {
                                       fade_ = v;
                                       ApplyMusicVolume();
                                   })
                  .SetEase(Ease::Linear)
                  .SetUpdate(true)
                  .SetLink(this);
    if (done) t.OnComplete(std::move(done));
    fadeTween_ = t;
}

void AudioManager::StartSong(const std::string& song) {
    pendingSong_.clear();
    stopping_ = false;
    // The level drops to zero before the backend starts the song, so it begins silent and fades
    // in.
    fade_ = 0;
    ApplyMusicVolume();
    musicSource.loop = true;
    Audio::Backend().PlayMusic(song, musicSource.volume, 0);
    FadeTo(1, kFadeSeconds);
}

void AudioManager::PlaySong(const std::string& song) {
    if (song.empty()) return;  // no clip set: nothing plays
    // What the backend really holds, which differs from CurrentSong() during a stop or a
    // hand-over.
    const std::string loaded = Audio::Backend().CurrentMusic();
    if (CurrentSong() == song) {
        // Already playing (or about to): only make sure it is not left part-faded.
        if (pendingSong_.empty() && !fadeTween_.IsActive() && fade_ < 1) FadeTo(1, kFadeSeconds);
        return;
    }
    pendingSong_.clear();
    // Also reached when the song was fading out in favour of another: with A playing and B
    // pending, asking for A drops B and fades A back up.
    if (loaded == song) {
        // The song was being stopped: bring it back where it is.
        stopping_ = false;
        FadeTo(1, kFadeSeconds);
        return;
    }
    // Only an audible song is faded out first; if the music is off or already faded away, the new
    // one starts at once.
    if (!loaded.empty() && fade_ > 0.001f && musicVolume_ > 0) {
        stopping_ = false;
        pendingSong_ = song;
        // A third request during the hand-over replaces both the pending song and this fade, so
        // the latest request wins.
        FadeTo(0, kHandOverSeconds, [this, song] { StartSong(song); });
        return;
    }
    StartSong(song);
}

// The pointer refers into the songs list and is valid only while that list is unchanged; null
// means there is nothing to pick.
const std::string* AudioManager::PickSong() {
    if (songs.empty()) {
        Log::Warning("AudioManager: the song list is empty; no music plays");
        return nullptr;
    }
    return &songs[static_cast<size_t>(songRandom_.Range(0, static_cast<int>(songs.size())))];
}

void AudioManager::PlayNewSong() {
    if (IsSongPlaying()) return;
    if (const std::string* song = PickSong()) PlaySong(*song);
}

void AudioManager::PlayBossSong() {
    PlaySong(bossSong);
}

void AudioManager::PlayMenuSong() {
    PlaySong(menuSong);
}

// A song from the regular list carries on from level to level. Anything else, such as the menu or
// boss song or silence, gives way to a random pick.
void AudioManager::PlayLevelSong(EGameMode mode) {
    if (mode == EGameMode::DAILY_CHALLENGE) {
        PlayBossSong();
        return;
    }
    const std::string current = CurrentSong();
    if (std::find(songs.begin(), songs.end(), current) != songs.end()) {
        PlaySong(current);
        return;
    }
    if (const std::string* song = PickSong()) PlaySong(*song);
}

void AudioManager::StopSong(bool fade) {
    pendingSong_.clear();
    // Makes CurrentSong() report nothing from now on, before the fade has ended.
    stopping_ = true;
    FadeTo(0, kFadeSeconds, [this] {
        // PlaySong clears stopping_ when it revives the song, and the check keeps such a song from
        // being cut off.
        if (stopping_ && !Audio::Backend().CurrentMusic().empty()) Audio::Backend().StopMusic(0);
        stopping_ = false;
    });
    // Without a fade the sound stops now, while the tween still runs to bring fade_ to 0 and clear
    // stopping_.
    if (!fade) Audio::Backend().StopMusic(0);
}

}  // namespace lf
