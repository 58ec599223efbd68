// The battle with the HUD over it: one simulated frame of an ordinary level (two bots and the autoplay
// player) with the screen set installed and the HUD shown and fed every frame, against the same level
// without the HUD. Counters: heap allocations per frame (the target: none in steady state), live units.
// Build and run with the release preset: cmake --build --preset release --target bench_hud &&
// build/release/bench/bench_hud.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "ai/AutoplayPlayer.h"
#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "progression/GameManager.h"
#include "services/Tuning.h"
#include "support/Allocations.h"
#include "support/BenchWorld.h"
#include "ui/GameUi.h"
#include "ui/HudUi.h"

namespace lf {
namespace {

using bench::FreshWorld;
using bench::kDt;
using bench::ReadBenchFile;

// The ordinary level under way, with or without the HUD over it (shown and fed as when the game flow
// starts a level).
LevelManager* StartLevel(bool hud) {
    FreshWorld();
    auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
    gm->SetEnabled(false);  // it keeps the balances; the bench plays the level itself
    if (hud) GameUi::Install();
    LevelRequest request;
    request.levelData = ReadBenchFile("ordinary_level.json");
    request.levelName = "bench";
    request.context.levelNumber = 7;
    LevelScene scene = bench::StartLevel(request);
    LevelManager* lm = scene.levelManager.Get();
    GameManager::EventOnPlayStarted.Invoke(lm);
    GameObject::Create("Autoplay")->AddComponent<AutoplayPlayer>();
    // Steady state: the level well under way, pools and lists at their working size.
    for (int f = 0; f < 30 * 60; ++f) Engine::Get().Tick(kDt);
    return lm;
}

int AliveUnits() {
    int n = 0;
    AvatarLanes::Get().ForEachShown([&](const Avatar& a) { n += a.alive; });
    return n;
}

void BM_BattleFrame(benchmark::State& state) {
    const bool hud = state.range(0) != 0;
    LevelManager* lm = StartLevel(hud);
    const HudUi* shown = hud ? GameUi::Instance()->GetOrCreate<HudUi>() : nullptr;
    uint64_t frames = 0;
    const uint64_t before = lf::bench::Allocations();
    for (auto _ : state) {
        Engine::Get().Tick(kDt);
        ++frames;
    }
    const uint64_t allocs = lf::bench::Allocations() - before;
    state.counters["hud_shown"] = shown && shown->isShown();
    state.counters["level_running"] = !lm->GameFinished();
    state.counters["alive_units"] = AliveUnits();
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    FreshWorld();
}
BENCHMARK(BM_BattleFrame)->Arg(0)->Arg(1)->ArgName("hud")->Unit(benchmark::kMicrosecond)->Iterations(1800);

}  // namespace
}  // namespace lf

BENCHMARK_MAIN();
