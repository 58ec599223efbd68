// A ping-pong echo: the send bounces between left and right, each repeat quieter and darker.
#pragma once

#include <cstddef>
#include <vector>

namespace lf::soundgen {

struct DelaySettings {
    float seconds = 0.375f;
    float feedback = 0.35f;
    float tone = 3500.0f;  // Hz, low-pass inside the loop
    float wet = 0.6f;
};

class StereoDelay {
public:
    StereoDelay(const DelaySettings& settings, float sampleRate);
    void Process(const std::vector<float>& send, std::vector<float>& left, std::vector<float>& right);

private:
    DelaySettings s_;
    float coef_;
    std::vector<float> bufL_, bufR_;
    size_t pos_ = 0;
    float lpL_ = 0, lpR_ = 0;
};

}  // namespace lf::soundgen
