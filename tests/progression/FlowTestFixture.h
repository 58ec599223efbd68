// A game flow in a fresh engine for the tests of what stands around the levels (stars, regions, the home,
// the map, upgrades): tuning written to a private folder, an in-memory store, a small catalogue of level
// documents and the level scenes built for real (no bots), so a level can be played and won.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelCohortCategory.h"
#include "levels/LevelScene.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "progression/GameFlowScenes.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

namespace lf::testing {

namespace fs = std::filesystem;

// The player's three buildings (1, 5, 6), a neutral one and two opponents.
inline const char* kFlowLevel = R"({"buildings": [
    {"team": 1, "id": 1, "startScore": 10, "maxScore": 65}, {"team": 0, "id": 2, "startScore": 5, "maxScore": 65},
    {"team": 3, "id": 3, "startScore": 10, "maxScore": 65}, {"team": 2, "id": 4, "startScore": 10, "maxScore": 65},
    {"team": 1, "id": 5, "startScore": 10, "maxScore": 65}, {"team": 1, "id": 6, "startScore": 10, "maxScore": 65}],
  "buildings_pos": [{"x":0,"y":0,"z":-5}, {"x":0,"y":0,"z":0}, {"x":3,"y":0,"z":5},
                    {"x":-3,"y":0,"z":5}, {"x":3,"y":0,"z":-5}, {"x":-3,"y":0,"z":-5}]})";

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("LUMENFALL_TUNING");
        Engine::Reset();
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        AnalyticsManager::Reset();
        tuning_ =
            fs::temp_directory_path() / ("lf_flow_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tuning_);
        fs::create_directories(tuning_);
        Tamber::SetTuningDirectory(tuning_);
        RemoteConfigLoader::InitializeABTest();
        PreferenceStore::OpenInMemory();

        auto control = std::make_shared<LevelJsonCategory>();
        control->name = "control";
        control->_onBoardingLevelCount = 1;
        for (int i = 0; i < 40; ++i)
            control->_levelDatas.push_back(
                std::make_shared<const LevelDocument>("level" + std::to_string(i + 1), kFlowLevel));
        control->_battleModeLevelDatas.push_back(
            std::make_shared<const LevelDocument>("battle1", kFlowLevel));
        for (auto& [name, field] : cohort_.Fields()) *field = control;
        GameManager::SetCohortCategoryOverride([this] { return &cohort_; });
        RegisterLevelScenes();
    }
    void TearDown() override {
        Engine::Reset();
        GameManager::SetCohortCategoryOverride(nullptr);
        GameManager::ResetShared();
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        AnalyticsManager::Reset();
        PreferenceStore::OpenInMemory();
        fs::remove_all(tuning_);
    }
    // Level scenes built from the flow's request, without bots (the tests play the opponents' part).
    void RegisterLevelScenes() {
        for (const char* scene : {"JSONLevels", "Level_0"})
            Engine::Get().RegisterScene(scene, [this, scene] {
                loaded_.push_back(scene);
                LevelRequest r = GameManager::Instance()->MakeLevelRequest(scene);
                r.createBots = false;
                BuildLevelScene(r);
            });
    }
    void Tune(const std::string& json) {
        std::ofstream(tuning_ / "t.json") << json;
        Tamber::ReloadTuning();
        RemoteConfigLoader::InitializeABTest();
    }
    GameManager* Create() {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->autoContinue = false;
        return gm;
    }
    void Tick(int frames = 1, double dt = 1.0 / 60) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
    }
    // Ticks until a level plays (a few frames after it was asked for).
    LevelManager* WaitForPlay() {
        LevelManager* lm = nullptr;
        for (int i = 0; i < 20 && !(lm && lm->IsPlayStarted() && !lm->GameFinished()); ++i) {
            Tick();
            lm = LevelManager::Instance();
        }
        return lm && lm->IsPlayStarted() ? lm : nullptr;
    }
    static std::vector<Building*> Buildings(LevelManager* lm) {
        std::vector<Building*> out;
        for (const Ref<Building>& ref : lm->buildings())
            if (Building* b = ref.Get()) out.push_back(b);
        return out;
    }
    static void Capture(Building* b, BuildingTeam team) {
        const BuildingTeam old = b->team;
        b->SetTeam(team);
        b->OnCaptured.Invoke(b, old, nullptr);
    }
    // The player takes every building: the level is won.
    static void WinLevel(LevelManager* lm) {
        for (Building* b : Buildings(lm))
            if (b->team != BuildingTeam::BLUE) Capture(b, BuildingTeam::BLUE);
    }
    static void LoseLevel(LevelManager* lm) {
        for (Building* b : Buildings(lm))
            if (b->team == BuildingTeam::BLUE) Capture(b, BuildingTeam::RED);
    }

    fs::path tuning_;
    LevelCohortCategory cohort_;
    std::vector<std::string> loaded_;
};

}  // namespace lf::testing
