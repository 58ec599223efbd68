// Registration of the game flow's scenes.
#include "progression/GameFlowScenes.h"

#include "battle/BattlePrefabs.h"
#include "battle/LevelManager.h"
#include "battle/MaterialsManager.h"
#include "battle/TeamPalette.h"
#include "levels/JSONLevelLoader.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Resources.h"
#include "progression/GameManager.h"
#include "progression/RegionsManager.h"
#include "progression/WorldMapManager.h"

#include "levels/LevelScene.h"
#include "services/Preload.h"
#include "services/Tuning.h"

namespace lf {

namespace {

// The static is built on first use, so a builder can be set before any scene is registered. It
// starts empty, and BuildLevel tests for that on each call; the setter and the getter reach this
// same object.
LevelSceneBuilder& Builder() {
    static LevelSceneBuilder builder;
    return builder;
}

// The builder is looked up when a level scene is built, not when it is registered, so one set
// after Register still takes effect.
void BuildLevel(const LevelRequest& request) {
    if (Builder()) {
        Builder()(request);
        return;
    }
    BuildLevelScene(request);
}

// Listens for level scenes that start with no game flow (installed once per process).
void WatchLevelsOpenedAlone() {
    // Register may run again after an engine reset; without this flag a second listener would
    // abandon the level and load "Main" twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    LevelManager::StartedAlone.Add([](LevelManager* level) {
        if (!level || GameManager::Instance()) return;
        level->Abandon();
        // With no instance, SetLevelProgress writes the stored "CurrentLevel" value. That has to
        // happen before "Main" loads, because the GameManager created there loads its progress in
        // Init.
        GameManager::SetLevelProgress(level->LevelNumber);
        Engine::Get().LoadScene(SceneNames::kMain);
    });
}

// A tower of the home scene: base, floors and roof in a team's colours (the battle's sizes), no rules.
void HomeTower(Transform* parent, const MaterialsManager& materials, BuildingTeam team, Vector3 at,
               int floors) {
    using namespace BattlePrefabs;
    const auto& fit = materials.GetBuildingFit(team);
    GameObject* tower = GameObject::Create("HomeTower", parent);
    tower->transform().SetPosition(at);
    // y is the bottom of the piece, not its middle: the bounds are centred at height / 2 and reach
    // height / 2 each way, so they span 0 to height above y.
    auto piece = [&](const char* name, const char* mesh, float y, float height, float half,
                     const MaterialPtr& m) {
        GameObject* go = GameObject::Create(name, &tower->transform());
        go->transform().SetLocalPosition({0, y, 0});
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->localBounds = {{0, height * 0.5f, 0}, {half, height * 0.5f, half}};
        r->SetSharedMaterial(m);
    };
    const float half = kFootprint * 0.5f;
    piece("Base", "tower_base", 0, kBaseHeight, half, fit.darkMat);
    // Floor i starts at kBaseHeight + i * kFloorHeight, light when i is even and dark when odd.
    // With 2 floors the tower reads dark base, light, dark, light roof; an odd count would put the
    // light roof on a light floor.
    for (int i = 0; i < floors; ++i)
        piece("Floor", "floor", kBaseHeight + kFloorHeight * static_cast<float>(i), kFloorHeight, half,
              i % 2 ? fit.darkMat : fit.lightMat);
    // The roof has to be the last piece created, since the team mark below finds it as the tower's
    // last child. With 0 floors it sits directly on the base.
    piece("Roof", "roof", kBaseHeight + kFloorHeight * static_cast<float>(floors), kRoofHeight, half + 0.1f,
          fit.lightMat);
    // The team mark of the colour-blind scheme, above the roof.
    Transform& roof = *tower->transform().GetChild(tower->transform().childCount() - 1);
    auto* mark = roof.gameObject().AddComponent<TeamMarkHolder>();
    mark->team = team;
    mark->roofHeight = kRoofHeight;
    mark->roofHalfWidth = half + 0.1f;
}

}  // namespace

namespace GameFlowScenes {

// Setting an empty function brings back the standard composition.
void SetLevelSceneBuilder(LevelSceneBuilder builder) {
    Builder() = std::move(builder);
}
// The result may be empty, so test it before calling it. The reference shows later changes too.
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

// Both kinds of home call OnHomeOpened last, because its listeners expect the home's objects to
// exist already.
void BuildHome(bool storyMode) {
    if (storyMode) {
        // The world map brings its own camera, scenery and entry animation.
        WorldMapManager::Create();
        if (GameManager* gm = GameManager::Instance()) gm->OnHomeOpened();
        return;
    }
    GameObject* camObject = GameObject::Create("HomeCamera");
    camObject->SetTag("MainCamera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 60;
    camObject->transform().SetPosition({0, 22, -14});
    camObject->transform().SetEulerAngles({58, 0, 0});
    // A few towers on the region's ground, between the menu's title and its buttons.
    MaterialsManager* materials = BattlePrefabs::CreateMaterialsManager();
    Transform* root = &GameObject::Create("HomeTowers")->transform();
    HomeTower(root, *materials, BuildingTeam::BLUE, {-2.6f, 0, -3.8f}, 6);
    HomeTower(root, *materials, BuildingTeam::NONE, {0.4f, 0, -0.4f}, 2);
    HomeTower(root, *materials, BuildingTeam::RED, {3.0f, 0, -2.6f}, 4);
    GameManager* gm = GameManager::Instance();
    // Without a game flow the camera and towers still stand, but there is no region scenery and
    // nobody to notify.
    if (!gm) return;
    if (RegionsManager* regions = gm->Regions()) {
        // The environment is loaded before regionObject is asked for, so that the scenery arranged
        // is the current region's.
        regions->LoadEnvironment(regions->CurrentRegion());
        if (RegionObject* scenery = regions->regionObject()) scenery->Arrange({-3.5f, -5}, {4, 1.5f});
    }
    // This pose goes into the settings object that MakeLevelRequest shares with each level as
    // cameraHandOver. It is stored before OnHomeOpened, whose listeners could already start a
    // level.
    gm->SetLastCameraSettings(*cam);
    gm->OnHomeOpened();
}

void RegisterHomeScenes() {
    Engine& engine = Engine::Get();
    engine.RegisterScene(SceneNames::kHome, [] { BuildHome(false); });
    engine.RegisterScene(SceneNames::kHomeStory, [] { BuildHome(true); });
}

void Register() {
    Engine& engine = Engine::Get();
    engine.RegisterScene(SceneNames::kPreload, [] { BuildPreload(); });
    engine.RegisterScene(SceneNames::kMain, [] { BuildMain(); });
    // The lambda runs at scene load, so it reads the level the flow has chosen by then; the flow
    // must choose before it loads this scene.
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
    // The name must equal the one LoadLevel(0) composes, "Level_" + "0", or its HasScene check
    // fails and no built-in level starts.
    engine.RegisterScene(std::string(SceneNames::kLevelPrefix) + "0", [] {
        const std::string scene = std::string(SceneNames::kLevelPrefix) + "0";
        LevelRequest request;
        if (GameManager* gm = GameManager::Instance()) request = gm->MakeLevelRequest(scene);
        request.sceneName = scene;
        request.levelName = kLevel0Document;
        // MakeLevelRequest fills in LevelToPlay, which may be another number when this scene is
        // opened directly, so the number is fixed at 0 here.
        request.context.levelNumber = 0;
        // The text is read from the file again because the flow may hold another level's document,
        // or there may be no flow at all.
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
