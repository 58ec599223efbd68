// The scenes of the game flow, registered with the engine by name:
//   "Preload"    boot: the tuning loader and the component that opens "Main" once the tuning is loaded;
//   "Main"       the game flow object (GameManager), which lives on across every later scene;
//   "JSONLevels" a level built from the game flow's current level document;
//   "Level_0"    the built-in first level (its document is data/levels/Level_0.json).
// The level scenes are composed by the level builder: the standard composition of levels/LevelScene.h
// unless an app or a tool sets its own (the campaign runner adds its autoplay player and observers).
#pragma once

#include <functional>
#include <string>

namespace lf {

// What a level scene is built from: the document text and its name (for messages).
struct LevelSceneRequest {
    std::string sceneName;  // "JSONLevels", "Level_0", …
    std::string levelData;  // empty: the loader reads the game flow's current level
    std::string levelName;
    int levelNumber = 1;  // the scene's LevelNumber
};

using LevelSceneBuilder = std::function<void(const LevelSceneRequest&)>;

namespace GameFlowScenes {

// The built-in first level's document (a file of data/levels/).
inline constexpr const char* kLevel0Document = "Level_0.json";

// Registers every scene above. Call after Engine::Reset (scenes are part of the engine's world).
void Register();
// The function that composes a level scene; without one, the standard composition (levels/LevelScene.h).
void SetLevelSceneBuilder(LevelSceneBuilder builder);
const LevelSceneBuilder& GetLevelSceneBuilder();

// Creates the boot objects in the current scene (what "Preload" builds).
void BuildPreload();
// Creates the game flow object (what "Main" builds), unless one exists already.
void BuildMain();

}  // namespace GameFlowScenes

}  // namespace lf
