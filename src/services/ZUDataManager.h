// The publisher bridge's own settings holder: its sound and vibration switches, kept in the PreferenceStore
// under "SOUNFKEY" and "VIRBATIONKEY" (default 1 each). The game's own volume and haptics settings do not
// read these; they exist for the bridge's screens.
#pragma once

#include "platform/Component.h"

namespace lf {

class ZUDataManager : public Component {
public:
    // The first holder created; null when none exists.
    static ZUDataManager* Instance() { return s_instance; }

    int GetSoundSetting() const;
    int GetVirbaSetting() const;
    void SetSound(int value);
    void SetVirba(int value);

    void Awake() override;
    void OnDestroy() override;

private:
    static inline ZUDataManager* s_instance = nullptr;
};

}  // namespace lf
