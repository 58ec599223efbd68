// Attack-decay-sustain-release envelope.
#include "Envelope.h"

#include <algorithm>
#include <cmath>

namespace lf::soundgen {

float Envelope::Held(float t) const {
    if (t <= 0) return 0;
    // A zero attack never enters this branch, so the division is by a positive number.
    if (t < s_.attack) return t / s_.attack;
    const float d = std::max(s_.decay, 1e-4f);
    // After decay seconds e^-5, about 0.7%, of the gap is left: sustain 0.7 gives 0.702.
    return s_.sustain + (1.0f - s_.sustain) * std::exp(-5.0f * (t - s_.attack) / d);
}

float Envelope::Level(float t, float gate) const {
    if (t < gate) return Held(t);
    const float r = std::max(s_.release, 1e-3f);
    const float x = (t - gate) / r;
    if (x >= 1) return 0;
    return Held(gate) * (1 - x) * (1 - x);
}

}  // namespace lf::soundgen
