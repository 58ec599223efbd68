#include "ai/AutoplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Time.h"

namespace lf {

namespace {

constexpr float kUnitSpeed = 5.f;           // world units per second at game speed 1
constexpr float kThreatHorizon = 12.f;      // seconds: an own building that falls sooner needs help
constexpr float kNoProgress = 0.05f;        // units per second: a stream this thin takes nothing
constexpr float kRetargetAdvantage = 2.5f;  // a new target must be this much better to drop a link

bool IsAttackType(BuildingType t) {
    return t == BuildingType::ATTACK || t == BuildingType::ATTACK_AND_DEFENSE;
}
bool IsDefenceType(BuildingType t) {
    return t == BuildingType::DEFENSE || t == BuildingType::ATTACK_AND_DEFENSE;
}

float Distance(const Building* a, const Building* b) {
    const Vector3 d = a->position() - b->position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// Units per second along one of the building's links (growth ticks are split over its links in turn).
float LinkRate(Building* b) {
    const int links = std::max(1, b->ConnectionCount());
    return b->GetGrowthTickRate() / static_cast<float>(links);
}

// Score per second that the other teams' streams take from t, and that t's own team adds to it.
struct Pressure {
    float attack = 0;
    float support = 0;
};
Pressure PressureOn(Building* t) {
    Pressure p;
    for (Building* b : t->GetConnectedBuildingsTo()) {
        if (!b) continue;
        const float r = LinkRate(b);
        if (b->team == t->team)
            p.support += IsDefenceType(b->buildingType) ? 2 * r : r;
        else
            p.attack += IsAttackType(b->buildingType) ? 2 * r : r;
    }
    return p;
}

// Score per second a building gains by itself: only unlinked owned buildings grow.
float OwnGrowth(Building* t) {
    if (t->team == BuildingTeam::NONE || t->ConnectionCount() > 0) return 0;
    return t->GetGrowthTickRate();
}

// Seconds until an own building falls to the streams on it, or infinity.
float TimeToFall(Building* d) {
    const Pressure p = PressureOn(d);
    const float net = p.attack - p.support - OwnGrowth(d);
    if (net <= kNoProgress) return std::numeric_limits<float>::infinity();
    return static_cast<float>(d->Score() + 1) / net;
}

// How good the link s -> t is as an attack: value per second of the expected time to capture. `linked`
// says whether the link exists already (its stream is then part of the pressure on t).
float AttackScore(Building* s, Building* t, BuildingTeam us, bool linked) {
    const Pressure p = PressureOn(t);
    float ours = 0;
    for (Building* b : t->GetConnectedBuildingsTo())
        if (b && b->team == us) ours += IsAttackType(b->buildingType) ? 2 * LinkRate(b) : LinkRate(b);
    if (!linked) {
        // The new link adds a growth term and splits the source's ticks over one more link.
        const float after = (s->GetGrowthTickRate() + 0.5f) / static_cast<float>(s->ConnectionCount() + 1);
        ours += IsAttackType(s->buildingType) ? 2 * after : after;
    }
    const float net = ours - p.support - OwnGrowth(t);
    if (net <= kNoProgress) return 0;
    const float eta = static_cast<float>(std::max(0, t->Score()) + 1) / net + Distance(s, t) / kUnitSpeed;
    float value = 1.f;
    if (t->team != BuildingTeam::NONE) value += 0.6f;  // taking it also weakens an opponent
    if (t->buildingType != BuildingType::REGULAR) value += 0.5f;
    return value / std::max(eta, 0.1f);
}

// An own building is a front when it can reach a building of another team.
bool IsFront(Building* b) {
    for (const auto& r : b->GetBuildingsInReach())
        if (Building* t = r.Get(); t && t->team != b->team) return true;
    return false;
}

// Whether s may open a link now: it has room for one and is not under an attack it must hold out
// against (it was unlinked to grow, or gets help; linking it again would undo that move).
bool MayOpenLink(Building* s) {
    if (!s->CanConnectToMoreBuildings()) return false;
    return s->IsGolden() || !(TimeToFall(s) < kThreatHorizon);
}

// What a new link s -> t is worth to `us` (0: nothing).
float LinkScore(Building* s, Building* t, BuildingTeam us) {
    if (s->IsGolden()) {
        // The golden tower links only with our own buildings: it boosts the one it feeds.
        return t->team == us ? 0.05f + (IsFront(t) ? 0.05f : 0.f) : 0.f;
    }
    if (t->team != us) {
        const float score = AttackScore(s, t, us, false);
        // Opening a second front halves the stream on the first: only worth it when clearly better.
        for (const auto& c : s->connectedBuildings)
            if (Building* cur = c.Get();
                cur && cur->team != us && score < 2.f * AttackScore(s, cur, us, true))
                return 0;
        return score;
    }
    // A building away from the fighting feeds one at the front (full ones pass units on).
    if (IsFront(t) && !IsFront(s) && !t->IsGolden()) return 0.02f / (1.f + Distance(s, t) / kUnitSpeed);
    return 0;
}

}  // namespace

void AutoplayPlayer::Start() {
    StartRoutine(ILoop());
}

Routine AutoplayPlayer::ILoop() {
    if (waitForPlayStart)
        co_await WaitUntil([] {
            LevelManager* level = LevelManager::Instance();
            return level && level->IsPlayStarted();
        });
    startTime_ = Time::time();
    co_await Wait(startDelay);
    for (;;) {
        LevelManager* level = LevelManager::Instance();
        if (level && level->GameFinished()) co_return;
        Decide();
        co_await Wait(decisionInterval);
    }
}

bool AutoplayPlayer::Decide() {
    LevelManager* level = LevelManager::Instance();
    if (!level) return false;
    std::vector<Building*> own;
    for (const auto& r : level->buildings())
        if (Building* b = r.Get(); b && b->team == team && !b->Frozen()) own.push_back(b);
    if (own.empty()) return false;
    return TryDefend(own) || TryAttack(own) || TryRetarget(own);
}

bool AutoplayPlayer::TryDefend(const std::vector<Building*>& own) {
    Building* weakest = nullptr;
    float soonest = kThreatHorizon;
    for (Building* d : own) {
        const float t = TimeToFall(d);
        if (t < soonest) soonest = t, weakest = d;
    }
    if (!weakest) return false;

    // The nearest safe own building with a free slot that reaches it sends help.
    Building* helper = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (Building* s : own) {
        if (s == weakest || !s->CanConnectToMoreBuildings() || s->IsConnectedTo(weakest) || s->IsGolden())
            continue;
        if (TimeToFall(s) < kThreatHorizon * 1.5f) continue;
        const auto& reach = s->GetBuildingsInReach();
        if (std::none_of(reach.begin(), reach.end(),
                         [&](const Ref<Building>& r) { return r.Get() == weakest; }))
            continue;
        const float d = Distance(s, weakest) - 0.05f * static_cast<float>(s->Score());
        if (d < best) best = d, helper = s;
    }
    if (helper && Connect(helper, weakest)) return true;

    // No help at hand: a linked building stops sending and grows, when growing would hold it.
    if (weakest->ConnectionCount() > 0) {
        const Pressure p = PressureOn(weakest);
        const float growth = weakest->GetGrowthTickRate();
        if (p.attack - p.support < growth) {
            Building* target = weakest->connectedBuildings.front().Get();
            if (target && Cut(weakest, target)) return true;
        }
    }
    return false;
}

bool AutoplayPlayer::TryAttack(const std::vector<Building*>& own) {
    Building* bestFrom = nullptr;
    Building* bestTo = nullptr;
    float bestScore = 0;
    for (Building* s : own) {
        if (!MayOpenLink(s)) continue;
        for (const auto& r : s->GetBuildingsInReach()) {
            Building* t = r.Get();
            if (!t || s->IsConnectedTo(t)) continue;
            const float score = LinkScore(s, t, team);
            if (score > bestScore) bestScore = score, bestFrom = s, bestTo = t;
        }
    }
    return bestFrom && Connect(bestFrom, bestTo);
}

bool AutoplayPlayer::TryRetarget(const std::vector<Building*>& own) {
    for (Building* s : own) {
        if (s->IsGolden() || s->ConnectionCount() == 0) continue;
        // The best attack this building could make if it had a free slot.
        float bestNew = 0;
        for (const auto& r : s->GetBuildingsInReach())
            if (Building* t = r.Get(); t && t->team != team && !s->IsConnectedTo(t))
                bestNew = std::max(bestNew, AttackScore(s, t, team, false));
        if (bestNew <= 0) continue;
        // Its least useful link: feeding an own building that is not threatened, or a stalled attack.
        Building* worst = nullptr;
        float worstScore = std::numeric_limits<float>::infinity();
        for (const auto& r : s->connectedBuildings) {
            Building* t = r.Get();
            if (!t) continue;
            float score;
            if (t->team == team)
                score = TimeToFall(t) < kThreatHorizon ? bestNew : 0.f;
            else
                score = AttackScore(s, t, team, true);
            if (score < worstScore) worstScore = score, worst = t;
        }
        if (worst && worstScore * kRetargetAdvantage < bestNew && Cut(s, worst)) return true;
    }
    return false;
}

std::vector<AutoplayMove> RankAutoplayMoves(BuildingTeam team) {
    std::vector<AutoplayMove> moves;
    LevelManager* level = LevelManager::Instance();
    if (!level) return moves;
    std::vector<Building*> own;
    for (const auto& r : level->buildings())
        if (Building* b = r.Get(); b && b->team == team && !b->Frozen()) own.push_back(b);
    if (own.empty()) return moves;
    using Kind = AutoplayMove::Kind;

    // Defence: the same building the autoplay player would help, its helpers nearest (and fullest) first.
    Building* weakest = nullptr;
    float soonest = kThreatHorizon;
    for (Building* d : own) {
        const float t = TimeToFall(d);
        if (t < soonest) soonest = t, weakest = d;
    }
    if (weakest) {
        std::vector<std::pair<float, Building*>> helpers;
        for (Building* s : own) {
            if (s == weakest || !s->CanConnectToMoreBuildings() || s->IsConnectedTo(weakest) || s->IsGolden())
                continue;
            if (TimeToFall(s) < kThreatHorizon * 1.5f) continue;
            const auto& reach = s->GetBuildingsInReach();
            if (std::none_of(reach.begin(), reach.end(),
                             [&](const Ref<Building>& r) { return r.Get() == weakest; }))
                continue;
            helpers.emplace_back(Distance(s, weakest) - 0.05f * static_cast<float>(s->Score()), s);
        }
        std::stable_sort(helpers.begin(), helpers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& h : helpers) moves.push_back({Kind::LINK, h.second, weakest});
        if (weakest->ConnectionCount() > 0) {
            const Pressure p = PressureOn(weakest);
            if (p.attack - p.support < weakest->GetGrowthTickRate())
                if (Building* target = weakest->connectedBuildings.front().Get())
                    moves.push_back({Kind::CUT, weakest, target});
        }
    }

    // Attacks (and the golden tower's and the back rows' feeds), by their value.
    std::vector<std::pair<float, AutoplayMove>> attacks;
    for (Building* s : own) {
        if (!MayOpenLink(s)) continue;
        for (const auto& r : s->GetBuildingsInReach()) {
            Building* t = r.Get();
            if (!t || s->IsConnectedTo(t)) continue;
            if (const float score = LinkScore(s, t, team); score > 0)
                attacks.push_back({score, {Kind::LINK, s, t}});
        }
    }
    std::stable_sort(attacks.begin(), attacks.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& a : attacks) moves.push_back(a.second);

    // Cuts of links that feed an own building needing nothing, or a stalled attack.
    for (Building* s : own) {
        if (s->IsGolden() || s->ConnectionCount() == 0) continue;
        float bestNew = 0;
        for (const auto& r : s->GetBuildingsInReach())
            if (Building* t = r.Get(); t && t->team != team && !s->IsConnectedTo(t))
                bestNew = std::max(bestNew, AttackScore(s, t, team, false));
        if (bestNew <= 0) continue;
        Building* worst = nullptr;
        float worstScore = std::numeric_limits<float>::infinity();
        for (const auto& r : s->connectedBuildings) {
            Building* t = r.Get();
            if (!t) continue;
            const float score = t->team == team ? (TimeToFall(t) < kThreatHorizon ? bestNew : 0.f)
                                                : AttackScore(s, t, team, true);
            if (score < worstScore) worstScore = score, worst = t;
        }
        if (worst && worstScore * kRetargetAdvantage < bestNew) moves.push_back({Kind::CUT, s, worst});
    }
    return moves;
}

void AutoplayPlayer::NoteMove() {
    if (firstMoveTime < 0) firstMoveTime = Time::time() - startTime_;
}

bool AutoplayPlayer::Connect(Building* from, Building* to) {
    if (from->AttemptConnectTo(to)) {
        ++linksMade;
        NoteMove();
        return true;
    }
    ++linksRefused;
    return false;
}

bool AutoplayPlayer::Cut(Building* from, Building* to) {
    bool any = false;
    const bool gone = SwipeAcrossLink(team, from, to, &any);
    if (any) ++cutsMade, NoteMove();
    return gone;
}

bool SwipeAcrossLink(BuildingTeam team, Building* from, Building* to, bool* anyCut) {
    if (anyCut) *anyCut = false;
    LevelManager* level = LevelManager::Instance();
    if (!level) return false;
    const Vector2 a(from->position().x, from->position().z);
    const Vector2 b(to->position().x, to->position().z);
    const Vector2 along = b - a;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    if (length < 1e-3f) return false;
    // A short stroke across the link, a third of the way from its source.
    const Vector2 p = a + along * 0.33f;
    const Vector2 n(-along.y / length, along.x / length);
    const Vector2 s0 = p - n * 0.3f;
    const Vector2 s1 = p + n * 0.3f;
    bool any = false;
    for (const auto& r : level->buildings())
        if (Building* own = r.Get(); own && own->team == team) any = own->AttemptCut(s0, s1) || any;
    if (anyCut) *anyCut = any;
    return any && !from->IsConnectedTo(to);
}

}  // namespace lf
