// Test fixture for battle tests: a fresh engine world, default tuning, an in-memory preference store and
// a BattleSandbox level to put buildings in. Helpers make units by hand, so arrival and duel rules can be
// checked without waiting for growth.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "battle/Avatar.h"
#include "battle/BattlePrefabs.h"
#include "battle/BattleSandbox.h"
#include "battle/Building.h"
#include "battle/BuildingUi.h"
#include "battle/LevelManager.h"
#include "battle/SetMaterialColor.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "progression/GameManager.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

namespace lf {

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        PreferenceStore::OpenInMemory();
        // The first-time type tutorials are not what these tests look at.
        for (TutorialStep s : {TutorialStep::ATTACK, TutorialStep::DEFENSE, TutorialStep::ATTACK_DEFENSE,
                               TutorialStep::MYSTERY, TutorialStep::FLYING})
            PrefsKeys::Seen(s).Set(1);
        Random::InitState(1);
        sandbox = std::make_unique<BattleSandbox>();
    }
    void TearDown() override {
        sandbox.reset();
        Engine::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
    }

    LevelManager* level() const { return sandbox->level(); }
    Building* Add(Vector3 pos, BuildingTeam team, int score = 20, BuildingType type = BuildingType::REGULAR,
                  int maxScore = 65) {
        return sandbox->AddBuilding(pos, team, type, score, maxScore);
    }
    // Runs the creation steps (one frame) without starting play, and stops growth so scores change only
    // by what a test does.
    void Begin() {
        sandbox->Step(1);
        level()->SetAllBuildingsCanUpdate(false);
    }
    void Play() { sandbox->StartPlay(); }
    void Step(int frames = 1, float dt = BattleSandbox::kFrame) { sandbox->Step(frames, dt); }
    void Run(float seconds) { sandbox->Run(seconds); }

    // A unit of `team`/`type` sent from `from` toward `to`, standing at `pos` (default: from's position).
    Avatar* Unit(BuildingTeam team, BuildingType type, Building* from, Building* to) {
        Avatar* a = AvatarLanes::Spawn(from->position());
        a->Init(team, type, from, to, {});
        return a;
    }
    void SetScore(Building* b, float score) {
        b->_score = score;
        b->UpdateScoreText();
        b->RefreshConnections();
    }
    static void SetMultiplier(int m) {
        MultiplyArmyConfig c;
        c.Multiplier = m;
        RemoteConfigLoader::Set(c);
    }

    std::unique_ptr<BattleSandbox> sandbox;
};

}  // namespace lf
