// OpenAL sound output.
#include "app/game/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "platform/Log.h"

namespace lf {

// Returns null when there is no usable device, context or set of sources, so the caller must be
// ready to run without sound. Each failing step before the object exists closes what the earlier
// ones opened; from then on the object owns the device and context.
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
    std::vector<ALuint> sources(kVoices);
    alGenSources(static_cast<ALsizei>(kVoices), sources.data());
    alGenSources(1, &a->musicSource_);
    alGenBuffers(kStreamBuffers, a->streamBuffers_);
    // OpenAL holds on to the first error until it is read, so this one check covers all three
    // calls above.
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Audio: cannot make sound sources; the game runs silent");
        return nullptr;  // the destructor releases what was made
    }
    for (ALuint s : sources) a->voices_.push_back({s, 0, 0});
    a->voiceVolume_.assign(kVoices, 1.0f);
    // Sounds are not placed in space: every source plays at the listener.
    for (const Voice& v : a->voices_) alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(a->musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
    return a;
}

// Sources go before buffers, because OpenAL refuses to delete a buffer that a source still uses.
// The context is then released and destroyed before its device is closed, as a device with a live
// context cannot be closed.
OpenAlAudio::~OpenAlAudio() {
    if (!context_) return;
    for (const Voice& v : voices_) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    if (musicSource_) {
        StopStream();
        alDeleteSources(1, &musicSource_);
    }
    alDeleteBuffers(kStreamBuffers, streamBuffers_);
    for (auto& [name, buf] : buffers_)
        if (buf) alDeleteBuffers(1, &buf);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// ---- effects ---------------------------------------------------------------------------------------

unsigned OpenAlAudio::EffectBuffer(std::string_view clip) {
    // Each clip is loaded once, on first use, and its buffer is kept until the destructor.
    std::string key(clip);
    auto it = buffers_.find(key);
    if (it != buffers_.end()) return it->second;
    ALuint buf = 0;
    if (std::optional<PcmClip> pcm = loader_.LoadClip(clip)) {
        alGenBuffers(1, &buf);
        alBufferData(buf, pcm->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm->samples.data(),
                     static_cast<ALsizei>(pcm->samples.size() * sizeof(int16_t)), pcm->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            Log::Warningf("Audio: the clip \"{}\" cannot be loaded into the sound device", clip);
            alDeleteBuffers(1, &buf);
            buf = 0;
        }
    }
    // A failure is stored too, as 0, so a missing or broken clip is not loaded again at each play;
    // PlayOneShot treats 0 as nothing to play.
    buffers_[key] = buf;
    return buf;
}

void OpenAlAudio::PlayOneShot(std::string_view clip, float volume, float pitch) {
    // Sounds asked for while paused are dropped, not saved up for the resume.
    if (clip.empty() || paused_) return;
    const ALuint buf = EffectBuffer(clip);
    if (!buf) return;
    // A free voice, unless this clip already sounds kMaxSameClip times (a burst of unit arrivals):
    // then its oldest copy is cut, and when every voice is busy the oldest sound of all.
    size_t pick = voices_.size(), oldestAny = 0, oldestSame = voices_.size();
    int same = 0;
    for (size_t i = 0; i < voices_.size(); ++i) {
        ALint state = 0;
        alGetSourcei(voices_[i].source, AL_SOURCE_STATE, &state);
        const bool busy = state == AL_PLAYING || state == AL_PAUSED;
        // The first free voice is remembered, but the scan goes on, since every copy of this clip
        // must be counted.
        if (!busy) {
            if (pick == voices_.size()) pick = i;
            continue;
        }
        // The comparison starts from voice 0 even if that one is free. This does no harm, as
        // oldestAny is used only when no voice is free.
        if (voices_[i].started < voices_[oldestAny].started) oldestAny = i;
        if (voices_[i].buffer == buf) {
            ++same;
            if (oldestSame == voices_.size() || voices_[i].started < voices_[oldestSame].started)
                oldestSame = i;
        }
    }
    // Overrides a free voice on purpose: the limit on copies of one clip holds even when there is
    // room.
    if (same >= kMaxSameClip) pick = oldestSame;
    if (pick == voices_.size()) pick = oldestAny;
    Voice& v = voices_[pick];
    // OpenAL does not let the buffer of a playing source be changed, so the voice is stopped
    // first.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buf));
    // The sound's own volume is kept apart from the shared ones, so a later settings change can
    // work out the gain again. A volume of 0.5 with effects at 0.8 and master at 0.5 gives 0.2.
    voiceVolume_[pick] = std::clamp(volume, 0.0f, 1.0f);
    alSourcef(v.source, AL_GAIN, voiceVolume_[pick] * effectsVolume_ * masterVolume_);
    alSourcef(v.source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
    alSourcePlay(v.source);
    v.buffer = buf;
    // A rising counter serves as the age: the smaller the number, the older the sound.
    v.started = ++startCounter_;
    ++oneShots_;
}

void OpenAlAudio::ApplyEffectGains() {
    for (size_t i = 0; i < voices_.size(); ++i)
        alSourcef(voices_[i].source, AL_GAIN, voiceVolume_[i] * effectsVolume_ * masterVolume_);
}

// ---- music -----------------------------------------------------------------------------------------

bool OpenAlAudio::FillStreamBuffer(unsigned buffer) {
    if (!stream_) return false;
    // Copied out first, because a read error below drops the stream while the frames already read
    // are still handed over.
    const int ch = stream_->Channels();
    const int rate = stream_->SampleRate();
    streamScratch_.resize(static_cast<size_t>(kStreamFrames * ch));
    long frames = 0;
    // Read on from the start at the end of the file: the loop closes without a gap.
    for (int attempt = 0; frames < kStreamFrames && attempt < 3;) {
        std::string why;
        const long n = stream_->Read(streamScratch_.data() + frames * ch, kStreamFrames - frames, &why);
        if (n < 0) {
            Log::Warningf("Audio: the song \"{}\" cannot be played on: {}", music_, why);
            stream_.reset();
            break;
        }
        if (n == 0) {
            if (!stream_->Rewind()) break;
            // Counts rewinds, not reads. If a song of 100 frames is to fill 1000 and each read
            // gives all that is left, it is read three times and the buffer gets 300 frames.
            ++attempt;  // an empty file would loop for ever
            continue;
        }
        frames += n;
    }
    if (frames == 0) return false;
    alBufferData(buffer, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, streamScratch_.data(),
                 static_cast<ALsizei>(frames * ch * static_cast<long>(sizeof(int16_t))), rate);
    return alGetError() == AL_NO_ERROR;
}

void OpenAlAudio::StopStream() {
    // The stop has to come first: the queue of a playing source cannot be cleared.
    alSourceStop(musicSource_);
    alSourcei(musicSource_, AL_BUFFER, 0);  // unqueues everything
    stream_.reset();
}

// Cuts off the current song at once, without a cross-fade, and starts the new one from its
// beginning. The gain is set before playing, so a fade-in starts from silence. While paused the
// song is only queued, and ResumeAll starts it.
void OpenAlAudio::PlayMusic(std::string_view clip, float volume, float fadeInSeconds) {
    if (clip.empty()) return;
    StopStream();
    music_.clear();
    stream_ = loader_.OpenStream(clip);
    if (!stream_) return;  // logged once by the loader; the game goes on without this song
    music_ = clip;
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    fade_ = fadeInSeconds > 0 ? 0.0f : 1.0f;
    fadeTarget_ = 1;
    // Change of the fade factor per second: a fade of 2 seconds gives 0.5.
    fadeSpeed_ = fadeInSeconds > 0 ? 1.0f / fadeInSeconds : 0;
    ApplyMusicGain();
    int queued = 0;
    for (ALuint b : streamBuffers_) {
        if (!FillStreamBuffer(b)) break;
        alSourceQueueBuffers(musicSource_, 1, &b);
        ++queued;
    }
    if (queued == 0) {
        StopStream();
        music_.clear();
        return;
    }
    if (!paused_) alSourcePlay(musicSource_);
}

void OpenAlAudio::StopMusic(float fadeOutSeconds) {
    if (fadeOutSeconds <= 0) {
        StopStream();
        music_.clear();
        return;
    }
    // Only sets the goal; Update does the fading and the final stop. The fade starts from the
    // present level, so a song at half level with a 2 second fade-out is silent after 1 second.
    fadeTarget_ = 0;
    fadeSpeed_ = 1.0f / fadeOutSeconds;
}

// Stays true through a fade-out, because the name is cleared only when the fade has ended.
bool OpenAlAudio::IsMusicPlaying() const {
    return !music_.empty() && !paused_;
}

void OpenAlAudio::ApplyMusicGain() {
    alSourcef(musicSource_, AL_GAIN, musicVolume_ * fade_ * masterVolume_);
}

void OpenAlAudio::SetMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicGain();
}
void OpenAlAudio::SetEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyEffectGains();
}
void OpenAlAudio::SetMasterVolume(float v) {
    masterVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicGain();
    ApplyEffectGains();
}

void OpenAlAudio::StopAll() {
    for (const Voice& v : voices_) alSourceStop(v.source);
    StopStream();
    music_.clear();
}

void OpenAlAudio::PauseAll() {
    // The early return makes repeated calls harmless; pauses are not counted, so one ResumeAll
    // ends them.
    if (paused_) return;
    paused_ = true;
    for (const Voice& v : voices_) alSourcePause(v.source);
    alSourcePause(musicSource_);
}

void OpenAlAudio::ResumeAll() {
    if (!paused_) return;
    paused_ = false;
    for (const Voice& v : voices_) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // Only voices caught in mid-sound go on. Playing a stopped one would repeat an effect that
        // had already finished.
        if (state == AL_PAUSED) alSourcePlay(v.source);
    }
    // Goes by the name, not the source state, since a song chosen during the pause is queued but
    // was never started.
    if (!music_.empty()) alSourcePlay(musicSource_);
}

// Moves the fade on and keeps the music queue filled. It has to be called often enough that the
// queued pieces do not run out between two calls.
void OpenAlAudio::Update(float dt) {
    if (fadeSpeed_ > 0) {
        if (fade_ != fadeTarget_) {
            // The step is cut off at the target, so the equality tests here are exact. At a speed
            // of 0.5 a dt of 0.1 moves the level by 0.05.
            const float step = fadeSpeed_ * dt;
            fade_ = fadeTarget_ > fade_ ? std::min(fadeTarget_, fade_ + step)
                                        : std::max(fadeTarget_, fade_ - step);
            ApplyMusicGain();
        }
        if (fadeTarget_ <= 0 && fade_ <= 0) {
            // A fade-out that has run its course.
            StopStream();
            music_.clear();
            fadeSpeed_ = 0;
            // Back to full level, so the finished fade leaves nothing behind.
            fade_ = fadeTarget_ = 1;
        } else if (fade_ == fadeTarget_) {
            fadeSpeed_ = 0;
        }
    }
    if (music_.empty() || paused_ || !stream_) return;
    // Refill the pieces of the song that have been played.
    ALint processed = 0;
    alGetSourcei(musicSource_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        // A buffer has to leave the queue before new data may be written to it. It goes back at
        // the end, which keeps the pieces in playing order; one that cannot be filled stays off
        // the queue.
        alSourceUnqueueBuffers(musicSource_, 1, &b);
        if (FillStreamBuffer(b)) alSourceQueueBuffers(musicSource_, 1, &b);
    }
    ALint state = 0, queued = 0;
    alGetSourcei(musicSource_, AL_SOURCE_STATE, &state);
    alGetSourcei(musicSource_, AL_BUFFERS_QUEUED, &queued);
    if (state != AL_PLAYING && queued > 0) {
        // Every queued piece ran out before this frame refilled them: start again from what is queued.
        ++underruns_;
        alSourcePlay(musicSource_);
    }
}

}  // namespace lf
