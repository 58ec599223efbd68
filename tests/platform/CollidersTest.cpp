// Collider components in the engine's physics world: syncing with transforms, queries through the
// facade, trigger contacts on both objects, presses through the camera, and leaving the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "util/EventDispatcher.h"

namespace lf {
namespace {

// Exercises colliders mostly through GameObject transforms and the Physics facade. A moved
// transform reaches the physics world in the physics phase of Engine::Tick, or earlier through
// SyncTransforms or Refresh, so a test syncs between a move and the query that depends on it.
// Contacts are also found during a tick and are read back from what the component callbacks
// recorded. Engine::Reset runs before and after each test, which keeps the objects of one test out
// of the next.
constexpr double kDt = 1.0 / 60;

// Records the contacts its object is told about.
struct ContactLog : Component {
    // Holds copied names in call order, so an entry outlives the collider it came from.
    std::vector<std::string> seen;
    void OnTriggerEnter(Collider* other) override { seen.push_back("enter:" + other->gameObject().name()); }
    void OnTriggerExit(Collider* other) override { seen.push_back("exit:" + other->gameObject().name()); }
};

class CollidersTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
    static void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(kDt);
    }
    // Size is set after AddComponent, so the collider has to take it up later, by its first query
    // or sync. The defaults give a unit cube reaching 0.5 each way from pos.
    static BoxCollider* Box(const char* name, Vector3 pos, Vector3 size = Vector3(1), int layer = 0) {
        auto* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(pos);
        auto* b = go->AddComponent<BoxCollider>();
        b->size = size;
        return b;
    }
    // Gives the nearest collider on the ray, or null. Triggers are left out, since the flag that
    // includes them is not passed.
    static Collider* HitAlongX(Vector3 from, uint32_t mask = LayerMask::Everything) {
        ColliderHit hit;
        return Physics::Raycast(from, {1, 0, 0}, Physics::kInfinity, mask, hit) ? hit.collider : nullptr;
    }
};

TEST_F(CollidersTest, BoxFollowsItsTransform) {
    BoxCollider* box = Box("box", {5, 0, 0});
    // Entered with the size set after AddComponent, before any frame ran.
    EXPECT_EQ(HitAlongX({0, 0, 0}), box);
    box->transform().SetPosition({5, 0, 10});
    Tick();  // the physics phase pushes the new place
    EXPECT_EQ(HitAlongX({0, 0, 0}), nullptr);
    EXPECT_EQ(HitAlongX({0, 0, 10}), box);

    // Moved and queried within one frame's code: SyncTransforms makes the query see it.
    box->transform().SetPosition({5, 0, 20});
    Physics::SyncTransforms();
    EXPECT_EQ(HitAlongX({0, 0, 20}), box);

    // A parent's scale and offset apply; the hit is on the near face.
    auto* parent = GameObject::Create("parent");
    parent->transform().SetLocalScale(Vector3(4));
    // false keeps the local values, so the box takes on the parent's scale of 4. Local x 2 lands
    // at 8, half-size 0.5 becomes 2, and the centre offset 0.25 becomes 1, which is why the ray
    // below starts at y = 1.
    box->transform().SetParent(&parent->transform(), false);
    box->center = {0, 0.25f, 0};
    box->transform().SetLocalPosition({2, 0, 0});
    Tick();
    ColliderHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 100, LayerMask::Everything, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);  // centre 8, half-size 2
    EXPECT_EQ(hit.gameObject(), &box->gameObject());
    Bounds b = box->bounds();
    EXPECT_NEAR(b.center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 2.0f, 1e-5f);
}

TEST_F(CollidersTest, StaticCollidersMoveOnlyWhenAsked) {
    BoxCollider* box = Box("wall", {5, 0, 0});
    box->isStatic = true;
    Tick();
    box->transform().SetPosition({5, 0, 10});
    // A static box is skipped by the frame's sync: the ray still meets it at the old place until
    // Refresh pushes the new one.
    Tick();
    EXPECT_EQ(HitAlongX({0, 0, 0}), box);
    box->Refresh();
    EXPECT_EQ(HitAlongX({0, 0, 10}), box);
}

TEST_F(CollidersTest, RayFromInsideAColliderPassesOutOfItAndMasksAndTriggersFilter) {
    BoxCollider* self = Box("self", {0, 0, 0}, Vector3(2));
    BoxCollider* wall = Box("wall", {4, 0, 0}, Vector3(1), 3);
    BoxCollider* target = Box("target", {8, 0, 0});
    BoxCollider* trigger = Box("trigger", {2, 0, 0}, Vector3(0.5f));
    trigger->isTrigger = true;
    // The ray starts inside self, which it leaves without a hit, and skips the trigger at 1.75;
    // the wall's near face at 3.5 comes first.
    EXPECT_EQ(HitAlongX({0, 0, 0}), wall);
    EXPECT_EQ(HitAlongX({0, 0, 0}, ~LayerMask::Of(3)), target);
    ColliderHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerMask::Everything, hit, true));
    EXPECT_EQ(hit.collider, trigger);
    // No hit within 3: the trigger is left out by default, self holds the start point, and target
    // begins at 7.5.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 3.0f, LayerMask::Of(0), hit));
    (void)self;

    std::vector<ColliderHit> all;
    // From -10 the ray starts outside self, so self counts now, with wall and target. Hits come
    // nearest first.
    EXPECT_EQ(Physics::RaycastAll({-10, 0, 0}, {1, 0, 0}, 100, LayerMask::Everything, all, 5), 3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, self);
    EXPECT_EQ(all[2].collider, target);
}

TEST_F(CollidersTest, OverlapSphereFindsSpheresAndBoxesByLayer) {
    auto* go = GameObject::Create("unit");
    go->transform().SetPosition({0, 0, 3});
    go->transform().SetLocalScale(Vector3(2));
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->radius = 0.5f;  // 1 after the scale
    BoxCollider* box = Box("box", {1.5f, 0, 0}, Vector3(1), 2);
    // The sphere spans z 2 to 4 and the query reaches 2.1. The box's nearest point, (1, 0, 0.5),
    // is about 1.41 away, beyond 0.6.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 1.5f}, 0.6f), std::vector<Collider*>{sphere});
    std::vector<Collider*> out;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.1f, LayerMask::Of(2), out), 1);
    EXPECT_EQ(out, std::vector<Collider*>{box});
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.1f, LayerMask::Of(0), out), 0);
    Vector3 cp = sphere->ClosestPoint({0, 0, 10});
    EXPECT_NEAR(cp.z, 4.0f, 1e-5f);
    // The point is clamped to the box, which spans x 1 to 2: x becomes 1 and y, already in range,
    // stays 0.2.
    cp = box->ClosestPoint({0, 0.2f, 0});
    EXPECT_NEAR(cp.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cp.y, 0.2f, 1e-5f);
}

TEST_F(CollidersTest, TriggerEnterReachesBothObjectsOnceAndExitFollows) {
    BoxCollider* coin = Box("coin", {0, 0, 0});
    coin->isTrigger = true;
    auto* coinLog = coin->gameObject().AddComponent<ContactLog>();
    auto* unit = GameObject::Create("unit");
    unit->transform().SetPosition({5, 0, 0});
    unit->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* unitLog = unit->AddComponent<ContactLog>();
    auto* relay = coin->gameObject().AddComponent<EventDispatcher>();
    std::vector<std::string> relayed;
    relay->onTriggerEnter.Add([&](GameObject* self, Collider* other) {
        relayed.push_back(self->name() + "<" + other->gameObject().name());
    });

    Tick();
    EXPECT_TRUE(coinLog->seen.empty());
    // The sphere now reaches from 0.25 to 0.75 and the coin ends at 0.5, so they overlap. Three
    // frames of contact must still give one enter.
    unit->transform().SetPosition({0.5f, 0, 0});
    Tick(3);
    EXPECT_EQ(coinLog->seen, std::vector<std::string>{"enter:unit"});
    EXPECT_EQ(unitLog->seen, std::vector<std::string>{"enter:coin"});
    EXPECT_EQ(relayed, std::vector<std::string>{"coin<unit"});
    unit->transform().SetPosition({5, 0, 0});
    Tick();
    EXPECT_EQ(coinLog->seen, (std::vector<std::string>{"enter:unit", "exit:unit"}));
    EXPECT_EQ(unitLog->seen, (std::vector<std::string>{"enter:coin", "exit:coin"}));

    // A collider switched off leaves the contact; the side still active hears the exit.
    unit->transform().SetPosition({0, 0, 0});
    Tick();
    coin->SetEnabled(false);
    Tick();
    EXPECT_EQ(unitLog->seen.back(), "exit:coin");
    EXPECT_EQ(HitAlongX({-5, 0, 0}), unit->GetComponent<SphereCollider>());
}

TEST_F(CollidersTest, DestroyedOrInactiveObjectsLeaveTheWorld) {
    BoxCollider* a = Box("a", {5, 0, 0});
    BoxCollider* b = Box("b", {9, 0, 0});
    auto& world = PhysicsSystem::Get().World();
    Tick();
    EXPECT_EQ(world.Count(), 2u);
    // Read while a still exists; the id is what can be asked about after the destroy.
    ColliderId idA = a->id();
    GameObject::Destroy(&a->gameObject());
    Tick();
    EXPECT_EQ(world.Count(), 1u);
    EXPECT_FALSE(world.IsAlive(idA));
    EXPECT_EQ(HitAlongX({0, 0, 0}), b);
    EXPECT_TRUE(Physics::OverlapSphere({5, 0, 0}, 1).empty());

    b->gameObject().SetActive(false);
    // No tick in between: switching an object off or on already shows in the next query.
    EXPECT_EQ(HitAlongX({0, 0, 0}), nullptr);
    b->gameObject().SetActive(true);
    EXPECT_EQ(HitAlongX({0, 0, 0}), b);
    // Layer changes are picked up by the next sync.
    b->gameObject().SetLayer(7);
    Tick();
    EXPECT_EQ(HitAlongX({0, 0, 0}, LayerMask::Of(0)), nullptr);
    EXPECT_EQ(HitAlongX({0, 0, 0}, LayerMask::Of(7)), b);
}

TEST_F(CollidersTest, PressThroughTheMainCameraReachesOnMouseDown) {
    auto* camGo = GameObject::Create("camera");
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<Camera>();
    camGo->transform().SetPosition({0, 0, -10});
    BoxCollider* building = Box("building", {0, 0, 0}, Vector3(2));
    auto* relay = building->gameObject().AddComponent<EventDispatcher>();
    std::vector<GameObject*> pressed;
    int id = relay->onMouseDown.Add([&](GameObject* go) { pressed.push_back(go); });

    const Vector2 centre = Camera::ScreenSize() * 0.5f;
    EXPECT_EQ(Physics::PickFromCamera(*cam, centre), building);
    EXPECT_EQ(Physics::PickFromCamera(*cam, {0, 0}), nullptr);
    ColliderHit hit;
    ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(centre), hit));
    // Camera at z -10, near face at z -1: the distance is measured from the camera's position, and
    // the normal points back at it.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    // Push only queues the event; the press is delivered during the next Tick.
    Input::Push({PointerEvent::Type::Down, 0, centre});
    Tick();
    EXPECT_EQ(pressed, std::vector<GameObject*>{&building->gameObject()});
    Input::Push({PointerEvent::Type::Up, 0, centre});
    Input::Push({PointerEvent::Type::Down, 0, {0, 0}});  // misses
    Tick();
    EXPECT_EQ(pressed.size(), 1u);
    relay->onMouseDown.Remove(id);
    Input::Push({PointerEvent::Type::Up, 0, {0, 0}});
    Input::Push({PointerEvent::Type::Down, 0, centre});
    Tick();
    EXPECT_EQ(pressed.size(), 1u);  // unsubscribed
}

}  // namespace
}  // namespace lf
