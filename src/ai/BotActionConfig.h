// Tuning of one computer opponent's brain: how long it waits between decisions, how many candidate
// links it looks at, and the weighting curve of the deep strategy. Battle mode and daily challenges take
// one from the designer list in data/ai/ (BotActionData); campaign bots build one from their level file.
#pragma once

#include <string>

#include "platform/Json.h"
#include "platform/ValueCurve.h"

namespace lf {

// A (min, max) pair of seconds; both ends are drawn.
struct FloatRange {
    float min = 0;
    float max = 0;

    template <class V>
    void Visit(V& v) {
        v("min", min);
        v("max", max);
    }
    friend bool operator==(const FloatRange&, const FloatRange&) = default;
};

// Every field starts at zero or empty: a config read from a file names what it needs.
struct BotActionConfig {
    FloatRange decisionMakingTimeRange;       // wait before each decision
    FloatRange startDecisionMakingTimeRange;  // extra wait before the first decision
    int maxDecisionCapacity = 0;              // candidate budget of one decision; -1: scan everything
    ValueCurve reflexionPowerCurve;           // deep weighting curve; also picks configs by difficulty
    float maxAIValue = 0;                     // carried into the deep brain, read by no decision

    template <class V>
    void Visit(V& v) {
        v("decisionMakingTimeRange", decisionMakingTimeRange);
        v("startDecisionMakingTimeRange", startDecisionMakingTimeRange);
        v("maxDecisionCapacity", maxDecisionCapacity);
        v("reflexionPowerCurve", reflexionPowerCurve);
        v("maxAIValue", maxAIValue);
    }
};

// One designer entry of the battle-mode config list.
class BotActionData {
public:
    BotActionData() = default;
    explicit BotActionData(lf::BotActionConfig config, std::string name = {})
        : _botActionConfig(std::move(config)), name(std::move(name)) {}

    const lf::BotActionConfig& BotActionConfig() const { return _botActionConfig; }
    // The config's curve at a battle difficulty value: the higher, the better this entry fits.
    float GetBattleOffset(float battleDifficulty) const {
        return _botActionConfig.reflexionPowerCurve.Evaluate(battleDifficulty);
    }

    template <class V>
    void Visit(V& v) {
        v("name", name);
        v("_botActionConfig", _botActionConfig);
    }

private:
    lf::BotActionConfig _botActionConfig;

public:
    std::string name;  // designer label ("gentle", "ruthless", ...), shown in tournament output
};

}  // namespace lf
