// Deterministic white noise.
#include "Noise.h"

namespace lf::soundgen {

// Each draw steps one 32-bit xorshift state, and the float draws keep its top 24 bits, which a
// float can hold exactly.
uint32_t Noise::NextUInt() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}

float Noise::Next() {
    return static_cast<float>(NextUInt() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

float Noise::Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(NextUInt() >> 8) * (1.0f / 16777216.0f);
}

uint32_t HashSeed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85EBCA6Bu ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Never returns 0, the one state xorshift cannot leave.
    return h ? h : 1;
}

}  // namespace lf::soundgen
