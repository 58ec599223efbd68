// Builds a level scene from a level document when the scene starts: the buildings (with the replay
// shuffle of their owners), the obstacles, the golden tower, and one frame later the computer opponents.
//
// Everything comes from the level request (see LevelRequest.h): the document, the level's numbers and
// mode, the skin and daily-challenge providers. A document that cannot be used is reported once
// (Log::Error with the file name and the problem, and `LoadError()`) and nothing is built. After its last
// step the loader tells the level controller the level is built (LevelManager::NotifyLevelBuilt).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "levels/LevelLayout.h"
#include "levels/LevelRequest.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class Bot;

class JSONLevelLoader : public Component {
public:
    // Building and obstacle templates (set up with the scene; the classic battle templates by default).
    Prefab _neutralBuilding;
    Prefab _attackBuilding;
    Prefab _defenceBuilding;
    Prefab _attackDefenceBuilding;
    Prefab _goldenBuilding;
    Prefab _obstacle;

    // The data one building hands to another in the replay shuffle.
    struct SwitchedBuildingData {
        BuildingTeam Team = BuildingTeam::NONE;
        int StartingScore = 0;
        int MaxScore = 0;
        int Id = 0;
        bool IsMystery = false;
        bool IsFlying = false;
    };

    // What to build.
    LevelRequest request;

    // Fills the templates with the battle's classic ones (BattlePrefabs).
    void UseClassicTemplates();

    void Start() override;

    // The loading steps; GenerateLevel runs them all (Start calls it once).
    bool GenerateLevel();
    void GenerateBuildings(const LevelLayout& layout);
    void GenerateObstacles(const LevelLayout& layout);
    void GenerateGoldenTower(const LevelLayout& layout);
    void GenerateBots(const LevelLayout& layout);

    // The template for a building entry: the equipped skin where skins apply, else the classic one.
    const Prefab& GetBuildingSkin(BuildingType type, BuildingTeam team);
    const Prefab& GetBuildingClassicSkin(BuildingType type);

    // The replay shuffle of the owned buildings (see the .cpp).
    static void SwitchAllBuildings(std::vector<Building*> list);
    static void SwitchBuilding(Building* a, Building* b);
    static SwitchedBuildingData DataOf(const Building* b);

    // The thirty golden tower spots, in the order they are tried (x, z on the ground).
    static const std::vector<Vector3>& GoldenTowerCandidates();

    bool Loaded() const { return _loaded; }
    const std::string& LoadError() const { return _error; }
    // Everything the loader created, in creation order (buildings in file order).
    const std::vector<Ref<Building>>& CreatedBuildings() const { return _buildings; }
    Building* GoldenTower() const { return _goldenTower.Get(); }
    const std::vector<Ref<GameObject>>& CreatedObstacles() const { return _obstacles; }
    const std::vector<Ref<Bot>>& CreatedBots() const { return _bots; }

private:
    // The bots one frame after the buildings: their steps name buildings by id, so every building must
    // have registered.
    Routine IGenerateBotsNextFrame(LevelLayout layout);

    bool _generated = false;
    bool _loaded = false;
    std::string _error;
    std::vector<Ref<Building>> _buildings;
    std::vector<Ref<GameObject>> _obstacles;
    std::vector<Ref<Bot>> _bots;
    Ref<Building> _goldenTower;
};

}  // namespace lf
