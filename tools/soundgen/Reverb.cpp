// Stereo comb/all-pass reverb.
#include "Reverb.h"

#include <algorithm>

namespace lf::soundgen {
namespace {
// Delay lengths in samples at 44.1 kHz (mutually prime-ish, so the echoes do not pile up).
constexpr int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kPasses[4] = {556, 441, 341, 225};
// Added to the right side's lengths before scaling to the sample rate.
constexpr int kSpread = 23;
}  // namespace

Reverb::Reverb(const ReverbSettings& settings, float rate) : s_(settings) {
    // Maps room to 0.7..0.98, staying below 1 so the combs die away; room 0.75 gives 0.91.
    feedback_ = 0.7f + 0.28f * std::clamp(s_.room, 0.0f, 1.0f);
    damp_ = 0.4f * std::clamp(s_.damp, 0.0f, 1.0f);
    const float scale = rate / 44100.0f;
    // At least one sample, since the positions wrap modulo the buffer size.
    auto len = [&](int n) { return static_cast<size_t>(std::max(1.0f, static_cast<float>(n) * scale)); };
    for (int c : kCombs) {
        combsL_.push_back({std::vector<float>(len(c), 0.0f)});
        combsR_.push_back({std::vector<float>(len(c + kSpread), 0.0f)});
    }
    for (int p : kPasses) {
        passL_.push_back({std::vector<float>(len(p), 0.0f)});
        passR_.push_back({std::vector<float>(len(p + kSpread), 0.0f)});
    }
    pre_.assign(static_cast<size_t>(std::max(1.0f, s_.predelay * rate)), 0.0f);
}

float Reverb::Tick(float in, std::vector<Comb>& combs, std::vector<AllPass>& passes) {
    float out = 0;
    for (Comb& c : combs) {
        const float y = c.buf[c.pos];
        // A one-pole low-pass inside the loop: each trip round the comb loses more treble, and a
        // higher damp_ loses it faster.
        c.store = y * (1 - damp_) + c.store * damp_;
        c.buf[c.pos] = in + c.store * feedback_;
        c.pos = (c.pos + 1) % c.buf.size();
        out += y;
    }
    for (AllPass& p : passes) {
        const float b = p.buf[p.pos];
        // Stores the input plus half the old value before out is overwritten with this filter's
        // output.
        p.buf[p.pos] = out + b * 0.5f;
        p.pos = (p.pos + 1) % p.buf.size();
        out = b - out;
    }
    return out;
}

void Reverb::Process(const std::vector<float>& send, std::vector<float>& left, std::vector<float>& right) {
    const float inGain = 0.015f, outGain = 3.0f * s_.wet;
    for (size_t i = 0; i < send.size(); ++i) {
        // Reading before overwriting delays the send by exactly the buffer's length.
        const float delayed = pre_[prePos_];
        pre_[prePos_] = send[i];
        prePos_ = (prePos_ + 1) % pre_.size();
        const float in = delayed * inGain;
        // Both sides get the same input but keep separate filter state, which moves on one sample
        // per Tick.
        left[i] += Tick(in, combsL_, passL_) * outGain;
        right[i] += Tick(in, combsR_, passR_) * outGain;
    }
}

}  // namespace lf::soundgen
