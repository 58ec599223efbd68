// Battle benchmarks on real level scenes (the level scene builder, the real buildings, units and bots):
//   BM_SteadyCrowd/N        one simulated frame with about N live units whose number holds still while it
//                           is measured (targets: 10,000 under 0.5 ms, 100,000 under 5 ms, no heap
//                           allocation per frame, the cost per unit flat from 1,000 to 100,000);
//                           counters: live units at start and end, allocations per frame, nanoseconds
//                           and heap bytes per live unit.
//   BM_FrameWith10kUnits    one simulated frame while at least 10,000 live units still grow in number (the
//                           cost of a battle that is building up its pool and routines).
//   BM_OrdinaryLevel3Min    a whole ordinary level, three minutes of play at 60 frames per second with two
//                           bots and the autoplay player (target: under 0.2 s).
// Build and run with the release preset: cmake --preset release && cmake --build --preset release
// --target bench_battle && build/release/bench/bench_battle.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

// Under callgrind (--instr-atstart=no) only the measured frames are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "services/Tuning.h"
#include "services/tuning/MultiplyArmyConfig.h"
#include "support/Allocations.h"
#include "support/BenchWorld.h"

#include "ai/AutoplayPlayer.h"

namespace lf {
namespace {

using bench::FreshWorld;
using bench::kDt;
using bench::ReadBenchFile;
using bench::StartLevel;

int AliveUnits() {
    int n = 0;
    AvatarLanes::Get().ForEachShown([&](const Avatar& a) { n += a.alive; });
    return n;
}

// Forty buildings in two rows 30 apart: 32 own-team streams across the map (units walk six seconds and
// bounce on at full buildings) and 4 pairs of mutual enemy streams that duel in the middle.
std::string BigLevel() {
    std::string buildings = "[", positions = "[";
    int id = 1;
    auto add = [&](int team, float x, float z) {
        buildings += fmt::format(R"({}{{"team":{},"type":0,"id":{},"startScore":40,"maxScore":65}})",
                                 id == 1 ? "" : ",", team, id);
        positions += fmt::format(R"({}{{"x":{},"y":0,"z":{}}})", id == 1 ? "" : ",", x, z);
        ++id;
    };
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 20; ++i) {
            const bool enemyPair = i >= 16;
            const int team = enemyPair && row == 1 ? 2 : 1;
            add(team, -19.0f + 2.0f * static_cast<float>(i), row == 0 ? -15.0f : 15.0f);
        }
    return fmt::format(R"({{"buildings":{}],"buildings_pos":{}]}})", buildings, positions);
}

void LinkBigLevel(const LevelScene& scene) {
    auto& bs = scene.levelManager->buildings();
    for (int i = 0; i < 20; ++i) {
        Building* bottom = bs[static_cast<size_t>(i)].Get();
        Building* top = bs[static_cast<size_t>(20 + i)].Get();
        if (i >= 16) {
            bottom->AttemptConnectTo(top);
            top->AttemptConnectTo(bottom);
        } else if (i % 2 == 0) {
            bottom->AttemptConnectTo(top);
        } else {
            top->AttemptConnectTo(bottom);
        }
    }
}

// Raises the army multiplier until the big level holds at least 10,000 live units within a minute of
// play, and leaves that level running. (Each growth tick starts a sending routine that spaces its units
// out by half a second, so the number of units on the way grows with the routines in flight, which the
// multiplier bounds.)
int PrepareTenThousand(int& multiplier) {
    int alive = 0;
    for (multiplier = 50; multiplier <= 2000; multiplier += multiplier / 2) {
        FreshWorld();
        MultiplyArmyConfig army;
        army.Multiplier = multiplier;
        RemoteConfigLoader::Set(army);
        LevelScene scene = StartLevel(BigLevel());
        LinkBigLevel(scene);
        for (int f = 1; f <= 60 * 60; ++f) {
            Engine::Get().Tick(kDt);
            if (f % 60 == 0 && (alive = AliveUnits()) >= 10000) return alive;
        }
    }
    return alive;
}

// The growing case: the live count still rises while it is measured (routines in flight pile up and
// the pool keeps building units), so it shows the cost of growth, not of a steady battle.
void BM_FrameWith10kUnits(benchmark::State& state) {
    int multiplier = 0;
    const int alive = PrepareTenThousand(multiplier);
    for (int f = 0; f < 120; ++f) Engine::Get().Tick(kDt);
    uint64_t frames = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        // Only the frame's own: the benchmark library allocates now and then in its loop too.
        const uint64_t before = lf::bench::Allocations();
        Engine::Get().Tick(kDt);
        allocs += lf::bench::Allocations() - before;
        ++frames;
    }
    state.counters["alive_at_start"] = alive;
    state.counters["alive_at_end"] = AliveUnits();
    state.counters["multiplier"] = multiplier;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    FreshWorld();
}
BENCHMARK(BM_FrameWith10kUnits)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// ---- steady crowds ----------------------------------------------------------------------------------------
// Every building starts full (65 of 65), so each sends at a constant rate from the first frame; own
// units cross the map and bounce on at full buildings, and the mutual enemy pairs are shielded, so
// their units duel in the middle and the survivors fall before the far tower. After the warm-up (the
// sending routines in flight and the despawn delays have all reached their working number) as many
// units die or arrive per second as are sent: the live count holds still while it is measured.
constexpr int kCrowdColumns = 20;

std::string CrowdLevel() {
    std::string buildings = "[", positions = "[";
    int id = 1;
    auto add = [&](int team, int type, float x, float z) {
        buildings += fmt::format(R"({}{{"team":{},"type":{},"id":{},"startScore":65,"maxScore":65}})",
                                 id == 1 ? "" : ",", team, type, id);
        positions += fmt::format(R"({}{{"x":{},"y":0,"z":{}}})", id == 1 ? "" : ",", x, z);
        ++id;
    };
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < kCrowdColumns; ++i) {
            const bool enemyPair = i >= kCrowdColumns - 4;
            const int team = enemyPair && row == 1 ? 2 : 1;
            // Armed units in some streams, so duels downgrade as well as kill.
            add(team, i % 4, -19.0f + 2.0f * static_cast<float>(i), row == 0 ? -15.0f : 15.0f);
        }
    return fmt::format(R"({{"buildings":{}],"buildings_pos":{}]}})", buildings, positions);
}

void LinkCrowd(const LevelScene& scene) {
    auto& bs = scene.levelManager->buildings();
    for (int i = 0; i < kCrowdColumns; ++i) {
        Building* bottom = bs[static_cast<size_t>(i)].Get();
        Building* top = bs[static_cast<size_t>(kCrowdColumns + i)].Get();
        if (i >= kCrowdColumns - 4) {
            bottom->AttemptConnectTo(top);
            top->AttemptConnectTo(bottom);
            bottom->SetImmortal(true);
            top->SetImmortal(true);
        } else if (i % 2 == 0) {
            bottom->AttemptConnectTo(top);
        } else {
            top->AttemptConnectTo(bottom);
        }
    }
}

// Heap bytes in use (glibc's count of the arena and large blocks).
double HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd);
}

// Units sent per growth tick for about `target` live units in the steady crowd (measured: about 193
// live units per unit of multiplier).
int CrowdMultiplier(int target) {
    return std::max(1, (target + 96) / 193);
}

void BM_SteadyCrowd(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));
    const int multiplier = CrowdMultiplier(target);
    FreshWorld();
    const double heapEmpty = HeapInUse();
    MultiplyArmyConfig army;
    army.Multiplier = multiplier;
    RemoteConfigLoader::Set(army);
    LevelScene scene = StartLevel(CrowdLevel());
    LinkCrowd(scene);
    // A sending routine lives multiplier / 2 seconds; a unit at most 18 s on its way, 3 s dying.
    const int warmFrames = static_cast<int>((static_cast<double>(multiplier) * 0.5 + 30.0) / kDt);
    for (int f = 0; f < warmFrames; ++f) Engine::Get().Tick(kDt);
    const int aliveStart = AliveUnits();
    const double heap = HeapInUse() - heapEmpty;
    uint64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = lf::bench::Allocations();
        Engine::Get().Tick(kDt);
        allocs += lf::bench::Allocations() - before;
        ++frames;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int aliveEnd = AliveUnits();
    state.counters["alive_at_start"] = aliveStart;
    state.counters["alive_at_end"] = aliveEnd;
    state.counters["multiplier"] = multiplier;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    state.counters["ns_per_unit"] =
        frames ? seconds * 1e9 / static_cast<double>(frames) / (0.5 * (aliveStart + aliveEnd)) : 0;
    // Everything the level holds (units in the pool, routines, lanes, lines...) per live unit.
    state.counters["heap_bytes_per_unit"] = aliveStart ? heap / aliveStart : 0;
    // Unit objects in the world (walking, dying, hidden before they go back, idle) per live unit.
    state.counters["unit_objects_per_unit"] =
        aliveEnd ? static_cast<double>(AvatarLanes::Get().SlotCount()) / aliveEnd : 0;
    FreshWorld();
}
// Ten simulated seconds each; --benchmark_repetitions gives medians.
BENCHMARK(BM_SteadyCrowd)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

void BM_OrdinaryLevel3Min(benchmark::State& state) {
    const std::string text = ReadBenchFile("ordinary_level.json");
    int frames = 0;
    for (auto _ : state) {
        FreshWorld();
        LevelScene scene = StartLevel(text);
        GameObject::Create("Autoplay")->AddComponent<AutoplayPlayer>();
        frames = 2;
        for (; frames < 180 * 60; ++frames) Engine::Get().Tick(kDt);
        benchmark::DoNotOptimize(scene.levelManager->ConnectionsCount());
    }
    state.counters["frames"] = frames;
    FreshWorld();
}
BENCHMARK(BM_OrdinaryLevel3Min)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lf

BENCHMARK_MAIN();
