// The publisher bridge's sound and vibration settings.
#include "services/ZUDataManager.h"

#include "services/PrefsKeys.h"

namespace lf {

// The first holder to wake claims the shared pointer and a later one leaves it alone, so OnDestroy
// clears it only for the holder that claimed it; no surviving holder is promoted.
void ZUDataManager::Awake() {
    if (!s_instance) s_instance = this;
}

void ZUDataManager::OnDestroy() {
    if (s_instance == this) s_instance = nullptr;
}

int ZUDataManager::GetSoundSetting() const {
    return PrefsKeys::ZuSound.Get();
}
int ZUDataManager::GetVirbaSetting() const {
    return PrefsKeys::ZuVibration.Get();
}
void ZUDataManager::SetSound(int value) {
    PrefsKeys::ZuSound.Set(value);
}
void ZUDataManager::SetVirba(int value) {
    PrefsKeys::ZuVibration.Set(value);
}

}  // namespace lf
