// The records of a level file: buildings, computer opponents and their scripted steps. Member names are
// the names in the document; a missing member keeps the default below (empty list, 0, false).
#pragma once

#include <vector>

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

// Kinds of scripted bot step (`Bot.ActionType`).
enum class LevelBotActionType : int { CONNECT = 0, DISCONNECT = 1, WAIT = 2 };

// One scripted step of a bot (`SerializableEditorBotAction`). Members a step does not need may carry
// any value (a WAIT step may name both buildings).
struct LevelBotActionData {
    int actionType = 0;  // LevelBotActionType value 0..2
    float waitTime = 0;  // seconds
    int fromBuildingID = 0;
    int toBuildingID = 0;

    LevelBotActionType ActionType() const { return static_cast<LevelBotActionType>(actionType); }

    template <class V>
    void Visit(V& v) {
        v("actionType", actionType);
        v("waitTime", waitTime);
        v("fromBuildingID", fromBuildingID);
        v("toBuildingID", toBuildingID);
    }
};

// One computer opponent of a level file (`SerializableEditorBot`), as the bot component receives it.
struct LevelBotData {
    int team = 0;  // 2 RED, 3 GREEN or 4 YELLOW
    float minDecisionMakingTime = 0;
    float maxDecisionMakingTime = 0;
    bool allowTakeover = false;  // continue with own decisions after the scripted steps
    std::vector<LevelBotActionData> botActions;

    BuildingTeam Team() const { return static_cast<BuildingTeam>(team); }

    template <class V>
    void Visit(V& v) {
        v("team", team);
        v("minDecisionMakingTime", minDecisionMakingTime);
        v("maxDecisionMakingTime", maxDecisionMakingTime);
        v("allowTakeover", allowTakeover);
        v("botActions", botActions);
    }
};

// The level editor's names for the same records.
using SerializableEditorBot = LevelBotData;
using SerializableEditorBotAction = LevelBotActionData;

}  // namespace lf
