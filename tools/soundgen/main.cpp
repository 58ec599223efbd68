// soundgen: renders score files (data/audio/src/*.json) into Ogg Vorbis clips.
//
//   soundgen [--out DIR] [--only NAME] SCORE.json...
//
// Writes DIR/<name>.ogg for every score (DIR defaults to the current folder) and prints one line per
// clip: length, peak and loudness before encoding, file size.
#include <cstdio>
#include <string>
#include <vector>

#include "SoundGen.h"

int main(int argc, char** argv) {
    using namespace lf::soundgen;
    std::filesystem::path outDir = ".";
    std::string only;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::puts("usage: soundgen [--out DIR] [--only NAME] SCORE.json...");
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "soundgen: unknown argument %s\n", a.c_str());
            return 2;
        } else {
            inputs.emplace_back(a);
        }
    }
    if (inputs.empty()) {
        std::fputs("usage: soundgen [--out DIR] [--only NAME] SCORE.json...\n", stderr);
        return 2;
    }
    size_t totalBytes = 0;
    int written = 0;
    for (const auto& input : inputs) {
        std::vector<SoundFile> files;
        std::string error;
        if (!SoundGen::BuildFile(input, files, &error)) {
            std::fprintf(stderr, "soundgen: %s\n", error.c_str());
            return 1;
        }
        for (const SoundFile& f : files) {
            if (!only.empty() && f.name != only) continue;
            if (!SoundGen::Write(f, outDir, &error)) {
                std::fprintf(stderr, "soundgen: %s\n", error.c_str());
                return 1;
            }
            std::printf("%-18s %6.2f s  %d ch  peak %6.1f dBFS  rms %6.1f dBFS  %7zu bytes\n", f.name.c_str(),
                        f.seconds, f.channels, f.peakDb, f.rmsDb, f.bytes.size());
            totalBytes += f.bytes.size();
            ++written;
        }
    }
    std::printf("%d clips, %zu bytes\n", written, totalBytes);
    return 0;
}
