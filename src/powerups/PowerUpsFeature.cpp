// The power-up layer's part in every level.
#include "powerups/PowerUpsFeature.h"

#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "powerups/AirshipPowerReward.h"
#include "powerups/FastForwardController.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {

namespace {
// Gives each level one object that carries the power-up manager, the hazards and the fast forward,
// and ties them to the level's start and end. Install subscribes to level creation once per
// process, guarded by this flag, and AttachTo does the work for a single level. The level's events
// then drive the components through weak references.
bool g_installed = false;
constexpr const char* kObjectName = "PowerUps";
}  // namespace

void PowerUpsFeature::Install() {
    if (g_installed) return;
    g_installed = true;
    AirshipPowerReward::RegisterWithAirships();
    LevelManager::Created.Add([](LevelManager* level) {
        if (level) AttachTo(*level);
    });
    // A level that woke before the subscription has already raised Created, so it is attached by
    // hand here.
    if (LevelManager* running = LevelManager::Instance()) AttachTo(*running);
}

bool PowerUpsFeature::Installed() {
    return g_installed;
}

// Creates a new object on each call without looking for an existing one, so it should run once per
// level.
GameObject* PowerUpsFeature::AttachTo(LevelManager& level) {
    GameObject* go = GameObject::Create(kObjectName);
    go->AddComponent<PowerUpManager>();
    Ref<PowerUpManager> manager = go->GetComponent<PowerUpManager>();
    level.PlayStarted.Add(
        PlayStartPhase::PowerUps, "PowerUps",
        [manager](LevelManager*) {
            // Read when play starts, not when the object is attached. Either flag is enough; with
            // both off, nothing is unlocked at the start.
            const bool on = RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled ||
                            RemoteConfigLoader::Get<RemoteConfigSettings>().puShopFeedback;
            if (PowerUpManager* m = manager.Get(); m && on) m->OnLevelStarted();
        },
        go);
    auto* hazards = go->AddComponent<HazardManager>();
    hazards->SetLevel(&level);
    Ref<HazardManager> hazardRef = hazards;
    // After the level's counters are reset.
    level.PlayStarted.Add(
        PlayStartPhase::Hazards, "Hazards",
        [hazardRef](LevelManager*) {
            if (HazardManager* h = hazardRef.Get()) h->Init();
        },
        go);
    auto* fastForward = go->AddComponent<FastForwardController>();
    fastForward->SetLevel(&level);
    Ref<FastForwardController> ffRef = fastForward;
    level.PlayStarted.Add(
        PlayStartPhase::PowerUps, "FastForward",
        [ffRef](LevelManager* l) {
            // The level number is taken from the level at play start, so a number set after
            // attaching still counts.
            if (FastForwardController* f = ffRef.Get(); f && l) f->Init(l->LevelNumber);
        },
        go);
    // Shared by two end phases. An end that passes through both calls OnLevelComplete twice, so
    // that method must tolerate a repeat.
    auto fastForwardOff = [ffRef](const LevelOutcome&) {
        if (FastForwardController* f = ffRef.Get()) f->OnLevelComplete();
    };
    level.LevelEnded.Add(LevelEndPhase::FastForward, "FastForward", fastForwardOff, go);
    // A daily challenge's win has no fast-forward step: the speed goes back at the end all the same.
    level.LevelEnded.Add(LevelEndPhase::Observers, "FastForward", fastForwardOff, go);
    return go;
}

}  // namespace lf
