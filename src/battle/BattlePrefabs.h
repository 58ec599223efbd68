// The battle's object templates, built in code: the four classic buildings and the golden tower, a floor
// segment, the link line, the unit, and the level's materials holder.
//
// Sizes (world units):
//   building footprint 1.6 x 1.6; base piece ("tower_base") 1 high from the ground; floor segment
//   ("floor") 0.6 high, stacked from the base's top; roof ("roof") 0.8 high, sits on the stack top;
//   box collider 1.6 wide, as tall as the stack (base + 1 with no floors), on kLayerBuilding.
//   unit (a record of the unit batch, not an object): about 0.6 tall; while it can pick up coins a
//   collider of radius 0.25 on kLayerUnit follows it.
//   obstacle (built by the level loader): a 1 x 1 x 1 box on kLayerWall, scaled by the level file.
//   attachments (ice "ice_block", mystery veil "mystery_box", building wings "unit_wings"): unit height
//   around their origin, stretched by the building to its collider height.
//   coin ("coin"): 0.6 across; a line coin's trigger sphere has radius kCoinTriggerRadius on kLayerCoin.
// A building's raycastMask is kBuildingRaycastMask and its wallMask kBuildingWallMask, so walls block
// the links of ground buildings and not those of flying ones.
#pragma once

#include "platform/Prefab.h"
#include "util/GameTypes.h"

namespace lf {

class GameObject;
class MaterialsManager;

namespace BattlePrefabs {

inline constexpr float kFootprint = 1.6f;
inline constexpr float kBaseHeight = 1.0f;
inline constexpr float kFloorHeight = 0.6f;
inline constexpr float kRoofHeight = 0.8f;
inline constexpr float kUnitHeight = 0.6f;

// Building template of a type ("building_regular", "building_defense", "building_attack",
// "building_attack_defense", "building_golden"). The team and scores are set by Building::Setup.
const Prefab& BuildingTemplate(BuildingType type);
const Prefab& FloorTemplate();              // "building_floor"
const Prefab& LineTemplate();               // "connection_line"
const Prefab& ObstacleTemplate();           // "obstacle": 1 x 1 x 1 wall box
const Prefab& IceAttachmentTemplate();      // "building_ice"
const Prefab& MysteryAttachmentTemplate();  // "building_mystery"
const Prefab& WingsAttachmentTemplate();    // "building_wings"
const Prefab& CoinTemplate();               // "coin": a collectible coin of the coin line

inline constexpr float kCoinTriggerRadius = 0.45f;

// Creates the scene's MaterialsManager with the default team colours (once per level scene).
MaterialsManager* CreateMaterialsManager(GameObject* parent = nullptr);

}  // namespace BattlePrefabs
}  // namespace lf
