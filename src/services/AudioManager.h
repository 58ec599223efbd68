// The game's sound calls by name. The first AudioManager created becomes the instance; each call plays
// its clip once through platform/Audio.h. This is the entry point the audio feature fills in (music,
// pitch control, the publisher bridge's players); here every call is a one-shot of the named clip.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"

namespace lf {

class AudioManager : public Component {
public:
    // The registered manager, or null (then nothing plays).
    static AudioManager* Instance();

    std::string errorClip = "error";
    std::string coinClip = "coin";
    std::string buildingConnect = "building_connect";
    std::string buildingCut = "building_cut";
    std::string buildingClick = "building_click";
    std::string buildingGained = "building_gained";
    std::string buildingLost = "building_lost";
    std::string onAvatarAttack = "avatar_attack";
    std::string onAvatarDie = "avatar_die";
    std::string lossClip = "loss";
    std::string powerUpClip = "power_up";
    std::string handClap = "hand_clap";

    void PlayError() { Play(errorClip); }
    void PlayCoin() { Play(coinClip); }
    void PlayBuildingConnect() { Play(buildingConnect); }
    void PlayBuildingCut() { Play(buildingCut); }
    void PlayBuildingClick() { Play(buildingClick); }
    void PlayBuildingGained() { Play(buildingGained); }
    void PlayBuildingLost() { Play(buildingLost); }
    void PlayOnAvatarAttack() { Play(onAvatarAttack); }
    void PlayOnAvatarDie(float pitch = 1);
    void PlayLoss() { Play(lossClip); }
    void PlayPowerUp() { Play(powerUpClip); }
    void PlayHandClap() { Play(handClap); }
    // Stops the music (with a fade when asked).
    void StopSong(bool fade = true);

    void Awake() override;
    void OnDestroy() override;

private:
    void Play(const std::string& clip, float pitch = 1);
    static inline Ref<AudioManager> s_instance;
};

}  // namespace lf
