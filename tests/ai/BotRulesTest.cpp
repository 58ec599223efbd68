// The decision rules on stand-in buildings: candidate gathering with and without a budget, the surrounding
// term, the deep score and its tickets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <string>

#include "ai/BotAlgorithms.h"
#include "ai/FakeBoard.h"
#include "platform/Random.h"

namespace lf {
namespace {

using test::FakeBoard;
using test::FakeBuilding;
using Pairs = std::vector<botrules::Pair<FakeBuilding>>;

// ---- gathering ------------------------------------------------------------------------------------------

TEST(BotGather, WithoutBudgetFilesEveryPairInRegistryAndReachOrder) {
    FakeBoard board;
    FakeBuilding& a = board.Add(BuildingTeam::RED);
    FakeBuilding& b = board.Add(BuildingTeam::RED);
    FakeBuilding& n1 = board.Add(BuildingTeam::NONE);
    FakeBuilding& e1 = board.Add(BuildingTeam::BLUE);
    FakeBuilding& frozen = board.Add(BuildingTeam::RED);
    a.reach = {&n1, &b, &e1};
    FakeBoard::Link(a, b);  // already linked: only a disconnection candidate
    b.reach = {&e1, &n1};
    b.maxLinks = 1;
    FakeBoard::Link(b, e1);  // all slots used: its link is offered for removal, nothing new
    frozen.frozen = true;    // frozen and (as freezing drops links) unlinked: nothing at all
    frozen.reach = {&n1, &e1};

    Pairs conns, discs;
    botrules::GatherCandidates<FakeBuilding>({&a, &b, &frozen}, -1, conns, discs);
    EXPECT_EQ(conns, (Pairs{{&a, &n1}, {&a, &e1}}));
    EXPECT_EQ(discs, (Pairs{{&a, &b}, {&b, &e1}}));
}

struct BudgetCase {
    std::string name;
    int capacity;
    // Per own building: its reach pattern, 'u' an unlinked target, 'l' a linked one.
    std::vector<std::string> buildings;
    size_t connections;
    size_t disconnections;
};

class BotGatherBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BotGatherBudget, StopsAsTheRulesSay) {
    const BudgetCase& c = GetParam();
    // The results below do not depend on the random building order; check a few orders anyway.
    for (int seed : {1, 2, 3, 17}) {
        Random::InitState(seed);
        FakeBoard board;
        std::vector<FakeBuilding*> own;
        for (const std::string& pattern : c.buildings) {
            FakeBuilding& b = board.Add(BuildingTeam::RED);
            b.maxLinks = 100;
            own.push_back(&b);
            for (char p : pattern) {
                FakeBuilding& t = board.Add(BuildingTeam::NONE);
                b.reach.push_back(&t);
                if (p == 'l') FakeBoard::Link(b, t);
            }
        }
        Pairs conns, discs;
        botrules::GatherCandidates(own, c.capacity, conns, discs);
        EXPECT_EQ(conns.size(), c.connections) << c.name << " seed " << seed;
        EXPECT_EQ(discs.size(), c.disconnections) << c.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotGatherBudget,
    ::testing::Values(
        BudgetCase{"no budget scans all", -1, {"uuuuuu", "llu"}, 7, 2},
        BudgetCase{"budget 0 never gathers", 0, {"uuuu", "ll"}, 0, 0},
        BudgetCase{"other negative budgets never gather", -3, {"uuuu", "ll"}, 0, 0},
        BudgetCase{"scan stops when connections reach exactly 4", 4, {"uuuuuuuuuu"}, 4, 0},
        BudgetCase{"scan stops when disconnections reach exactly 4", 4, {"llllluuuuu"}, 0, 4},
        BudgetCase{"neither list reaches 4: the whole reach is walked", 4, {"uuulll"}, 3, 3},
        // The first building picked stops at 2; the other still walks fully while disconnections are short,
        // and its connections are no longer exactly 2 after each pair, so the list grows past the budget.
        BudgetCase{"one list can end up longer than the budget", 2, {"uuu", "uuu"}, 5, 0}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- surrounding term ---------------------------------------------------------------------------------

struct SurroundCase {
    std::string name;
    std::function<void(FakeBoard&, FakeBuilding*& from, FakeBuilding*& to)> setup;
    float expected;
};

class BotSurround : public ::testing::TestWithParam<SurroundCase> {};

constexpr float kConquer = 3.f;
constexpr float kDefend = 5.f;

TEST_P(BotSurround, Value) {
    FakeBoard board;
    FakeBuilding* from = nullptr;
    FakeBuilding* to = nullptr;
    GetParam().setup(board, from, to);
    BotDecisionConfig config;
    config.conquerBuildingFactor = kConquer;
    config.defendBuildingFactor = kDefend;
    EXPECT_FLOAT_EQ(botrules::AddSurroundingFactor(*from, *to, config), GetParam().expected)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotSurround,
    ::testing::Values(
        SurroundCase{"own target without incoming links gives exactly 0",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED);
                         t = &b.Add(BuildingTeam::RED);
                     },
                     0.f},
        // o = rate(F, 0 + 1) = 2; T links elsewhere, so D = 0; A' = 2 > 0 and o / A' = 1 >= 1 / 1.
        SurroundCase{"attack on an undefended target gets the conquer factor",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 1.f);
                         FakeBoard::Link(*t, b.Add(BuildingTeam::BLUE));
                     },
                     2.f * kConquer},
        // An attack-type source doubles its own share in A', so o / A' = 0.5 < 1: never the factor here.
        SurroundCase{"attack-type source on a target without incoming links never gets it",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::ATTACK, 20, 2.f);
                         t = &b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 1.f);
                         FakeBoard::Link(*t, b.Add(BuildingTeam::BLUE));
                     },
                     2.f},
        SurroundCase{"attack-and-defence source behaves like attack",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::ATTACK_AND_DEFENSE, 20, 2.f);
                         t = &b.Add(BuildingTeam::NONE, BuildingType::REGULAR, 20, 0.f);
                     },
                     2.f},
        // T has no outgoing link, so D = its own rate 3 > o = 2: no factor.
        SurroundCase{"a growing target outweighs the attack",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 3.f);
                     },
                     2.f},
        // F holds one link already: o = 4 / 2 = 2. A neutral target never grows (D = 0).
        SurroundCase{"own share is divided by the links after the new one",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 4.f);
                         FakeBoard::Link(*f, b.Add(BuildingTeam::RED));
                         t = &b.Add(BuildingTeam::NONE, BuildingType::REGULAR, 10, 0.f);
                     },
                     2.f * kConquer},
        // A full source doubles its rate: o = 2 × 2 / 1 = 4.
        SurroundCase{"a full source sends twice its share",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 65, 2.f);
                         t = &b.Add(BuildingTeam::NONE, BuildingType::REGULAR, 10, 0.f);
                     },
                     4.f * kConquer},
        // Two other attackers already on T (GREEN, rate 3 each over 1 link: A = 6); o = 2, A' = 8 > D = 0,
        // but o / A' = 0.25 < 1 / 3: the new link would not be a real share of the conquest.
        SurroundCase{"a small share of a crowded attack gets no factor",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::NONE, BuildingType::REGULAR, 10, 0.f);
                         FakeBoard::Link(b.Add(BuildingTeam::GREEN, BuildingType::REGULAR, 20, 3.f), *t);
                         FakeBoard::Link(b.Add(BuildingTeam::GREEN, BuildingType::REGULAR, 20, 3.f), *t);
                     },
                     2.f},
        // Attack-type attackers count double: one GREEN ATTACK at rate 1 gives A = 2; o = 2, A' = 4,
        // o / A' = 0.5 >= 1 / 2.
        SurroundCase{"joining an attack with a fair share gets the factor",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::NONE, BuildingType::REGULAR, 10, 0.f);
                         FakeBoard::Link(b.Add(BuildingTeam::GREEN, BuildingType::ATTACK, 20, 1.f), *t);
                     },
                     2.f * kConquer},
        // Reinforcement: BLUE attacks T with A = 3; T links out (D = 0 from itself); o = 2, D' = 2 < A.
        SurroundCase{"a reinforcement too weak to hold gets no factor",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 1.f);
                         FakeBoard::Link(*t, b.Add(BuildingTeam::NONE));
                         FakeBoard::Link(b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 3.f), *t);
                     },
                     2.f},
        // A defence-type source doubles its share: D' = 4 >= A = 3 > D = 0.
        SurroundCase{"a defence-type reinforcement that holds gets the defend factor",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::DEFENSE, 20, 2.f);
                         t = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 1.f);
                         FakeBoard::Link(*t, b.Add(BuildingTeam::NONE));
                         FakeBoard::Link(b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 3.f), *t);
                     },
                     2.f * kDefend},
        // An own DEFENSE feeder counts double on T's side: D = 2 × 1 = 2, T unlinked adds its rate 1: D = 3,
        // so A = 3 is not above D and the factor is not given.
        SurroundCase{"own feeders count on the defence side",
                     [](FakeBoard& b, FakeBuilding*& f, FakeBuilding*& t) {
                         f = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
                         t = &b.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 1.f);
                         FakeBoard::Link(b.Add(BuildingTeam::RED, BuildingType::DEFENSE, 20, 1.f), *t);
                         FakeBoard::Link(b.Add(BuildingTeam::BLUE, BuildingType::REGULAR, 20, 3.f), *t);
                     },
                     2.f}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- deep score and tickets -----------------------------------------------------------------------------

TEST(BotDeepScore, AddsTypeFillAndSurroundAndScalesByTheFactor) {
    FakeBoard board;
    FakeBuilding& f = board.Add(BuildingTeam::RED, BuildingType::REGULAR, 20, 2.f);
    FakeBuilding& enemy = board.Add(BuildingTeam::BLUE, BuildingType::ATTACK, 13, 3.f);  // fill 0.2
    enemy.maxScore = 65;
    FakeBuilding& own = board.Add(BuildingTeam::RED, BuildingType::DEFENSE, 65, 1.f);  // fill 1
    FakeBuilding& empty = board.Add(BuildingTeam::NONE, BuildingType::GOLDEN, 5, 0.f);
    empty.maxScore = 0;  // no room: counts as full instead of dividing by zero

    BotDecisionConfig c;
    c.buildingTypeDecisionValues = {{BuildingType::ATTACK, 1.5f},
                                    {BuildingType::DEFENSE, 0.5f},
                                    {BuildingType::ATTACK, 9.f}};  // the first entry of a type counts
    c.enemiesScoreValueCurve = ValueCurve::Linear(0, 4, 1, 0);
    c.friendlyScoreValueCurve = ValueCurve::Linear(0, 2, 1, 1);
    c.decisionValueFactor = 2;
    c.conquerBuildingFactor = 10;

    // Enemy: type 1.5 + curve(0.2) 3.2 + surround 2 (D = 3 > o) = 6.7, × 2.
    EXPECT_FLOAT_EQ(botrules::ScoreCandidate(f, enemy, c), 13.4f);
    // Own full target: 0.5 + friendly(1) 1 + 0 (no incoming links) = 1.5, × 2.
    EXPECT_FLOAT_EQ(botrules::ScoreCandidate(f, own, c), 3.f);
    // A type missing from the list counts 0; fill 1 → enemies curve 0; surround o × 10 = 20; × 2.
    EXPECT_FLOAT_EQ(botrules::ScoreCandidate(f, empty, c), 40.f);
}

TEST(BotDeepScore, NormalisesByARunningMaximumAboveZeroOnly) {
    EXPECT_FLOAT_EQ(botrules::Normalize(3, 6), 0.5f);
    EXPECT_FLOAT_EQ(botrules::Normalize(-3, 6), -0.5f);
    // No meaningful ratio: every candidate weighs the same.
    EXPECT_FLOAT_EQ(botrules::Normalize(3, 0), 0.f);
    EXPECT_FLOAT_EQ(botrules::Normalize(-1, -2), 0.f);
}

TEST(BotDeepScore, RoundsHalvesToEven) {
    const std::vector<std::pair<float, int>> cases = {{0.5f, 0},   {1.5f, 2},  {2.5f, 2},  {3.5f, 4},
                                                      {2.49f, 2},  {2.51f, 3}, {-0.5f, 0}, {-1.5f, -2},
                                                      {-2.5f, -2}, {7.f, 7}};
    for (auto [x, want] : cases) EXPECT_EQ(botrules::RoundHalfEven(x), want) << x;
    EXPECT_EQ(botrules::RoundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(BotDeepTickets, EveryCandidateKeepsATicketAndTheCountStaysInBounds) {
    struct Case {
        std::string name;
        ValueCurve curve;
        std::vector<float> normalized;
    };
    const std::vector<Case> cases = {
        {"flat zero: one each", ValueCurve::Constant(0), {1, 0.5f, 0.1f}},
        {"negative weights add nothing", ValueCurve::Constant(-2), {1, 0.2f}},
        {"rising weights", ValueCurve::Linear(0, 0, 1, 2), {1, 0.5f, 0.05f, 0}},
        {"steep top only", ValueCurve({{0.8f, 0, 0, 0}, {1, 3, 0, 0}}), {1, 0.9f, 0.3f, 0.79f, 0.1f}},
    };
    for (const Case& c : cases) {
        std::vector<int> tickets;
        botrules::BuildTickets(c.normalized, c.curve, tickets);
        const int n = static_cast<int>(c.normalized.size());
        int sumK = 0;
        for (int i = 0; i < n; ++i) {
            const int k = std::max(0, botrules::RoundHalfEven(c.curve.Evaluate(c.normalized[i]) * n));
            sumK += k;
            EXPECT_EQ(std::count(tickets.begin(), tickets.end(), i), 1 + k) << c.name << " candidate " << i;
        }
        EXPECT_GE(static_cast<int>(tickets.size()), n) << c.name;
        EXPECT_LE(static_cast<int>(tickets.size()), n + sumK) << c.name;
    }
}

TEST(BotDeepTickets, TheDrawFavoursHeavyTicketsButReachesEveryCandidate) {
    // Candidate 0 holds 1 + round(3 × 3) = 10 tickets, the others 1 each.
    std::vector<int> tickets;
    botrules::BuildTickets({1.f, 0.1f, 0.1f}, ValueCurve({{0.5f, 0, 0, 0}, {1, 3, 0, 0}}), tickets);
    ASSERT_EQ(tickets.size(), 12u);
    Random::InitState(7);
    std::vector<int> hits(3, 0);
    for (int i = 0; i < 1200; ++i) {
        std::vector<int> copy = tickets;
        ++hits[botrules::DrawTicket(copy)];
    }
    EXPECT_GT(hits[0], 800);
    EXPECT_GT(hits[1], 30);
    EXPECT_GT(hits[2], 30);
    std::vector<int> none;
    EXPECT_EQ(botrules::DrawTicket(none), -1);
}

}  // namespace
}  // namespace lf
