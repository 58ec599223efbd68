// Registration of the game flow's scenes.
#include "progression/GameFlowScenes.h"

#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "progression/GameManager.h"

#include "levels/LevelScene.h"
#include "services/Preload.h"
#include "services/Tuning.h"

namespace lf {

namespace {

LevelSceneBuilder& Builder() {
    static LevelSceneBuilder builder;
    return builder;
}

void BuildLevel(const LevelRequest& request) {
    if (Builder()) {
        Builder()(request);
        return;
    }
    BuildLevelScene(request);
}

// Listens for level scenes that start with no game flow (installed once per process).
void WatchLevelsOpenedAlone() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    LevelManager::StartedAlone.Add([](LevelManager* level) {
        if (!level || GameManager::Instance()) return;
        level->Abandon();
        GameManager::SetLevelProgress(level->LevelNumber);
        Engine::Get().LoadScene(SceneNames::kMain);
    });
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
        // The document the flow chose; the level number follows the campaign, so the streak threshold,
        // the hazard lists and the HUD label see the number the player is on.
        if (GameManager* gm = GameManager::Instance()) {
            BuildLevel(gm->MakeLevelRequest(SceneNames::kJsonLevels));
            return;
        }
        LevelRequest request;
        request.sceneName = SceneNames::kJsonLevels;
        BuildLevel(request);
    });
    engine.RegisterScene(std::string(SceneNames::kLevelPrefix) + "0", [] {
        const std::string scene = std::string(SceneNames::kLevelPrefix) + "0";
        LevelRequest request;
        if (GameManager* gm = GameManager::Instance()) request = gm->MakeLevelRequest(scene);
        request.sceneName = scene;
        request.levelName = kLevel0Document;
        request.context.levelNumber = 0;
        if (auto text = Resources::LoadText(std::string("levels/") + kLevel0Document))
            request.levelData = std::move(*text);
        else
            Log::Errorf("The first level cannot be built: {} is missing", kLevel0Document);
        BuildLevel(request);
    });
    WatchLevelsOpenedAlone();
}

}  // namespace GameFlowScenes

}  // namespace lf
