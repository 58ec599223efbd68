// Power rewards of the airships.
#include "powerups/AirshipPowerReward.h"

#include <memory>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/AirshipController.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"

namespace lf {

namespace {
// What each power of an airship does (the authored strengths): units, units, seconds, seconds.
constexpr int kMeteorDamage = 8;
constexpr int kGrowth = 10;
constexpr int kFreezeSeconds = 8;
constexpr int kShieldSeconds = 8;
}  // namespace

// The registry comes first; the built-in list is searched only when the registry has no entry.
// That list is a function static, built on the first miss and kept, so a pointer into it stays
// valid after the call. The result is null when neither source has the type.
const PowerUpData* AirshipPowerReward::DataOf(PowerUpType type) {
    if (const PowerUpData* d = PowerUpData::FindByType(type)) return d;
    static const std::vector<PowerUpData> builtIn = PowerUpData::BuiltInDefinitions();
    for (const PowerUpData& d : builtIn)
        if (d.type == type) return &d;
    return nullptr;
}

int AirshipPowerReward::PlayOnEveryBuilding(PowerUpType type, int forcedStrength) {
    const PowerUpData* data = DataOf(type);
    const LevelManager* lm = LevelManager::Instance();
    if (!data || !lm) return 0;
    // The targets are gathered before the first effect plays, so playing on one building can
    // neither change whether a later one qualifies nor disturb the walk over the level's list.
    std::vector<Building*> targets;
    for (const Ref<Building>& ref : lm->buildings())
        if (Building* b = ref.Get(); b && data->CanActivateOnBuilding(*b)) targets.push_back(b);
    for (Building* b : targets) data->PlayPower(*b, forcedStrength);
    return static_cast<int>(targets.size());
}

Prefab AirshipPowerReward::Template(PowerUpType type, int strength) {
    return {std::string("airship_reward_") + PowerUpTypeName(type), [type, strength](GameObject& go) {
                UiRect* box = UiRect::Of(go);
                // Fully transparent until IRun fades it in.
                go.AddComponent<CanvasGroup>()->alpha = 0;
                UiImage* disc = UiImage::Create(box, "Disc", "button_round", Color::White());
                disc->raycastTarget = false;
                disc->rect()->Place({0.5f, 0.5f}, {0, 0}, {150, 158});
                // Looked up when a reward is built, not when the template is registered; a type
                // without data still gets a fallback icon.
                const PowerUpData* d = DataOf(type);
                UiImage* icon =
                    UiImage::Create(box, "Icon", d ? d->powerIcon : "icon_flash_on", Color::White());
                icon->raycastTarget = false;
                icon->rect()->Place({0.5f, 0.5f}, {0, 6}, {92, 92});
                auto* reward = go.AddComponent<AirshipPowerReward>();
                reward->powerUpData = type;
                reward->forcedStrength = strength;
            }};
}

void AirshipPowerReward::RegisterWithAirships() {
    AirshipController::RegisterRewardTemplate("GROWTH", Template(PowerUpType::GROW, kGrowth));
    AirshipController::RegisterRewardTemplate("FREEZE", Template(PowerUpType::FREEZE, kFreezeSeconds));
    AirshipController::RegisterRewardTemplate("METEOR", Template(PowerUpType::METEOR, kMeteorDamage));
    AirshipController::RegisterRewardTemplate("SHIELD", Template(PowerUpType::SHIELD, kShieldSeconds));
}

void AirshipPowerReward::Start() {
    StartRoutine(IRun());
}

Routine AirshipPowerReward::IRun() {
    CanvasGroup* group = gameObject().GetComponent<CanvasGroup>();
    UiRect* box = UiRect::Of(gameObject());
    // Realtime timeline: the fade-in ends at 0.2 s, the effect plays at 0.5 s, the fade-out runs
    // from 1.0 s to 2.0 s, and the rise ends at 2.0 s too, just as the object is destroyed.
    // SetUpdate(true) and WaitRealtime go together: mixing in game time would let the tweens and
    // the waits drift apart during a pause.
    if (group) DOFade(group, 1.0f, 0.2f).SetUpdate(true);
    DOAnchorPosY(box, box->anchoredPosition.y + 100, 2.0f).SetEase(Ease::OutCirc).SetUpdate(true);
    co_await WaitRealtime(0.5);
    PlayOnEveryBuilding(powerUpData, forcedStrength);
    co_await WaitRealtime(0.5);
    if (group) DOFade(group, 0.0f, 1.0f).SetUpdate(true);
    co_await WaitRealtime(1.0);
    GameObject::Destroy(&gameObject());
}

}  // namespace lf
