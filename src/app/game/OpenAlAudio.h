// The desktop game's sound output: an OpenAL backend for platform/Audio.h. Clips are read from
// data/audio/<name>.wav when such a file exists and are otherwise synthesised in code from the clip's
// name (clicks, chimes, buzzes, a short looping tune), so the game has sound with no assets at all.
//
// Open() fails softly: with no audio device (a server, CI) it returns false and the game keeps the
// silent NullAudioBackend. ALSOFT_DRIVERS=null gives OpenAL Soft's silent device for testing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Audio.h"

namespace lf {

// 16-bit mono samples of a clip, made from its name (exposed for tests).
std::vector<int16_t> SynthesizeClip(std::string_view name, int sampleRate, bool music);

class OpenAlAudio : public IAudioBackend {
public:
    static constexpr int kSampleRate = 22050;

    // Opens the default device (or the named one); null when no device opens.
    static std::unique_ptr<OpenAlAudio> Open(const char* deviceName = nullptr);
    ~OpenAlAudio() override;

    void PlayOneShot(std::string_view clip, float volume = 1, float pitch = 1) override;
    void PlayMusic(std::string_view clip, float volume = 1, float fadeInSeconds = 0) override;
    void StopMusic(float fadeOutSeconds = 0) override;
    bool IsMusicPlaying() const override;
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
    void Update(float unscaledDt) override;

    int oneShotsPlayed() const { return oneShots_; }

private:
    OpenAlAudio() = default;
    unsigned Buffer(std::string_view clip, bool music);
    void ApplyMusicGain();

    void* device_ = nullptr;
    void* context_ = nullptr;
    std::unordered_map<std::string, unsigned> buffers_;
    std::vector<unsigned> voices_;  // one-shot sources, reused round-robin
    size_t nextVoice_ = 0;
    unsigned musicSource_ = 0;
    std::string music_;
    float musicVolume_ = 1, effectsVolume_ = 1, masterVolume_ = 1;
    float fade_ = 1, fadeTarget_ = 1, fadeSpeed_ = 0;  // music fade multiplier
    bool paused_ = false;
    int oneShots_ = 0;
};

}  // namespace lf
