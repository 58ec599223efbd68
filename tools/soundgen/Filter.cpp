// State-variable filter.
#include "Filter.h"

#include <algorithm>
#include <cmath>

namespace lf::soundgen {

void Filter::Set(float cutoff, float q) {
    // The tangent below grows without bound towards half the sample rate; the 0.45 cap keeps g at
    // about 6.3 or less.
    const float fc = std::clamp(cutoff, 10.0f, rate_ * 0.45f);
    const float g = std::tan(3.14159265f * fc / rate_);
    k_ = 1.0f / std::max(q, 0.1f);
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

float Filter::Process(float x) {
    const float v3 = x - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // Both states feed the next sample, so they advance the same way in every mode, before an
    // output is picked.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (mode_) {
        case FilterMode::LowPass:
            return v2;
        case FilterMode::BandPass:
            return v1;
        case FilterMode::HighPass:
            return x - k_ * v1 - v2;
    }
    return v2;
}

}  // namespace lf::soundgen
