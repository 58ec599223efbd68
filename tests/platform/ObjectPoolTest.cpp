// Object pool: reuse, spawn and despawn hooks, delayed despawns and their spawn generations, scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/Time.h"

namespace lf {
namespace {

std::vector<std::string>* g_events = nullptr;

struct Unit : Component, IPoolable {
    int spawns = 0, despawns = 0, awakes = 0;
    void Awake() override { ++awakes; }
    void OnSpawned() override {
        ++spawns;
        if (g_events) g_events->push_back("spawned:" + gameObject().name());
    }
    void OnDespawned() override {
        ++despawns;
        if (g_events) g_events->push_back("despawned");
    }
};

// A child with its own poolable part, as a unit's weapon would be.
struct Weapon : Component, IPoolable {
    int spawns = 0;
    void OnSpawned() override { ++spawns; }
};

Prefab UnitPrefab() {
    return {"unit", [](GameObject& go) {
                go.AddComponent<Unit>();
                go.transform().SetLocalScale(Vector3(2));
                GameObject::Create("sword", &go.transform())->AddComponent<Weapon>();
            }};
}

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        g_events = &events;
    }
    void TearDown() override {
        g_events = nullptr;
        Engine::Reset();
    }
    static void Tick(int frames = 1, double dt = 0.125) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
    }
    std::vector<std::string> events;
};

TEST_F(ObjectPoolTest, DespawnedObjectIsReusedAndToldEveryTime) {
    const Prefab prefab = UnitPrefab();
    auto* parent = GameObject::Create("level");
    GameObject* a = ObjectPool::Spawn(prefab, {1, 0, 2}, Quaternion(1, 0, 0, 0), &parent->transform());
    ASSERT_NE(a, nullptr);
    auto* unit = a->GetComponent<Unit>();
    EXPECT_EQ(unit->spawns, 1);
    EXPECT_TRUE(ObjectPool::IsSpawned(a));
    EXPECT_EQ(a->transform().parent(), &parent->transform());

    a->transform().SetLocalScale(Vector3(5));  // a punch left it big
    ObjectPool::Despawn(a);
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_EQ(unit->despawns, 1);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 1u);
    ObjectPool::Despawn(a);  // twice: ignored
    EXPECT_EQ(unit->despawns, 1);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 1u);

    GameObject* b = ObjectPool::Spawn(prefab, {7, 0, 0}, EulerDegrees(0, 90, 0));
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(b->transform().parent(), nullptr);
    EXPECT_FLOAT_EQ(b->transform().position().x, 7.0f);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 2.0f);  // as built
    EXPECT_EQ(unit->spawns, 2);
    EXPECT_EQ(unit->awakes, 1);  // not rebuilt
    EXPECT_EQ(b->transform().GetChild(0)->gameObject().GetComponent<Weapon>()->spawns, 2);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 0u);
}

TEST_F(ObjectPoolTest, PrewarmedObjectsWakeWhenFirstSpawned) {
    const Prefab prefab = UnitPrefab();
    ObjectPool::Prewarm(prefab, 3);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 3u);
    GameObject* go = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    auto* unit = go->GetComponent<Unit>();
    EXPECT_EQ(unit->awakes, 1);
    EXPECT_EQ(unit->spawns, 1);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 2u);
    ObjectPool::Prewarm(prefab, 2);  // already has two idle
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 2u);

    // By name: the pool's own template first, then the registry; unknown names give null.
    EXPECT_EQ(ObjectPool::Spawn("unit", {0, 0, 0}, Quaternion(1, 0, 0, 0))->name(), "unit");
    PrefabRegistry::Register({"crate", [](GameObject& g) { g.AddComponent<Unit>(); }});
    GameObject* crate = ObjectPool::Spawn("crate", {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(ObjectPool::IsSpawned(crate));
    LogCapture log;
    EXPECT_EQ(ObjectPool::Spawn("nothing", {0, 0, 0}, Quaternion(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no template named 'nothing'"));
}

// Prewarmed objects come out in the order they were built, after the idle ones the pool already held:
// the same objects in the same order as if each had been built when first needed.
TEST_F(ObjectPoolTest, PrewarmedObjectsComeOutInBuildOrderAfterTheIdleOnes) {
    const Prefab prefab = UnitPrefab();
    GameObject* held = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ObjectPool::Despawn(held);
    ObjectPool::Prewarm(prefab, 3);  // one idle already: two are built
    EXPECT_EQ(ObjectPool::Get().BuiltCount("unit"), 3u);
    std::vector<GameObject*> out;
    for (int i = 0; i < 3; ++i) out.push_back(ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0)));
    EXPECT_EQ(out[0], held);
    // Objects are listed in the world in the order they were made: the second spawn was built first.
    std::vector<GameObject*> built;
    for (Unit* u : GameObject::FindObjectsOfType<Unit>())
        if (&u->gameObject() != held) built.push_back(&u->gameObject());
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(out[1], built[0]);
    EXPECT_EQ(out[2], built[1]);
    EXPECT_EQ(ObjectPool::Get().BuiltCount("unit"), 3u);  // nothing more was built
}

// Despawns falling due in one frame are handled in the order they were asked for, whatever their
// delays: the one asked last is then on top of the idle list and comes out first.
TEST_F(ObjectPoolTest, DespawnsDueTogetherGoInTheOrderAsked) {
    const Prefab prefab = UnitPrefab();
    GameObject* first = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    GameObject* second = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    first->SetName("first");
    second->SetName("second");
    ObjectPool::Despawn(first, 3.0f);  // due at 3.0
    Tick(1);
    ObjectPool::Despawn(second, 2.8f);  // due at 2.925: earlier, but asked later
    Tick(22);                           // t = 2.875: neither is due
    EXPECT_EQ(ObjectPool::Get().PendingDespawns(), 2u);
    events.clear();
    Tick(1);  // t = 3.0: both
    EXPECT_EQ(ObjectPool::Get().PendingDespawns(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"despawned", "despawned"}));
    EXPECT_EQ(ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0)), second);
    EXPECT_EQ(ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0)), first);
}

// The list of an object's poolable parts is kept between uses, and made again when the object gains
// or loses one.
TEST_F(ObjectPoolTest, PoolablePartsAddedOrRemovedLaterAreTold) {
    const Prefab prefab = UnitPrefab();
    GameObject* go = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ObjectPool::Despawn(go);
    auto* shield = GameObject::Create("shield", &go->transform())->AddComponent<Weapon>();
    ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(shield->spawns, 1);
    ObjectPool::Despawn(go);
    Weapon* sword = go->transform().GetChild(0)->gameObject().GetComponent<Weapon>();
    EXPECT_EQ(sword->spawns, 2);
    sword->transform().SetParent(nullptr);  // taken off: no longer part of the unit
    ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(sword->spawns, 2);
    EXPECT_EQ(shield->spawns, 2);
}

TEST_F(ObjectPoolTest, DelayedDespawnUsesScaledTime) {
    const Prefab prefab = UnitPrefab();
    GameObject* go = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ObjectPool::Despawn(go, 0.5f);
    Tick(3);
    EXPECT_TRUE(go->activeInHierarchy());
    Time::SetTimeScale(0);
    Tick(10);
    EXPECT_TRUE(go->activeInHierarchy());
    Time::SetTimeScale(1);
    Tick(1);
    EXPECT_FALSE(go->activeInHierarchy());
    EXPECT_EQ(go->GetComponent<Unit>()->despawns, 1);
    EXPECT_EQ(ObjectPool::Get().PendingDespawns(), 0u);
}

TEST_F(ObjectPoolTest, DelayedDespawnDoesNotTouchALaterUse) {
    const Prefab prefab = UnitPrefab();
    GameObject* go = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ObjectPool::Despawn(go, 0.5f);
    ObjectPool::Despawn(go);  // now, before the delay is over
    GameObject* again = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ASSERT_EQ(again, go);
    Tick(8);  // the old delayed despawn falls due: the new use stays spawned
    EXPECT_TRUE(again->activeInHierarchy());
    EXPECT_EQ(again->GetComponent<Unit>()->despawns, 1);
    // Its own delayed despawn still works.
    ObjectPool::Despawn(again, 0.25f);
    Tick(2);
    EXPECT_FALSE(again->activeInHierarchy());
}

TEST_F(ObjectPoolTest, SceneLoadDestroysPooledObjectsAndThePoolForgetsThem) {
    const Prefab prefab = UnitPrefab();
    Engine::Get().RegisterScene("Level", [] {});
    Engine::Get().LoadScene("Level");
    GameObject* idle = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    GameObject* busy = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    Ref<GameObject> idleRef(idle), busyRef(busy);
    ObjectPool::Despawn(idle);
    ObjectPool::Despawn(busy, 1.0f);
    Engine::Get().LoadScene("Level");
    EXPECT_FALSE(idleRef);
    EXPECT_FALSE(busyRef);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 0u);
    EXPECT_EQ(ObjectPool::Get().PendingDespawns(), 0u);
    // The next spawn builds afresh, under a new pool root.
    GameObject* fresh = ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetComponent<Unit>()->spawns, 1);
    ObjectPool::Despawn(fresh);
    EXPECT_EQ(ObjectPool::Get().IdleCount("unit"), 1u);
    Tick(10);
}

TEST_F(ObjectPoolTest, ForeignObjectsAreDestroyedAndHandlersMaySpawnMore) {
    LogCapture log;
    auto* stranger = GameObject::Create("stranger");
    Ref<GameObject> ref(stranger);
    ObjectPool::Despawn(stranger);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'stranger' was not spawned by the pool"));

    // A spawn hook that spawns another object (re-entrant use of the pool).
    struct Spawner : Component, IPoolable {
        GameObject* extra = nullptr;
        void OnSpawned() override {
            if (!extra) extra = ObjectPool::Spawn(UnitPrefab(), {0, 0, 0}, Quaternion(1, 0, 0, 0));
        }
    };
    Prefab spawner{"spawner", [](GameObject& go) { go.AddComponent<Spawner>(); }};
    GameObject* s = ObjectPool::Spawn(spawner, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    auto* sp = s->GetComponent<Spawner>();
    ASSERT_NE(sp->extra, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"spawned:unit"}));
}

}  // namespace
}  // namespace lf
