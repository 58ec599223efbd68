// A stereo room reverb: parallel damped comb filters into series all-pass filters per side (the
// classic Schroeder-Moorer layout), with slightly different delay lengths left and right for width.
#pragma once

#include <cstddef>
#include <vector>

namespace lf::soundgen {

struct ReverbSettings {
    float room = 0.75f;      // 0..1: longer tail
    float damp = 0.45f;      // 0..1: darker tail
    float predelay = 0.02f;  // seconds
    float wet = 1.0f;        // output level
};

class Reverb {
public:
    Reverb(const ReverbSettings& settings, float sampleRate);
    // In: mono send; out: adds the stereo reverb to left and right.
    void Process(const std::vector<float>& send, std::vector<float>& left, std::vector<float>& right);

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    float Tick(float in, std::vector<Comb>& combs, std::vector<AllPass>& passes);

    ReverbSettings s_;
    float feedback_, damp_;
    std::vector<float> pre_;
    size_t prePos_ = 0;
    std::vector<Comb> combsL_, combsR_;
    std::vector<AllPass> passL_, passR_;
};

}  // namespace lf::soundgen
