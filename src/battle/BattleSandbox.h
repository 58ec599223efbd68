// A level without level files, for tests, benchmarks and tools: a fresh world with a LevelManager
// (playing without a game flow object), the team materials and buildings from the classic templates
// at given positions. Obstacles are the 1 x 1 x 1 wall template, scaled.
//
//   Engine::Reset();
//   BattleSandbox level;
//   Building* a = level.AddBuilding({0, 0, 0}, BuildingTeam::BLUE);
//   Building* b = level.AddBuilding({8, 0, 0}, BuildingTeam::RED);
//   level.StartPlay();           // creation steps run, then OnPlayPressed
//   a->AttemptConnectTo(b);
//   level.Run(10.0f);            // ten seconds of frames
#pragma once

#include "platform/Math.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class GameObject;
class LevelManager;

class BattleSandbox {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Makes the LevelManager and the materials (the caller resets the engine first if it wants a clean
    // world).
    BattleSandbox();

    LevelManager* level() const;
    // A building from the classic template of its type, set up as the level loader does (Setup, Init).
    Building* AddBuilding(Vector3 position, BuildingTeam team, BuildingType type = BuildingType::REGULAR,
                          int startingScore = 20, int maxScore = 65, int id = -1, bool isMystery = false,
                          bool isFlying = false);
    // A wall box centred on position, scaled (x, y, z).
    GameObject* AddObstacle(Vector3 position, Vector3 scale = Vector3(1));
    // Runs one frame so the creation steps run, then starts play (OnPlayPressed(false)).
    void StartPlay();
    // Runs frames of kFrame (or dt) seconds.
    void Step(int frames = 1, float dt = kFrame);
    void Run(float seconds, float dt = kFrame);

private:
    LevelManager* level_ = nullptr;
    int nextId_ = 1;
};

}  // namespace lf
