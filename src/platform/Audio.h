// Sound output behind an interface: one-shot effects and looping music played by clip name. Clips live
// under data/audio/ (Audio::ClipPath finds the file, AudioClipLoader reads it). The game never needs a
// sound device: without a backend set, a silent NullAudioBackend answers, and tests install one to
// read back what was played.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    // Plays a clip once over whatever is sounding. volume 0..1 (times the effects and master volumes),
    // pitch 1 = as recorded. An unknown clip is skipped.
    virtual void PlayOneShot(std::string_view clip, float volume = 1, float pitch = 1) = 0;
    // Loops a song, replacing the current one; its volume rises from 0 over fadeInSeconds (0: at once).
    virtual void PlayMusic(std::string_view clip, float volume = 1, float fadeInSeconds = 0) = 0;
    // Stops the song after its volume falls to 0 over fadeOutSeconds (0: at once).
    virtual void StopMusic(float fadeOutSeconds = 0) = 0;
    virtual bool IsMusicPlaying() const = 0;
    virtual std::string CurrentMusic() const = 0;  // empty when none
    // The song's volume 0..1 (game code animates it with tweens for its own fades).
    virtual void SetMusicVolume(float volume) = 0;
    virtual float MusicVolume() const = 0;
    // Scales every one-shot; 0..1.
    virtual void SetEffectsVolume(float volume) = 0;
    virtual float EffectsVolume() const = 0;
    // Scales everything; 0..1.
    virtual void SetMasterVolume(float volume) = 0;
    virtual float MasterVolume() const = 0;
    // Silences everything at once (one-shots and the song).
    virtual void StopAll() = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    // Advances the backend's own fades; the app calls it once a frame with real seconds.
    virtual void Update(float /*unscaledDt*/) {}
};

// Silent backend that keeps the state a real one would have and records every call, in order.
class NullAudioBackend : public IAudioBackend {
public:
    enum class CallKind { OneShot, PlayMusic, StopMusic, StopAll, PauseAll, ResumeAll };
    struct Call {
        CallKind kind;
        std::string clip;  // OneShot, PlayMusic
        float volume = 0;  // OneShot, PlayMusic
        float pitch = 1;   // OneShot
        float fade = 0;    // PlayMusic, StopMusic
    };

    void PlayOneShot(std::string_view clip, float volume = 1, float pitch = 1) override;
    void PlayMusic(std::string_view clip, float volume = 1, float fadeInSeconds = 0) override;
    void StopMusic(float fadeOutSeconds = 0) override;
    bool IsMusicPlaying() const override { return !music_.empty() && !paused_; }
    std::string CurrentMusic() const override { return music_; }
    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return musicVolume_; }
    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override { return masterVolume_; }
    void StopAll() override;
    void PauseAll() override;
    void ResumeAll() override;

    const std::vector<Call>& Calls() const { return calls_; }
    // How many one-shots of this clip were played.
    int OneShotCount(std::string_view clip) const;
    void ClearCalls() { calls_.clear(); }

private:
    std::vector<Call> calls_;
    std::string music_;
    float musicVolume_ = 1, effectsVolume_ = 1, masterVolume_ = 1;
    bool paused_ = false;
};

// The process-wide audio output (set at start-up by the app; tests set a NullAudioBackend).
class Audio {
public:
    // Takes ownership; null puts back the silent default.
    static void SetBackend(std::unique_ptr<IAudioBackend> backend);
    static IAudioBackend& Backend();
    // The file of a clip: data/audio/<name>.ogg, else data/audio/<name>.wav, or nothing when neither
    // exists. Absolute names and names climbing out of the folder are refused.
    static std::optional<std::filesystem::path> ClipPath(std::string_view name);

    // Shorthands.
    static void PlayOneShot(std::string_view clip, float volume = 1, float pitch = 1) {
        Backend().PlayOneShot(clip, volume, pitch);
    }
};

}  // namespace lf
