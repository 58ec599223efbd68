// Per-frame cost of the engine extras under load, and whether their steady state allocates:
//   - 10,000 live routines resumed every frame,
//   - spawn / despawn cycles of the object pool,
//   - 10,000 running tweens stepped, and tweens made and finished every frame,
//   - the physics phase with thousands of moving unit colliders.
// Every benchmark reports "allocs", the calls to operator new per iteration, counted by the replaced
// global operator new below; 0 means the steady state makes no heap allocation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/ObjectPool.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "support/Allocations.h"

namespace {

using namespace lf;

constexpr double kFrame = 1.0 / 60;

// Runs the measured loop and reports the allocations made inside it per iteration.
template <class F>
void Measure(benchmark::State& state, F&& body) {
    const uint64_t before = lf::bench::Allocations();
    for (auto _ : state) body();
    const uint64_t news = lf::bench::Allocations() - before;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(news), benchmark::Counter::kAvgIterations);
}

struct Host : Component {};

Routine Looping(int* counter, bool scaledWait) {
    for (;;) {
        ++*counter;
        if (scaledWait)
            co_await Wait(0.05);
        else
            co_await NextFrame();
    }
}

// One frame of the engine with 10,000 routines alive; half wait a frame, half a short scaled time.
void BM_Routines10k(benchmark::State& state) {
    Engine::Reset();
    int counter = 0;
    std::vector<Host*> hosts;
    for (int i = 0; i < 100; ++i) hosts.push_back(GameObject::Create("host")->AddComponent<Host>());
    for (int i = 0; i < 10000; ++i)
        hosts[static_cast<size_t>(i % 100)]->StartRoutine(Looping(&counter, i % 2 == 0));
    for (int i = 0; i < 10; ++i) Engine::Get().Tick(kFrame);  // warm up
    Measure(state, [] { Engine::Get().Tick(kFrame); });
    state.counters["live"] = static_cast<double>(Engine::Get().routines().LiveCount());
    benchmark::DoNotOptimize(counter);
    Engine::Reset();
}
BENCHMARK(BM_Routines10k)->Unit(benchmark::kMicrosecond);

Routine Polling(const int* a, const int* b, const int* c) {
    // Three captured pointers: more than std::function keeps without a heap block.
    co_await WaitUntil([a, b, c] { return *a + *b + *c < 0; });
}

// 1,000 routines waiting on a condition whose predicate holds three pointers.
void BM_RoutinesWaitUntil1k(benchmark::State& state) {
    Engine::Reset();
    static int x = 1, y = 2, z = 3;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    for (int i = 0; i < 1000; ++i) host->StartRoutine(Polling(&x, &y, &z));
    Engine::Get().Tick(kFrame);
    Measure(state, [] { Engine::Get().Tick(kFrame); });
    Engine::Reset();
}
BENCHMARK(BM_RoutinesWaitUntil1k)->Unit(benchmark::kMicrosecond);

struct Unit : Component, IPoolable {
    int spawns = 0;
    void OnSpawned() override { ++spawns; }
};

// One spawn and one despawn of a pooled unit; with children (arg 1) like a unit with its weapons.
void BM_PoolSpawnDespawn(benchmark::State& state) {
    Engine::Reset();
    const bool children = state.range(0) != 0;
    Prefab prefab{"unit", [children](GameObject& go) {
                      go.AddComponent<Unit>();
                      go.AddComponent<SphereCollider>()->radius = 0.3f;
                      if (children)
                          for (const char* n : {"sword", "shield"}) GameObject::Create(n, &go.transform());
                  }};
    auto* level = GameObject::Create("level");
    ObjectPool::Prewarm(prefab, 64);
    std::vector<GameObject*> live;
    live.reserve(64);
    auto cycle = [&] {
        GameObject* go = ObjectPool::Spawn(prefab, {1, 0, 1}, Quaternion(1, 0, 0, 0), &level->transform());
        ObjectPool::Despawn(go);
    };
    for (int i = 0; i < 100; ++i) cycle();
    Measure(state, cycle);
    Engine::Reset();
}
BENCHMARK(BM_PoolSpawnDespawn)->Arg(0)->Arg(1);

// Delayed despawns falling due across frames: 200 units in flight, 20 despawned per frame.
void BM_PoolDelayedDespawnFrame(benchmark::State& state) {
    Engine::Reset();
    Prefab prefab{"unit", [](GameObject& go) { go.AddComponent<Unit>(); }};
    ObjectPool::Prewarm(prefab, 256);
    auto frame = [&] {
        for (int i = 0; i < 20; ++i)
            ObjectPool::Despawn(ObjectPool::Spawn(prefab, {0, 0, 0}, Quaternion(1, 0, 0, 0)), 0.15f);
        Engine::Get().Tick(kFrame);
    };
    for (int i = 0; i < 60; ++i) frame();
    Measure(state, frame);
    Engine::Reset();
}
BENCHMARK(BM_PoolDelayedDespawnFrame)->Unit(benchmark::kMicrosecond);

// Stepping 10,000 running tweens once (endless yoyo moves on 1,000 objects, plus float tweens).
void BM_TweenStep10k(benchmark::State& state) {
    Engine::Reset();
    std::vector<Transform*> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(&GameObject::Create("t")->transform());
    static float sink = 0;
    for (int i = 0; i < 10000; ++i) {
        if (i % 2 == 0)
            DOLocalMove(*objects[static_cast<size_t>(i % 1000)], {1, 2, 3}, 1.0f + (i % 7) * 0.1f)
                .SetLoops(-1, LoopType::Yoyo)
                .SetEase(Ease::InOutSine);
        else
            TweenFacility::Float(0, 1, 2.0f, [](float v) { sink += v; }).SetLoops(-1, LoopType::Restart);
    }
    Engine::Get().Tick(kFrame);  // the tweens start on the frame after they were made
    auto& facility = TweenFacility::Get();
    Measure(state, [&] { facility.Step(static_cast<float>(kFrame), static_cast<float>(kFrame)); });
    state.counters["active"] = static_cast<double>(facility.ActiveCount());
    Engine::Reset();
}
BENCHMARK(BM_TweenStep10k)->Unit(benchmark::kMicrosecond);

// A frame in which 100 short tweens (punches, delayed calls, a sequence) are made and as many end.
void BM_TweenChurnFrame(benchmark::State& state) {
    Engine::Reset();
    std::vector<Transform*> objects;
    for (int i = 0; i < 100; ++i) objects.push_back(&GameObject::Create("t")->transform());
    int done = 0;
    auto frame = [&] {
        for (int i = 0; i < 30; ++i)
            DOPunchScale(*objects[static_cast<size_t>(i)], {0.2f, 0.2f, 0.2f}, 0.3f, 10, 1);
        for (int i = 0; i < 60; ++i) TweenFacility::DelayedCall(0.25f, [&done] { ++done; });
        for (int i = 0; i < 10; ++i) {
            Transform& t = *objects[static_cast<size_t>(50 + i)];
            auto seq = TweenFacility::Sequence();
            seq.Append(DOMove(t, {1, 0, 0}, 0.2f)).Append(DOMove(t, {0, 0, 0}, 0.2f)).AppendCallback([&done] {
                ++done;
            });
        }
        Engine::Get().Tick(kFrame);
    };
    for (int i = 0; i < 120; ++i) frame();
    Measure(state, frame);
    state.counters["active"] = static_cast<double>(TweenFacility::Get().ActiveCount());
    benchmark::DoNotOptimize(done);
    Engine::Reset();
}
BENCHMARK(BM_TweenChurnFrame)->Unit(benchmark::kMicrosecond);

// The physics phase with N moving unit spheres (walking, so every one is re-pushed) among 60 static
// building boxes, plus trigger contacts with 100 coin triggers.
void BM_PhysicsPhaseMovingUnits(benchmark::State& state) {
    Engine::Reset();
    const int units = static_cast<int>(state.range(0));
    RandomGenerator rng(7);
    for (int i = 0; i < 60; ++i) {
        auto* b = GameObject::Create("building");
        b->SetLayer(8);
        b->transform().SetPosition({rng.Range(-50.0f, 50.0f), 0, rng.Range(-50.0f, 50.0f)});
        auto* box = b->AddComponent<BoxCollider>();
        box->size = {2, 6, 2};
        box->isStatic = true;
    }
    for (int i = 0; i < 100; ++i) {
        auto* c = GameObject::Create("coin");
        c->transform().SetPosition({rng.Range(-50.0f, 50.0f), 0, rng.Range(-50.0f, 50.0f)});
        auto* box = c->AddComponent<BoxCollider>();
        box->size = Vector3(0.5f);
        box->isTrigger = true;
    }
    std::vector<Transform*> walkers;
    std::vector<Vector3> velocity;
    for (int i = 0; i < units; ++i) {
        auto* u = GameObject::Create("unit");
        u->SetLayer(9);
        u->transform().SetPosition({rng.Range(-50.0f, 50.0f), 0, rng.Range(-50.0f, 50.0f)});
        u->AddComponent<SphereCollider>()->radius = 0.3f;
        walkers.push_back(&u->transform());
        velocity.push_back(Vector3(rng.Range(-5.0f, 5.0f), 0, rng.Range(-5.0f, 5.0f)) *
                           static_cast<float>(kFrame));
    }
    auto& system = PhysicsSystem::Get();
    auto frame = [&] {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Vector3 p = walkers[i]->localPosition() + velocity[i];
            if (std::abs(p.x) > 50 || std::abs(p.z) > 50) velocity[i] = -velocity[i];
            walkers[i]->SetLocalPosition(p);
        }
        system.Step();
    };
    for (int i = 0; i < 30; ++i) frame();
    Measure(state, frame);
    Engine::Reset();
}
BENCHMARK(BM_PhysicsPhaseMovingUnits)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
