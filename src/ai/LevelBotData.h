// The records of a level file that describe a computer opponent and its scripted steps. Member names are
// the names in the document; a missing member keeps the default below (empty list, 0, false).
#pragma once

#include <vector>

#include "util/GameTypes.h"

namespace lf {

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

}  // namespace lf
