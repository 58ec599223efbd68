// Composes a level scene: the team materials, the level controller, the level camera, the player's
// input and the level loader on a document. The game flow registers BuildLevelScene as its level scene
// builder; the simulator, tests and benchmarks call it directly.
#pragma once

#include "platform/Object.h"
#include "progression/GameFlowScenes.h"

namespace lf {

class Cursor;
class GameCamera;
class JSONLevelLoader;
class LevelManager;
class MaterialsManager;

struct LevelScene {
    Ref<MaterialsManager> materials;
    Ref<LevelManager> levelManager;
    Ref<GameCamera> camera;
    Ref<Cursor> cursor;
    Ref<JSONLevelLoader> loader;
};

// Creates the scene objects. The loader builds the map when the scene starts (its first frame); the
// buildings register with the level controller on the frame after.
LevelScene BuildLevelScene(const LevelSceneRequest& request);

// The same with the signature of GameFlowScenes::SetLevelSceneBuilder.
void BuildLevelSceneForGameFlow(const LevelSceneRequest& request);

}  // namespace lf
