// xoshiro128** generator and its conversions. Every float step is a single correctly rounded IEEE
// operation, which is what makes the sequences identical across compilers and processors.
//
// Fused multiply-add must stay off here: g++ fuses a * b + c by default wherever the target has the
// instruction (every 64-bit ARM phone, x86 with -march=native), and clang does within one expression,
// which would change the low bits of Range and the circle and sphere points from one device to another.
// (Builds with -ffast-math or clang's -ffp-contract=fast override this and are not deterministic.)
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "platform/Random.h"

#include <algorithm>
#include <cmath>

namespace lf {
namespace {

uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// SplitMix32 spreads a small seed over the whole state, so seeds 1 and 2 give unrelated sequences.
uint32_t SplitMix32(uint32_t& x) {
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

}  // namespace

RandomGenerator::RandomGenerator() {
    InitState(0);
}
RandomGenerator::RandomGenerator(int seed) {
    InitState(seed);
}

void RandomGenerator::InitState(int seed) {
    uint32_t x = static_cast<uint32_t>(seed);
    for (uint32_t& word : state_.s) word = SplitMix32(x);
    // SplitMix32 never yields four zero words in a row, so the state is always usable.
}

void RandomGenerator::SetState(const RandomState& state) {
    if (state.s[0] == 0 && state.s[1] == 0 && state.s[2] == 0 && state.s[3] == 0) {
        InitState(0);
        return;
    }
    state_ = state;
}

uint32_t RandomGenerator::NextUInt() {
    auto& s = state_.s;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: unbiased for any span, usually a single draw.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float RandomGenerator::Value() {
    // 24 random bits over 2^24 - 1 steps: every result is exact, and 0 and 1 are both drawn.
    const uint32_t bits = NextUInt() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float RandomGenerator::Range(float min, float max) {
    const float t = Value();
    const float span = max - min;
    const float offset = span * t;
    const float r = min + offset;
    // Rounding may step just past an end; the result stays inside [min, max] whichever order they came in.
    return std::clamp(r, std::min(min, max), std::max(min, max));
}

Vector2 RandomGenerator::InsideUnitCircle() {
    // Rejection from the square is uniform and needs no sin/cos (whose last bits differ between libraries).
    while (true) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float xx = x * x;
        const float yy = y * y;
        if (xx + yy <= 1.0f) return {x, y};
    }
}

Vector3 RandomGenerator::InsideUnitSphere() {
    while (true) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f);
        const float xx = x * x;
        const float yy = y * y;
        const float zz = z * z;
        const float xy = xx + yy;
        if (xy + zz <= 1.0f) return {x, y, z};
    }
}

Vector3 RandomGenerator::OnUnitSphere() {
    while (true) {
        const Vector3 p = InsideUnitSphere();
        const float xx = p.x * p.x;
        const float yy = p.y * p.y;
        const float zz = p.z * p.z;
        const float xy = xx + yy;
        const float len2 = xy + zz;
        // Points very near the centre would give a poorly defined direction.
        if (len2 < 1e-6f) continue;
        const float len = std::sqrt(len2);  // sqrt is correctly rounded everywhere
        return {p.x / len, p.y / len, p.z / len};
    }
}

RandomGenerator& Random::Shared() {
    static RandomGenerator shared;
    return shared;
}

}  // namespace lf
