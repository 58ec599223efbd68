// Physics layers of the battle map and the masks built from them. Buildings and walls are what the
// link reach test sees; units sit on their own layer so touch picking and reach rays never stop on
// them; coins are triggers that only units touch.
#pragma once

#include <cstdint>

#include "platform/Physics.h"

namespace lf {

inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerBuilding = 8;  // building box colliders (touch picking, reach tests)
inline constexpr int kLayerWall = 9;      // obstacles: block links of ground buildings
inline constexpr int kLayerUnit = 10;     // unit colliders: on for the player's units while coins are left
inline constexpr int kLayerCoin = 11;     // collectible coin triggers

// What a building's reach ray can hit: other buildings and walls.
inline constexpr uint32_t kBuildingRaycastMask = LayerMask::Of(kLayerBuilding, kLayerWall);
// The wall bits a flying building ignores.
inline constexpr uint32_t kBuildingWallMask = LayerMask::Of(kLayerWall);
// What a unit's duel check looks at.
inline constexpr uint32_t kUnitCastMask = LayerMask::Of(kLayerUnit);

}  // namespace lf
