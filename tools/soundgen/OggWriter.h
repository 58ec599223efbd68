// Encodes float samples as Ogg Vorbis (libvorbis, variable bit rate). The stream serial number is
// fixed, so the same samples always give the same bytes.
#pragma once

#include <string>
#include <vector>

namespace lf::soundgen {

class OggWriter {
public:
    // channels: one buffer per channel (1 or 2), equal lengths, -1..1. quality 0..1 (0.3 ≈ 80-100 kbit/s
    // for stereo). False with *error when the encoder refuses the settings.
    static bool Encode(const std::vector<std::vector<float>>& channels, int sampleRate, float quality,
                       const std::string& title, std::string& bytes, std::string* error);
};

}  // namespace lf::soundgen
