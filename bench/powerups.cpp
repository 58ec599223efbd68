// Power-ups and hazards on a real level scene, against the same level without them:
//   BM_LevelPlain                 an ordinary level with its two bots, up to three minutes of play
//   BM_LevelWithHazards/KIND      the same with that hazard striking every 8 s (1 meteor shower, 2 ice
//                                 tornado, 3 thunder storm) and a power-up tapped every 2 s (meteor, grow,
//                                 freeze, shield in turn, each ready again after 1 s)
// Only frames of play count (a level may end early): us_per_frame is their mean; the two should stay
// close.
// Build and run with the release preset: cmake --build --preset release --target bench_powerups &&
// build/release/bench/bench_powerups.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "battle/BattleClock.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpData.h"
#include "powerups/PowerUpManager.h"
#include "powerups/PowerUpsFeature.h"
#include "services/NotificationManager.h"
#include "services/Tuning.h"
#include "services/tuning/EnvironmentHazardConfig.h"
#include "services/tuning/PowerUpsConfig.h"
#include "support/BenchWorld.h"

namespace lf {
namespace {

using bench::FreshWorld;
using bench::kDt;
using bench::ReadBenchFile;
constexpr int kFrames = 180 * 60;

LevelScene StartLevel(const std::string& text, int levelNumber) {
    LevelRequest request;
    request.levelData = text;
    request.levelName = "bench";
    request.context.levelNumber = levelNumber;
    request.context.levelProgress = levelNumber;
    return bench::StartLevel(request);
}

// Steps up to kFrames frames (calling before() ahead of each) and times those played before the end.
template <class Before>
void Play(const LevelScene& scene, double& seconds, long& frames, Before before) {
    for (int f = 0; f < kFrames && !scene.levelManager->GameFinished(); ++f) {
        before(f);
        const auto t0 = std::chrono::steady_clock::now();
        Engine::Get().Tick(kDt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
}

void Report(benchmark::State& state, double seconds, long frames, int runs) {
    state.counters["us_per_frame"] = frames ? seconds * 1e6 / static_cast<double>(frames) : 0;
    state.counters["frames_per_run"] = runs ? static_cast<double>(frames) / runs : 0;
}

void BM_LevelPlain(benchmark::State& state) {
    const std::string text = ReadBenchFile("ordinary_level.json");
    double total = 0;
    long frames = 0;
    int runs = 0;
    for (auto _ : state) {
        FreshWorld();
        LevelScene scene = StartLevel(text, 7);
        Play(scene, total, frames, [](int) {});
        ++runs;
        benchmark::DoNotOptimize(scene.levelManager->ConnectionsCount());
    }
    Report(state, total, frames, runs);
    FreshWorld();
}
BENCHMARK(BM_LevelPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LevelWithHazards(benchmark::State& state) {
    const std::string text = ReadBenchFile("ordinary_level.json");
    const int kind = static_cast<int>(state.range(0));
    PowerUpsFeature::Install();
    double total = 0;
    long frames = 0;
    int runs = 0;
    int strikes = 0, uses = 0;
    for (auto _ : state) {
        FreshWorld();
        PowerUpsConfig powers;
        powers.IsEnabled = true;
        powers.MeteorRefreshTimeSeconds = powers.GrowBoostRefreshTimeSeconds = {1};
        powers.FreezeRefreshTimeSeconds = powers.ShieldRefreshTimeSeconds = {1};
        powers.FreezeDuration = powers.ShieldDuration = 3;
        RemoteConfigLoader::Set(powers);
        EnvironmentHazardConfig hazards;
        hazards.IsEnabled = true;
        hazards.SecondsBetweenHazards = 8;
        (kind == 1   ? hazards.MeteorLevels
         : kind == 2 ? hazards.IceTornadoLevels
                     : hazards.ThunderLevels) = {7};
        RemoteConfigLoader::Set(hazards);
        const int strikeListener = HazardManager::HazardStrike.Add([&](HazardType) { ++strikes; });
        const int useListener = PowerUpManager::PowerUsed.Add([&](const PowerUseReport&) { ++uses; });
        LevelScene scene = StartLevel(text, 7);
        const PowerUpType turn[] = {PowerUpType::METEOR, PowerUpType::GROW, PowerUpType::FREEZE,
                                    PowerUpType::SHIELD};
        Play(scene, total, frames, [&](int f) {
            if (f % 120 == 0)
                if (PowerUpManager* pm = PowerUpManager::Instance()) pm->Tap(turn[(f / 120) % 4]);
        });
        ++runs;
        HazardManager::HazardStrike.Remove(strikeListener);
        PowerUpManager::PowerUsed.Remove(useListener);
        benchmark::DoNotOptimize(scene.levelManager->ConnectionsCount());
    }
    Report(state, total, frames, runs);
    state.counters["strikes_per_run"] = runs ? static_cast<double>(strikes) / runs : 0;
    state.counters["powers_used_per_run"] = runs ? static_cast<double>(uses) / runs : 0;
    FreshWorld();
}
BENCHMARK(BM_LevelWithHazards)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lf

BENCHMARK_MAIN();
