// A level scene for tests: a fresh world, the scene builder on a document, and frame stepping. Shared
// by the level, input and camera tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "battle/Building.h"
#include "battle/Cursor.h"
#include "battle/GameCamera.h"
#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "progression/GameManager.h"
#include "services/RemoteConfig.h"

namespace lf::test {

inline std::string LevelFixture(const std::string& name) {
    std::ifstream in(std::string(LF_TEST_FIXTURES) + "/levels/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class LevelSceneTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        PreferenceStore::OpenInMemory();
        Random::InitState(1);
        Camera::SetScreenSize({1080, 1920});
    }
    void TearDown() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
    }

    // Builds the scene on the document and runs the first frame, in which the loader builds the map.
    void Load(const std::string& text, const std::function<void(JSONLevelLoader&)>& configure = {},
              const std::string& name = "test.json") {
        LevelRequest request;
        request.levelData = text;
        request.levelName = name;
        scene = BuildLevelScene(request);
        scene.levelManager->requireGameManager = false;
        if (configure) configure(*scene.loader);
        Step(1);
    }
    // The frame on which the buildings register, then the play start.
    void StartPlay() {
        Step(1);
        scene.levelManager->OnPlayPressed(false);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(kFrame);
    }

    LevelManager* level() const { return scene.levelManager.Get(); }
    JSONLevelLoader* loader() const { return scene.loader.Get(); }
    Cursor* cursor() const { return scene.cursor.Get(); }
    Camera* camera() const { return scene.camera->cam.Get(); }
    Building* ById(int id) const {
        for (const auto& b : loader()->CreatedBuildings())
            if (b && b->id == id) return b.Get();
        return nullptr;
    }

    LevelScene scene;
};

}  // namespace lf::test
