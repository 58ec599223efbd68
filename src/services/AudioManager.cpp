#include "services/AudioManager.h"

#include "platform/Audio.h"

namespace lf {

AudioManager* AudioManager::Instance() {
    return s_instance.Get();
}

void AudioManager::Awake() {
    if (!s_instance) s_instance = this;
}

void AudioManager::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
}

void AudioManager::Play(const std::string& clip, float pitch) {
    if (!clip.empty()) Audio::PlayOneShot(clip, 1.0f, pitch);
}

void AudioManager::PlayOnAvatarDie(float pitch) {
    Play(onAvatarDie, pitch);
}

void AudioManager::StopSong(bool fade) {
    Audio::Backend().StopMusic(fade ? 0.2f : 0.0f);
}

}  // namespace lf
