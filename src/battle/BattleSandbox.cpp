/*
 * Builds a playable level in code: materials and LevelManager first, then buildings and walls,
 * then StartPlay, after which Step and Run drive the engine's frames.
 */
#include "battle/BattleSandbox.h"

#include <cmath>

#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lf {

BattleSandbox::BattleSandbox() {
    BattlePrefabs::CreateMaterialsManager();
    GameObject* go = GameObject::Create("LevelManager");
    level_ = go->AddComponent<LevelManager>();
    level_->requireGameManager = false;
}

LevelManager* BattleSandbox::level() const {
    return level_;
}

Building* BattleSandbox::AddBuilding(Vector3 position, BuildingTeam team, BuildingType type,
                                     int startingScore, int maxScore, int id, bool isMystery, bool isFlying) {
    GameObject* go = Instantiate(BattlePrefabs::BuildingTemplate(type), position, Quaternion(1, 0, 0, 0));
    auto* b = go->GetComponent<Building>();
    // A negative id is replaced by a running number from 1. Explicit ids do not advance it, so
    // mixing both can repeat an id.
    b->Setup(team, type, startingScore, maxScore, id >= 0 ? id : nextId_++, isMystery, isFlying);
    b->Init();
    return b;
}

GameObject* BattleSandbox::AddObstacle(Vector3 position, Vector3 scale) {
    GameObject* go = Instantiate(BattlePrefabs::ObstacleTemplate(), position, Quaternion(1, 0, 0, 0));
    go->transform().SetLocalScale(scale);
    return go;
}

void BattleSandbox::StartPlay() {
    Step(1);
    level_->OnPlayPressed(false);
}

void BattleSandbox::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
}

void BattleSandbox::Run(float seconds, float dt) {
    // Rounded to whole frames, so 10 seconds at 1/60 make 600 ticks even when the float quotient
    // falls just below 600.
    Step(static_cast<int>(std::lround(seconds / dt)), dt);
}

}  // namespace lf
