// Level scene composition.
#include "levels/LevelScene.h"

#include "battle/BattlePrefabs.h"
#include "battle/Cursor.h"
#include "battle/GameCamera.h"
#include "battle/LevelManager.h"
#include "battle/MaterialsManager.h"
#include "levels/JSONLevelLoader.h"
#include "platform/GameObject.h"

namespace lf {

// Creates the level's objects and wires them together by hand. The camera is made before the
// cursor and the level controller because both are given it, and the controller takes the cursor
// as well. No map is built here, as the loader only receives the request and its template choice.
// The returned LevelScene refers to each part, so the caller can reach them.
LevelScene BuildLevelScene(const LevelRequest& request) {
    LevelScene scene;
    scene.materials = BattlePrefabs::CreateMaterialsManager();

    GameCamera* camera = GameCamera::Create();
    scene.camera = camera;

    // The cursor first: the controller's start hands it the level (Cursor::Init).
    Cursor* cursor = Cursor::Create();
    cursor->cam = camera->cam;
    scene.cursor = cursor;

    GameObject* lmObject = GameObject::Create("LevelManager");
    LevelManager* lm = lmObject->AddComponent<LevelManager>();
    lm->LevelNumber = request.context.levelNumber;
    lm->context = request.context;
    lm->gameCamera = camera;
    lm->cursor = cursor;
    scene.levelManager = lm;

    GameObject* loaderObject = GameObject::Create("JSONLevelLoader");
    JSONLevelLoader* loader = loaderObject->AddComponent<JSONLevelLoader>();
    loader->UseClassicTemplates();
    loader->request = request;
    scene.loader = loader;
    return scene;
}

}  // namespace lf
