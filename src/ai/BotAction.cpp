/*
 * Turns one team's buildings into at most one link attempt per pass. Decide drives the cycle: the
 * gathered pairs sit in the two candidate lists, a strategy's PickDecision reads them and notes
 * its attempt in _lastDecision, and the lists are emptied before the next wait. The pairs are raw
 * pointers, so none is used after the routine suspends. Init has to run before BrainLoop, because
 * the default capacity of 0 gathers nothing.
 */
#include "ai/BotAction.h"

#include "ai/BotAlgorithms.h"
#include "ai/BotManager.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Random.h"
#include "battle/BattleClock.h"

namespace lf {

namespace {
// The bot's buildings: every registered building of the team, in registry order.
void TeamBuildings(BuildingTeam team, std::vector<Building*>& out) {
    out.clear();
    LevelManager* level = LevelManager::Instance();
    if (!level) return;
    for (const auto& entry : level->buildings())
        if (Building* b = botrules::AsPtr(entry); b && b->team == team) out.push_back(b);
}
}  // namespace

void BotAction::Init(const BotActionConfig& config) {
    decisionMakingTimeRange = config.decisionMakingTimeRange;
    startDecisionMakingTimeRange = config.startDecisionMakingTimeRange;
    decisionCapacity = config.maxDecisionCapacity;
}

Routine BotAction::BrainLoop(BuildingTeam team) {
    co_await GameWait(Random::Range(startDecisionMakingTimeRange.min, startDecisionMakingTimeRange.max));
    for (;;) {
        // The speed is read once, as the wait begins: r = 3 at speed 1.5 gives 3 × 0.5 = 1.5 s,
        // and a later change of speed counts from the next pass.
        const float r = Random::Range(decisionMakingTimeRange.min, decisionMakingTimeRange.max);
        // Fast forward shortens the pause rather than dividing it: at speed 2 or more it is zero or
        // less, so the bot then decides on every frame; at speed 0 (a tutorial popup) it doubles.
        co_await GameWait(DecisionWait(r, BattleClock::GameSpeed()));
        Decide(team);
    }
}

void BotAction::Decide(BuildingTeam team) {
    // Reset first, so a pass without candidates reports NONE instead of the previous attempt.
    _lastDecision = {};
    GatherCandidates(team);
    PickDecision();
    ++_decisionCount;
    _availableConnections.clear();
    _availableDisconnections.clear();
}

void BotAction::CheckConnectionsAndDisconnections(Building* from, Building* to) {
    botrules::CheckConnectionsAndDisconnections(from, to, _availableConnections, _availableDisconnections);
}

void BotAction::GatherCandidates(BuildingTeam team) {
    TeamBuildings(team, _ownBuildings);
    // The capacity is no hard cap: with capacity 2, two connections and no disconnection, another
    // building is still scanned and may add a third connection.
    botrules::GatherCandidates(_ownBuildings, decisionCapacity, _availableConnections,
                               _availableDisconnections);
}

void BotAction::TryConnect(const Pair& pair) {
    _lastDecision.kind = DecisionKind::CONNECT;
    _lastDecision.from = pair.first;
    _lastDecision.to = pair.second;
    _lastDecision.accepted = pair.first->AttemptConnectTo(pair.second);
}

void BotAction::PickRandomDisconnection() {
    if (_availableDisconnections.empty()) return;
    const Pair& pair =
        _availableDisconnections[Random::Range(0, static_cast<int>(_availableDisconnections.size()))];
    _lastDecision.kind = DecisionKind::DISCONNECT;
    _lastDecision.from = pair.first;
    _lastDecision.to = pair.second;
    _lastDecision.accepted = pair.first->AttemptDisconnectFrom(pair.second);
}

// A disconnection is considered only when no connection is possible, however many links could be
// dropped.
void BotBaseAction::PickDecision() {
    if (!_availableConnections.empty()) {
        TryConnect(_availableConnections[Random::Range(0, static_cast<int>(_availableConnections.size()))]);
        return;
    }
    PickRandomDisconnection();
}

void BotDeepAction::Init(const BotActionConfig& config) {
    BotAction::Init(config);
    _reflexionPowerCurve = config.reflexionPowerCurve;
    _maxIAValue = config.maxAIValue;
}

float BotDeepAction::AddSurroundingFactor(Building& from, Building& to,
                                          const BotDecisionConfig& config) const {
    return botrules::AddSurroundingFactor(from, to, config);
}

void BotDeepAction::PickDecision() {
    _decisionValues.clear();
    _tickets.clear();
    if (_availableConnections.empty()) {
        PickRandomDisconnection();
        return;
    }
    const BotDecisionConfig& config = BotManager::GetOrCreate().CurrentDecisionConfig();
    for (const Pair& pair : _availableConnections) {
        const float value = botrules::ScoreCandidate(*pair.first, *pair.second, config);
        _maxDecisionValue = std::max(_maxDecisionValue, value);
        _decisionValues.emplace_back(pair, value);
    }
    _normalized.clear();
    // Normalising needs its own pass, after the maximum is final: scores 2 and 4 on a fresh brain
    // give 0.5 and 1, while dividing at once would give both 1. The maximum never falls, so after
    // an earlier 8 the same scores give 0.25 and 0.5.
    for (DecisionValue& dv : _decisionValues) {
        dv.normalizedValue = botrules::Normalize(dv.value, _maxDecisionValue);
        _normalized.push_back(dv.normalizedValue);
    }
    // Two candidates with curve values 1 and 0.5 get 2 and 1 extra tickets, so the list is
    // 0,0,0,1,1 and the first wins 3 times in 5. Tickets index _decisionValues, which must keep
    // the order of _normalized.
    botrules::BuildTickets(_normalized, _reflexionPowerCurve, _tickets);
    _draw = _tickets;  // the shuffled copy; _tickets keeps the build order for inspection
    const int chosen = botrules::DrawTicket(_draw);
    if (chosen >= 0) TryConnect(_decisionValues[chosen].connection);
}

}  // namespace lf
