// A look-ahead peak limiter: the gain falls ahead of every peak that would pass the ceiling and
// recovers smoothly afterwards. With `circular`, the buffer is treated as a loop (the gain at the start
// knows the peaks at the end), so a looping song stays seamless after limiting.
#pragma once

#include <vector>

namespace lf::soundgen {

class Limiter {
public:
    Limiter(float ceiling, float sampleRate, float lookahead = 0.004f, float release = 0.12f)
        : ceiling_(ceiling), rate_(sampleRate), lookahead_(lookahead), release_(release) {}
    void Process(std::vector<std::vector<float>>& channels, bool circular) const;

private:
    float ceiling_;
    float rate_;
    float lookahead_;
    float release_;
};

}  // namespace lf::soundgen
