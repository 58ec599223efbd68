// Regions: the current one, its scenery and the rules that pick it.
#include "progression/RegionsManager.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/Wallet.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "services/AnalyticsManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "util/ObjectActivator.h"

namespace lf {

namespace {
// Keeps one region current and its scenery alive beneath the manager. LoadEnvironment is the path
// by which a region changes: it stores the choice, spawns the template, clears the old scenery and
// moves the new lights out to the manager. LoadNextEnvironment and TryBuyNextRegion build on it
// and add analytics or payment. Two events lead to ArrangeAroundLevel, which measures the
// buildings and hands the box to RegionObject: a level becoming ready, and scenery loaded while a
// level is already ready. RegionObject then watches the frame rate on its own.
constexpr const char* kDepthKey = "RemoteConfigLoader.RemoteSettings.deactivateDepthInGamePlay";

// Values outside 0 to 4 become FOREST, and so does COUNT (5). The callers rely on this before they
// index arrays of kRegionCount entries, so a bad saved or cast value cannot read past their end.
RegionsManager::VisualRegion RegionFromInt(int value) {
    if (value < 0 || value >= RegionsManager::kRegionCount) return RegionsManager::VisualRegion::FOREST;
    return static_cast<RegionsManager::VisualRegion>(value);
}
}  // namespace

RegionsManager* RegionsManager::Instance() {
    return s_instance.Get();
}

void RegionsManager::Awake() {
    // The first manager awake keeps the slot; OnDestroy empties it only when the slot still holds
    // the manager being destroyed.
    if (!s_instance) s_instance = this;
    for (int i = 0; i < kRegionCount; ++i) {
        const auto region = static_cast<VisualRegion>(i);
        // Only empty slots are filled, so a prefab assigned before Awake stays in use.
        if (!regionPrefabs[static_cast<size_t>(i)])
            regionPrefabs[static_cast<size_t>(i)] = RegionScenery::Template(region);
    }
    regionIcons = {"icon_map", "icon_map", "icon_ac_unit", "icon_whatshot", "icon_map"};
    // A saved value out of the enumeration (an edited store) is the first region.
    _currentRegion = RegionFromInt(PrefsKeys::CurrentRegion.Get());
    // The callbacks hold Refs instead of raw pointers, because a level's LevelReady list can
    // outlive this manager; a Ref whose object is gone reads as null and the call does nothing.
    Ref<RegionsManager> self = this;
    _levelListener = LevelManager::Created.Add([self](LevelManager* level) {
        if (!level || !self) return;
        Ref<LevelManager> lm = level;
        level->LevelReady.Add([self, lm] {
            if (RegionsManager* m = self.Get()) m->ArrangeAroundLevel(lm.Get());
        });
    });
}

void RegionsManager::OnDestroy() {
    LevelManager::Created.Remove(_levelListener);
    if (s_instance.Get() == this) s_instance.Reset();
}

RegionObject* RegionsManager::regionObject() const {
    GameObject* go = _regionGmo.Get();
    return go ? go->GetComponent<RegionObject>() : nullptr;
}

void RegionsManager::LoadEnvironment(VisualRegion region) {
    region = RegionFromInt(static_cast<int>(region));
    // The region alone is not enough to skip: after Awake or ClearRegion the region can be current
    // with no scenery spawned, and then it still has to load.
    if (_regionGmo && region == _currentRegion) return;
    _currentRegion = region;
    PrefsKeys::CurrentRegion.Set(static_cast<int>(region));
    GameObject* spawned = Instantiate(regionPrefabs[static_cast<size_t>(region)], &transform());
    // ClearRegion destroys whatever _regionGmo and _lights point to, so it must run before they
    // receive the new objects; afterwards it would destroy the scenery just spawned.
    ClearRegion();
    _regionGmo = spawned;
    if (RegionObject* scenery = spawned ? spawned->GetComponent<RegionObject>() : nullptr) {
        // The lights belong to the manager, so they can outlive the scenery.
        if (GameObject* lights = scenery->Lights.Get()) {
            // Once reparented, the lights no longer go away with the scenery, which is why
            // ClearRegion destroys them separately.
            lights->transform().SetParent(&transform());
            _lights = lights;
        }
        // Scenery loaded after LevelReady has fired would miss that event, so it is arranged here
        // at once.
        if (LevelManager* lm = LevelManager::Instance(); lm && lm->IsLevelReady()) ArrangeAroundLevel(lm);
    }
    if (RemoteConfigLoader::Get<RemoteConfigSettings>().deactivateDepthInGamePlay)
        ObjectActivator::ApplyActivationForKey(kDepthKey);
}

void RegionsManager::LoadNextEnvironment() {
    LoadEnvironment(NextEnvironment());
    AnalyticsData data("region_unlocked");
    data.Add("level_number", PrefsKeys::CurrentLevel.Get())
        .Add("game_count", AnalyticsManager::GameCount())
        .Add("current_coins", PrefsKeys::Coins.Get())
        .Add("region_name", RegionName(_currentRegion))
        .Add("region_number", static_cast<int>(_currentRegion));
    AnalyticsManager::SendEvent(data);
}

void RegionsManager::ClearRegion() {
    if (GameObject* go = _regionGmo.Get()) GameObject::Destroy(go);
    if (GameObject* go = _lights.Get()) GameObject::Destroy(go);
    _regionGmo.Reset();
    _lights.Reset();
}

void RegionsManager::ShowRegion(bool show) {
    if (GameObject* go = _regionGmo.Get()) go->SetActive(show);
}

// The modulo closes the circle: DESERT is 4, (4 + 1) % 5 = 0, which is FOREST.
RegionsManager::VisualRegion RegionsManager::GetNextVisualRegion(VisualRegion region) {
    return static_cast<VisualRegion>((static_cast<int>(RegionFromInt(static_cast<int>(region))) + 1) %
                                     kRegionCount);
}

const char* RegionsManager::RegionName(VisualRegion region) {
    static const char* const kNames[] = {"FOREST", "BEACH", "ICE", "LAVA", "DESERT"};
    return kNames[static_cast<int>(RegionFromInt(static_cast<int>(region)))];
}

RegionsManager::VisualRegion RegionsManager::CalculateCurrentRegionByLevel(int level) const {
    // Every region in turn: one region per LEVELS_PER_REGION levels, the five of them round and round.
    // (A second modulo by the region length would jump back to the first region early whenever that
    // length is not a multiple of five, skipping the regions in between.)
    const int per = std::max(1, LEVELS_PER_REGION);
    // With 15 levels per region, level 32 gives block 2 (ICE), and level 75 gives block 5, which
    // wraps to 0 (FOREST). Negative levels count as 0.
    const int block = std::max(0, level) / per;
    return static_cast<VisualRegion>(block % kRegionCount);
}

const std::string& RegionsManager::GetRegionIcon(VisualRegion region) const {
    return regionIcons[static_cast<size_t>(RegionFromInt(static_cast<int>(region)))];
}

float RegionsManager::GetCompletionT(int level) const {
    const int per = std::max(1, LEVELS_PER_REGION);
    // Level 20 with 15 per region gives 1.333, and dropping the whole part leaves 0.333.
    const double t = static_cast<double>(std::max(0, level)) / per;
    return static_cast<float>(t - std::floor(t));
}

int RegionsManager::GetFirstRegionLevel(int currentLevel) const {
    const int per = std::max(1, LEVELS_PER_REGION);
    const int level = std::max(0, currentLevel);
    // Level 20 with 15 per region gives 20 - 5 + 1 = 16; the argument counts from 0 and the result
    // from 1.
    return level - (level % per) + 1;
}

bool RegionsManager::TryBuyNextRegion(Wallet& wallet) {
    if (!wallet.CanAffordWithCoins(NEW_REGION_COST)) return false;
    wallet.ChangeCoinBalance(-NEW_REGION_COST);
    // This already sends "region_unlocked", so a purchase produces that event first and
    // "new_region_bought" second.
    LoadNextEnvironment();
    AnalyticsManager::SendEvent(AnalyticsData("new_region_bought"));
    return true;
}

void RegionsManager::ArrangeAroundLevel(LevelManager* level) {
    RegionObject* scenery = regionObject();
    if (!scenery || !level) return;
    // The box starts inside out so that the first building sets both corners; if it is still
    // inside out after the loop, no building was found.
    Vector2 lo(1e9f), hi(-1e9f);
    for (const Ref<Building>& ref : level->buildings()) {
        const Building* b = ref.Get();
        if (!b) continue;
        const Vector3 p = b->transform().position();
        lo = glm::min(lo, Vector2(p.x, p.z));
        hi = glm::max(hi, Vector2(p.x, p.z));
    }
    if (lo.x > hi.x) return;  // no buildings: keep the props where they are
    scenery->Arrange(lo, hi);
}

// ---- the scenery ------------------------------------------------------------------------------------------

void RegionObject::Start() {
    lowFpsTimer = timeToRemoveShadows;
    if (props && props->transform().childCount() == 0) Arrange(_lo, _hi);
}

void RegionObject::Update() {
    if (doFPSCheck) CheckFrameRate(Time::unscaledDeltaTime(), Time::deltaTime());
}

void RegionObject::CheckFrameRate(float unscaledDeltaTime, float deltaTimeScaled) {
    if (!doFPSCheck) return;
    // Each frame moves the average a tenth of the way: from 1/60 s, a single 0.1 s frame gives
    // 0.025 s, or 40 fps, so one hitch does not count as slow.
    deltaTime += (unscaledDeltaTime - deltaTime) * 0.1f;
    if (deltaTime > 0 && 1.0f / deltaTime < 25.0f) {
        // The timer runs on scaled time, so it stands still while the game is paused. Faster
        // frames refill it at the same rate, up to timeToRemoveShadows.
        lowFpsTimer -= deltaTimeScaled;
        if (lowFpsTimer < 0) RemoveShadows();
    } else {
        lowFpsTimer = std::min(lowFpsTimer + deltaTimeScaled, timeToRemoveShadows);
    }
}

void RegionObject::RemoveShadows() {
    // Nothing here turns the check back on, so the shadows are removed once and stay off for this
    // scenery.
    doFPSCheck = false;
    _shadowsRemoved = true;
    // The renderer's shadows are blobs under each prop: a slow device stops drawing them.
    std::vector<MeshRenderer*> renderers;
    gameObject().GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) r->castShadows = false;
}

}  // namespace lf
