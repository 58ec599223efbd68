// Ray casts, overlaps, handles and trigger contacts of PhysicsWorld, including a comparison of the grid
// against a brute-force scan on random scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Physics.h"

namespace lf {
namespace {

// Checks a physics world in three ways: small scenes with answers worked out by hand, random
// scenes compared with a separate plain calculation, and trigger contacts collected from events.
// The hand-made scenes share one fixture, whose world, hit and result list are reused by
// successive queries within a test. The random comparison keeps its own copy of every shape, so
// each move or layer change has to be made both there and in the world. Contact tests change
// colliders first and then step, because enter and exit events are raised while stepping.
constexpr float kInf = std::numeric_limits<float>::infinity();

Bounds Box(Vector3 center, Vector3 extents) {
    return Bounds{center, extents};
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty world
// and no id carries over from another one.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsWorld world;
    RaycastHit hit;
    std::vector<ColliderId> found;
};

TEST_F(PhysicsTest, RayReportsTheNearestColliderWithItsHitData) {
    // Added far to near, so the answer cannot come from insertion order.
    world.AddBox(Box({30, 1, 0}, {1, 1, 1}), 0, false, 30);
    const ColliderId sphere = world.AddSphere({20, 1, 0}, 1.0f, 0, false, 20);
    const ColliderId nearBox = world.AddBox(Box({10, 1, 0}, {0.5f, 2, 0.5f}), 0, false, 10);

    // The direction has length 2, yet the expected distance is 10 - 0.5 = 9.5 in world units. The
    // length of the direction must not scale the result.
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {2, 0, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, nearBox);
    EXPECT_EQ(hit.userData, 10u);
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    EXPECT_FLOAT_EQ(hit.point.x, 9.5f);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    EXPECT_EQ(hit.normal, Vector3(-1, 0, 0));

    // With the near box disabled the ray goes on to the sphere's surface.
    world.SetEnabled(nearBox, false);
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, sphere);
    // The sphere's surface lies one radius before its centre: 20 - 1 = 19.
    EXPECT_FLOAT_EQ(hit.distance, 19.0f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-6f);

    // Downward ray onto the top face.
    world.SetEnabled(nearBox, true);
    ASSERT_TRUE(world.Raycast({10, 50, 0}, {0, -1, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, nearBox);
    // The top face is at y = 1 + 2 = 3, so the ray falls 50 - 3 = 47.
    EXPECT_FLOAT_EQ(hit.distance, 47.0f);
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
}

TEST_F(PhysicsTest, LayerMaskSelectsWhatTheRaySees) {
    const ColliderId front = world.AddBox(Box({5, 0, 0}, {1, 1, 1}), 3, false, 1);
    const ColliderId back = world.AddBox(Box({10, 0, 0}, {1, 1, 1}), 5, false, 2);

    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Of(3, 5), hit));
    EXPECT_EQ(hit.collider, front);
    // The front box still stands in the way here. A collider outside the mask must be passed
    // through, not end the ray.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Of(5), hit));
    EXPECT_EQ(hit.collider, back);
    // A flying building's mask: everything except the walls' layer.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything & ~LayerMask::Of(3), hit));
    EXPECT_EQ(hit.collider, back);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Nothing, hit));

    // The layer changes after the collider was added and queried, so a ray must test the current
    // layer and not one remembered from insertion. With both boxes on layer 3, nothing is left for
    // a mask of layer 5.
    world.SetLayer(back, 3);
    EXPECT_EQ(world.GetLayer(back), 3);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Of(5), hit));
}

TEST_F(PhysicsTest, TriggersAreSkippedUnlessAskedFor) {
    const ColliderId trigger = world.AddSphere({5, 0, 0}, 1, 0, true, 1);
    const ColliderId solid = world.AddBox(Box({10, 0, 0}, {1, 1, 1}), 0, false, 2);

    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, solid);
    // The last argument asks for triggers. Ray casts leave them out by default, while the overlap
    // calls below include them by default and need an explicit false to drop them.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit, true));
    EXPECT_EQ(hit.collider, trigger);

    world.OverlapSphere({5, 0, 0}, 0.5f, LayerMask::Everything, found);
    EXPECT_EQ(found, std::vector<ColliderId>{trigger});
    world.OverlapSphere({5, 0, 0}, 0.5f, LayerMask::Everything, found, false);
    EXPECT_TRUE(found.empty());
}

TEST_F(PhysicsTest, RayStartingInsideAColliderPassesOutOfIt) {
    // A building casting from its own centre must see its neighbour, not itself.
    const ColliderId own = world.AddBox(Box({0, 2, 0}, {1, 2, 1}), 0, false, 1);
    const ColliderId other = world.AddBox(Box({8, 2, 0}, {1, 2, 1}), 0, false, 2);
    const ColliderId ball = world.AddSphere({0, 2, 20}, 3, 0, false, 3);

    ASSERT_TRUE(world.Raycast({0, 1, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, other);
    // The neighbour's near face is at 8 - 1 = 7. The caster's own box spans x -1 to 1, so
    // reporting its exit face would have given 1.
    EXPECT_FLOAT_EQ(hit.distance, 7.0f);
    EXPECT_FALSE(world.Raycast({0, 1, 0}, {-1, 0, 0}, kInf, LayerMask::Everything, hit));

    // Inside the sphere looking out toward the box: the sphere is not hit, the box is.
    ASSERT_TRUE(world.Raycast({0, 2, 19}, {0, 0, -1}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, own);
    // The ball spans z 17 to 23 and the origin is at 19. The ray leaves through the surface at z
    // 23, and leaving does not count as a hit.
    EXPECT_FALSE(world.Raycast({0, 2, 19}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    (void)ball;
}

TEST_F(PhysicsTest, MissesAndDistanceLimits) {
    world.AddBox(Box({10, 0, 0}, {1, 1, 1}), 0, false, 1);
    struct Case {
        Vector3 origin, dir;
        float maxDistance;
        bool hits;
    };
    // The box's near face is at x = 10 - 1 = 9, which is why 8.9 misses and 9.0 hits: the distance
    // limit is inclusive. The last row starts 49 units in front of the face at z = -1.
    const Case cases[] = {
        {{0, 0, 0}, {-1, 0, 0}, kInf, false},  // pointing away
        {{0, 5, 0}, {1, 0, 0}, kInf, false},   // passes over
        {{0, 0, 0}, {1, 0, 0}, 8.9f, false},   // stops short of the face at 9
        {{0, 0, 0}, {1, 0, 0}, 9.0f, true},    // reaches it exactly
        {{0, 0, 0}, {1, 0, 0}, 1e9f, true},    {{0, 0, 0}, {0, 0, 0}, kInf, false},  // no direction
        {{0, 0, 0}, {1, 0, 0}, -1.0f, false},                                        // negative length
        {{0, 0, 0}, {NAN, 0, 0}, kInf, false},  // broken input fails quietly
        {{10, 0, -50}, {0, 0, 1}, kInf, true},  // along z into the same box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin.x << "," << c.origin.y << "," << c.origin.z
                                          << " maxDistance " << c.maxDistance);
        EXPECT_EQ(world.Raycast(c.origin, c.dir, c.maxDistance, LayerMask::Everything, hit), c.hits);
    }
    // Far beyond the grid the world has grown to, with an unlimited ray.
    const ColliderId far = world.AddBox(Box({0, 0, 5000}, {1, 1, 1}), 0, false, 2);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, far);
    EXPECT_FLOAT_EQ(hit.distance, 4999.0f);
}

TEST_F(PhysicsTest, RemovedCollidersAreGoneAndTheirIdsStale) {
    const ColliderId a = world.AddBox(Box({5, 0, 0}, {1, 1, 1}), 2, false, 7);
    world.Remove(a);
    EXPECT_FALSE(world.IsAlive(a));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit));
    // The overlap call returns the number of colliders found, and a removed one must vanish from
    // overlaps as well as from rays.
    EXPECT_EQ(world.OverlapSphere({5, 0, 0}, 2, LayerMask::Everything, found), 0);
    EXPECT_EQ(world.Count(), 0u);

    // The slot is reused, under a new generation: the old id must not reach the new occupant.
    const ColliderId b = world.AddBox(Box({5, 0, 0}, {1, 1, 1}), 4, false, 8);
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b, a);
    // Each setter and Remove is called through the old id. If only the slot index were compared,
    // these calls would move, disable, relabel and finally remove b.
    world.SetBox(a, Box({100, 0, 0}, {1, 1, 1}));
    world.SetEnabled(a, false);
    world.SetLayer(a, 9);
    world.SetUserData(a, 99);
    world.Remove(a);
    EXPECT_TRUE(world.IsAlive(b));
    EXPECT_EQ(world.GetLayer(b), 4);
    EXPECT_EQ(world.GetUserData(b), 8u);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, b);
    EXPECT_EQ(hit.userData, 8u);

    // Getters on stale and null ids answer with defaults.
    EXPECT_EQ(world.GetLayer(a), -1);
    EXPECT_EQ(world.GetUserData(a), 0u);
    EXPECT_FALSE(world.IsEnabled(ColliderId{}));
    // The index is far past any slot in use, so the lookup has to check the range before it
    // compares generations.
    EXPECT_FALSE(world.IsAlive(ColliderId{12345, 1}));
}

TEST_F(PhysicsTest, MovedColliderIsFoundAtItsNewPlaceOnly) {
    const ColliderId unit = world.AddSphere({0, 0.5f, 0}, 0.5f, 1, false, 1);
    world.SetSphere(unit, {40, 0.5f, -30}, 0.5f);  // many cells away

    EXPECT_EQ(world.OverlapSphere({0, 0.5f, 0}, 1, LayerMask::Everything, found), 0);
    EXPECT_EQ(world.OverlapSphere({40, 0.5f, -30}, 1, LayerMask::Everything, found), 1);
    // The limit of 10 makes this ray cover x -5 to 5, straight through the place the sphere has
    // left.
    EXPECT_FALSE(world.Raycast({-5, 0.5f, 0}, {1, 0, 0}, 10, LayerMask::Everything, hit));
    ASSERT_TRUE(world.Raycast({40, 0.5f, -40}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, unit);

    // A box collider resized at run time (a building growing floors) is hit at its new height.
    const ColliderId building = world.AddBox(Box({0, 1, 20}, {1, 1, 1}), 0, false, 2);
    // The box spans y 0 to 2, so a ray at height 5 passes over it. After the resize it spans y 0
    // to 8 and the same ray hits.
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    world.SetBox(building, Box({0, 4, 20}, {1, 4, 1}));
    ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, building);
    EXPECT_EQ(world.GetShape(building), ColliderShape::Box);
    // Setting a sphere on a box collider changes its shape kind, and the id stays valid through
    // the change.
    world.SetSphere(building, {0, 4, 20}, 1);
    EXPECT_EQ(world.GetShape(building), ColliderShape::Sphere);
}

TEST_F(PhysicsTest, OverlapSphereTouchesBoxesAndSpheres) {
    const ColliderId box = world.AddBox(Box({0, 0, 0}, {1, 1, 1}), 0, false, 1);
    const ColliderId ball = world.AddSphere({10, 0, 0}, 1, 0, false, 2);
    struct Case {
        Vector3 center;
        float radius;
        std::vector<ColliderId> expected;
    };
    // Touching counts as overlap. From x 2.5 the box face is 2.5 - 1 = 1.5 away, and the ball's
    // centre at 10 is 2.5 from x 12.5, which equals 1.5 + 1. At radius 1.49 both just miss.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0.1f, {box}},     // inside the box
        {{2.5f, 0, 0}, 1.5f, {box}},  // touching the face exactly
        {{2.5f, 0, 0}, 1.49f, {}},    // just short of it
        {{2, 2, 0}, 1.41f, {}},       // near the edge, outside the corner distance (1.414)
        {{2, 2, 0}, 1.42f, {box}},    {{12.5f, 0, 0}, 1.5f, {ball}},  // sphere-sphere touching
        {{12.5f, 0, 0}, 1.49f, {}},   {{5, 0, 0}, 5, {box, ball}},    // both, in slot order
        {{5, 0, 0}, -5, {box, ball}},                                 // a negative radius counts by its size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "centre x " << c.center.x << " radius " << c.radius);
        EXPECT_EQ(world.OverlapSphere(c.center, c.radius, LayerMask::Everything, found),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(found, c.expected);
    }
    // Both colliders are on layer 0, so this mask excludes them. The empty list also shows that a
    // query drops earlier results from the output.
    world.OverlapSphere({5, 0, 0}, 5, LayerMask::Of(1), found);
    EXPECT_TRUE(found.empty());

    // The query box starts at x = 1.5 - 0.5 = 1, exactly on the collider's face, so touching
    // counts for box queries too.
    world.OverlapBox(Box({1.5f, 0, 0}, {0.5f, 0.5f, 0.5f}), LayerMask::Everything, found);
    EXPECT_EQ(found, std::vector<ColliderId>{box});
    // The query box's nearest point to the ball's centre is (9.5, 1, 0), at a distance of
    // sqrt(0.25 + 1) = 1.118, more than the radius of 1. Comparing only the ball's bounding box
    // would wrongly report a touch.
    world.OverlapBox(Box({9, 1.5f, 0}, {0.5f, 0.5f, 0.5f}), LayerMask::Everything, found);
    EXPECT_TRUE(found.empty());  // the box's corner region lies outside the ball
}

TEST_F(PhysicsTest, OverlapReusesTheOutputWithoutGrowingIt) {
    for (int i = 0; i < 20; ++i) world.AddSphere({static_cast<float>(i), 0, 0}, 0.4f, 0, false, i);
    found.reserve(64);
    const auto* data = found.data();
    // A sphere is found when its centre is within 3 + 0.4 of x 10, which gives 7 to 13, seven in
    // all. The next query reaches 1.4 from x 2 and finds 1 to 3.
    EXPECT_EQ(world.OverlapSphere({10, 0, 0}, 3, LayerMask::Everything, found), 7);
    EXPECT_EQ(world.OverlapSphere({2, 0, 0}, 1, LayerMask::Everything, found), 3);
    // An unchanged data pointer shows that the vector was refilled in place. The reserve of 64
    // exceeds the 20 colliders, so no query has a reason to reallocate.
    EXPECT_EQ(found.data(), data);
}

TEST_F(PhysicsTest, RaycastAllKeepsTheNearestHitsInOrder) {
    std::vector<ColliderId> ids;
    // Boxes are added from far to near, so neither the order of the hits nor the choice of which
    // five to keep can come from insertion order.
    for (int i = 7; i >= 1; --i)
        ids.push_back(world.AddBox(Box({i * 3.0f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0, false, i));
    std::vector<RaycastHit> hits;
    ASSERT_EQ(world.RaycastAll({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hits, 5), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(hits[k].userData, static_cast<uint64_t>(k + 1));
        EXPECT_FLOAT_EQ(hits[k].distance, (k + 1) * 3.0f - 0.5f);
    }
    // Near faces lie at 2.5, 5.5, 8.5 and 11.5 onwards, so a length of 10 reaches three. A maximum
    // of 0 means no cap on the number of hits.
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {1, 0, 0}, 10, LayerMask::Everything, hits, 0), 3);
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {1, 0, 0}, kInf, LayerMask::Everything, hits, 0), 7);
}

TEST_F(PhysicsTest, BadInputIsLoggedAndHarmless) {
    LogCapture log;
    // A non-finite box still gets a working id: queries do not find it, but a later SetBox with
    // finite values brings it back.
    const ColliderId broken = world.AddBox(Box({NAN, 0, 0}, {1, 1, 1}), 0, false, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "non-finite"));
    EXPECT_FALSE(world.Raycast({0, 0, -10}, {0, 0, 1}, kInf, LayerMask::Everything, hit));
    world.SetBox(broken, Box({0, 0, 0}, {1, 1, 1}));  // finite again: found
    EXPECT_TRUE(world.Raycast({0, 0, -10}, {0, 0, 1}, kInf, LayerMask::Everything, hit));

    // Layer 40 does not fit a 32-bit mask. The collider is still made, on layer 0, with a warning.
    const ColliderId badLayer = world.AddSphere({0, 0, 10}, 1, 40, false, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "layer 40"));
    EXPECT_EQ(world.GetLayer(badLayer), 0);
}

TEST_F(PhysicsTest, FarAwayAndHugeCollidersAreStillFound) {
    // A grid limited to a few cells forces both kinds into the overflow list.
    PhysicsWorld small(PhysicsSettings{4.0f, 64, 16});
    const ColliderId near = small.AddBox(Box({0, 0, 0}, {1, 1, 1}), 0, false, 1);
    const ColliderId far = small.AddBox(Box({1e6f, 0, 1e6f}, {1, 1, 1}), 0, false, 2);
    const ColliderId ground = small.AddBox(Box({0, -1, 0}, {500, 0.5f, 500}), 0, false, 3);

    ASSERT_TRUE(small.Raycast({1e6f, 10, 1e6f}, {0, -1, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, far);
    // At x and z 300 only the ground lies below, since it reaches 500 from the origin on both
    // axes.
    ASSERT_TRUE(small.Raycast({300, 10, 300}, {0, -1, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, ground);
    // Both colliders lie under this ray: the small box has its top at y 1 and the ground at -0.5.
    // Hits from the grid and from the overflow list must be compared by distance, whichever is
    // searched first.
    ASSERT_TRUE(small.Raycast({0, 10, 0}, {0, -1, 0}, kInf, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(small.OverlapSphere({1e6f, 0, 1e6f}, 2, LayerMask::Everything, found), 1);
    small.Remove(far);
    EXPECT_EQ(small.OverlapSphere({1e6f, 0, 1e6f}, 2, LayerMask::Everything, found), 0);
    // Moving the overflow ground into range keeps the others intact.
    small.SetBox(ground, Box({0, -1, 0}, {1, 0.5f, 1}));
    // The two are the box at the origin and the shrunken ground, whose top at y -0.5 is within the
    // radius of 1. The far box is already removed.
    EXPECT_EQ(small.OverlapSphere({0, 0, 0}, 1, LayerMask::Everything, found), 2);
}

// ---- the grid against a brute-force scan --------------------------------------------------------------

struct RefShape {
    // Decides which fields count: a sphere uses center and radius, a box uses min and max. The
    // unused ones stay zero.
    bool sphere;
    Vector3 min, max, center;
    float radius;
    int layer;
};

// Entry distance in double precision, negative when missed or when the origin is inside.
double RefRay(const RefShape& s, const glm::dvec3& o, const glm::dvec3& d) {
    if (s.sphere) {
        const glm::dvec3 m = o - glm::dvec3(s.center);
        // With d of unit length, points on the sphere satisfy t*t + 2*b*t + c = 0, where c is the
        // squared distance from the centre minus the squared radius. A negative c means the origin
        // is inside, and a positive b means the ray heads away.
        const double b = glm::dot(m, d), c = glm::dot(m, m) - double(s.radius) * s.radius;
        if (c < 0 || b > 0) return -1;
        const double disc = b * b - c;
        // The smaller root is the entry point. For a centre 20 ahead and radius 1, b = -20 and c =
        // 399, so disc = 1 and the result is 20 - 1 = 19.
        return disc < 0 ? -1 : -b - std::sqrt(disc);
    }
    // The box is treated as three pairs of parallel planes. t0 and t1 start as practically the
    // whole line and shrink to the stretch that lies between all three pairs.
    double t0 = -1e300, t1 = 1e300;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these planes never crosses them, and dividing by zero would give
        // infinities or NaN. It misses if it starts outside the pair, otherwise this axis sets no
        // limit.
        if (d[a] == 0) {
            if (o[a] < s.min[a] || o[a] > s.max[a]) return -1;
            continue;
        }
        double ta = (s.min[a] - o[a]) / d[a], tb = (s.max[a] - o[a]) / d[a];
        // A negative direction component meets the max plane first, so the two distances are
        // swapped to keep ta as the entry.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // An empty stretch is a miss. A negative t0 means that the box lies behind or holds the
    // origin, and neither counts as a hit.
    return t0 <= t1 && t0 >= 0 ? t0 : -1;
}

class PhysicsGridTest : public ::testing::TestWithParam<float> {};

TEST_P(PhysicsGridTest, MatchesBruteForceOnRandomScenes) {
    PhysicsWorld world(GetParam());
    // The fixed seed makes a failure repeatable with the same build. Several draws inside one
    // constructor call may be evaluated in either order, so another compiler can produce a
    // different scene.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-60, 60), size(0.2f, 3), height(0, 10), unit(-1, 1);
    std::vector<RefShape> shapes;
    std::vector<ColliderId> ids;
    for (int i = 0; i < 400; ++i) {
        RefShape s{};
        s.layer = i % 4;
        const Vector3 c(pos(rng), height(rng), pos(rng));
        if (i % 3 == 0) {
            s.sphere = true;
            s.center = c;
            s.radius = size(rng);
            // The user data is the index into shapes, which lets a hit be traced back to its
            // reference shape further down.
            ids.push_back(world.AddSphere(c, s.radius, i % 4, false, i));
        } else {
            const Vector3 e(size(rng), size(rng), size(rng));
            s.min = c - e;
            s.max = c + e;
            ids.push_back(world.AddBox(Box(c, e), i % 4, false, i));
        }
        shapes.push_back(s);
    }
    // Move a third of them so that cell lists have seen removals too, and put some on other layers:
    // what a cell remembers of its colliders must follow both.
    for (size_t i = 0; i < shapes.size(); i += 3) {
        // The step of 3 visits exactly the indices built as spheres, so radius is set and
        // SetSphere does not turn a box into a sphere. The reference copy is updated together with
        // the world.
        RefShape& s = shapes[i];
        const Vector3 c(pos(rng), height(rng), pos(rng));
        s.center = c;
        world.SetSphere(ids[i], c, s.radius);
    }
    for (size_t i = 1; i < shapes.size(); i += 5) {
        shapes[i].layer = (shapes[i].layer + 1) % 4;
        world.SetLayer(ids[i], shapes[i].layer);
    }

    // Layer 2 is left out, so the rays must pass through part of the scene.
    const uint32_t mask = LayerMask::Of(0, 1, 3);
    RaycastHit hit;
    int hits = 0;
    for (int r = 0; r < 2000; ++r) {
        // Factor 1.3 puts some origins as far out as 78, beyond the centres' range of 60, so rays
        // also enter the scene from outside.
        const Vector3 o(pos(rng) * 1.3f, height(rng) * 1.5f, pos(rng) * 1.3f);
        Vector3 d(unit(rng), unit(rng) * 0.3f, unit(rng));
        if (r % 10 == 0) d = Vector3(0, -1, 0);         // straight down
        if (r % 10 == 1) d = Vector3(unit(rng), 0, 0);  // along an axis
        // A direction this short is mostly rounding noise, and its normalised form could differ
        // between float and double.
        if (glm::length(d) < 1e-3f) continue;
        const float maxDistance = r % 2 ? kInf : 40.0f;
        // RefRay needs a unit direction for t to be a distance. The world gets the unnormalised d
        // and has to agree.
        const glm::dvec3 od(o), dd = glm::normalize(glm::dvec3(d));

        double best = 1e300;
        int bestIndex = -1;
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (!LayerMask::Contains(mask, shapes[i].layer)) continue;
            const double t = RefRay(shapes[i], od, dd);
            if (t >= 0 && t <= maxDistance && t < best) best = t, bestIndex = static_cast<int>(i);
        }
        const bool got = world.Raycast(o, d, maxDistance, mask, hit);
        SCOPED_TRACE(::testing::Message() << "ray " << r);
        // A mismatch ends the test here, which also keeps a bestIndex of -1 from being used as an
        // index below.
        ASSERT_EQ(got, bestIndex >= 0);
        if (!got) continue;
        ++hits;
        // Two colliders entered at almost the same distance may legitimately swap under rounding.
        EXPECT_NEAR(hit.distance, best, 1e-3);
        // When a different collider is reported at nearly the same distance, the reference must
        // confirm that the ray really enters it there. One that the ray misses gives -1 and fails.
        if (std::abs(hit.distance - best) < 1e-4 && hit.collider != ids[bestIndex]) {
            EXPECT_NEAR(RefRay(shapes[hit.userData], od, dd), best, 1e-3);
        }
    }
    EXPECT_GT(hits, 300);  // the scene is dense enough for the comparison to mean something

    for (int q = 0; q < 500; ++q) {
        const Vector3 c(pos(rng), height(rng), pos(rng));
        const float radius = size(rng) * 2;
        std::vector<ColliderId> expected;
        for (size_t i = 0; i < shapes.size(); ++i) {
            const RefShape& s = shapes[i];
            bool touch;
            if (s.sphere) {
                touch = glm::length(c - s.center) <= radius + s.radius;
            } else {
                // Clamping the centre to the box gives the box's nearest point to it. If the
                // centre is inside, that point is the centre itself and the distance is 0.
                const Vector3 p = glm::clamp(c, s.min, s.max);
                touch = glm::length(c - p) <= radius;
            }
            if (touch) expected.push_back(ids[i]);
        }
        std::vector<ColliderId> found;
        world.OverlapSphere(c, radius, LayerMask::Everything, found);
        // The lists are compared element by element. Colliders were added to an empty world in
        // index order and none was removed, so slot order equals the order of expected.
        EXPECT_EQ(found, expected) << "overlap " << q;
    }
}

// The same scenes must give the same answers at every setting. At 0.5 a collider up to 6 wide
// covers a dozen or more cells, while at 1000 the whole scene falls into very few.
INSTANTIATE_TEST_SUITE_P(CellSizes, PhysicsGridTest, ::testing::Values(0.5f, 4.0f, 25.0f, 1000.0f));

// ---- trigger contacts ----------------------------------------------------------------------------------

class TriggerTest : public PhysicsTest {
protected:
    // The listeners capture the fixture, which also owns the world, so they cannot be called after
    // the lists they fill are gone.
    void SetUp() override {
        world.OnTriggerEnter += [this](ColliderId t, ColliderId o) { entered.emplace_back(t, o); };
        world.OnTriggerExit += [this](ColliderId t, ColliderId o) { exited.emplace_back(t, o); };
    }
    // The lists are cleared first, so afterwards they hold only what this one step reported.
    void Step() {
        entered.clear();
        exited.clear();
        world.StepTriggers();
    }
    using Pairs = std::vector<std::pair<ColliderId, ColliderId>>;
    Pairs entered, exited;
};

TEST_F(TriggerTest, EnterIsReportedOncePerContactAndExitWhenItEnds) {
    const ColliderId coin = world.AddBox(Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), 2, true, 1);
    const ColliderId unit = world.AddSphere({5, 0, 0}, 0.3f, 1, false, 2);

    Step();
    EXPECT_TRUE(entered.empty());
    // The unit now reaches back to x = 0.7 - 0.3 = 0.4, past the coin's face at 0.5. Moving it
    // raises no event by itself; the next step finds the contact.
    world.SetSphere(unit, {0.7f, 0, 0}, 0.3f);
    Step();
    EXPECT_EQ(entered, (Pairs{{coin, unit}}));
    world.SetSphere(unit, {0.6f, 0, 0}, 0.3f);  // still inside: nothing new
    Step();
    EXPECT_TRUE(entered.empty());
    EXPECT_TRUE(exited.empty());
    world.SetSphere(unit, {2, 0, 0}, 0.3f);
    Step();
    EXPECT_EQ(exited, (Pairs{{coin, unit}}));
    EXPECT_TRUE(entered.empty());
    world.SetSphere(unit, {0, 0, 0}, 0.3f);
    Step();
    EXPECT_EQ(entered, (Pairs{{coin, unit}}));
}

TEST_F(TriggerTest, EitherSideMayBeTheTriggerAndTwoTriggersMakeOnePair) {
    const ColliderId solid = world.AddBox(Box({0, 0, 0}, {1, 1, 1}), 0, false, 1);
    const ColliderId zoneA = world.AddSphere({0.5f, 0, 0}, 1, 0, true, 2);  // overlaps solid and zoneB
    const ColliderId zoneB = world.AddSphere({1.5f, 0, 0}, 1, 0, true, 3);  // overlaps all three
    const ColliderId other = world.AddBox(Box({10, 0, 0}, {1, 1, 1}), 0, false, 4);  // touches nothing
    Step();
    // Sorted by slot: (solid, zoneA), (solid, zoneB), (zoneA, zoneB); triggers reported first in each.
    EXPECT_EQ(entered, (Pairs{{zoneA, solid}, {zoneB, solid}, {zoneA, zoneB}}));
    (void)other;

    // Two solid colliders never make a contact.
    world.SetBox(other, Box({0, 0, 0}, {1, 1, 1}));
    Step();
    // Only the new contacts appear. The three earlier ones still hold and are not repeated, and
    // there is no pair of other with solid although they now coincide.
    EXPECT_EQ(entered, (Pairs{{zoneA, other}, {zoneB, other}}));
}

TEST_F(TriggerTest, DisablingOrRemovingEndsTheContact) {
    const ColliderId zone = world.AddBox(Box({0, 0, 0}, {2, 2, 2}), 0, true, 1);
    const ColliderId a = world.AddSphere({0, 0, 0}, 0.5f, 0, false, 2);
    const ColliderId b = world.AddSphere({1, 0, 0}, 0.5f, 0, false, 3);
    Step();
    ASSERT_EQ(entered.size(), 2u);

    world.SetEnabled(a, false);
    world.Remove(b);
    Step();
    // Exits come from the remembered pairs, so a listener can be given an id that is no longer
    // alive and must not expect to look it up.
    EXPECT_EQ(exited, (Pairs{{zone, a}, {zone, b}}));  // b's id is stale by now; it is still the key
    EXPECT_FALSE(world.IsAlive(b));

    world.SetEnabled(a, true);
    Step();
    // Enabling the collider again counts as a fresh contact, because its exit has already been
    // reported.
    EXPECT_EQ(entered, (Pairs{{zone, a}}));
    world.SetEnabled(zone, false);
    Step();
    EXPECT_EQ(exited, (Pairs{{zone, a}}));
}

TEST_F(TriggerTest, ListenersMayChangeTheWorld) {
    // The coin disables its own collider when collected, and a listener spawns a new collider.
    const ColliderId coin = world.AddSphere({0, 0, 0}, 0.5f, 0, true, 1);
    const ColliderId unit = world.AddSphere({0.5f, 0, 0}, 0.3f, 0, false, 2);
    int spawned = 0;
    world.OnTriggerEnter += [&](ColliderId t, ColliderId) {
        world.SetEnabled(t, false);
        // Adding many colliders inside a listener can make the world's storage grow during the
        // step, so the step must not rely on references taken before the call. The boxes are far
        // away and solid, so they make no contacts themselves.
        for (int i = 0; i < 50; ++i) world.AddBox(Box({100.0f + i, 0, 0}, {1, 1, 1}), 0, false, 100);
        world.StepTriggers();  // refused, not recursed
        ++spawned;
    };
    LogCapture log;
    Step();
    EXPECT_EQ(entered, (Pairs{{coin, unit}}));
    EXPECT_EQ(spawned, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "StepTriggers"));
    // The coin was disabled during its own enter event, so the contact was already recorded and
    // its exit follows one step later. Enter and exit stay paired.
    Step();
    EXPECT_EQ(exited, (Pairs{{coin, unit}}));
    EXPECT_TRUE(entered.empty());
}

}  // namespace
}  // namespace lf
