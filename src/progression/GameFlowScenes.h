// The scenes of the game flow, registered with the engine by name:
//   "Preload"    boot: the tuning loader and the component that opens "Main" once the tuning is loaded;
//   "Main"       the game flow object (GameManager), which lives on across every later scene;
//   "JSONLevels" a level built from the game flow's current level document;
//   "Level_0"    the built-in first level (its document is data/levels/Level_0.json);
//   "Scene", "SceneStoryMode"  the home scenes (RegisterHomeScenes).
// The level scenes are composed by the level builder: the standard composition of levels/LevelScene.h
// unless an app or a tool sets its own (the campaign runner adds its autoplay player and observers).
#pragma once

#include <functional>
#include <string>

#include "levels/LevelRequest.h"

namespace lf {

using LevelSceneBuilder = std::function<void(const LevelRequest&)>;

namespace GameFlowScenes {

// The built-in first level's document (a file of data/levels/).
inline constexpr const char* kLevel0Document = "Level_0.json";

// Registers every scene above, and the rule for a level scene opened with no game flow (it records the
// level's number and opens "Main", which plays it). Call after Engine::Reset (scenes are part of the
// engine's world).
void Register();
// The function that composes a level scene; without one, the standard composition (levels/LevelScene.h).
void SetLevelSceneBuilder(LevelSceneBuilder builder);
const LevelSceneBuilder& GetLevelSceneBuilder();

// Creates the boot objects in the current scene (what "Preload" builds).
void BuildPreload();
// Creates the game flow object (what "Main" builds), unless one exists already.
void BuildMain();

// The home scenes between levels: "Scene" (the region's scenery with a few towers under the main menu)
// and "SceneStoryMode" (the world map). The screens register them when they are installed, since they
// are what shows the home; without screens (the simulator's campaign runs) the game flow finds no home
// scene and goes straight on to the next level.
void RegisterHomeScenes();
// Creates the home scene's objects and tells the game flow the home is open.
void BuildHome(bool storyMode);

}  // namespace GameFlowScenes

}  // namespace lf
