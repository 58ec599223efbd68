// Level generator: placement by rejection sampling inside the map's rectangle, twins for symmetric maps,
// walls across the straight route between two buildings, bots with optional scripted openings.
#include "LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "levels/JSONLevelLoader.h"
#include "platform/Random.h"

namespace lf {

namespace {

// The map's middle line: the golden tower ring runs from z = -9 to z = 12.
constexpr float kCentreZ = 1.5f;
constexpr float kTowerClearanceSq = 25.0f;  // the loader skips tower spots closer than 5 to a building
// Whole-map restarts. An attempt is dropped as soon as one of its steps fails, and the next one
// begins with no buildings.
constexpr int kLevelTries = 400;
// Serves three loops: positions tried for one building group, building pairs tried for one wall,
// and wall groups that may be rejected within one attempt.
constexpr int kPointTries = 300;

// Allowed ground for building centres: x within ±halfX, z from zMin to zMax. The three sizes in
// AreaOf are all centred on kCentreZ, e.g. (-5 + 8) / 2 = 1.5, so a point reflected about the
// middle line stays inside. Keep that when changing or adding a size.
struct Area {
    float halfX, zMin, zMax;
};

// The level camera pulls back until every building's foot is inside the middle 80 % of the view's width,
// so a building far to the side and near the camera shows only half; the areas stay narrower than the
// golden tower's ring (x = ±7.5) for that reason.
std::optional<Area> AreaOf(const std::string& size) {
    if (size == "small") return Area{4.0f, -5.0f, 8.0f};
    if (size == "medium") return Area{5.0f, -6.5f, 9.5f};
    if (size == "large") return Area{5.5f, -8.0f, 11.0f};
    return std::nullopt;
}

std::optional<LevelSymmetry> SymmetryOf(const std::string& s) {
    if (s == "none") return LevelSymmetry::NONE;
    if (s == "point") return LevelSymmetry::POINT;
    if (s == "mirror") return LevelSymmetry::MIRROR;
    return std::nullopt;
}

// Range to sample from. It may have no width: x0 == x1 or z0 == z1 pins that coordinate, which is
// how a lone neutral is put on an axis.
struct Rect {
    float x0, x1, z0, z1;
};

// A building before it is exported. Team 0 is neutral, 1 the player, 2 to 4 the opponents. Its
// index in the list matters: index + 1 becomes its id in the level.
struct Placed {
    Vector3 pos;
    int team = 0;
    int type = 0;
    int score = 0;
    bool mystery = false;
    bool flying = false;
};

// Holds the buildings of one attempt. GenerateLevel makes a new one for each attempt, so a failed
// attempt leaves nothing behind, while the random generator is shared and moves on, giving the
// next attempt other draws.
class Builder {
public:
    Builder(const LevelGenParams& p, Area a, LevelSymmetry s, RandomGenerator& rng)
        : p_(p), area_(a), sym_(s), rng_(rng) {}

    // Checks a spot against the area and the buildings already placed. Twins of the same group are
    // not in the list yet, so PlaceGroup compares those itself. A distance of exactly kGenSpacing
    // is accepted, and the small tolerance keeps points on the border from failing through float
    // error.
    bool Fits(const Vector3& q) const {
        if (std::fabs(q.x) > area_.halfX + 1e-4f || q.z < area_.zMin - 1e-4f || q.z > area_.zMax + 1e-4f)
            return false;
        for (const Placed& b : placed_) {
            const float dx = b.pos.x - q.x, dz = b.pos.z - q.z;
            if (dx * dx + dz * dz < kGenSpacing * kGenSpacing) return false;
        }
        return true;
    }

    // Rounding comes after the draw, so a point can land up to a quarter unit outside the
    // rectangle. Fits then tests the rounded point, but against the whole area and not this
    // rectangle.
    Vector3 Sample(const Rect& r) {
        return Vector3(Round(rng_.Range(r.x0, r.x1)), 0, Round(rng_.Range(r.z0, r.z1)));
    }

    // Places one building, or a set of twins that must all fit (and keep apart from each other).
    bool PlaceGroup(const Rect& r, const std::vector<int>& teams, int score, int type,
                    Vector3 (*twin)(const Vector3&, int), int twins) {
        // All or nothing: the list is touched after the whole group has passed, so a failed try
        // needs no undoing. The twin function must return the sampled point itself for index 0.
        for (int t = 0; t < kPointTries; ++t) {
            const Vector3 q = Sample(r);
            std::vector<Vector3> group;
            for (int i = 0; i < twins; ++i) group.push_back(twin(q, i));
            bool ok = true;
            for (size_t i = 0; i < group.size() && ok; ++i) {
                ok = Fits(group[i]);
                // A twin can fall on or near its original: the point twin of (0, 1.5) is (0, 1.5)
                // again, at distance 0, and is refused here.
                for (size_t j = 0; j < i && ok; ++j) {
                    const Vector3 d = group[i] - group[j];
                    ok = d.x * d.x + d.z * d.z >= kGenSpacing * kGenSpacing;
                }
            }
            if (!ok) continue;
            // Twin i gets teams[i], and the last team repeats when the list is shorter, so {0}
            // makes a whole group neutral. The list must not be empty, or size() - 1 wraps around.
            for (size_t i = 0; i < group.size(); ++i)
                placed_.push_back(Placed{group[i], teams[std::min(i, teams.size() - 1)], type, score});
            return true;
        }
        return false;
    }

    // Nearest multiple of 0.5: 1.3 becomes 2.6, then 3, then 1.5. Twins made from a rounded point
    // stay on the half-unit grid, because 2 * kCentreZ is 3.
    static float Round(float v) { return std::round(v * 2.0f) * 0.5f; }  // half units read well in a file

    // Mutable on purpose: later steps change scores, types and marks in place. Do not reorder or
    // erase entries, since neutrals are found by their start index and ids come from the position
    // in the list.
    std::vector<Placed>& placed() { return placed_; }

private:
    const LevelGenParams& p_;
    Area area_;
    LevelSymmetry sym_;
    RandomGenerator& rng_;
    std::vector<Placed> placed_;
};

Vector3 Same(const Vector3& q, int) {
    return q;
}
// Half turn about (0, kCentreZ): (2, -4) becomes (-2, 7).
Vector3 PointTwin(const Vector3& q, int i) {
    return i == 0 ? q : Vector3(-q.x, 0, 2 * kCentreZ - q.z);
}
// Reflection across the middle line, x kept: (2, -4) becomes (2, 7).
Vector3 MirrorTwin(const Vector3& q, int i) {
    return i == 0 ? q : Vector3(q.x, 0, 2 * kCentreZ - q.z);
}
// Reflection from left to right, z kept: (2, -4) becomes (-2, -4).
Vector3 SideTwin(const Vector3& q, int i) {
    return i == 0 ? q : Vector3(-q.x, 0, q.z);
}
// The order of the cases pairs with the team list in GenerateLevel. With a start in the lower
// left, 1 is lower right, 2 upper left and 3 upper right, the same corners the three opponents get
// on a map without symmetry.
Vector3 FourTwin(const Vector3& q, int i) {
    switch (i) {
        case 0:
            return q;
        case 1:
            return Vector3(-q.x, 0, q.z);
        case 2:
            return Vector3(q.x, 0, 2 * kCentreZ - q.z);
        default:
            return Vector3(-q.x, 0, 2 * kCentreZ - q.z);
    }
}

// Counts the loader's golden tower candidates that no building blocks. A building exactly 5 away
// does not block, because the comparison is strict.
int FreeTowerSpots(const std::vector<Placed>& placed) {
    int n = 0;
    for (const Vector3& c : JSONLevelLoader::GoldenTowerCandidates()) {
        bool free = true;
        for (const Placed& b : placed) {
            const float dx = b.pos.x - c.x, dz = b.pos.z - c.z;
            if (dx * dx + dz * dz < kTowerClearanceSq) free = false;
        }
        n += free;
    }
    return n;
}

struct Wall {
    Vector3 pos, rot, scale;
};

// A wall across the straight route between two buildings far enough apart, clear of every building.
std::optional<Wall> MakeWall(const std::vector<Placed>& placed, RandomGenerator& rng) {
    for (int t = 0; t < kPointTries; ++t) {
        // Needs at least one building, which the playerBuildings minimum ensures. Both picks may
        // hit the same building; the length is then 0 and the next test rejects it.
        const Placed& a = placed[rng.Range(0, static_cast<int>(placed.size()))];
        const Placed& b = placed[rng.Range(0, static_cast<int>(placed.size()))];
        const Vector3 d = b.pos - a.pos;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len < 5.5f || len > 10.0f) continue;
        // Lengths come in quarter steps: a draw of 1.7 is doubled to 3.4, rounded to 3.5, halved
        // to 1.75 and raised to 2.25. The lowest draw gives 2 and the highest 3.
        const float wallLen = Builder::Round(rng.Range(1.5f, 2.5f) * 2.0f) * 0.5f + 0.5f;  // 1.25 .. 3
        const Vector3 mid = (a.pos + b.pos) * 0.5f;
        bool clear = true;
        // The two end buildings are tested too. On a route of 5.5 the midpoint is 2.75 from each,
        // so a wall of 3 fails (it needs 2.8) while one of 2.75 passes (it needs 2.675).
        for (const Placed& c : placed) {
            const float dx = c.pos.x - mid.x, dz = c.pos.z - mid.z;
            if (std::sqrt(dx * dx + dz * dz) < wallLen * 0.5f + 1.3f) clear = false;
        }
        if (!clear) continue;
        // The wall's long side (local x) lies across the route: local x turns to (cos y, -sin y).
        const float yaw = std::atan2(d.x, d.z) * 180.0f / std::numbers::pi_v<float>;
        // Whole degrees. A route along z gives 0 and leaves the wall along x; a route along x
        // gives 90 and turns the wall along z.
        const float rounded = std::round(yaw);
        // The height of 0.75 is half the wall's 1.5 vertical scale.
        return Wall{Vector3(std::round(mid.x * 100) / 100, 0.75f, std::round(mid.z * 100) / 100),
                    Vector3(0, rounded, 0), Vector3(wallLen, 1.5f, 0.5f)};
    }
    return std::nullopt;
}

bool WallClear(const Wall& w, const std::vector<Placed>& placed) {
    for (const Placed& c : placed) {
        const float dx = c.pos.x - w.pos.x, dz = c.pos.z - w.pos.z;
        if (std::sqrt(dx * dx + dz * dz) < w.scale.x * 0.5f + 1.3f) return false;
    }
    return true;
}

// Returns the first broken rule as text, or an empty string when the settings can be used. Later
// code leans on these limits instead of testing again, e.g. when it draws a random neutral.
std::string CheckKnobs(const LevelGenParams& p) {
    if (p.opponents < 0 || p.opponents > 3) return "opponents must be 0..3";
    if (p.playerBuildings < 1 || p.playerBuildings > 4) return "playerBuildings must be 1..4";
    // Without opponents enemyBuildings is not used, so its value is not checked.
    if (p.opponents > 0 && (p.enemyBuildings < 1 || p.enemyBuildings > 4))
        return "enemyBuildings must be 1..4";
    if (p.neutrals < 0 || p.neutrals > 24) return "neutrals must be 0..24";
    for (int t : p.types)
        if (t < 0 || t > 3)
            return "types must be BuildingType values 0..3 (the golden tower is not placed by files)";
    if (p.walls < 0 || p.walls > 8) return "walls must be 0..8";
    if (p.minSpecial < 0 || p.minSpecial > p.neutrals) return "minSpecial must be 0..neutrals";
    // The two counts are added because one building is meant to carry at most one of the two
    // marks.
    if (p.mystery < 0 || p.flying < 0 || p.mystery + p.flying > p.neutrals)
        return "mystery and flying buildings are neutral ones: at most `neutrals` of them";
    if (p.neutralMin < 0 || p.neutralMax < p.neutralMin) return "neutralMin..neutralMax is not a range";
    if (p.playerScore < 1 || p.enemyScore < 1 || p.maxScore < 1) return "scores must be positive";
    if (p.botMinTime < 0 || p.botMaxTime < p.botMinTime) return "botMinTime..botMaxTime is not a range";
    if (p.openingMoves < 0 || p.openingMoves > 4) return "openingMoves must be 0..4";
    if (p.variation != "auto" && p.variation != "yes" && p.variation != "no")
        return "variation must be auto, yes or no";
    if (p.symmetry != "none" && p.opponents == 0) return "a symmetric map needs an opponent";
    return {};
}

}  // namespace

// Returns the first attempt that passes every step, or nullopt with a reason. The error pointer
// may be null. Order matters within an attempt: owned buildings, then neutrals, then their types
// and marks, then walls, and the export last.
std::optional<LevelLayout> GenerateLevel(const LevelGenParams& p, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<LevelLayout> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (std::string why = CheckKnobs(p); !why.empty()) return fail(why);
    const auto area = AreaOf(p.size);
    if (!area) return fail("size must be small, medium or large");
    const auto sym = SymmetryOf(p.symmetry);
    if (!sym) return fail("symmetry must be none, point or mirror");
    // On such a map the enemy buildings are twins of the player's, so their number cannot differ.
    // Scores still can.
    if (*sym != LevelSymmetry::NONE && p.opponents == 1 && p.enemyBuildings != p.playerBuildings)
        return fail("a symmetric one-opponent map gives both sides the same buildings (enemyBuildings)");

    RandomGenerator rng(p.seed);
    const Area a = *area;
    // The front and back bands each take 28 % of the depth. For the small area that is z from -5
    // to -1.36 and from 4.36 to 8.
    const float bandTop = a.zMin + 0.28f * (a.zMax - a.zMin);
    const float bandBottom = a.zMax - 0.28f * (a.zMax - a.zMin);
    const Rect lowBand{-a.halfX * 0.8f, a.halfX * 0.8f, a.zMin, bandTop};
    const Rect highBand{-a.halfX * 0.8f, a.halfX * 0.8f, bandBottom, a.zMax};
    const Rect lowLeft{-a.halfX, -1.5f, a.zMin, bandTop};
    const Rect highLeft{-a.halfX, -1.5f, bandBottom, a.zMax};
    const Rect highRight{1.5f, a.halfX, bandBottom, a.zMax};
    // Stopping half a spacing short of the middle line puts a point and its reflection at least
    // kGenSpacing apart before rounding. leftHalf does the same about x = 0.
    const Rect lowerHalf{-a.halfX, a.halfX, a.zMin, kCentreZ - kGenSpacing * 0.5f};
    const Rect leftHalf{-a.halfX, -kGenSpacing * 0.5f, a.zMin, a.zMax};
    const Rect whole{-a.halfX, a.halfX, a.zMin, a.zMax};
    const bool symmetric = *sym != LevelSymmetry::NONE;
    // Bots are later given team 2 + index, so opponents must be used in the order red, green,
    // yellow.
    const int red = 2, green = 3, yellow = 4, blue = 1;

    for (int attempt = 0; attempt < kLevelTries; ++attempt) {
        Builder b(p, a, *sym, rng);
        bool ok = true;

        // Owned buildings first: they anchor the map.
        for (int i = 0; i < p.playerBuildings && ok; ++i) {
            switch (p.opponents) {
                case 0:
                    ok = b.PlaceGroup(lowBand, {blue}, p.playerScore, 0, Same, 1);
                    break;
                case 1:
                    if (symmetric)
                        ok = b.PlaceGroup(lowBand, {blue, red}, p.playerScore, 0,
                                          *sym == LevelSymmetry::POINT ? PointTwin : MirrorTwin, 2);
                    else
                        ok = b.PlaceGroup(lowBand, {blue}, p.playerScore, 0, Same, 1);
                    break;
                // With two opponents the symmetry is between the enemies, left and right. The
                // player's buildings get no twins, whichever symmetric setting is chosen.
                case 2:
                    ok = b.PlaceGroup(lowBand, {blue}, p.playerScore, 0, Same, 1);
                    break;
                default:
                    // One call places a building for all four teams, so the opponents' number of
                    // buildings follows playerBuildings here.
                    if (symmetric)
                        ok = b.PlaceGroup(lowLeft, {blue, red, green, yellow}, p.playerScore, 0, FourTwin, 4);
                    else
                        ok = b.PlaceGroup(lowLeft, {blue}, p.playerScore, 0, Same, 1);
            }
        }
        // The symmetric cases gave the opponents their twins already; enemy scores may differ.
        if (symmetric && (p.opponents == 1 || p.opponents == 3))
            for (Placed& pl : b.placed())
                if (pl.team != blue) pl.score = p.enemyScore;
        // Adds the enemies that did not come as twins of the player. With symmetry and one or
        // three opponents, or with no opponents, the passes do nothing.
        for (int i = 0; i < p.enemyBuildings && ok; ++i) {
            switch (p.opponents) {
                case 1:
                    if (!symmetric) ok = b.PlaceGroup(highBand, {red}, p.enemyScore, 0, Same, 1);
                    break;
                case 2:
                    if (symmetric)
                        ok = b.PlaceGroup(highLeft, {red, green}, p.enemyScore, 0, SideTwin, 2);
                    else
                        ok = b.PlaceGroup(highLeft, {red}, p.enemyScore, 0, Same, 1) &&
                             b.PlaceGroup(highRight, {green}, p.enemyScore, 0, Same, 1);
                    break;
                case 3:
                    if (!symmetric)
                        ok = b.PlaceGroup(Rect{1.5f, a.halfX, a.zMin, bandTop}, {red}, p.enemyScore, 0, Same,
                                          1) &&
                             b.PlaceGroup(highLeft, {green}, p.enemyScore, 0, Same, 1) &&
                             b.PlaceGroup(highRight, {yellow}, p.enemyScore, 0, Same, 1);
                    break;
                default:
                    break;
            }
        }

        // Neutral buildings, in twin groups on symmetric maps; a lone one sits on the symmetry axis.
        const size_t firstNeutral = b.placed().size();
        // Type 0 is the plain kind. Another listed type comes up with probability specialShare,
        // and a type listed twice is twice as likely among them. With no such type listed, no
        // random number is drawn.
        auto kind = [&]() {
            std::vector<int> special;
            for (int t : p.types)
                if (t != 0) special.push_back(t);
            if (special.empty() || rng.Value() >= p.specialShare) return 0;
            return special[rng.Range(0, static_cast<int>(special.size()))];
        };
        // The upper bound of the integer draw is exclusive, so + 1 lets neutralMax itself come up.
        auto score = [&]() { return rng.Range(p.neutralMin, p.neutralMax + 1); };
        int left = p.neutrals;
        while (left > 0 && ok) {
            // Drawn once per group, so twins share score and type. sameGroup relies on that to
            // find them again.
            const int s = score(), k = kind();
            if (!symmetric) {
                ok = b.PlaceGroup(whole, {0}, s, k, Same, 1);
                left -= 1;
            } else if (p.opponents == 1 && left >= 2) {
                ok = b.PlaceGroup(lowerHalf, {0}, s, k, *sym == LevelSymmetry::POINT ? PointTwin : MirrorTwin,
                                  2);
                left -= 2;
            } else if (p.opponents >= 2 && left >= 2) {
                ok = b.PlaceGroup(leftHalf, {0}, s, k, SideTwin, 2);
                left -= 2;
            } else {
                // The odd one out: the centre (point), the middle line (mirror) or the middle column.
                Rect axis = p.opponents == 1 && *sym == LevelSymmetry::POINT ? Rect{0, 0, kCentreZ, kCentreZ}
                            : p.opponents == 1 ? Rect{-a.halfX, a.halfX, kCentreZ, kCentreZ}
                                               : Rect{0, 0, a.zMin, a.zMax};
                // Reached with one neutral left, so 5 neutrals make two pairs and then this one.
                // For point symmetry the axis is the single spot (0, 1.5); if another building is
                // too near, all tries fail and the attempt is dropped.
                ok = b.PlaceGroup(axis, {0}, s, k, Same, 1);
                left -= 1;
            }
        }
        if (!ok || FreeTowerSpots(b.placed()) < p.freeTowerSpots) continue;

        // Mystery and flying neutrals: whole twin groups keep a symmetric map fair.
        std::vector<Placed>& all = b.placed();
        // Groups are not stored but recognised by equal score, type and distance from the x = 0
        // line. Unrelated neutrals that agree in all three are treated as one group too. Without
        // symmetry each building stands alone.
        auto sameGroup = [&](const Placed& m, const Placed& n) {
            return symmetric && m.score == n.score && m.type == n.type &&
                   std::fabs(std::fabs(m.pos.x) - std::fabs(n.pos.x)) < 1e-3f;
        };
        // Special kinds first: at least minSpecial of them, twin groups alike.
        std::vector<int> special;
        for (int t : p.types)
            if (t != 0) special.push_back(t);
        auto specialCount = [&]() {
            int n = 0;
            for (size_t j = firstNeutral; j < all.size(); ++j) n += all[j].type != 0;
            return n;
        };
        // The count is taken anew each time because one pick can change several buildings: with
        // pairs, a minimum of 3 ends at 4. After 100 picks the level goes on with what it has, and
        // a pick that hits an already special building uses up one of them.
        for (int guard = 0;
             guard < 100 && !special.empty() && all.size() > firstNeutral && specialCount() < p.minSpecial;
             ++guard) {
            const size_t i = firstNeutral + rng.Range(0, static_cast<int>(all.size() - firstNeutral));
            if (all[i].type != 0) continue;
            const int kindOf = special[rng.Range(0, static_cast<int>(special.size()))];
            // A copy, not a reference: the loop below changes all[i].type, and twins visited after
            // that would no longer match it.
            const Placed n = all[i];
            for (size_t j = firstNeutral; j < all.size(); ++j)
                if (j == i || sameGroup(all[j], n)) all[j].type = kindOf;
        }
        // Sets one of the two flags on the picked building and its twins. The conditional yields
        // the field itself, so the assignment goes straight into the list.
        auto markGroup = [&](size_t i, bool mystery) {
            const Placed n = all[i];
            for (size_t j = firstNeutral; j < all.size(); ++j)
                if (j == i || sameGroup(all[j], n)) (mystery ? all[j].mystery : all[j].flying) = true;
        };
        auto countOf = [&](bool mystery) {
            int n = 0;
            for (size_t j = firstNeutral; j < all.size(); ++j) n += mystery ? all[j].mystery : all[j].flying;
            return n;
        };
        // With no neutrals the wanted count is 0 by CheckKnobs, so the loop does not start and no
        // index is drawn from an empty range.
        for (int guard = 0; guard < 100 && countOf(true) < p.mystery; ++guard) {
            const size_t i = firstNeutral + rng.Range(0, static_cast<int>(all.size() - firstNeutral));
            if (!all[i].flying) markGroup(i, true);
        }
        for (int guard = 0; guard < 100 && countOf(false) < p.flying; ++guard) {
            const size_t i = firstNeutral + rng.Range(0, static_cast<int>(all.size() - firstNeutral));
            // Mystery marks were given first, to whole groups, so testing the picked building
            // keeps the two marks apart.
            if (!all[i].mystery) markGroup(i, false);
        }

        // Walls, with their twins on symmetric maps.
        std::vector<Wall> walls;
        int wallTries = 0;
        // No step in the header: the count moves on only when a group is accepted, and a rejected
        // group simply leads to another try.
        for (int w = 0; w < p.walls && ok;) {
            auto wall = MakeWall(all, rng);
            if (!wall) {
                ok = false;
                break;
            }
            std::vector<Wall> group{*wall};
            if (symmetric) {
                Wall t = *wall;
                // A half turn leaves a wall's direction as it was, so its yaw stays. The two
                // reflections below reverse it and negate the yaw.
                if (p.opponents == 1 && *sym == LevelSymmetry::POINT)
                    t.pos = Vector3(-t.pos.x, t.pos.y, 2 * kCentreZ - t.pos.z);
                else if (p.opponents == 1)
                    t.pos = Vector3(t.pos.x, t.pos.y, 2 * kCentreZ - t.pos.z), t.rot.y = -t.rot.y;
                else
                    t.pos = Vector3(-t.pos.x, t.pos.y, t.pos.z), t.rot.y = -t.rot.y;
                // A twin within 0.5 of its original counts as the same wall: centres at x = 0.2
                // and -0.2 are 0.4 apart, so one wall is kept.
                const Vector3 d = t.pos - wall->pos;
                if (d.x * d.x + d.z * d.z > 0.25f) group.push_back(t);
            }
            bool clear = true;
            for (const Wall& g : group) {
                clear = clear && WallClear(g, all);
                // Centres must be further apart than half the summed lengths, whatever the angles:
                // walls of 2 and 3 need more than 2.5.
                for (const Wall& o : walls) {
                    const Vector3 d = g.pos - o.pos;
                    clear = clear && std::sqrt(d.x * d.x + d.z * d.z) > (g.scale.x + o.scale.x) * 0.5f;
                }
            }
            if (!clear) {
                // Counts rejections over all walls of the attempt, not per wall. Too many drop the
                // whole map, buildings included.
                if (++wallTries > kPointTries) ok = false;
                continue;
            }
            for (const Wall& g : group) walls.push_back(g);
            // A pair counts as two, so an odd request can end one over: 3 walls made in pairs
            // become 4.
            w += static_cast<int>(group.size());
        }
        if (!ok) continue;

        LevelLayout layout;
        int id = 1;
        for (const Placed& pl : all) {
            SerializableEditorBuilding e;
            e.team = pl.team;
            e.type = pl.type;
            // Ids follow the list order from 1. The bot openings below compute ids as index + 1
            // and depend on this.
            e.id = id++;
            e.startScore = pl.score;
            e.maxScore = p.maxScore;
            e.isMystery = pl.mystery;
            e.isFlying = pl.flying;
            // Buildings and positions are parallel arrays, so both must be appended in the same
            // pass. The three obstacle arrays work the same way.
            layout.buildings.push_back(e);
            layout.buildings_pos.push_back(pl.pos);
        }
        for (const Wall& w : walls) {
            layout.obstacles_pos.push_back(w.pos);
            layout.obstacles_rot.push_back(w.rot);
            layout.obstacles_scale.push_back(w.scale);
        }
        for (int o = 0; o < p.opponents; ++o) {
            LevelBotData bot;
            bot.team = 2 + o;
            bot.minDecisionMakingTime = p.botMinTime;
            bot.maxDecisionMakingTime = p.botMaxTime;
            bot.allowTakeover = p.allowTakeover;
            if (p.openingMoves > 0) {
                // The opening: from the bot's first building to its nearest neutral buildings in turn.
                size_t home = 0;
                while (home < all.size() && all[home].team != bot.team) ++home;
                // Holds indices into the building list rather than copies, so that after sorting
                // by distance they still give the ids.
                std::vector<size_t> near;
                for (size_t j = firstNeutral; j < all.size(); ++j) near.push_back(j);
                std::sort(near.begin(), near.end(), [&](size_t x, size_t y) {
                    const Vector3 dx = all[x].pos - all[home].pos, dy = all[y].pos - all[home].pos;
                    return dx.x * dx.x + dx.z * dx.z < dy.x * dy.x + dy.z * dy.z;
                });
                if (home < all.size()) {
                    bot.botActions.push_back({2, Builder::Round(rng.Range(0.5f, 1.5f)), 0, 0});
                    // Stops early when there are fewer neutrals than moves. With the home at index
                    // 3 and the nearest neutral at index 6, the first move is {0, 0, 4, 7}.
                    for (int m = 0; m < p.openingMoves && m < static_cast<int>(near.size()); ++m) {
                        bot.botActions.push_back(
                            {0, 0, static_cast<int>(home) + 1, static_cast<int>(near[m]) + 1});
                        bot.botActions.push_back({2, 4.0f, 0, 0});
                    }
                }
            }
            layout.bots.push_back(bot);
        }
        // With auto, variation is allowed on symmetric maps without scripted openings; yes and no
        // decide it outright.
        layout.isVariationPossible =
            p.variation == "yes" || (p.variation == "auto" && symmetric && p.openingMoves == 0);
        return layout;
    }
    // Reached after all attempts failed, whether on buildings, free tower spots or walls.
    return fail("no placement found for seed " + std::to_string(p.seed) +
                " (fewer buildings, a larger size or fewer free tower spots may help)");
}

// Returns the text, indented by two and ending in a newline; storing it is left to the caller.
std::string WriteLevelFile(const LevelLayout& layout) {
    return JsonWriteRecord(layout).Dump(2) + "\n";
}

// Turns a plan into one entry per level, or nothing at all if one entry lacks its file name. The
// settings are not range-checked here; GenerateLevel does that.
std::optional<std::vector<LevelGenPlanEntry>> ReadLevelGenPlan(const Json& plan, std::string_view fileName,
                                                               std::string* error) {
    if (!plan.IsObject() || !plan["levels"].IsArray()) {
        if (error) *error = std::string(fileName) + ": a plan is an object with a \"levels\" array";
        return std::nullopt;
    }
    LevelGenParams defaults;
    // Must be read before the loop, as each entry starts from a copy of these values. The block is
    // optional; without it entries start from the built-in values.
    if (const Json* d = plan.Find("defaults")) JsonReadRecord(*d, defaults, fileName);
    std::vector<LevelGenPlanEntry> out;
    for (const Json& entry : plan["levels"].Items()) {
        LevelGenPlanEntry e;
        e.params = defaults;
        // Reads over the copied defaults, so one level's settings do not carry over to the next.
        JsonReadRecord(entry, e.params, fileName);
        e.file = entry["file"].AsString();
        // Earlier entries have all been stored by now, so out.size() is the index of the failing
        // one, counted from 0.
        if (e.file.empty()) {
            if (error)
                *error =
                    std::string(fileName) + ": levels[" + std::to_string(out.size()) + "] has no \"file\"";
            return std::nullopt;
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace lf
