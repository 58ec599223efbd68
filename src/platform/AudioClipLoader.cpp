// Clip look-up with logged, remembered failures.
#include "platform/AudioClipLoader.h"

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {

// Resolves clip names to files and decodes or opens them. LoadClip and OpenStream both go through
// Find, which turns away names in failed_ before looking for a file; a missing file or a decoding
// error goes to Fail, which adds the name. The two share that set, so a name that failed as an
// effect is also refused as music.
void AudioClipLoader::Fail(std::string_view name, const std::string& message) {
    // insert tells whether the name was new, which keeps the warning to one per name.
    if (failed_.insert(std::string(name)).second) Log::Warning(message);
}

std::optional<std::filesystem::path> AudioClipLoader::Find(std::string_view name) {
    if (HasFailed(name)) return std::nullopt;
    auto path = Audio::ClipPath(name);
    if (!path) {
        Fail(name, fmt::format("Audio: the clip \"{}\" cannot be loaded: there is no file {}", name,
                               (Resources::DataDir() / "audio" / (std::string(name) + ".ogg")).string()));
        return std::nullopt;
    }
    return path;
}

std::optional<PcmClip> AudioClipLoader::LoadClip(std::string_view name) {
    auto path = Find(name);
    if (!path) return std::nullopt;
    std::string why;
    auto clip = AudioStream::DecodeFile(*path, &why);
    if (!clip)
        Fail(name,
             fmt::format("Audio: the clip \"{}\" cannot be loaded from {}: {}", name, path->string(), why));
    return clip;
}

std::unique_ptr<AudioStream> AudioClipLoader::OpenStream(std::string_view name) {
    auto path = Find(name);
    if (!path) return nullptr;
    std::string why;
    auto stream = AudioStream::Open(*path, &why);
    if (!stream)
        Fail(name,
             fmt::format("Audio: the clip \"{}\" cannot be loaded from {}: {}", name, path->string(), why));
    return stream;
}

}  // namespace lf
