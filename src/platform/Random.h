// Random numbers that replay exactly: a level seeds the shared generator with its number and then makes
// the same choices on every machine. The generator is xoshiro128** with our own conversions to ranges and
// floats, so results do not depend on the standard library's distributions.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Math.h"

namespace lf {

// The complete state of a generator; SetState(GetState()) resumes the same sequence.
struct RandomState {
    std::array<uint32_t, 4> s{};
    friend bool operator==(const RandomState&, const RandomState&) = default;
};

// One independent stream of random numbers. Use this for streams that must not disturb the shared
// one (a preview, a tool); game rules draw from the shared `Random`.
class RandomGenerator {
public:
    RandomGenerator();                   // seeded with 0
    explicit RandomGenerator(int seed);  // same as InitState(seed)

    void InitState(int seed);
    RandomState GetState() const { return state_; }
    void SetState(const RandomState& state);  // an all-zero state (which would stick at 0) is reseeded with 0

    uint32_t NextUInt();  // 32 uniformly random bits
    // Integer in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // Float in [min, max], both ends included (either order of the arguments).
    float Range(float min, float max);
    // Float in [0, 1], both ends included.
    float Value();
    // A point inside the unit circle / sphere (edge included), and a point on the unit sphere.
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();

private:
    RandomState state_;
};

// The shared generator, one of the engine's documented singletons: game code calls Random::Range(…)
// exactly as it would on any other engine. Not thread-safe (everything runs on the game thread).
class Random {
public:
    static void InitState(int seed) { Shared().InitState(seed); }
    static RandomState GetState() { return Shared().GetState(); }
    static void SetState(const RandomState& state) { Shared().SetState(state); }
    static int Range(int minInclusive, int maxExclusive) {
        return Shared().Range(minInclusive, maxExclusive);
    }
    static float Range(float min, float max) { return Shared().Range(min, max); }
    static float Value() { return Shared().Value(); }
    static Vector2 InsideUnitCircle() { return Shared().InsideUnitCircle(); }
    static Vector3 InsideUnitSphere() { return Shared().InsideUnitSphere(); }
    static Vector3 OnUnitSphere() { return Shared().OnUnitSphere(); }

    static RandomGenerator& Shared();
};

}  // namespace lf
