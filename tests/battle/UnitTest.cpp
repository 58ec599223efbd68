// Units: values on arrival, bounces, captures, duels, movement and the sending routine.
#include <algorithm>
#include <vector>

#include "battle/BattleFixture.h"
#include "battle/WeaponFlights.h"
#include "platform/Time.h"

namespace lf {
namespace {

using UnitTest = BattleFixture;

struct ValueCase {
    BuildingType type;
    float ownGain;    // arriving at a building of its own team
    float enemyLoss;  // arriving at an enemy building
};

TEST_F(UnitTest, UnitValuesByType) {
    const ValueCase cases[] = {
        {BuildingType::REGULAR, 1, 1}, {BuildingType::DEFENSE, 2, 1},
        {BuildingType::ATTACK, 1, 2},  {BuildingType::ATTACK_AND_DEFENSE, 2, 2},
        {BuildingType::GOLDEN, 1, 1},
    };
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* own = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* enemy = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    for (int multiplier : {1, 3}) {
        SetMultiplier(multiplier);
        for (const auto& c : cases) {
            SetScore(own, 20);
            SetScore(enemy, 20);
            own->OnAvatarArrived(Unit(BuildingTeam::BLUE, c.type, src, own));
            enemy->OnAvatarArrived(Unit(BuildingTeam::BLUE, c.type, src, enemy));
            const float m = static_cast<float>(multiplier);
            EXPECT_NEAR(own->_score, 20 + c.ownGain / m, 1e-5f)
                << static_cast<int>(c.type) << " x" << multiplier;
            EXPECT_NEAR(enemy->_score, 20 - c.enemyLoss / m, 1e-5f)
                << static_cast<int>(c.type) << " x" << multiplier;
        }
    }
}

TEST_F(UnitTest, ThreeThirdsTakeExactlyOnePoint) {
    SetMultiplier(3);
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* enemy = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    for (int i = 0; i < 3; ++i)
        enemy->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, enemy));
    EXPECT_NEAR(enemy->_score, 19, 1e-5f);
    EXPECT_EQ(enemy->Score(), 19);
}

TEST_F(UnitTest, MultiplierSendsScatteredUnitsPerTick) {
    SetMultiplier(3);
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* target = Add({0, 0, 40}, BuildingTeam::RED, 20);
    Play();
    ASSERT_TRUE(src->AttemptConnectTo(target));
    src->scoreGrowth = 0.999f;
    Step(1);  // one tick: the routine sends its first unit at once
    EXPECT_EQ(src->avatarsSpawned, 1);
    Run(2.5f);  // the other two follow 0.25 to 0.75 s apart
    EXPECT_GE(src->avatarsSpawned, 3);
    int near = 0;
    for (Avatar* a : AvatarLanes::Get().Shown()) {
        EXPECT_EQ(a->team(), BuildingTeam::BLUE);
        EXPECT_EQ(a->targetBuilding.Get(), target);
        const Vector3 p = a->position();
        if (std::abs(p.x) <= 1.0f + 1e-4f) ++near;
    }
    EXPECT_GE(near, 3);
}

TEST_F(UnitTest, ANeutralizedBuildingSendsNoMoreOfItsRoutine) {
    SetMultiplier(3);
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* target = Add({0, 0, 40}, BuildingTeam::RED, 20);
    Play();
    ASSERT_TRUE(src->AttemptConnectTo(target));
    src->StartRoutine(src->SpawnAvatar());  // the first of three leaves at once
    ASSERT_EQ(src->avatarsSpawned, 1);
    src->Neutralize();
    Run(2.5f);  // the other two would have followed by now
    EXPECT_EQ(src->avatarsSpawned, 1);
    for (Avatar* a : AvatarLanes::Get().Shown()) EXPECT_EQ(a->team(), BuildingTeam::BLUE);
}

TEST_F(UnitTest, UnitsWalkAtFiveUnitsASecondAndArrive) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* target = Add({10, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, target);
    Step(60);  // one second
    EXPECT_NEAR(a->position().x, 5, 0.01f);
    EXPECT_FLOAT_EQ(target->_score, 20);
    Run(1.0f);  // arrives at 0.75 from the centre
    EXPECT_FLOAT_EQ(target->_score, 21);
    EXPECT_FALSE(a->shown());  // retired: hidden at once
}

TEST_F(UnitTest, FastForwardMovesUnitsFaster) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* target = Add({40, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    GameManager::SetSpecialSpeed(2);
    Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, target);
    Step(60);
    EXPECT_NEAR(a->position().x, 10, 0.01f);
}

TEST_F(UnitTest, FullBuildingPassesOwnUnitsOnAtMostTwice) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* full = Add({6, 0, 0}, BuildingTeam::BLUE, 65);
    Building* next = Add({6, 0, 6}, BuildingTeam::BLUE, 65);
    Begin();
    ASSERT_TRUE(full->AttemptConnectTo(next));
    ASSERT_TRUE(next->AttemptConnectTo(src));
    Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, full);
    full->OnAvatarArrived(a);
    EXPECT_EQ(a->bounces, 1);
    EXPECT_EQ(a->targetBuilding.Get(), next);
    EXPECT_EQ(a->FromBuilding(), full);
    EXPECT_EQ(full->avatarsbounced, 1);
    EXPECT_TRUE(a->shown());
    next->OnAvatarArrived(a);
    EXPECT_EQ(a->bounces, 2);
    EXPECT_FALSE(a->CanBounce());
    SetScore(src, 65);
    Building* onward = Add({0, 0, -6}, BuildingTeam::BLUE, 20);
    Step(1);
    ASSERT_TRUE(src->AttemptConnectTo(onward));  // src could pass it on, but the unit has no bounce left
    src->OnAvatarArrived(a);
    EXPECT_EQ(a->bounces, 2);
    EXPECT_EQ(src->avatarsbounced, 0);
    EXPECT_FALSE(a->shown());

    Building* lonely = Add({-6, 0, 0}, BuildingTeam::BLUE, 65);
    Step(1);
    Avatar* b = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, lonely);
    lonely->OnAvatarArrived(b);  // a full building without links keeps the unit
    EXPECT_EQ(b->bounces, 0);
    EXPECT_FALSE(b->shown());
}

// A ring of full player buildings, each linked to the next: a unit goes round until its bounces are used.
class BounceLimitTest : public BattleFixture, public ::testing::WithParamInterface<int> {};

TEST_P(BounceLimitTest, AUnitBouncesExactlyAsOftenAsItIsAllowed) {
    const int allowed = GetParam();
    std::vector<Building*> ring;
    for (int i = 0; i < 4; ++i)
        ring.push_back(Add({6.0f * static_cast<float>(i % 2), 0, 6.0f * static_cast<float>(i / 2)},
                           BuildingTeam::BLUE, 65));
    Begin();
    const int order[] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(ring[order[k]]->AttemptConnectTo(ring[order[(k + 1) % 4]]));
    Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, ring[2], ring[0]);
    a->bouncesAllowed = allowed;
    int arrivals = 0;
    while (a->shown() && arrivals < 10) {
        a->targetBuilding->OnAvatarArrived(a);
        ++arrivals;
    }
    EXPECT_EQ(a->bounces, allowed);
    EXPECT_EQ(arrivals, allowed + 1) << "the last full building keeps it";
    int bounced = 0;
    for (Building* b : ring) bounced += b->avatarsbounced;
    EXPECT_EQ(bounced, allowed);
}

INSTANTIATE_TEST_SUITE_P(Limits, BounceLimitTest, ::testing::Values(0, 1, 2, 3, 5));

// Sending and bouncing share one turn: the next link is entry (units sent + units bounced) mod links.
TEST_F(UnitTest, SendsAndBouncesTakeTheLinksInTurn) {
    Building* hub = Add({0, 0, 0}, BuildingTeam::BLUE, 65);
    Building* links[] = {Add({8, 0, 0}, BuildingTeam::BLUE, 20), Add({0, 0, 8}, BuildingTeam::BLUE, 20),
                         Add({-8, 0, 0}, BuildingTeam::BLUE, 20)};
    Building* feeder = Add({0, 0, -8}, BuildingTeam::BLUE, 20);
    Begin();
    for (Building* l : links) ASSERT_TRUE(hub->AttemptConnectTo(l));
    // Which of the hub's links a unit walks to (-1: none).
    auto linkOf = [&](const Avatar* a) {
        for (int i = 0; i < 3; ++i)
            if (a && a->targetBuilding.Get() == links[i]) return i;
        return -1;
    };
    auto bounce = [&] {
        Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, feeder, hub);
        hub->OnAvatarArrived(a);
        return linkOf(a);
    };
    auto send = [&] {
        std::vector<Avatar*> before = AvatarLanes::Get().Shown();
        hub->StartRoutine(hub->SpawnAvatar());  // the first unit leaves at once
        for (Avatar* a : AvatarLanes::Get().Shown())
            if (std::find(before.begin(), before.end(), a) == before.end()) return linkOf(a);
        return -1;
    };
    EXPECT_EQ(bounce(), 0);  // 0 sent + 0 bounced
    EXPECT_EQ(bounce(), 1);  // 0 + 1
    EXPECT_EQ(send(), 2);    // 0 + 2
    EXPECT_EQ(bounce(), 0);  // 1 + 2
    EXPECT_EQ(send(), 1);    // 1 + 3
    EXPECT_EQ(send(), 2);    // 2 + 3
    EXPECT_EQ(hub->avatarsSpawned, 3);
    EXPECT_EQ(hub->avatarsbounced, 3);
}

struct CaptureCase {
    float score;
    BuildingType attacker;
    bool captured;
    float after;
};

TEST_F(UnitTest, CaptureArithmetic) {
    const CaptureCase cases[] = {
        {0.5f, BuildingType::ATTACK, true, 0.0f},    // -1.5: the new owner starts at 0
        {0.2f, BuildingType::REGULAR, true, 0.2f},   // -0.8: max(1, 0.8) = 1 is added
        {1.0f, BuildingType::REGULAR, false, 0.0f},  // exactly 0 is not below zero
        {0.0f, BuildingType::DEFENSE, true, 0.0f},
    };
    for (const auto& c : cases) {
        Building* src = Add({0, 0, 0}, BuildingTeam::RED, 20);
        Building* b = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
        Building* other = Add({6, 0, 6}, BuildingTeam::BLUE, 20);
        Step(1);
        ASSERT_TRUE(b->AttemptConnectTo(src));
        ASSERT_TRUE(src->AttemptConnectTo(b));
        SetScore(b, c.score);
        int calls = 0;
        Building* gotFrom = nullptr;
        BuildingTeam gotOld = BuildingTeam::NONE;
        b->OnCaptured.Add([&](Building* captured, BuildingTeam old, Building* from) {
            ++calls;
            EXPECT_EQ(captured, b);
            gotOld = old;
            gotFrom = from;
            // Everything is in place when the event fires.
            EXPECT_EQ(captured->team, BuildingTeam::RED);
            EXPECT_EQ(captured->ConnectionCount(), 0);
        });
        b->OnAvatarArrived(Unit(BuildingTeam::RED, c.attacker, src, b));
        EXPECT_EQ(calls, c.captured ? 1 : 0) << c.score;
        if (c.captured) {
            EXPECT_EQ(b->team, BuildingTeam::RED);
            EXPECT_EQ(gotOld, BuildingTeam::BLUE);
            EXPECT_EQ(gotFrom, src);
            EXPECT_NEAR(b->_score, c.after, 1e-5f);
            EXPECT_TRUE(src->IsConnectedTo(b));  // links into it stay; its own are gone
        } else {
            EXPECT_EQ(b->team, BuildingTeam::BLUE);
        }
        for (Building* x : {src, b, other}) GameObject::Destroy(&x->gameObject());
        Step(1);
    }
}

TEST_F(UnitTest, CapturedMysteryBuildingIsRevealed) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* m = sandbox->AddBuilding({6, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 0, 65, -1, true);
    Building* keep = Add({0, 0, 6}, BuildingTeam::RED, 20);  // keeps the level going
    (void)keep;
    Begin();
    m->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, m));
    EXPECT_EQ(m->team, BuildingTeam::BLUE);
    EXPECT_FALSE(m->IsMystery());
    EXPECT_EQ(m->ui->Text(), "0");
    EXPECT_TRUE(m->top->enabled());
}

TEST_F(UnitTest, ShieldedBuildingKillsAttackersTwoUnitsAway) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* shielded = Add({10, 0, 0}, BuildingTeam::RED, 1);
    Begin();
    shielded->SetImmortal(true);
    Avatar* a = Unit(BuildingTeam::BLUE, BuildingType::ATTACK, src, shielded);
    Run(1.5f);
    EXPECT_TRUE(a->alive);  // 2.5 away
    Run(0.2f);
    EXPECT_FALSE(a->alive);
    EXPECT_NEAR(a->position().x, 8, 0.1f);
    EXPECT_FLOAT_EQ(shielded->_score, 1);
    // Even a unit that gets there takes nothing.
    shielded->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::ATTACK, src, shielded));
    EXPECT_FLOAT_EQ(shielded->_score, 1);
    EXPECT_EQ(shielded->team, BuildingTeam::RED);
}

struct DuelCase {
    BuildingType mine, theirs;
    bool mineAlive, theirsAlive;
    BuildingType mineAfter, theirsAfter;
};

TEST_F(UnitTest, DuelOutcomes) {
    using T = BuildingType;
    const DuelCase cases[] = {
        {T::REGULAR, T::REGULAR, false, false, T::REGULAR, T::REGULAR},
        {T::ATTACK, T::REGULAR, true, false, T::REGULAR, T::REGULAR},
        {T::REGULAR, T::DEFENSE, false, true, T::REGULAR, T::REGULAR},
        {T::ATTACK, T::DEFENSE, false, false, T::REGULAR, T::REGULAR},
        {T::ATTACK_AND_DEFENSE, T::ATTACK, true, false, T::DEFENSE, T::REGULAR},
        {T::ATTACK_AND_DEFENSE, T::ATTACK_AND_DEFENSE, true, true, T::DEFENSE, T::DEFENSE},
        {T::GOLDEN, T::REGULAR, true, false, T::REGULAR, T::REGULAR},
    };
    for (const auto& c : cases) {
        Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
        Step(1);
        Avatar* mine = Unit(BuildingTeam::BLUE, c.mine, a, b);
        Avatar* theirs = Unit(BuildingTeam::RED, c.theirs, b, a);
        mine->Duel(theirs);
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(mine->alive, c.mineAlive) << "row " << row;
        EXPECT_EQ(theirs->alive, c.theirsAlive) << "row " << row;
        EXPECT_EQ(mine->type(), c.mineAfter) << "row " << row;
        EXPECT_EQ(theirs->type(), c.theirsAfter) << "row " << row;
        for (Avatar* u : {mine, theirs}) {
            EXPECT_EQ(u->HasSword, false) << "row " << row;
            EXPECT_EQ(u->HasShield, u->type() == T::DEFENSE) << "row " << row;
        }
        for (Building* x : {a, b}) GameObject::Destroy(&x->gameObject());
        Step(1);
    }
}

TEST_F(UnitTest, OpposingUnitsMeetAndFight) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    Avatar* mine = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, a, b);
    Avatar* theirs = Unit(BuildingTeam::RED, BuildingType::REGULAR, b, a);
    // A unit of another team walking the same way is no opponent.
    Avatar* sameWay = Unit(BuildingTeam::RED, BuildingType::REGULAR, a, b);
    Run(1.2f);
    EXPECT_FALSE(mine->alive);
    EXPECT_FALSE(theirs->alive);
    EXPECT_NEAR(mine->position().x, 5, 0.6f);  // they met in the middle
    EXPECT_TRUE(sameWay->alive);
    EXPECT_FLOAT_EQ(a->_score, 20);
    EXPECT_FLOAT_EQ(b->_score, 20);
}

// Crowds on both lanes of a pair, scattered off the line and behind their senders, some units dead and
// swapped out of their lanes, a few frames walked so units changed buckets: every unit's duel check
// picks exactly the unit a scan of the whole opposite lane in its order would meet first.
TEST_F(UnitTest, DuelChecksMeetTheOpponentAFullScanWouldMeetFirst) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({12, 0, 4}, BuildingTeam::RED, 20);
    Begin();
    const AvatarLanes& lanes = AvatarLanes::Get();
    auto fullScan = [&](const Avatar& u) -> Avatar* {
        const AvatarLanes::Lane* lane = lanes.Find(u.targetBuilding.Get(), u.fromBuilding.Get());
        if (!lane) return nullptr;
        const Vector3 p = u.position();
        const float reach = Avatar::kDuelRadius + Avatar::kColliderRadius;
        for (uint32_t slot : lane->units) {
            Avatar* o = lanes.UnitAt(slot);
            if (o->team() == u.team()) continue;
            const Vector3 d = o->position() - p;
            if (d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach) return o;
        }
        return nullptr;
    };
    int met = 0, checked = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        RandomGenerator rng(seed);
        std::vector<Avatar*> units;
        for (int i = 0; i < 160; ++i) {
            const bool forward = i % 2 == 0;
            Building* from = forward ? a : b;
            Building* to = forward ? b : a;
            const BuildingTeam team =
                forward ? (i % 10 == 0 ? BuildingTeam::GREEN : BuildingTeam::BLUE) : BuildingTeam::RED;
            const float along = rng.Range(-0.15f, 1.1f);
            const Vector3 p = a->position() + (b->position() - a->position()) * along +
                              Vector3(rng.Range(-1.5f, 1.5f), 0, rng.Range(-1.5f, 1.5f));
            Avatar* u = AvatarLanes::Spawn(p);
            u->Init(team, BuildingType::ATTACK_AND_DEFENSE, from, to, {});
            units.push_back(u);
        }
        for (Avatar* u : units)
            if (rng.Range(0, 4) == 0) u->Kill();
        Step(3);
        for (Avatar* u : units) {
            if (!u->alive || !u->shown()) continue;
            Avatar* expected = fullScan(*u);
            EXPECT_EQ(lanes.OpponentInReach(*u), expected) << "seed " << seed;
            ++checked;
            met += expected != nullptr;
        }
        for (Avatar* u : units) AvatarLanes::Despawn(u);
    }
    EXPECT_GT(met, checked / 4);  // crowded enough that most checks have someone in reach
}

// Play start builds the units an ordinary level needs: a minute of steady sending and bouncing builds
// no more. A level tuned to send a great many per tick is prewarmed only up to the cap.
TEST_F(UnitTest, PlayStartBuildsTheUnitsTheLevelNeeds) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 64);
    Building* b = Add({8, 0, 0}, BuildingTeam::BLUE, 64);
    Building* c = Add({0, 0, 8}, BuildingTeam::RED, 64);
    Building* d = Add({8, 0, 8}, BuildingTeam::RED, 64);
    Play();
    const size_t prewarmed = AvatarLanes::Get().SlotCount();
    EXPECT_EQ(prewarmed, static_cast<size_t>(level()->PrewarmUnitCount()));
    EXPECT_EQ(prewarmed, 4u * LevelManager::kPrewarmLinksPerBuilding * LevelManager::kPrewarmUnitsPerLink);
    for (auto [from, to] : {std::pair{a, b}, {b, a}, {c, d}, {d, c}, {a, c}, {c, a}})
        from->AttemptConnectTo(to);
    Run(60);
    EXPECT_GE(AvatarLanes::Get().LiveCount(), 5u);  // units on the way all along
    EXPECT_EQ(AvatarLanes::Get().SlotCount(), prewarmed);

    SetMultiplier(1000);
    EXPECT_EQ(level()->PrewarmUnitCount(), LevelManager::kPrewarmMaxUnits);
}

TEST_F(UnitTest, WalkingAndFlyingUnitsPassEachOther) {
    Building* flyer =
        sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65, -1, false, true);
    Building* b = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    Avatar* up = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, flyer, b);
    Avatar* down = Unit(BuildingTeam::RED, BuildingType::REGULAR, b, flyer);
    EXPECT_TRUE(up->flying);
    Run(1.2f);
    EXPECT_TRUE(up->alive);
    EXPECT_TRUE(down->alive);
    up->Duel(down);  // even face to face: one flies, one walks
    EXPECT_TRUE(up->alive);
    EXPECT_TRUE(down->alive);
    Run(1.5f);
    EXPECT_FLOAT_EQ(b->_score, 19);      // the flyer landed and arrived
    EXPECT_FLOAT_EQ(flyer->_score, 19);  // and so did the walker
}

// The figure pieces the renderer gets for a unit: bit i is Avatar::Piece i.
uint32_t PiecesShown(const Avatar* u) {
    std::vector<Figure> figures;
    AvatarLanes::Get().ListFigures(figures);
    for (const Figure& f : figures)
        if (f.seed == u->slot() * 2654435761u) return f.pieceMask;
    return 0;
}

// The flights in the air or resting now, in slot order.
std::vector<WeaponFlights::Flight> Flights() {
    std::vector<WeaponFlights::Flight> out;
    if (WeaponFlights* flights = WeaponFlights::Current())
        flights->ForEach([&](const WeaponFlights::Flight& f) { out.push_back(f); });
    return out;
}

// A unit that loses a fight throws what it held from where it held it, in its own look; the hand is
// empty at once. A unit downgraded loses its sword first, then its shield; a dying one throws both.
TEST_F(UnitTest, WeaponsFlyOffWhenLost) {
    using Weapon = WeaponFlights::Weapon;
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    const uint32_t sword = 1u << Avatar::kSword, shield = 1u << Avatar::kShield;
    struct Case {
        BuildingType type;
        bool dies;
        BuildingType after;
        std::vector<Weapon> thrown;  // in the order they leave the hand
    };
    const Case cases[] = {
        {BuildingType::ATTACK_AND_DEFENSE, false, BuildingType::DEFENSE, {Weapon::Sword}},
        {BuildingType::ATTACK, false, BuildingType::REGULAR, {Weapon::Sword}},
        {BuildingType::DEFENSE, false, BuildingType::REGULAR, {Weapon::Shield}},
        {BuildingType::REGULAR, false, BuildingType::REGULAR, {}},
        {BuildingType::ATTACK_AND_DEFENSE,
         true,
         BuildingType::ATTACK_AND_DEFENSE,
         {Weapon::Shield, Weapon::Sword}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << (c.dies ? ", dies" : ""));
        Avatar* u = Unit(BuildingTeam::BLUE, c.type, a, b);
        Step(20);  // on its way, off the building's centre
        const size_t before = Flights().size();
        if (c.dies)
            u->Kill();
        else
            u->DowngradeType();
        EXPECT_EQ(u->type(), c.after);
        EXPECT_EQ(PiecesShown(u) & (sword | shield), c.after == BuildingType::DEFENSE ? shield : 0u);
        const std::vector<WeaponFlights::Flight> flights = Flights();
        ASSERT_EQ(flights.size(), before + c.thrown.size());
        for (size_t i = 0; i < c.thrown.size(); ++i) {
            const WeaponFlights::Flight& f = flights[before + i];
            EXPECT_EQ(f.weapon, c.thrown[i]);
            const Vector3 held = c.thrown[i] == Weapon::Sword ? Avatar::kSwordOffset : Avatar::kShieldOffset;
            EXPECT_NEAR(glm::distance(f.start, u->position() + u->rotation() * held), 0, 1e-5f);
            EXPECT_NEAR(std::abs(glm::dot(f.startRotation, u->rotation())), 1, 1e-6f);
            EXPECT_EQ(f.material, u->material());
            EXPECT_NE(f.material, nullptr);
        }
        Run(4);  // every flight of this case is over
        EXPECT_EQ(WeaponFlights::Get().Count(), 0u);
    }
    // A unit back from the pool holds its weapons again.
    Run(4);
    Avatar* again = Unit(BuildingTeam::BLUE, BuildingType::ATTACK, a, b);
    EXPECT_EQ(PiecesShown(again) & (sword | shield), sword);
}

// A throw draws from Random in a fixed order (the arc's power, the landing's direction and distance, the
// spin's x, y and z): the battle that follows depends on the sequence. The spin stays within each
// weapon's bounds: a sword turns every way, a shield at most a quarter over its edges.
TEST_F(UnitTest, AThrowDrawsItsRandomNumbersInOrder) {
    using Weapon = WeaponFlights::Weapon;
    const Vector3 from{1, 0.3f, -2};
    for (Weapon weapon : {Weapon::Sword, Weapon::Shield}) {
        for (int seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(::testing::Message()
                         << (weapon == Weapon::Sword ? "sword" : "shield") << " seed " << seed);
            const Vector3 lo = weapon == Weapon::Sword ? Vector3(-180) : Vector3(-90, -180, -90);
            const Vector3 hi = weapon == Weapon::Sword ? Vector3(180) : Vector3(90, 180, 90);
            Random::InitState(seed);
            const float power = Random::Range(1.5f, 2.5f);
            const float angle = Random::Range(0.0f, 6.2831853f);
            const float distance = Random::Range(1.0f, 2.0f);
            const float x = Random::Range(lo.x, hi.x);
            const float y = Random::Range(lo.y, hi.y);
            const float z = Random::Range(lo.z, hi.z);
            const float next = Random::Value();

            Random::InitState(seed);
            WeaponFlights::Get().FlyOut(weapon, from, Quaternion(1, 0, 0, 0), nullptr);
            EXPECT_EQ(Random::Value(), next) << "six draws, no more";
            const WeaponFlights::Flight f = Flights().back();
            EXPECT_EQ(f.power, power);
            EXPECT_EQ(f.jumpSeconds, (power + from.y) * 0.25f);
            EXPECT_EQ(f.landing,
                      Vector3(from.x + std::cos(angle) * distance, 0, from.z + std::sin(angle) * distance));
            EXPECT_EQ(f.spin, Vector3(x, y, z));
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(f.spin, lo)) &&
                        glm::all(glm::lessThanEqual(f.spin, hi)));
        }
    }
}

float OutQuad(float t) {
    return 1 - (1 - t) * (1 - t);
}

// A flight made in a frame keeps its start pose through that frame, then jumps and spins together from
// the next one on: the jump eased along the ground with one arc of its power over it, the spin eased
// in a second from the hand's angles. It rests where it landed, turned by its spin, and is hidden a
// second after both are done. Listed to the renderer, it tumbles: its full rotation, the weapon's
// piece, the unit's material.
TEST_F(UnitTest, AFlightFollowsItsTimeline) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    Avatar* u = Unit(BuildingTeam::BLUE, BuildingType::ATTACK, a, b);
    Step(10);
    const Vector3 held = u->position() + u->rotation() * Avatar::kSwordOffset;
    const Quaternion hand = u->rotation();
    // Thrown in the middle of a frame, as a duel throws it.
    const uint64_t madeIn = Engine::Get().frame() + 1;
    const int hook = Engine::Get().AddPhaseHook(EnginePhase::Input, [&] {
        if (Engine::Get().frame() == madeIn) u->DowngradeType();
    });
    const float dt = 1.0f / 64;  // sums of it are exact
    Step(1, dt);
    Engine::Get().RemovePhaseHook(hook);
    ASSERT_EQ(Flights().size(), 1u);
    const WeaponFlights::Flight f = Flights()[0];
    EXPECT_GT(f.jumpSeconds, 0.4f);
    EXPECT_LT(f.jumpSeconds, 1.0f);  // thrown from a hand: the spin lasts longer than the jump

    auto expectPose = [&](const char* when, double elapsed) {
        SCOPED_TRACE(::testing::Message() << when << " (" << elapsed << " s)");
        std::vector<Figure> figures;
        WeaponFlights::Get().ListFigures(figures);
        ASSERT_EQ(figures.size(), 1u);
        const Figure& fig = figures[0];
        EXPECT_TRUE(fig.tumbles);
        EXPECT_EQ(fig.material, u->material().get());
        ASSERT_NE(fig.pieces, nullptr);
        ASSERT_EQ(fig.pieceMask, 1u);
        EXPECT_EQ((*fig.pieces)[0].mesh, "unit_sword");
        EXPECT_TRUE((*fig.pieces)[0].castShadows);
        Vector3 position = held;
        Quaternion rotation = hand;
        if (elapsed > 0) {
            const float jump = std::min(static_cast<float>(elapsed) / f.jumpSeconds, 1.0f);
            position = held + (f.landing - held) * OutQuad(jump);
            position.y += f.power * 4 * jump * (1 - jump);
            const Vector3 startEuler = glm::degrees(glm::eulerAngles(hand));
            const float spin = std::min(static_cast<float>(elapsed), 1.0f);
            rotation = Quaternion(glm::radians(startEuler + (f.spin - startEuler) * OutQuad(spin)));
        }
        EXPECT_NEAR(glm::distance(fig.position, position), 0, 1e-4f);
        EXPECT_NEAR(std::abs(glm::dot(fig.rotation, rotation)), 1, 1e-5f);
    };
    expectPose("in the frame it was made in", 0);
    double elapsed = 0;
    auto advance = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Step(1, dt);
            elapsed += Time::deltaTime();
        }
    };
    advance(1);
    EXPECT_EQ(elapsed, dt);
    expectPose("the next frame", elapsed);
    advance(15);
    expectPose("a quarter of a second", elapsed);
    {
        std::vector<Figure> figures;
        WeaponFlights::Get().ListFigures(figures);
        EXPECT_GT(figures.at(0).position.y, held.y) << "up in its arc";
    }
    while (elapsed + dt <= f.jumpSeconds) advance(1);
    expectPose("just before it lands", elapsed);
    advance(1);
    expectPose("landed, still spinning", elapsed);
    while (elapsed < 1.0) advance(1);
    expectPose("down and still", elapsed);
    std::vector<Figure> figures;
    WeaponFlights::Get().ListFigures(figures);
    EXPECT_NEAR(glm::distance(figures.at(0).position, f.landing), 0, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(figures.at(0).rotation, Quaternion(glm::radians(f.spin)))), 1, 1e-6f);
    // Resting a second, then hidden.
    while (elapsed + dt < 2.0) advance(1);
    expectPose("about to be hidden", elapsed);
    advance(1);
    EXPECT_EQ(WeaponFlights::Get().Count(), 0u);
    figures.clear();
    WeaponFlights::Get().ListFigures(figures);
    EXPECT_TRUE(figures.empty());
}

// Flights of a scene that is left go with it, and the next scene's start from an empty batch.
TEST_F(UnitTest, LeavingTheSceneClearsFlights) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    for (int i = 0; i < 3; ++i) Unit(BuildingTeam::BLUE, BuildingType::ATTACK_AND_DEFENSE, a, b)->Kill();
    Step(5);
    ASSERT_EQ(WeaponFlights::Get().Count(), 6u);
    Engine::Get().RegisterScene("Elsewhere", [] {});
    Engine::Get().LoadScene("Elsewhere");
    EXPECT_EQ(WeaponFlights::Get().Count(), 0u);
    std::vector<Figure> figures;
    WeaponFlights::Get().ListFigures(figures);
    EXPECT_TRUE(figures.empty());
    // A throw in the new scene flies and ends as ever.
    WeaponFlights::Get().FlyOut(WeaponFlights::Weapon::Shield, {0, 0.3f, 0}, Quaternion(1, 0, 0, 0), nullptr);
    EXPECT_EQ(WeaponFlights::Get().Count(), 1u);
    for (int i = 0; i < 150; ++i) Engine::Get().Tick(1.0 / 60);
    EXPECT_EQ(WeaponFlights::Get().Count(), 0u);
}

TEST_F(UnitTest, UnitsGoBackToThePoolAfterTheirDelay) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    Avatar* arrived = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, a, b);
    Avatar* killed = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, a, b);
    b->OnAvatarArrived(arrived);
    killed->Kill();
    EXPECT_FALSE(arrived->shown());  // hidden at once
    EXPECT_TRUE(killed->shown());    // plays its death first
    Run(1.9f);
    EXPECT_EQ(AvatarLanes::Get().IdleCount(), 0u);
    Run(0.2f);
    EXPECT_EQ(AvatarLanes::Get().IdleCount(), 1u);  // the retired one, after 2 s
    Run(1.0f);
    EXPECT_EQ(AvatarLanes::Get().IdleCount(), 2u);  // the killed one, after 3 s
    EXPECT_EQ(AvatarLanes::Get().LiveCount(), 0u);
}

TEST_F(UnitTest, GoldenBoostSpeedsUpOnlyThePlayer) {
    GoldenTowerConfig config;
    config.BoostSpawnRate = 3;
    config.BoostDuration = 100;
    RemoteConfigLoader::Set(config);
    Building* golden = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    ASSERT_TRUE(golden->AttemptConnectTo(blue));
    red->scoreGrowth = blue->scoreGrowth = 0;
    Step(30);  // half a second: blue gains 3 x 0.7 x 0.5, red 0.7 x 0.5
    EXPECT_NEAR(blue->scoreGrowth + (blue->_score - 20), 1.05f, 0.03f);
    EXPECT_NEAR(red->scoreGrowth, 0.35f, 0.01f);
}

}  // namespace
}  // namespace lf
