// Look-ahead peak limiter.
#include "Limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace lf::soundgen {

void Limiter::Process(std::vector<std::vector<float>>& channels, bool circular) const {
    if (channels.empty() || channels[0].empty()) return;
    const size_t n = channels[0].size();
    // The gain each sample needs on its own.
    std::vector<float> need(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        float peak = 0;
        for (const auto& c : channels) peak = std::max(peak, std::fabs(c[i]));
        if (peak > ceiling_) need[i] = ceiling_ / peak;
    }
    // Minimum over the look-ahead window (a sliding-window minimum), so the gain is down before a peak.
    const size_t window = std::max<size_t>(1, static_cast<size_t>(lookahead_ * rate_));
    auto at = [&](size_t i) { return circular ? need[i % n] : (i < n ? need[i] : 1.0f); };
    std::vector<float> target(n);
    std::deque<size_t> q;
    for (size_t i = 0; i < n + window; ++i) {
        while (!q.empty() && at(q.back()) >= at(i)) q.pop_back();
        q.push_back(i);
        if (i >= window) {
            while (q.front() + window < i) q.pop_front();
            target[i - window] = at(q.front());
        }
    }
    // Instant attack, exponential release; a loop runs twice so the state at the start is the end's.
    const float rel = 1.0f - std::exp(-1.0f / (release_ * rate_));
    std::vector<float> gain(n);
    float g = 1.0f;
    for (int pass = 0; pass < (circular ? 2 : 1); ++pass) {
        for (size_t i = 0; i < n; ++i) {
            g = target[i] < g ? target[i] : g + (target[i] - g) * rel;
            gain[i] = g;
        }
    }
    // A trailing average over the look-ahead window turns the steps into ramps; every sample of the
    // window before a peak already holds that peak's gain, so the average never lets it through.
    std::vector<float> smooth(n);
    double sum = 0;
    const size_t span = window + 1;
    auto g0 = [&](size_t i, size_t back) -> float {
        if (i >= back) return gain[i - back];
        return circular ? gain[(i + n * ((back / n) + 1) - back) % n] : 1.0f;
    };
    for (size_t k = 0; k < span; ++k) sum += g0(0, k);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) sum += static_cast<double>(gain[i]) - g0(i, span);
        smooth[i] = static_cast<float>(sum / static_cast<double>(span));
    }
    for (size_t i = 0; i < n; ++i)
        for (auto& c : channels) c[i] = std::clamp(c[i] * smooth[i], -ceiling_, ceiling_);
}

}  // namespace lf::soundgen
