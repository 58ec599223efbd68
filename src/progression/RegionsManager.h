// The five visual regions of the scenery around a level (forest, beach, ice, lava, desert): the current
// one, saved under "CurrentRegion", its scenery spawned under the manager, and the rules that pick it.
//
// Which region is current depends on the game's setup: with the remote switch mapProgression it follows
// the level number (a new region every LEVELS_PER_REGION levels); without it the player buys the next
// region from the main menu for NEW_REGION_COST coins; in story mode every map node names the region of
// its level. The manager lives on the game flow's object, so its scenery stays up across scene loads,
// and it lays the scenery's props around each level's buildings once the level is ready.
#pragma once

#include <array>
#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Prefab.h"

namespace lf {

class LevelManager;
class RegionObject;
class Wallet;

class RegionsManager : public Component {
public:
    enum class VisualRegion : int { FOREST = 0, BEACH = 1, ICE = 2, LAVA = 3, DESERT = 4, COUNT = 5 };
    static constexpr int kRegionCount = static_cast<int>(VisualRegion::COUNT);

    // The manager of the game flow, or null.
    static RegionsManager* Instance();

    int NEW_REGION_COST = 1000;  // coins
    int LEVELS_PER_REGION = 15;
    // One scenery template and one icon (a sprite of the UI atlas) per region, indexed by region.
    std::array<Prefab, kRegionCount> regionPrefabs;
    std::array<std::string, kRegionCount> regionIcons;

    VisualRegion CurrentRegion() const { return _currentRegion; }
    // The scenery object of the current region (null before the first load or after ClearRegion).
    GameObject* regionGmo() const { return _regionGmo.Get(); }
    RegionObject* regionObject() const;

    // Makes `region` current (saved) and spawns its scenery; nothing when it is current and shown already.
    void LoadEnvironment(VisualRegion region);
    // The region after the current one (analytics "region_unlocked").
    void LoadNextEnvironment();
    void ClearRegion();
    void ShowRegion(bool show);

    VisualRegion NextEnvironment() const { return GetNextVisualRegion(_currentRegion); }
    static VisualRegion GetNextVisualRegion(VisualRegion region);
    static const char* RegionName(VisualRegion region);  // "FOREST", "BEACH", ...

    // The region of a level with mapProgression: a new region every LEVELS_PER_REGION levels, in order,
    // wrapping from DESERT to FOREST.
    VisualRegion CalculateCurrentRegionByLevel(int level) const;
    const std::string& GetRegionIcon(VisualRegion region) const;
    // How far a level is through its region (0 at its first level, towards 1 at its last).
    float GetCompletionT(int level) const;
    int GetFirstRegionLevel(int currentLevel) const;

    // Buying the next region from the main menu: false (and nothing changes) when the wallet cannot
    // afford NEW_REGION_COST; otherwise the coins are paid, the next region loads, and the analytics
    // event "new_region_bought" is sent.
    bool TryBuyNextRegion(Wallet& wallet);

    void Awake() override;
    void OnDestroy() override;

private:
    void ArrangeAroundLevel(LevelManager* level);

    VisualRegion _currentRegion = VisualRegion::FOREST;
    Ref<GameObject> _regionGmo;
    Ref<GameObject> _lights;
    int _levelListener = 0;
    static inline Ref<RegionsManager> s_instance;
};

// The scenery of a region (a component on each scenery template): the ground, the props laid around the
// level (outside the box of its buildings), and the frame-rate watch that takes the props' shadows away
// on a device that stays below 25 frames per second for timeToRemoveShadows seconds.
class RegionObject : public Component {
public:
    Ref<GameObject> Lights;  // the lights object; the manager takes it out of the scenery
    Ref<GameObject> props;   // parent of the props
    RegionsManager::VisualRegion region = RegionsManager::VisualRegion::FOREST;
    float deltaTime = 1.0f / 60.0f;  // smoothed frame time (s)
    float timeToRemoveShadows = 5;
    float lowFpsTimer = 5;
    bool doFPSCheck = true;

    // Lays the props around a box of the ground (x, z of lo and hi): the same box gives the same props.
    void Arrange(Vector2 lo, Vector2 hi);
    // The box the props were laid around last.
    Vector2 ArrangedLo() const { return _lo; }
    Vector2 ArrangedHi() const { return _hi; }
    bool ShadowsRemoved() const { return _shadowsRemoved; }

    // One frame of the frame-rate watch with this unscaled frame time (Update calls it).
    void CheckFrameRate(float unscaledDeltaTime, float deltaTimeScaled);

    void Start() override;
    void Update() override;

private:
    void RemoveShadows();

    Vector2 _lo{-6, -9}, _hi{6, 9};
    bool _shadowsRemoved = false;
};

namespace RegionScenery {
// The scenery template of a region ("region_forest", ...): a RegionObject with its ground and props.
Prefab Template(RegionsManager::VisualRegion region);
// The ground colour of a region's scenery.
Color GroundColor(RegionsManager::VisualRegion region);
// Builds one of the region's props (a tree, a palm, a cactus ...) on `parent`; `pick` in 0..1 chooses
// which (the region's commonest props at the low end).
void BuildProp(RegionsManager::VisualRegion region, GameObject& parent, float pick);
}  // namespace RegionScenery

}  // namespace lf
