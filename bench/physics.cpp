// Cost of PhysicsWorld queries on a level-sized scene: 5,000 colliders (buildings, walls, units, coins)
// over 200 x 200 world units. Target: under 1 microsecond per query on average, a whole-map ray included.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "platform/Physics.h"
#include "platform/Random.h"

namespace {

using namespace lf;

constexpr float kHalfSize = 100.0f;
constexpr int kColliders = 5000;
constexpr int kQueries = 4096;  // precomputed, so that drawing them is not measured

struct Scene {
    PhysicsWorld world;
    std::vector<Vector3> origins, dirs, centers;

    explicit Scene(float cellSize, int colliders = kColliders) : world(cellSize) {
        RandomGenerator rng(2024);
        for (int i = 0; i < colliders; ++i) {
            const Vector3 p(rng.Range(-kHalfSize, kHalfSize), 0, rng.Range(-kHalfSize, kHalfSize));
            const int kind = i % 10;
            if (kind == 0) {  // building: a tower of floors
                const float h = rng.Range(2.0f, 10.0f);
                world.AddBox(Bounds{{p.x, h * 0.5f, p.z}, {1.2f, h * 0.5f, 1.2f}}, 8, false, i);
            } else if (kind == 1) {  // wall segment
                world.AddBox(Bounds{{p.x, 1, p.z}, {rng.Range(0.3f, 3.0f), 1, rng.Range(0.3f, 3.0f)}}, 9,
                             false, i);
            } else if (kind == 2) {  // coin trigger
                world.AddSphere({p.x, 0.5f, p.z}, 0.4f, 10, true, i);
            } else {  // unit
                world.AddSphere({p.x, 0.5f, p.z}, 0.3f, 11, false, i);
            }
        }
        for (int q = 0; q < kQueries; ++q) {
            origins.emplace_back(rng.Range(-kHalfSize, kHalfSize), rng.Range(0.2f, 3.0f),
                                 rng.Range(-kHalfSize, kHalfSize));
            const Vector2 d = rng.InsideUnitCircle();
            dirs.emplace_back(d.x, rng.Range(-0.05f, 0.05f), d.y);
            centers.emplace_back(rng.Range(-kHalfSize, kHalfSize), 0.5f, rng.Range(-kHalfSize, kHalfSize));
        }
    }
};

Scene& SceneFor(float cellSize) {
    static Scene s4(4.0f), s2(2.0f), s8(8.0f);
    return cellSize == 2.0f ? s2 : cellSize == 8.0f ? s8 : s4;
}

// Building-to-building reach test: unlimited ray, buildings and walls only (most rays hit something).
void BM_RaycastReach(benchmark::State& state) {
    Scene& s = SceneFor(static_cast<float>(state.range(0)));
    RaycastHit hit;
    int q = 0, hits = 0;
    for (auto _ : state) {
        hits += s.world.Raycast(s.origins[q], s.dirs[q], std::numeric_limits<float>::infinity(),
                                LayerMask::Of(8, 9), hit);
        q = (q + 1) % kQueries;
    }
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastReach)->Arg(2)->Arg(4)->Arg(8);

// Same rays against every layer, units included.
void BM_RaycastAllLayers(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    RaycastHit hit;
    int q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.Raycast(
            s.origins[q], s.dirs[q], std::numeric_limits<float>::infinity(), LayerMask::Everything, hit));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_RaycastAllLayers);

// Screen picking: camera above the map looking down at the ground through a point.
void BM_RaycastFromCamera(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    RaycastHit hit;
    int q = 0;
    const Vector3 camera(0, 60, -90);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.Raycast(camera, s.centers[q] - camera,
                                                 std::numeric_limits<float>::infinity(),
                                                 LayerMask::Everything, hit));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_RaycastFromCamera);

// The worst case of the grid walk: a low ray across the whole map diagonally on a layer nobody uses,
// so it walks every cell on its way and looks at every collider listed there.
void BM_RaycastMissAcrossMap(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    RaycastHit hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.Raycast({-kHalfSize, 1, -kHalfSize}, {1, 0, 1},
                                                 std::numeric_limits<float>::infinity(), LayerMask::Of(31),
                                                 hit));
    }
}
BENCHMARK(BM_RaycastMissAcrossMap);

// The same walk on the units' layer, above their heads: every cell on the way lists units, and every
// one of them is tested and missed.
void BM_RaycastOverUnitsAcrossMap(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    RaycastHit hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.Raycast({-kHalfSize, 2.5f, -kHalfSize}, {1, 0, 1},
                                                 std::numeric_limits<float>::infinity(), LayerMask::Of(11),
                                                 hit));
    }
}
BENCHMARK(BM_RaycastOverUnitsAcrossMap);

// The units' duel check: radius 0.6 around a unit.
void BM_OverlapSphereDuel(benchmark::State& state) {
    Scene& s = SceneFor(static_cast<float>(state.range(0)));
    std::vector<ColliderId> out;
    out.reserve(64);
    int q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.OverlapSphere(s.centers[q], 0.6f, LayerMask::Of(11), out));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_OverlapSphereDuel)->Arg(2)->Arg(4)->Arg(8);

// Ground-point picking fallback: radius 1, every layer.
void BM_OverlapSpherePick(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    std::vector<ColliderId> out;
    out.reserve(64);
    int q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world.OverlapSphere(s.centers[q], 1.0f, LayerMask::Everything, out));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_OverlapSpherePick);

// Moving every unit a small step, as a frame does.
void BM_MoveUnits(benchmark::State& state) {
    Scene s(4.0f, 1000);
    std::vector<ColliderId> units;
    std::vector<Vector3> pos;
    for (int i = 0; i < 1000; ++i) {
        const Vector3 p(-kHalfSize + (i % 40) * 5.0f, 0.5f, -kHalfSize + (i / 40) * 8.0f);
        units.push_back(s.world.AddSphere(p, 0.3f, 11, false, i));
        pos.push_back(p);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < units.size(); ++i) {
            pos[i].x += 0.08f;  // 5 units per second at 60 frames per second
            if (pos[i].x > kHalfSize) pos[i].x -= 2 * kHalfSize;
            s.world.SetSphere(units[i], pos[i], 0.3f);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
}
BENCHMARK(BM_MoveUnits);

// One trigger step with 500 coin triggers among the scene.
void BM_StepTriggers(benchmark::State& state) {
    Scene& s = SceneFor(4.0f);
    for (auto _ : state) s.world.StepTriggers();
}
BENCHMARK(BM_StepTriggers);

}  // namespace

BENCHMARK_MAIN();
