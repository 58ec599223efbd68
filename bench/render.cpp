// Per-frame cost of building the draw list for a battle's units, on a 1080 x 1920 screen seen from a
// battle camera high over a square field of units (near ones whole, the middle ones simple, far ones in
// the crowd):
//   - BM_FiguresDrawList/N: N units listed as figures by a figure source (how the battle hands over its
//     units), four pieces each, running;
//   - BM_RendererUnitsDrawList/N: the same N units made of scene objects (an animator and a mesh
//     renderer per piece), as units were drawn before, for comparison;
//   - BM_WeaponFlightsDrawList/N: N swords and shields in the air, thrown over the same field, listed
//     by the battle's batch of flights (each one's pose worked out as it is listed) and drawn tumbling.
// Each reports "allocs" (calls to operator new per frame, counted by the replaced global operator new
// below), "ns_per_unit", "instances" and "crowd" (units drawn into the crowd).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "battle/WeaponFlights.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Figures.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "render/common/DrawList.h"
#include "support/Allocations.h"

namespace {

using namespace lf;

struct PieceSpec {
    const char* mesh;
    Vector3 origin;
    Bounds bounds;
};
// Body, head, sword and shield of a battle unit.
const PieceSpec kPieces[] = {
    {"unit_body", {0, 0, 0}, {{0, 0.2f, 0}, {0.15f, 0.2f, 0.12f}}},
    {"unit_head", {0, 0, 0}, {{0, 0.5f, 0}, {0.12f, 0.1f, 0.12f}}},
    {"unit_sword", {0.2f, 0.25f, 0.05f}, {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}}},
    {"unit_shield", {-0.2f, 0.22f, 0.05f}, {{0, 0.1f, 0}, {0.03f, 0.12f, 0.12f}}},
};

const std::vector<FigurePiece>& Pieces() {
    static const std::vector<FigurePiece> pieces = [] {
        std::vector<FigurePiece> v;
        for (const PieceSpec& s : kPieces) {
            FigurePiece p;
            p.mesh = s.mesh;
            p.origin = s.origin;
            p.bounds = s.bounds;
            v.push_back(p);
        }
        return v;
    }();
    return pieces;
}

// Where unit i of n stands: a square field in front of the camera, facing one way or the other.
Vector3 Place(int i, int n, float& yaw) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    const float spacing = 60.0f / static_cast<float>(side);
    yaw = i % 2 ? 90.0f : -90.0f;
    return {(static_cast<float>(i % side) - side * 0.5f) * spacing, 0,
            static_cast<float>(i / side) * spacing * 1.5f};
}

class Battle : public FigureSource {
public:
    std::vector<Figure> figures;
    void ListFigures(std::vector<Figure>& out) const override {
        out.insert(out.end(), figures.begin(), figures.end());
    }
};

void MakeCamera() {
    Camera::SetScreenSize({1080, 1920});
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 28, -18});
    cam->transform().SetRotation(EulerDegrees(50, 0, 0));
    cam->AddComponent<Camera>();
}

void Measure(benchmark::State& state, int units) {
    DrawListBuilder builder;
    DrawListOptions opt;
    builder.Build(nullptr, opt);  // the buffers grow on the first frame
    size_t instances = 0;
    int crowd = 0;
    const uint64_t before = lf::bench::Allocations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        opt.time += 1.0 / 60;
        const DrawList& list = builder.Build(nullptr, opt);
        instances = list.InstanceCount();
        crowd = list.stats.crowdUnits;
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(lf::bench::Allocations() - before),
                                                  benchmark::Counter::kAvgIterations);
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_unit"] =
        state.iterations() ? ns / (static_cast<double>(state.iterations()) * units) : 0;
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["crowd"] = crowd;
}

void BM_FiguresDrawList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    MakeCamera();
    const MaterialPtr team = MakeMaterial("team", Color(0.2f, 0.4f, 1, 1));
    Battle battle;
    battle.figures.reserve(n);
    for (int i = 0; i < n; ++i) {
        Figure f;
        f.position = Place(i, n, f.yaw);
        f.material = team.get();
        f.pieces = &Pieces();
        f.pieceMask = 0xf;
        f.animation = FigureAnimation::Run;
        f.seed = static_cast<uint32_t>(i);
        battle.figures.push_back(f);
    }
    Measure(state, n);
    Engine::Reset();
}

void BM_RendererUnitsDrawList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    MakeCamera();
    const MaterialPtr team = MakeMaterial("team", Color(0.2f, 0.4f, 1, 1));
    for (int i = 0; i < n; ++i) {
        float yaw = 0;
        GameObject* unit = GameObject::Create("unit");
        unit->transform().SetPosition(Place(i, n, yaw));
        unit->transform().SetRotation(EulerDegrees(0, yaw, 0));
        unit->AddComponent<Animator>()->Play("Run");
        for (const PieceSpec& s : kPieces) {
            GameObject* go = GameObject::Create(s.mesh, &unit->transform());
            go->transform().SetLocalPosition(s.origin);
            auto* r = go->AddComponent<MeshRenderer>();
            r->mesh = s.mesh;
            r->localBounds = s.bounds;
            r->SetSharedMaterial(team);
        }
    }
    Measure(state, n);
    Engine::Reset();
}

void BM_WeaponFlightsDrawList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    MakeCamera();
    Random::InitState(1);
    const MaterialPtr team = MakeMaterial("team", Color(0.2f, 0.4f, 1, 1));
    WeaponFlights& flights = WeaponFlights::Get();
    for (int i = 0; i < n; ++i) {
        float yaw = 0;
        const Vector3 at = Place(i, n, yaw) + Vector3(0.2f, 0.25f, 0.05f);
        flights.FlyOut(i % 2 ? WeaponFlights::Weapon::Shield : WeaponFlights::Weapon::Sword, at,
                       EulerDegrees(0, yaw, 0), team);
    }
    // A quarter of a second on: up in their arcs, turning.
    for (int f = 0; f < 15; ++f) Engine::Get().Tick(1.0 / 60);
    Measure(state, n);
    Engine::Reset();
}

}  // namespace

BENCHMARK(BM_FiguresDrawList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererUnitsDrawList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeaponFlightsDrawList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
