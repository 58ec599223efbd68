/*
 * Keeps the process-wide sound backend and implements the silent default. Audio's static methods
 * reach the backend through Slot, whose pointer is never left null by SetBackend. The silent
 * backend records play, stop, pause and resume calls and updates its music and pause state at
 * once, while the volume setters change only the stored value. ClipPath stands apart from both and
 * maps a clip name to a file.
 */
#include "platform/Audio.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {
namespace {
std::unique_ptr<IAudioBackend>& Slot() {
    // Built on first use, so code running during static initialisation already finds a backend.
    static std::unique_ptr<IAudioBackend> backend = std::make_unique<NullAudioBackend>();
    return backend;
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void NullAudioBackend::PlayOneShot(std::string_view clip, float volume, float pitch) {
    calls_.push_back({CallKind::OneShot, std::string(clip), volume, pitch, 0});
}

void NullAudioBackend::PlayMusic(std::string_view clip, float volume, float fadeInSeconds) {
    // The record keeps the volume as passed, but musicVolume_ is clamped: 1.5 is recorded as 1.5
    // and stored as 1.
    calls_.push_back({CallKind::PlayMusic, std::string(clip), volume, 1, fadeInSeconds});
    music_ = clip;
    musicVolume_ = Clamp01(volume);
    paused_ = false;
}

void NullAudioBackend::StopMusic(float fadeOutSeconds) {
    calls_.push_back({CallKind::StopMusic, {}, 0, 1, fadeOutSeconds});
    // The name is cleared whatever the fade, so IsMusicPlaying turns false without waiting for the
    // fade time.
    music_.clear();
}

void NullAudioBackend::SetMusicVolume(float volume) {
    musicVolume_ = Clamp01(volume);
}
void NullAudioBackend::SetEffectsVolume(float volume) {
    effectsVolume_ = Clamp01(volume);
}
void NullAudioBackend::SetMasterVolume(float volume) {
    masterVolume_ = Clamp01(volume);
}

void NullAudioBackend::StopAll() {
    calls_.push_back({CallKind::StopAll, {}, 0, 1, 0});
    music_.clear();
}

void NullAudioBackend::PauseAll() {
    calls_.push_back({CallKind::PauseAll, {}, 0, 1, 0});
    paused_ = true;
}

void NullAudioBackend::ResumeAll() {
    calls_.push_back({CallKind::ResumeAll, {}, 0, 1, 0});
    paused_ = false;
}

int NullAudioBackend::OneShotCount(std::string_view clip) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.kind == CallKind::OneShot && c.clip == clip;
    }));
}

void Audio::SetBackend(std::unique_ptr<IAudioBackend> backend) {
    // The old backend is destroyed here, so a reference taken from Backend() must not be kept
    // across this call.
    Slot() = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

IAudioBackend& Audio::Backend() {
    return *Slot();
}

std::optional<std::filesystem::path> Audio::ClipPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const char* ext : {".ogg", ".wav"}) {
        std::string rel = "audio/" + std::string(name) + ext;
        // Exists refuses absolute names and "..", so a clip name from data cannot reach other files.
        if (Resources::Exists(rel)) return Resources::Resolve(rel);
    }
    return std::nullopt;
}

}  // namespace lf
