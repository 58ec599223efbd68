// A computer opponent's brain: a routine that waits a random time, gathers the links its team's buildings
// could make or drop, and tries one of them through the same link operations as the player.
//   BotBaseAction: a uniform pick (campaign levels).
//   BotDeepAction: scores every connection candidate and makes a weighted pick (battle mode, daily
//                  challenges); the weights come from BotManager's BotDecisionConfig.
#pragma once

#include <utility>
#include <vector>

#include "ai/BotActionConfig.h"
#include "ai/BotDecisionConfig.h"
#include "platform/Routine.h"
#include "platform/ValueCurve.h"
#include "util/GameTypes.h"

namespace lf {

class Building;

// One scored connection candidate; lives for one decision.
struct DecisionValue {
    std::pair<Building*, Building*> connection;
    float value = 0;
    float normalizedValue = 0;

    DecisionValue(std::pair<Building*, Building*> c, float v) : connection(c), value(v) {}
};

class BotAction {
public:
    using Pair = std::pair<Building*, Building*>;

    // What the last decision did (for the debug log, tests and the tournament statistics).
    enum class DecisionKind { NONE, CONNECT, DISCONNECT };
    struct LastDecision {
        DecisionKind kind = DecisionKind::NONE;
        Building* from = nullptr;  // valid only in the frame of the decision
        Building* to = nullptr;
        bool accepted = false;  // the link operation's answer (the brain ignores it)
    };

    virtual ~BotAction() = default;

    FloatRange decisionMakingTimeRange;
    FloatRange startDecisionMakingTimeRange;
    int decisionCapacity = 0;

    // Copies the timing and the budget from the config.
    virtual void Init(const BotActionConfig& config);
    // Takes one action from the current candidate lists.
    virtual void PickDecision() = 0;

    // The decision routine of `team`: it never ends by itself; the bot starts and stops it.
    Routine BrainLoop(BuildingTeam team);
    // One decision at once: gather, pick, empty the lists (the body of the loop, also used by tests).
    void Decide(BuildingTeam team);

    // Files one pair as a candidate.
    void CheckConnectionsAndDisconnections(Building* from, Building* to);
    // Gathers the candidates of the team's buildings in the level's registry.
    void GatherCandidates(BuildingTeam team);

    const std::vector<Pair>& availableConnections() const { return _availableConnections; }
    const std::vector<Pair>& availableDisconnections() const { return _availableDisconnections; }
    int decisionCount() const { return _decisionCount; }
    const LastDecision& lastDecision() const { return _lastDecision; }

    // The wait before a decision for a drawn r at a game speed: r × (2 − speed).
    static double DecisionWait(float r, float gameSpeed) {
        return static_cast<double>(r) * (2.0 - gameSpeed);
    }
    // A wait in game time. Zero or less ends on the next frame in which game time runs, so a paused game
    // (time scale 0) holds a bot that decides on every frame at high speed, like every other wait.
    static WaitAwaiter GameWait(double seconds) { return Wait(seconds > kMinWait ? seconds : kMinWait); }
    static constexpr double kMinWait = 1e-6;

protected:
    // The shared fallback of both strategies: a random existing link is removed, or nothing happens.
    void PickRandomDisconnection();
    void TryConnect(const Pair& pair);

    std::vector<Pair> _availableConnections;
    std::vector<Pair> _availableDisconnections;
    std::vector<Building*> _ownBuildings;  // reused by every decision, like the candidate lists
    LastDecision _lastDecision;
    int _decisionCount = 0;
};

class BotBaseAction : public BotAction {
public:
    void PickDecision() override;
};

class BotDeepAction : public BotAction {
public:
    void Init(const BotActionConfig& config) override;
    void PickDecision() override;

    float AddSurroundingFactor(Building& from, Building& to, const BotDecisionConfig& config) const;

    float maxDecisionValue() const { return _maxDecisionValue; }
    const ValueCurve& reflexionPowerCurve() const { return _reflexionPowerCurve; }
    // The scored candidates and tickets of the last deep decision (cleared at the next one).
    const std::vector<DecisionValue>& lastDecisionValues() const { return _decisionValues; }
    const std::vector<int>& lastTickets() const { return _tickets; }

private:
    ValueCurve _reflexionPowerCurve;
    float _maxIAValue = 0;
    float _maxDecisionValue = 0;  // running maximum over the brain's lifetime (one level)
    std::vector<DecisionValue> _decisionValues;
    std::vector<int> _tickets;
    std::vector<float> _normalized;
    std::vector<int> _draw;
};

}  // namespace lf
