// Score files to Ogg Vorbis files.
#include "SoundGen.h"

#include <fstream>
#include <sstream>

#include "OggWriter.h"

namespace lf::soundgen {

// Runs one score through render, measurement and encoding. An error from the renderer passes on as
// it came, while an encoder error gets the score's name in front. When encoding fails, out already
// holds the name, length and levels, so callers must go by the return value.
bool SoundGen::Build(const Score& score, SoundFile& out, std::string* error) {
    Rendered r;
    if (!Mixer::Render(score, r, error)) return false;
    out.name = score.name;
    out.sampleRate = r.sampleRate;
    out.channels = static_cast<int>(r.channels.size());
    // The cast comes before the division, so 66150 frames at 44100 Hz give 1.5 s, not 1.
    out.seconds = static_cast<double>(r.Frames()) / r.sampleRate;
    out.peakDb = Mixer::PeakDb(r);
    out.rmsDb = Mixer::RmsDb(r);
    std::string why;
    if (!OggWriter::Encode(r.channels, r.sampleRate, score.quality, score.name, out.bytes, &why)) {
        if (error) *error = "score \"" + score.name + "\": " + why;
        return false;
    }
    return true;
}

// Stops at the first score that fails. Scores built before it have already been appended to out,
// and entries the caller had there stay.
bool SoundGen::BuildFile(const std::filesystem::path& scoreFile, std::vector<SoundFile>& out,
                         std::string* error) {
    std::ifstream in(scoreFile, std::ios::binary);
    if (!in) {
        if (error) *error = scoreFile.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Score> scores;
    std::string why;
    if (!ParseScores(text.str(), scores, &why)) {
        if (error) *error = scoreFile.string() + ": " + why;
        return false;
    }
    for (const Score& s : scores) {
        SoundFile f;
        // Build gets the local string, so there is a message to put the file path before even when
        // the caller passed no error pointer.
        if (!Build(s, f, &why)) {
            if (error) *error = scoreFile.string() + ": " + why;
            return false;
        }
        out.push_back(std::move(f));
    }
    return true;
}

bool SoundGen::Write(const SoundFile& file, const std::filesystem::path& dir, std::string* error) {
    // Score names hold only a-z, 0-9 and _ (checked when read), so the file stays inside dir.
    const std::filesystem::path target = dir / (file.name + ".ogg");
    // The temporary file sits in dir itself because a rename cannot cross file systems.
    const std::filesystem::path temp = dir / (file.name + ".ogg.tmp");
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!o) {
            if (error) *error = temp.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        if (error) *error = target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace lf::soundgen
