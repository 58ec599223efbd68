// The desktop game's sound output: an OpenAL backend for platform/Audio.h. Effects are decoded whole
// into buffers the first time they play and overlap on a set of voices; the song is streamed from its
// Ogg file through a short queue of buffers refilled every frame (Update) and loops seamlessly by
// reading on from the file's start. A clip that cannot be loaded is logged once (AudioClipLoader) and
// stays silent; every other sound goes on.
//
// Open() fails softly: with no audio device (a server, CI) it returns null and the game keeps the
// silent NullAudioBackend. ALSOFT_DRIVERS=null gives OpenAL Soft's silent device for testing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioClipLoader.h"

namespace lf {

class OpenAlAudio : public IAudioBackend {
public:
    static constexpr size_t kVoices = 32;       // one-shots sounding at once
    static constexpr int kMaxSameClip = 4;      // copies of one effect sounding at once
    static constexpr int kStreamBuffers = 4;    // queued pieces of the song
    static constexpr int kStreamFrames = 8192;  // frames per piece (a quarter second at 32 kHz)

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
    // Times the song ran out of queued sound and was restarted (a frame that took too long).
    int musicUnderruns() const { return underruns_; }

private:
    struct Voice {
        unsigned source = 0;
        unsigned buffer = 0;   // the clip it plays
        uint64_t started = 0;  // order of starting, to find the oldest
    };
    OpenAlAudio() = default;
    unsigned EffectBuffer(std::string_view clip);
    void ApplyMusicGain();
    void ApplyEffectGains();
    bool FillStreamBuffer(unsigned buffer);
    void StopStream();

    void* device_ = nullptr;
    void* context_ = nullptr;
    AudioClipLoader loader_;
    std::unordered_map<std::string, unsigned> buffers_;  // 0: the clip cannot be loaded
    std::vector<Voice> voices_;
    std::vector<float> voiceVolume_;  // the volume each voice was asked for
    uint64_t startCounter_ = 0;
    unsigned musicSource_ = 0;
    unsigned streamBuffers_[kStreamBuffers] = {};
    std::unique_ptr<AudioStream> stream_;
    std::vector<int16_t> streamScratch_;
    std::string music_;
    float musicVolume_ = 1, effectsVolume_ = 1, masterVolume_ = 1;
    float fade_ = 1, fadeTarget_ = 1, fadeSpeed_ = 0;  // the backend's own fade of the song
    bool paused_ = false;
    int oneShots_ = 0;
    int underruns_ = 0;
};

}  // namespace lf
