// Lifecycle order, handles, scenes and the frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Time.h"

namespace lf {
namespace {

// Runs the engine frame by frame and reads back what the components did from one shared log of
// strings. Probe and LogBatch append to it through g_calls, which the fixture points at its own
// vector during a test, with an engine reset on either side. Most lifecycle tests act, compare the
// whole log and clear it, so an extra or misplaced callback fails them too. Ref handles show
// whether an object still exists, where a raw pointer would read freed memory.
std::vector<std::string>* g_calls = nullptr;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    // Joins tag and callback name, so Start on a probe tagged "a" logs "a:Start". The null check
    // lets a probe be destroyed while no test listens.
    void Log(const char* what) {
        if (g_calls) g_calls->push_back(tag + ":" + what);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// Creates a new object with a Probe during its first Update.
struct Spawner : Component {
    bool spawned = false;
    void Update() override {
        if (spawned) return;
        spawned = true;
        GameObject::Create("child")->AddComponent<Probe>("late");
    }
};

class EngineTest : public ::testing::Test {
protected:
    // The reset comes first, while g_calls is still null, so callbacks from leftovers do not land
    // in this test's log.
    void SetUp() override {
        Engine::Reset();
        g_calls = &calls;
    }
    // The reset may still destroy probes, which log OnDisable and OnDestroy, so the pointer is
    // cleared after it. It must be null before the fixture and its vector go.
    void TearDown() override {
        Engine::Reset();
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

TEST_F(EngineTest, LifecycleOrderAcrossFrames) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Probe>("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    calls.clear();
    Engine::Get().Tick(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));
    calls.clear();
    GameObject::Destroy(go);  // outside a frame: at once
    EXPECT_EQ(calls, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST_F(EngineTest, ObjectCreatedDuringFrameStartsOnTheNextOne) {
    GameObject::Create("spawner")->AddComponent<Spawner>();
    Engine::Get().Tick(0.016);
    // Awake and OnEnable at once, but no Start or Update in the frame it was made.
    EXPECT_EQ(calls, (std::vector<std::string>{"late:Awake", "late:OnEnable"}));
    calls.clear();
    Engine::Get().Tick(0.016);
    EXPECT_EQ(calls, (std::vector<std::string>{"late:Start", "late:Update", "late:LateUpdate"}));
}

TEST_F(EngineTest, InactiveObjectWaitsForStartUntilActivated) {
    auto* go = GameObject::Create("a");
    // Switched off before the component is added, so even Awake is held back until activation.
    go->SetActive(false);
    go->AddComponent<Probe>("a");
    EXPECT_TRUE(calls.empty());
    Engine::Get().Tick(0.016);
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    calls.clear();
    Engine::Get().Tick(0.016);
    EXPECT_EQ(calls.front(), "a:Start");
    calls.clear();
    go->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:OnDisable"}));
}

TEST_F(EngineTest, DisabledComponentStartsOnceEnabled) {
    auto* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>("a");
    // Awake and OnEnable have already run inside AddComponent, so the log is not empty here; that
    // is why the check below counts Start alone.
    p->SetEnabled(false);
    for (int i = 0; i < 3; ++i) Engine::Get().Tick(0.016);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:Start"), 0);
    calls.clear();
    p->SetEnabled(true);
    Engine::Get().Tick(0.016);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
    // Started once only, however often it is switched.
    calls.clear();
    // Switches the component and then its object off and on, as either path could wrongly arm
    // Start again.
    p->SetEnabled(false);
    p->SetEnabled(true);
    go->SetActive(false);
    go->SetActive(true);
    Engine::Get().Tick(0.016);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:Start"), 0);
}

TEST_F(EngineTest, HandleToDestroyedObjectReadsEmpty) {
    auto* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    Ref<GameObject> rg(go);
    Ref<Probe> rp(p);
    auto* child = GameObject::Create("c", &go->transform());
    Ref<GameObject> rc(child);
    EXPECT_TRUE(rg && rp && rc);
    Engine::Get().Tick(0.016);
    GameObject::Destroy(go);  // outside a frame: at once
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc) << "children die with their parent";
    // A new object may reuse the slot; the old handle must not name it.
    auto* again = GameObject::Create("b");
    EXPECT_FALSE(rg);
    EXPECT_EQ(Ref<GameObject>(again).Get(), again);
}

// What a self-destroying component sees right after its Destroy call. Kept outside the component, so a
// destruction that is wrongly done at once does not make the test read freed memory.
struct SelfDestroyView {
    Ref<GameObject> self;
    bool sawSelfAlive = false;
    // Tells an Update that did not run from one that ran and found its object dead; both leave
    // sawSelfAlive false.
    bool ran = false;
};
SelfDestroyView g_selfDestroy;

struct SelfDestroy : Component {
    void Update() override {
        // Taken before the Destroy call, so the writes after it go to the global and not through
        // this.
        SelfDestroyView& v = g_selfDestroy;
        GameObject::Destroy(&gameObject());
        v.ran = true;
        v.sawSelfAlive = static_cast<bool>(v.self);
    }
};

TEST_F(EngineTest, DestroyDuringFrameIsDeferred) {
    g_selfDestroy = {};
    auto* go = GameObject::Create("a");
    go->AddComponent<SelfDestroy>();
    g_selfDestroy.self = go;
    Ref<GameObject> r(go);
    Engine::Get().Tick(0.016);
    EXPECT_TRUE(g_selfDestroy.ran);
    EXPECT_TRUE(g_selfDestroy.sawSelfAlive) << "still alive for the rest of the frame";
    EXPECT_FALSE(r) << "gone by the end of that frame";
    g_selfDestroy = {};
}

TEST_F(EngineTest, DelayedDestroyUsesScaledTime) {
    auto* go = GameObject::Create("a");
    Ref<GameObject> r(go);
    GameObject::Destroy(go, 0.5f);
    // 20 steps of 0.02 make 0.40 s, short of the 0.5 s delay. Six more make 0.52 s, a full step
    // past it, so rounding in the sum cannot decide the result.
    for (int i = 0; i < 20; ++i) Engine::Get().Tick(0.02);
    EXPECT_TRUE(r);
    for (int i = 0; i < 6; ++i) Engine::Get().Tick(0.02);
    EXPECT_FALSE(r);
}

TEST_F(EngineTest, SceneLoadKeepsSurvivorsOnly) {
    int built = 0;
    Engine::Get().RegisterScene("Main", [&] {
        ++built;
        GameObject::Create("fromMain");
    });
    auto* keep = GameObject::Create("keep");
    GameObject::DontDestroyOnLoad(keep);
    Ref<GameObject> k(keep);
    Ref<GameObject> gone(GameObject::Create("gone"));
    // Outside a frame the load completes before the call returns: keep is spared, gone is
    // destroyed and the builder has run once.
    Engine::Get().LoadScene("Main");
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(k);
    EXPECT_FALSE(gone);
    EXPECT_NE(GameObject::Find("fromMain"), nullptr);
    EXPECT_EQ(Engine::Get().ActiveSceneName(), "Main");

    // During a frame the load waits for the frame's end.
    struct Loader : Component {
        void Update() override { Engine::Get().LoadScene("Main"); }
    };
    GameObject::Create("loader")->AddComponent<Loader>();
    Engine::Get().Tick(0.016);
    EXPECT_EQ(built, 2);
    EXPECT_TRUE(k);
}

TEST_F(EngineTest, TimeScaleScalesDeltaButNotUnscaled) {
    Time::SetTimeScale(0);
    Engine::Get().Tick(0.1);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_DOUBLE_EQ(Time::time(), 0.0);
    Time::SetTimeScale(2);
    Engine::Get().Tick(0.1);
    // The first tick adds 0 x 0.1 and the second 2 x 0.1, so scaled time is 0.2. Unscaled time is
    // 0.1 + 0.1, the same total by another route.
    EXPECT_NEAR(Time::time(), 0.2, 1e-9);
    EXPECT_NEAR(Time::unscaledTime(), 0.2, 1e-9);
}

TEST_F(EngineTest, FindObjectsOfTypeSkipsInactiveUnlessAsked) {
    GameObject::Create("a")->AddComponent<Probe>();
    auto* b = GameObject::Create("b");
    b->AddComponent<Probe>();
    b->SetActive(false);
    EXPECT_EQ(GameObject::FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(GameObject::FindObjectsOfType<Probe>(true).size(), 2u);
}

TEST_F(EngineTest, TransformHierarchyComposesPoses) {
    auto* parent = GameObject::Create("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    auto* child = GameObject::Create("c", &parent->transform());
    child->transform().SetLocalPosition({1, 0, 0});
    // Parent at 10 with scale 2 and a local offset of 1 gives 10 + 2 x 1 = 12.
    EXPECT_NEAR(child->transform().position().x, 12.0f, 1e-5);
    // Passing true keeps the world pose: the position stays 12, and the parent's scale of 2 moves
    // into the child's own local scale.
    child->transform().SetParent(nullptr, true);
    EXPECT_NEAR(child->transform().position().x, 12.0f, 1e-5);
    EXPECT_NEAR(child->transform().localScale().x, 2.0f, 1e-5);
}

// A batch whose members log their update, with the orders they took when they were made.
struct LogBatch : UpdateBatch {
    std::string name;
    std::vector<uint64_t> orders;
    size_t next = 0;
    explicit LogBatch(std::string n) : name(std::move(n)) {}
    void Add() { orders.push_back(Engine::Get().TakeUpdateOrder()); }
    // Rewinds to the first member for a new frame and reports its order, or kNoOrder when the
    // batch is empty. Without the rewind a second tick would update nothing.
    uint64_t BeginUpdate() override {
        next = 0;
        return orders.empty() ? kNoOrder : orders[0];
    }
    // Picks up where the last call stopped and runs members with an order below limit, the limit
    // itself excluded. With orders 1, 3, 5 and a limit of 3 it logs member 0, stops and returns 3,
    // the next order still waiting. The scan needs ascending orders, which Add gives as long as
    // TakeUpdateOrder counts up.
    uint64_t UpdateUntil(uint64_t limit) override {
        for (; next < orders.size() && orders[next] < limit; ++next)
            if (g_calls) g_calls->push_back(name + std::to_string(next));
        return next < orders.size() ? orders[next] : kNoOrder;
    }
};

// Members update where their own Update calls would: in the order they and the components were made,
// whichever kind each is, and two batches interleave the same way.
TEST_F(EngineTest, UpdateBatchesRunInTheUpdateOrderOfTheirMembers) {
    LogBatch units("u"), flags("f");
    Engine::Get().AddUpdateBatch(&units);
    Engine::Get().AddUpdateBatch(&flags);
    units.Add();                                        // u0
    GameObject::Create("a")->AddComponent<Probe>("a");  // a
    units.Add();                                        // u1
    flags.Add();                                        // f0
    units.Add();                                        // u2
    GameObject::Create("b")->AddComponent<Probe>("b");  // b
    flags.Add();                                        // f1
    // The first tick also logs both Starts, so it is run and cleared and the next one is measured.
    Engine::Get().Tick(1.0 / 60);
    calls.clear();
    Engine::Get().Tick(1.0 / 60);
    const std::vector<std::string> updates = [&] {
        std::vector<std::string> u;
        for (auto& c : calls)
            if (c.find("LateUpdate") == std::string::npos) u.push_back(c);
        return u;
    }();
    EXPECT_EQ(updates, (std::vector<std::string>{"u0", "a:Update", "u1", "f0", "u2", "b:Update", "f1"}));

    // Without the batches the components alone update.
    Engine::Get().RemoveUpdateBatch(&units);
    // The batches are locals, so both are taken out again before the engine could be ticked or
    // reset with them gone.
    Engine::Get().RemoveUpdateBatch(&flags);
    calls.clear();
    Engine::Get().Tick(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

}  // namespace
}  // namespace lf
