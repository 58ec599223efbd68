// A state-variable filter (trapezoidal integration) whose cutoff may move every sample without
// zipper noise or blow-ups: low-pass, band-pass and high-pass outputs of one resonant two-pole core.
#pragma once

namespace lf::soundgen {

enum class FilterMode { LowPass, BandPass, HighPass };

class Filter {
public:
    Filter(FilterMode mode, float sampleRate) : mode_(mode), rate_(sampleRate) {}
    // cutoff in Hz (kept below Nyquist), q around 0.7 for no resonance.
    void Set(float cutoff, float q);
    float Process(float x);
    void Reset() { ic1_ = ic2_ = 0; }

private:
    FilterMode mode_;
    float rate_;
    float a1_ = 1, a2_ = 0, a3_ = 0, k_ = 1.4f;
    float ic1_ = 0, ic2_ = 0;
};

}  // namespace lf::soundgen
