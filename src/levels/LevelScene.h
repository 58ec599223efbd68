// Composes a level scene from a level request: the team materials, the level controller with the
// request's context, the level camera, the player's input and the level loader. The game flow builds
// its level scenes with it; the simulator, tests and benchmarks call it directly.
#pragma once

#include "levels/LevelRequest.h"
#include "platform/Object.h"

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
// buildings register with the level controller on the frame after, and the level announces it is ready
// (LevelManager::LevelReady) once the bots have started too.
LevelScene BuildLevelScene(const LevelRequest& request);

}  // namespace lf
