// The deep strategy's scoring weights: a base value per target building type, value curves over the
// target's fill ratio (one for own targets, one for the others), and the factors of the surrounding term.
// One designer asset (data/ai/decision_config.json) held by BotManager.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/Json.h"
#include "platform/ValueCurve.h"
#include "util/GameTypes.h"

namespace lf {

struct BuildingTypeDecisionValue {
    BuildingType type = BuildingType::REGULAR;
    float value = 0;

    template <class V>
    void Visit(V& v) {
        v("type", type);
        v("value", value);
    }
};

struct BotDecisionConfig {
    std::vector<BuildingTypeDecisionValue> buildingTypeDecisionValues;
    ValueCurve enemiesScoreValueCurve;   // targets of another team (neutral included), over the fill ratio
    ValueCurve friendlyScoreValueCurve;  // targets of the bot's own team, over the fill ratio
    float conquerBuildingFactor = 0;     // surrounding term when an attack would tip the balance
    float defendBuildingFactor = 0;      // surrounding term when a reinforcement would hold the target
    float decisionValueFactor = 0;       // applied to every candidate's total
    float maxDecisionValue = 0;          // raised by SetDecisionValue; read by no decision

    // The value of the first entry of that type, or 0.
    float GetBuildingTypeDecisionValue(BuildingType type) const {
        for (const auto& e : buildingTypeDecisionValues)
            if (e.type == type) return e.value;
        return 0;
    }
    float GetBuildingScoreValue(float normalized, bool friendly) const {
        return friendly ? friendlyScoreValueCurve.Evaluate(normalized)
                        : enemiesScoreValueCurve.Evaluate(normalized);
    }
    void SetDecisionValue(float v) { maxDecisionValue = std::max(maxDecisionValue, v); }

    template <class V>
    void Visit(V& v) {
        v("buildingTypeDecisionValues", buildingTypeDecisionValues);
        v("enemiesScoreValueCurve", enemiesScoreValueCurve);
        v("friendlyScoreValueCurve", friendlyScoreValueCurve);
        v("conquerBuildingFactor", conquerBuildingFactor);
        v("defendBuildingFactor", defendBuildingFactor);
        v("decisionValueFactor", decisionValueFactor);
        v("maxDecisionValue", maxDecisionValue);
    }
};

}  // namespace lf
