// Ping-pong echo.
#include "StereoDelay.h"

#include <algorithm>
#include <cmath>

namespace lf::soundgen {

StereoDelay::StereoDelay(const DelaySettings& settings, float rate) : s_(settings) {
    // At least one sample, or the index and the modulo in Process would have nothing to work on.
    // 0.375 s at 44100 Hz gives 16537 samples.
    const size_t n = static_cast<size_t>(std::max(1.0f, s_.seconds * rate));
    bufL_.assign(n, 0.0f);
    bufR_.assign(n, 0.0f);
    // One-pole low-pass coefficient: 3500 Hz at 44100 Hz gives about 0.39.
    coef_ = 1.0f - std::exp(-6.2831853f * std::clamp(s_.tone, 100.0f, rate * 0.45f) / rate);
}

void StereoDelay::Process(const std::vector<float>& send, std::vector<float>& left,
                          std::vector<float>& right) {
    // The cap below 1 makes repeats die away.
    const float fb = std::clamp(s_.feedback, 0.0f, 0.9f);
    for (size_t i = 0; i < send.size(); ++i) {
        // Read before the slot is overwritten: it holds the sample from one full buffer ago.
        const float outL = bufL_[pos_], outR = bufR_[pos_];
        lpL_ += (outL - lpL_) * coef_;
        lpR_ += (outR - lpR_) * coef_;
        // The send enters on the left; each side feeds the other.
        bufL_[pos_] = send[i] + lpR_ * fb;
        bufR_[pos_] = lpL_ * fb;
        pos_ = (pos_ + 1) % bufL_.size();
        left[i] += outL * s_.wet;
        right[i] += outR * s_.wet;
    }
}

}  // namespace lf::soundgen
