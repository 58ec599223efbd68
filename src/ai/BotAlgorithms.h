// The rules of a bot decision, written once for any building-like type: candidate gathering (with and
// without a budget), the deep strategy's scoring, its surrounding term and its ticket draw. BotAction
// runs them on the level's buildings; tests run them on small stand-ins with exact numbers.
//
// A building type B needs: `team`, `buildingType`, Score(), MaxScore(), ConnectionCount(),
// GetGrowthTickRate(), CanConnectToMoreBuildings(), IsConnectedTo(B*), GetBuildingsInReach() and
// GetConnectedBuildingsTo() (both lists of B* or Ref<B>).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "ai/BotDecisionConfig.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/ValueCurve.h"
#include "util/ExtensionMethodsList.h"
#include "util/GameTypes.h"

namespace lf::botrules {

template <class B>
using Pair = std::pair<B*, B*>;

template <class B>
B* AsPtr(B* b) {
    return b;
}
template <class B>
B* AsPtr(const Ref<B>& b) {
    return b.Get();
}

// Rounds to the nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4). Not finite: 0.
inline int RoundHalfEven(float x) {
    if (!std::isfinite(x)) return 0;
    // Beyond this the ticket list could not be allocated anyway; such a weight is a data fault.
    constexpr float kLimit = 1e6f;
    x = std::clamp(x, -kLimit, kLimit);
    const float lower = std::floor(x);
    const float diff = x - lower;
    int r;
    if (diff > 0.5f)
        r = static_cast<int>(lower) + 1;
    else if (diff < 0.5f)
        r = static_cast<int>(lower);
    else
        r = (static_cast<long>(lower) % 2 == 0) ? static_cast<int>(lower) : static_cast<int>(lower) + 1;
    return r;
}

// Files one pair: an existing link is a disconnection candidate (even without a free slot), a new one a
// connection candidate when the source has a free slot, else the pair is dropped.
template <class B>
void CheckConnectionsAndDisconnections(B* from, B* to, std::vector<Pair<B>>& connections,
                                       std::vector<Pair<B>>& disconnections) {
    const bool canMore = from->CanConnectToMoreBuildings();
    const bool linked = from->IsConnectedTo(to);
    if (linked)
        disconnections.emplace_back(from, to);
    else if (canMore)
        connections.emplace_back(from, to);
}

// Gathers the candidates of the bot's buildings (`own`, registry order). capacity -1 scans everything in
// order; any other value picks buildings at random until both lists hold `capacity` pairs (so 0 and
// other negative values gather nothing).
template <class B>
void GatherCandidates(const std::vector<B*>& own, int capacity, std::vector<Pair<B>>& connections,
                      std::vector<Pair<B>>& disconnections) {
    auto count = [](const std::vector<Pair<B>>& l) { return static_cast<long>(l.size()); };
    if (capacity == -1) {
        for (B* from : own)
            for (const auto& other : from->GetBuildingsInReach())
                if (B* to = AsPtr(other))
                    CheckConnectionsAndDisconnections(from, to, connections, disconnections);
        return;
    }
    std::vector<B*> copy = own;
    while ((count(connections) < capacity || count(disconnections) < capacity) && !copy.empty()) {
        const int index = Random::Range(0, static_cast<int>(copy.size()));
        B* from = copy[index];
        for (const auto& other : from->GetBuildingsInReach()) {
            B* to = AsPtr(other);
            if (!to) continue;
            CheckConnectionsAndDisconnections(from, to, connections, disconnections);
            if (count(connections) == capacity || count(disconnections) == capacity) break;
        }
        copy.erase(copy.begin() + index);
    }
}

// rate(B, k): the share of B's growth that one of k links carries, doubled while B is full.
template <class B>
float ShareRate(B& b, int divisor) {
    if (divisor <= 0) return 0;  // cannot happen for a linked building; keeps a stand-in honest
    const float m = b.Score() == b.MaxScore() ? 2.f : 1.f;
    return b.GetGrowthTickRate() * m / static_cast<float>(divisor);
}

inline bool IsDefenceType(BuildingType t) {
    return t == BuildingType::DEFENSE || t == BuildingType::ATTACK_AND_DEFENSE;
}
inline bool IsAttackType(BuildingType t) {
    return t == BuildingType::ATTACK || t == BuildingType::ATTACK_AND_DEFENSE;
}

// The surrounding term of a link from F to T: the share of F's growth the link would carry, multiplied
// by the conquer factor when an attack would outweigh T's defence, or by the defend factor when a
// reinforcement would hold T against the attacks on it.
template <class B>
float AddSurroundingFactor(B& from, B& to, const BotDecisionConfig& config) {
    float defence = 0;
    if (to.ConnectionCount() == 0) defence = to.GetGrowthTickRate();
    const auto& incoming = to.GetConnectedBuildingsTo();
    const bool sameTeam = from.team == to.team;
    int incomingCount = 0;
    float attack = 0;
    for (const auto& entry : incoming) {
        B* b = AsPtr(entry);
        if (!b) continue;
        ++incomingCount;
        const float x = ShareRate(*b, b->ConnectionCount());
        if (b->team == to.team)
            defence += IsDefenceType(b->buildingType) ? x * 2 : x;
        else
            attack += IsAttackType(b->buildingType) ? x * 2 : x;
    }
    if (sameTeam && incomingCount == 0) return 0;

    const float own = ShareRate(from, from.ConnectionCount() + 1);
    if (!sameTeam) {
        const float attackAfter = attack + (IsAttackType(from.buildingType) ? own * 2 : own);
        if (attackAfter > defence && own / attackAfter >= 1.f / static_cast<float>(incomingCount + 1))
            return own * config.conquerBuildingFactor;
        return own;
    }
    const float defenceAfter = defence + (IsDefenceType(from.buildingType) ? own * 2 : own);
    if (attack > defence && attack <= defenceAfter) return own * config.defendBuildingFactor;
    return own;
}

// The fill ratio of a target. A building without room (MaxScore 0 or less) counts as full.
template <class B>
float FillRatio(const B& b) {
    if (b.MaxScore() <= 0) return 1.f;
    return static_cast<float>(b.Score()) / static_cast<float>(b.MaxScore());
}

// The raw score of one connection candidate.
template <class B>
float ScoreCandidate(B& from, B& to, const BotDecisionConfig& config) {
    const float typeValue = config.GetBuildingTypeDecisionValue(to.buildingType);
    const float scoreValue = config.GetBuildingScoreValue(FillRatio(to), to.team == from.team);
    const float surround = AddSurroundingFactor(from, to, config);
    return (typeValue + scoreValue + surround) * config.decisionValueFactor;
}

// Normalises by the running maximum. When that maximum is 0 or less the scores carry no ranking that a
// ratio could express, so every candidate gets 0 and the draw is even.
inline float Normalize(float value, float runningMax) {
    if (!(runningMax > 0)) return 0;
    const float n = value / runningMax;
    return std::isfinite(n) ? n : 0.f;
}

// Ticket list: each candidate index once, plus k = round(curve(normalized) × N) more times.
inline void BuildTickets(const std::vector<float>& normalized, const ValueCurve& curve,
                         std::vector<int>& tickets) {
    tickets.clear();
    const float n = static_cast<float>(normalized.size());
    for (size_t i = 0; i < normalized.size(); ++i) {
        tickets.push_back(static_cast<int>(i));
        const int k = RoundHalfEven(curve.Evaluate(normalized[i]) * n);
        for (int j = 0; j < k; ++j) tickets.push_back(static_cast<int>(i));
    }
}

// Shuffles the tickets with the game's shuffle and draws one; -1 for an empty list.
inline int DrawTicket(std::vector<int>& tickets) {
    if (tickets.empty()) return -1;
    ExtensionMethodsList::Shuffle(tickets);
    return tickets[Random::Range(0, static_cast<int>(tickets.size()))];
}

}  // namespace lf::botrules
