// The sound generator's front: reads score files, renders each score and encodes it as Ogg Vorbis.
//
//   std::vector<SoundFile> files;
//   if (!SoundGen::BuildFile("data/audio/src/effects.json", files, &error)) ...
//   for (const SoundFile& f : files) SoundGen::Write(f, "data/audio", &error);
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Mixer.h"
#include "Score.h"

namespace lf::soundgen {

struct SoundFile {
    std::string name;   // the clip name; the file is <name>.ogg
    std::string bytes;  // the Ogg Vorbis stream
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    float peakDb = 0, rmsDb = 0;  // of the rendered samples, before encoding
};

class SoundGen {
public:
    static bool Build(const Score& score, SoundFile& out, std::string* error);
    // Every score of one file (in file order).
    static bool BuildFile(const std::filesystem::path& scoreFile, std::vector<SoundFile>& out,
                          std::string* error);
    // Writes <dir>/<name>.ogg through a temporary file, so a failed run leaves the old file whole.
    static bool Write(const SoundFile& file, const std::filesystem::path& dir, std::string* error);
};

}  // namespace lf::soundgen
