// Registration of the game flow's scenes.
#include "progression/GameFlowScenes.h"

#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "progression/GameManager.h"

#if __has_include("levels/LevelScene.h")
#include "levels/LevelScene.h"
#define LF_HAS_LEVEL_SCENE 1
#endif
#include "services/Preload.h"
#include "services/RemoteConfig.h"

namespace lf {

namespace {

LevelSceneBuilder& Builder() {
    static LevelSceneBuilder builder;
    return builder;
}

// Without the level scene composition: the controller and the loader alone.
[[maybe_unused]] void BuildBareLevelScene(const LevelSceneRequest& request) {
    GameObject* level = GameObject::Create("LevelManager");
    level->AddComponent<LevelManager>()->LevelNumber = request.levelNumber;
    GameObject* loaderObject = GameObject::Create("JSONLevelLoader");
    auto* loader = loaderObject->AddComponent<JSONLevelLoader>();
    loader->UseClassicTemplates();
    loader->levelData = request.levelData;
    loader->levelName = request.levelName;
}

void BuildLevel(const LevelSceneRequest& request) {
    if (Builder()) {
        Builder()(request);
        return;
    }
#ifdef LF_HAS_LEVEL_SCENE
    BuildLevelSceneForGameFlow(request);
#else
    BuildBareLevelScene(request);
#endif
}

}  // namespace

namespace GameFlowScenes {

void SetLevelSceneBuilder(LevelSceneBuilder builder) {
    Builder() = std::move(builder);
}
const LevelSceneBuilder& GetLevelSceneBuilder() {
    return Builder();
}

void BuildPreload() {
    GameObject* loader = GameObject::Create("RemoteConfigLoader");
    loader->AddComponent<RemoteConfigLoader>();
    GameObject::Create("Preload")->AddComponent<Preload>();
}

void BuildMain() {
    if (GameManager::Instance()) return;  // the flow survives scene loads: "Main" again adds nothing
    GameObject::Create("GameManager")->AddComponent<GameManager>();
}

void Register() {
    Engine& engine = Engine::Get();
    engine.RegisterScene(SceneNames::kPreload, [] { BuildPreload(); });
    engine.RegisterScene(SceneNames::kMain, [] { BuildMain(); });
    engine.RegisterScene(SceneNames::kJsonLevels, [] {
        LevelSceneRequest request;
        request.sceneName = SceneNames::kJsonLevels;
        if (GameManager* gm = GameManager::Instance()) {
            // The document the flow chose; the level number follows the campaign, so the streak threshold,
            // the hazard lists and the HUD label see the number the player is on.
            request.levelData = gm->CurrentLevelData();
            request.levelName = gm->CurrentLevelName();
            request.levelNumber = gm->LevelProgress();
        }
        BuildLevel(request);
    });
    engine.RegisterScene(std::string(SceneNames::kLevelPrefix) + "0", [] {
        LevelSceneRequest request;
        request.sceneName = std::string(SceneNames::kLevelPrefix) + "0";
        request.levelName = kLevel0Document;
        request.levelNumber = 0;
        if (auto text = Resources::LoadText(std::string("levels/") + kLevel0Document))
            request.levelData = std::move(*text);
        else
            Log::Errorf("The first level cannot be built: {} is missing", kLevel0Document);
        BuildLevel(request);
    });
}

}  // namespace GameFlowScenes

}  // namespace lf
