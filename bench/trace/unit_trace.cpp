// Prints a fingerprint of every unit and building, every half second of a few crowded battles, so that
// a change to how units move, fight or are pooled can be checked to leave the battle exactly as it was:
//
//   build/release/bench/unit_trace > before.txt   (on the old code)
//   build/release/bench/unit_trace > after.txt    (on the new code)
//   diff before.txt after.txt
//
// The fingerprint covers each active unit's life, team, type, flight and exact position, each
// building's team, exact score and links, and the order of the world's units (which decides who
// updates first).
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "services/Tuning.h"
#include "services/tuning/MultiplyArmyConfig.h"

namespace lf {
namespace {

constexpr double kDt = 1.0 / 60.0;

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};

void FreshWorld(int multiplier, uint32_t seed) {
    Engine::Reset();
    RemoteConfigLoader::Reset();
    BattleClock::Reset();
    PreferenceStore::OpenInMemory();
    Random::InitState(seed);
    Camera::SetScreenSize({1080, 1920});
    Log::SetStderrLevel(LogLevel::Error);
    MultiplyArmyConfig army;
    army.Multiplier = multiplier;
    RemoteConfigLoader::Set(army);
}

// Two rows of towers facing each other: own streams across, mutual enemy streams that duel, some of
// the towers flying (their units fly and land), armed types mixed in.
std::string Battlefield(int columns, bool full, bool flying) {
    std::string buildings = "[", positions = "[";
    int id = 1;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < columns; ++i) {
            const bool enemy = i >= columns - columns / 4 && row == 1;
            const bool fly = flying && i % 5 == 4;
            buildings += fmt::format(
                R"({}{{"team":{},"type":{},"id":{},"startScore":{},"maxScore":65,"isFlying":{}}})",
                id == 1 ? "" : ",", enemy ? 2 : 1, (i + row) % 4, id, full ? 65 : 30, fly ? "true" : "false");
            positions += fmt::format(R"({}{{"x":{},"y":0,"z":{}}})", id == 1 ? "" : ",",
                                     -19.0f + 2.0f * static_cast<float>(i), row == 0 ? -12.0f : 12.0f);
            ++id;
        }
    return fmt::format(R"({{"buildings":{}],"buildings_pos":{}]}})", buildings, positions);
}

void Link(LevelManager& lm, int columns) {
    auto& bs = lm.buildings();
    for (int i = 0; i < columns; ++i) {
        Building* bottom = bs[static_cast<size_t>(i)].Get();
        Building* top = bs[static_cast<size_t>(columns + i)].Get();
        if (i >= columns - columns / 4) {
            bottom->AttemptConnectTo(top);
            top->AttemptConnectTo(bottom);
        } else if (i % 2 == 0) {
            bottom->AttemptConnectTo(top);
        } else {
            top->AttemptConnectTo(bottom);
        }
        // A second link along the row, so bounces change lanes.
        if (i + 1 < columns && i % 3 == 0) bottom->AttemptConnectTo(bs[static_cast<size_t>(i + 1)].Get());
    }
}

uint64_t Fingerprint(LevelManager& lm, int& alive) {
    Hash h;
    alive = 0;
    // Units in the world's order (the order they were made in, which is their update order); the ones
    // waiting in the pool are left out, so building them early changes nothing.
    for (Avatar* a : AvatarLanes::Get().Shown()) {
        alive += a->alive;
        const Vector3 p = a->position();
        h.Add(a->alive), h.Add(a->team()), h.Add(a->type()), h.Add(a->flying), h.Add(a->landing);
        h.Add(a->bounces), h.Add(p.x), h.Add(p.y), h.Add(p.z);
        h.Add(a->targetBuilding ? a->targetBuilding->id : -1);
    }
    for (auto& r : lm.buildings()) {
        const Building* b = r.Get();
        if (!b) continue;
        h.Add(b->team), h.Add(b->_score);
        for (auto& c : b->connectedBuildings) h.Add(c ? c->id : -1);
    }
    return h.h;
}

void Run(const char* name, int columns, bool full, bool flying, int multiplier, uint32_t seed,
         double seconds) {
    FreshWorld(multiplier, seed);
    LevelRequest request;
    request.levelData = Battlefield(columns, full, flying);
    request.levelName = name;
    LevelScene scene = BuildLevelScene(request);
    scene.levelManager->requireGameManager = false;
    Engine::Get().Tick(kDt);
    Engine::Get().Tick(kDt);
    scene.levelManager->OnPlayPressed(false);
    Link(*scene.levelManager, columns);
    const int frames = static_cast<int>(seconds / kDt);
    for (int f = 1; f <= frames; ++f) {
        Engine::Get().Tick(kDt);
        if (f % 30 == 0) {
            int alive = 0;
            const uint64_t print = Fingerprint(*scene.levelManager, alive);
            std::printf("%s seed %u frame %d alive %d %016llx\n", name, seed, f, alive,
                        static_cast<unsigned long long>(print));
        }
    }
}

}  // namespace
}  // namespace lf

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    for (uint32_t seed = 1; seed <= (quick ? 1u : 3u); ++seed) {
        lf::Run("growing", 12, false, false, 1, seed, 120);
        lf::Run("flying", 12, false, true, 3, seed, 90);
        lf::Run("crowd", 20, true, false, 20, seed, 40);
        lf::Run("crowd-flying", 20, true, true, 12, seed, 40);
    }
    return 0;
}
