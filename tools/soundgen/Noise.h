// White noise from a fixed seed (xorshift), so a score renders to the same samples every time.
#pragma once

#include <cstdint>

namespace lf::soundgen {

class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t NextUInt();
    float Next();  // -1..1
    float Uniform(float lo, float hi);

private:
    uint32_t s_;
};

// Mixes numbers into one seed (for a note: track, index, pitch).
uint32_t HashSeed(uint32_t a, uint32_t b);

}  // namespace lf::soundgen
