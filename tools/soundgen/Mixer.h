// Plays a score's notes into a stereo mix: each note through its instrument, panned and sent to the
// shared reverb and echo, then mastered. A song's loop is closed by mixing everything that rings past
// its end back into its head, levelled to a target loudness, peak-limited as a loop and turned so the
// file starts at a quiet sample; an effect is trimmed, faded out and normalised to its peak.
#pragma once

#include <string>
#include <vector>

#include "Score.h"
#include "Sequencer.h"

namespace lf::soundgen {

struct Rendered {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;  // one buffer per channel, equal lengths
    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

class Mixer {
public:
    // False with *error when the score cannot be sequenced.
    static bool Render(const Score& score, Rendered& out, std::string* error);

    // Measurements used by the tool's report and the tests.
    static float PeakDb(const Rendered& r);
    static float RmsDb(const Rendered& r);
};

}  // namespace lf::soundgen
