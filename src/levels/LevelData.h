// The records of a level file: buildings, and (from ai/LevelBotData.h) computer opponents and their scripted
// steps. Member names are
// the names in the document; a missing member keeps the default below (empty list, 0, false).
#pragma once

#include <vector>

#include "ai/LevelBotData.h"
#include "platform/Json.h"
#include "util/GameTypes.h"

namespace lf {

// One building entry of a level file (`SerializableEditorBuilding`).
struct SerializableEditorBuilding {
    int team = 0;        // BuildingTeam value 0..4
    int type = 0;        // BuildingType value 0..3; 4 (GOLDEN) is refused with an error and built neutral
    int id = 0;          // used by bot steps and LevelManager::GetBuildingByID; 999 is the golden tower's
    int startScore = 0;  // Building::startingScore
    int maxScore = 0;    // Building::maxScore
    bool isMystery = false;
    bool isFlying = false;

    BuildingTeam Team() const { return static_cast<BuildingTeam>(team); }
    BuildingType Type() const { return static_cast<BuildingType>(type); }

    template <class V>
    void Visit(V& v) {
        v("team", team);
        v("type", type);
        v("id", id);
        v("startScore", startScore);
        v("maxScore", maxScore);
        v("isMystery", isMystery);
        v("isFlying", isFlying);
    }
};

// The level editor's names for the same records.
using SerializableEditorBot = LevelBotData;
using SerializableEditorBotAction = LevelBotActionData;

}  // namespace lf
