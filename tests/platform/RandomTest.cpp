// Ranges, exact replays and the fixed sequences of the shared random generator.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "platform/Random.h"

namespace lf {
namespace {

// The generator's output for a given s[1] is rotl(s1 * 5, 7) * 9; inverting it builds a state whose next
// output is exactly `wanted`, which lets the tests reach the extreme draws on purpose.
uint32_t InverseOdd(uint32_t a) {
    uint32_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;  // Newton's iteration, doubling the correct bits each time
    return x;
}
RandomState StateYielding(uint32_t wanted) {
    const uint32_t rotated = wanted * InverseOdd(9);
    const uint32_t s1times5 = (rotated >> 7) | (rotated << 25);
    return RandomState{{1, s1times5 * InverseOdd(5), 0, 0}};
}

TEST(RandomTest, MatchesTheReferenceXoshiro128StarStar) {
    // Published reference outputs for the state {1, 2, 3, 4}.
    RandomGenerator g;
    g.SetState(RandomState{{1, 2, 3, 4}});
    EXPECT_EQ(g.NextUInt(), 11520u);
    EXPECT_EQ(g.NextUInt(), 0u);
    EXPECT_EQ(g.NextUInt(), 5927040u);
}

TEST(RandomTest, SeededSequencesAreFixed) {
    // Recorded levels replay from these sequences: a change here changes every seeded level.
    RandomGenerator g(1);
    const std::vector<uint32_t> expected = {2442144158u, 3238099751u, 3819917871u, 2104621829u};
    std::vector<uint32_t> got;
    for (size_t i = 0; i < expected.size(); ++i) got.push_back(g.NextUInt());
    EXPECT_EQ(got, expected);

    g.InitState(12345);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(g.Range(0, 100));
    EXPECT_EQ(draws, (std::vector<int>{12, 10, 98, 87, 91, 31, 88, 48}));
}

TEST(RandomTest, InitStateReplaysAndStateResumes) {
    Random::InitState(77);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(i % 2 ? Random::Value() : static_cast<float>(Random::Range(0, 9)));
    Random::InitState(77);
    for (int i = 0; i < 50; ++i) {
        const float v = i % 2 ? Random::Value() : static_cast<float>(Random::Range(0, 9));
        ASSERT_EQ(v, first[i]) << "draw " << i;
    }

    const RandomState saved = Random::GetState();
    const int a = Random::Range(0, 1000000);
    const float b = Random::Range(-5.0f, 5.0f);
    Random::SetState(saved);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::Range(-5.0f, 5.0f), b);

    Random::InitState(78);
    EXPECT_NE(Random::Range(0, 1000000), a);  // a neighbouring seed is an unrelated stream
}

TEST(RandomTest, SeparateGeneratorsDoNotDisturbTheSharedOne) {
    Random::InitState(5);
    Random::Range(0, 1 << 30);
    const int second = Random::Range(0, 1 << 30);
    Random::InitState(5);
    RandomGenerator own(5);
    EXPECT_EQ(own.Range(0, 1 << 30), Random::Range(0, 1 << 30));  // same seed, same stream
    for (int i = 0; i < 10; ++i) own.NextUInt();
    EXPECT_EQ(Random::Range(0, 1 << 30), second);
}

TEST(RandomTest, IntegerRangesExcludeTheUpperBound) {
    RandomGenerator g(3);
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {-3, 4}, {10, 13}, {-100, -90}, {INT_MIN, INT_MAX}, {0, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
        int lo = INT_MAX, hi = INT_MIN;
        for (int i = 0; i < 4000; ++i) {
            const int v = g.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (static_cast<int64_t>(c.max) - c.min <= 16) {  // small spans: both ends are drawn
            EXPECT_EQ(lo, c.min);
            EXPECT_EQ(hi, c.max - 1);
        }
    }
    // An empty or reversed range gives its lower bound without consuming the stream.
    const RandomState before = g.GetState();
    EXPECT_EQ(g.Range(5, 5), 5);
    EXPECT_EQ(g.Range(5, 2), 5);
    EXPECT_EQ(g.GetState(), before);
}

TEST(RandomTest, IntegerRangesAreUniform) {
    RandomGenerator g(11);
    constexpr int kBuckets = 7, kDraws = 70000;
    int counts[kBuckets] = {};
    for (int i = 0; i < kDraws; ++i) ++counts[g.Range(0, kBuckets)];
    for (int c : counts) EXPECT_NEAR(c, kDraws / kBuckets, kDraws / kBuckets * 0.05);
}

TEST(RandomTest, FloatRangesIncludeBothEnds) {
    RandomGenerator g;
    g.SetState(StateYielding(0xFFFFFFFFu));
    EXPECT_EQ(g.Value(), 1.0f);
    g.SetState(StateYielding(0xFFFFFFFFu));
    EXPECT_EQ(g.Range(2.0f, 5.0f), 5.0f);
    g.SetState(StateYielding(0xFFFFFFFFu));
    EXPECT_EQ(g.Range(-0.1f, 0.7f), 0.7f);  // not reachable through rounding luck: the clamp holds it
    g.SetState(StateYielding(0));
    EXPECT_EQ(g.Value(), 0.0f);
    g.SetState(StateYielding(0));
    EXPECT_EQ(g.Range(2.0f, 5.0f), 2.0f);
    g.SetState(StateYielding(0));
    EXPECT_EQ(g.Range(5.0f, 2.0f), 5.0f);  // reversed arguments run from the first to the second

    g.InitState(9);
    for (int i = 0; i < 10000; ++i) {
        const float v = g.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float r = g.Range(-75.0f, 75.0f);
        ASSERT_GE(r, -75.0f);
        ASSERT_LE(r, 75.0f);
        const float q = g.Range(3.0f, -3.0f);
        ASSERT_GE(q, -3.0f);
        ASSERT_LE(q, 3.0f);
    }
    EXPECT_EQ(g.Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, CircleAndSpherePoints) {
    RandomGenerator g(21);
    Vector3 sum(0);
    for (int i = 0; i < 5000; ++i) {
        const Vector2 c = g.InsideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
        const Vector3 in = g.InsideUnitSphere();
        ASSERT_LE(glm::length(in), 1.0f + 1e-6f);
        const Vector3 on = g.OnUnitSphere();
        ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
        sum += on;
    }
    // Directions spread evenly: their mean is near the centre.
    EXPECT_LT(glm::length(sum / 5000.0f), 0.05f);
}

}  // namespace
}  // namespace lf
