#include "app/game/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Log.h"

namespace lf {
namespace {

constexpr float kTau = 6.2831853f;
constexpr size_t kVoices = 24;

bool Has(std::string_view name, std::string_view word) {
    return name.find(word) != std::string_view::npos;
}

// A note: a sine with a touch of its octave, shaped by a quick attack and an exponential decay.
void Note(std::vector<float>& out, int rate, float start, float length, float freq, float gain,
          float decay = 8, float sweepTo = 0) {
    size_t s0 = static_cast<size_t>(start * static_cast<float>(rate));
    size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    if (out.size() < s0 + n) out.resize(s0 + n, 0.0f);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float f = sweepTo > 0 ? freq + (sweepTo - freq) * (t / length) : freq;
        phase += kTau * f / static_cast<float>(rate);
        float env = std::min(1.0f, t * 400.0f) * std::exp(-decay * t) * std::min(1.0f, (length - t) * 200.0f);
        out[s0 + i] += gain * env * (std::sin(phase) * 0.8f + std::sin(phase * 2) * 0.2f);
    }
}

void Noise(std::vector<float>& out, int rate, float start, float length, float gain, float smooth,
           uint32_t seed) {
    size_t s0 = static_cast<size_t>(start * static_cast<float>(rate));
    size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    if (out.size() < s0 + n) out.resize(s0 + n, 0.0f);
    float lp = 0;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float white = static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) * 2 - 1;
        lp += (white - lp) * smooth;
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float env = std::min(1.0f, t * 300.0f) * (1.0f - t / length);
        out[s0 + i] += gain * env * lp;
    }
}

void Square(std::vector<float>& out, int rate, float start, float length, float freq, float gain) {
    size_t s0 = static_cast<size_t>(start * static_cast<float>(rate));
    size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    if (out.size() < s0 + n) out.resize(s0 + n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float v = std::fmod(t * freq, 1.0f) < 0.5f ? 1.0f : -1.0f;
        float env = std::min(1.0f, t * 300.0f) * std::min(1.0f, (length - t) * 60.0f);
        out[s0 + i] += gain * env * v;
    }
}

// Reads a PCM .wav (8 or 16 bit, mono or stereo). False for anything else.
bool LoadWav(const std::string& path, std::vector<char>& data, ALenum& format, ALsizei& rate) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    auto u16 = [&](size_t o) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[o]) | static_cast<uint8_t>(bytes[o + 1])
                                                                          << 8);
    };
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(u16(o)) | static_cast<uint32_t>(u16(o + 2)) << 16;
    };
    int channels = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size = u32(pos + 4);
        size_t body = pos + 8;
        if (body + size > bytes.size()) size = static_cast<uint32_t>(bytes.size() - body);
        if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            if (u16(body) != 1) return false;  // PCM only
            channels = u16(body + 2);
            rate = static_cast<ALsizei>(u32(body + 4));
            bits = u16(body + 14);
        } else if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
            data.assign(bytes.begin() + static_cast<long>(body),
                        bytes.begin() + static_cast<long>(body + size));
        }
        pos = body + size + (size & 1);
    }
    if (data.empty() || rate <= 0) return false;
    if (channels == 1 && bits == 8)
        format = AL_FORMAT_MONO8;
    else if (channels == 1 && bits == 16)
        format = AL_FORMAT_MONO16;
    else if (channels == 2 && bits == 8)
        format = AL_FORMAT_STEREO8;
    else if (channels == 2 && bits == 16)
        format = AL_FORMAT_STEREO16;
    else
        return false;
    return true;
}

}  // namespace

std::vector<int16_t> SynthesizeClip(std::string_view name, int rate, bool music) {
    std::vector<float> s;
    if (music) {
        // Eight bars of a calm arpeggio over four chords; loops seamlessly (every note ends in its bar).
        const float chords[4][3] = {{261.6f, 329.6f, 392.0f},
                                    {220.0f, 261.6f, 329.6f},
                                    {174.6f, 220.0f, 261.6f},
                                    {196.0f, 246.9f, 293.7f}};
        const float beat = 0.25f;
        for (int bar = 0; bar < 8; ++bar) {
            const float* c = chords[bar % 4];
            for (int i = 0; i < 8; ++i) {
                float f = c[i % 3] * (i >= 3 && i < 6 ? 2.0f : 1.0f);
                Note(s, rate, (static_cast<float>(bar * 8 + i)) * beat, beat * 0.95f, f, 0.18f, 5);
            }
            Note(s, rate, static_cast<float>(bar * 8) * beat, beat * 7.9f, c[0] * 0.5f, 0.16f, 0.6f);
        }
    } else if (Has(name, "click")) {
        Note(s, rate, 0, 0.05f, 1200, 0.5f, 60);
    } else if (Has(name, "connect")) {
        Note(s, rate, 0, 0.07f, 660, 0.45f, 20);
        Note(s, rate, 0.06f, 0.12f, 990, 0.45f, 16);
    } else if (Has(name, "cut")) {
        Noise(s, rate, 0, 0.16f, 0.7f, 0.35f, 7);
    } else if (Has(name, "error")) {
        Square(s, rate, 0, 0.09f, 150, 0.25f);
        Square(s, rate, 0.11f, 0.12f, 130, 0.25f);
    } else if (Has(name, "gained")) {
        for (int i = 0; i < 3; ++i)
            Note(s, rate, static_cast<float>(i) * 0.07f, 0.2f,
                 523.3f * std::pow(1.26f, static_cast<float>(i)), 0.4f, 10);
    } else if (Has(name, "lost")) {
        for (int i = 0; i < 3; ++i)
            Note(s, rate, static_cast<float>(i) * 0.09f, 0.2f,
                 440.0f / std::pow(1.19f, static_cast<float>(i)), 0.4f, 9);
    } else if (Has(name, "attack")) {
        Noise(s, rate, 0, 0.04f, 0.5f, 0.8f, 11);
    } else if (Has(name, "die")) {
        Note(s, rate, 0, 0.1f, 500, 0.35f, 20, 200);
    } else if (Has(name, "loss") || Has(name, "fail") || Has(name, "lose")) {
        for (int i = 0; i < 4; ++i)
            Note(s, rate, static_cast<float>(i) * 0.22f, 0.4f,
                 392.0f / std::pow(1.12f, static_cast<float>(i)), 0.4f, 4);
    } else if (Has(name, "win") || Has(name, "victory") || Has(name, "complete")) {
        const float f[] = {523.3f, 659.3f, 784.0f, 1046.5f};
        for (int i = 0; i < 4; ++i)
            Note(s, rate, static_cast<float>(i) * 0.12f, i == 3 ? 0.6f : 0.15f, f[i], 0.4f, i == 3 ? 3 : 10);
    } else if (Has(name, "coin") || Has(name, "crown")) {
        Note(s, rate, 0, 0.07f, 988, 0.4f, 10);
        Note(s, rate, 0.07f, 0.3f, 1319, 0.4f, 9);
    } else if (Has(name, "power")) {
        Note(s, rate, 0, 0.35f, 300, 0.4f, 3, 1200);
    } else if (Has(name, "clap")) {
        Noise(s, rate, 0, 0.05f, 0.7f, 0.9f, 3);
        Noise(s, rate, 0.02f, 0.06f, 0.5f, 0.9f, 5);
    } else {
        // Anything else: a short blip whose pitch comes from the name, so different sounds differ.
        uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        Note(s, rate, 0, 0.1f, 400.0f + static_cast<float>(h % 800), 0.35f, 25);
    }
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(s[i], -1.0f, 1.0f) * 32000.0f);
    return pcm;
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::Open(const char* deviceName) {
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) {
        Log::Warning("Audio: no sound device could be opened; the game runs silent");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log::Warning("Audio: the sound device gave no context; the game runs silent");
        return nullptr;
    }
    std::unique_ptr<OpenAlAudio> a(new OpenAlAudio());
    a->device_ = device;
    a->context_ = context;
    a->voices_.resize(kVoices);
    alGenSources(static_cast<ALsizei>(kVoices), a->voices_.data());
    alGenSources(1, &a->musicSource_);
    alSourcei(a->musicSource_, AL_LOOPING, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Audio: cannot make sound sources; the game runs silent");
        return nullptr;  // the destructor releases what was made
    }
    return a;
}

OpenAlAudio::~OpenAlAudio() {
    if (!context_) return;
    if (!voices_.empty()) {
        alSourceStopv(static_cast<ALsizei>(voices_.size()), voices_.data());
        alDeleteSources(static_cast<ALsizei>(voices_.size()), voices_.data());
    }
    if (musicSource_) {
        alSourceStop(musicSource_);
        alDeleteSources(1, &musicSource_);
    }
    for (auto& [name, buf] : buffers_) alDeleteBuffers(1, &buf);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

unsigned OpenAlAudio::Buffer(std::string_view clip, bool music) {
    std::string key = (music ? "music:" : "") + std::string(clip);
    auto it = buffers_.find(key);
    if (it != buffers_.end()) return it->second;
    ALuint buf = 0;
    alGenBuffers(1, &buf);
    std::vector<char> data;
    ALenum format = AL_FORMAT_MONO16;
    ALsizei rate = 0;
    auto path = Audio::ClipPath(clip);
    if (path && LoadWav(path->string(), data, format, rate)) {
        alBufferData(buf, format, data.data(), static_cast<ALsizei>(data.size()), rate);
    } else {
        std::vector<int16_t> pcm = SynthesizeClip(clip, kSampleRate, music);
        alBufferData(buf, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     kSampleRate);
    }
    buffers_[key] = buf;
    return buf;
}

void OpenAlAudio::PlayOneShot(std::string_view clip, float volume, float pitch) {
    if (clip.empty() || paused_) return;
    ALuint buf = Buffer(clip, false);
    // Round-robin over the voices; a busy one is cut, as the oldest sound matters least.
    ALuint src = voices_[nextVoice_];
    for (size_t k = 0; k < voices_.size(); ++k) {
        ALint state = 0;
        alGetSourcei(voices_[(nextVoice_ + k) % voices_.size()], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            src = voices_[(nextVoice_ + k) % voices_.size()];
            nextVoice_ = (nextVoice_ + k) % voices_.size();
            break;
        }
    }
    nextVoice_ = (nextVoice_ + 1) % voices_.size();
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buf));
    alSourcef(src, AL_GAIN, std::clamp(volume, 0.0f, 1.0f) * effectsVolume_ * masterVolume_);
    alSourcef(src, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
    alSourcePlay(src);
    ++oneShots_;
}

void OpenAlAudio::PlayMusic(std::string_view clip, float volume, float fadeInSeconds) {
    if (clip.empty()) return;
    alSourceStop(musicSource_);
    alSourcei(musicSource_, AL_BUFFER, static_cast<ALint>(Buffer(clip, true)));
    music_ = clip;
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    fade_ = fadeInSeconds > 0 ? 0.0f : 1.0f;
    fadeTarget_ = 1;
    fadeSpeed_ = fadeInSeconds > 0 ? 1.0f / fadeInSeconds : 0;
    ApplyMusicGain();
    if (!paused_) alSourcePlay(musicSource_);
}

void OpenAlAudio::StopMusic(float fadeOutSeconds) {
    if (fadeOutSeconds <= 0) {
        alSourceStop(musicSource_);
        music_.clear();
        return;
    }
    fadeTarget_ = 0;
    fadeSpeed_ = 1.0f / fadeOutSeconds;
}

bool OpenAlAudio::IsMusicPlaying() const {
    return !music_.empty() && !paused_;
}

void OpenAlAudio::ApplyMusicGain() {
    alSourcef(musicSource_, AL_GAIN, musicVolume_ * fade_ * masterVolume_ * 0.6f);
}

void OpenAlAudio::SetMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicGain();
}
void OpenAlAudio::SetEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
}
void OpenAlAudio::SetMasterVolume(float v) {
    masterVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicGain();
}

void OpenAlAudio::StopAll() {
    alSourceStopv(static_cast<ALsizei>(voices_.size()), voices_.data());
    alSourceStop(musicSource_);
    music_.clear();
}

void OpenAlAudio::PauseAll() {
    if (paused_) return;
    paused_ = true;
    alSourcePausev(static_cast<ALsizei>(voices_.size()), voices_.data());
    alSourcePause(musicSource_);
}

void OpenAlAudio::ResumeAll() {
    if (!paused_) return;
    paused_ = false;
    for (ALuint v : voices_) {
        ALint state = 0;
        alGetSourcei(v, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(v);
    }
    if (!music_.empty()) alSourcePlay(musicSource_);
}

void OpenAlAudio::Update(float dt) {
    if (fadeSpeed_ <= 0) return;
    if (fade_ != fadeTarget_) {
        float step = fadeSpeed_ * dt;
        fade_ =
            fadeTarget_ > fade_ ? std::min(fadeTarget_, fade_ + step) : std::max(fadeTarget_, fade_ - step);
        ApplyMusicGain();
    }
    if (fadeTarget_ <= 0 && fade_ <= 0) {
        // A fade-out that has run its course (or a stop asked for during a fade-in at silence).
        alSourceStop(musicSource_);
        music_.clear();
        fadeSpeed_ = 0;
    } else if (fade_ == fadeTarget_) {
        fadeSpeed_ = 0;
    }
}

}  // namespace lf
