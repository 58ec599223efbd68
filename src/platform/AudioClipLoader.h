// Finds and reads clips by name for a sound backend: data/audio/<name>.ogg (or .wav). A clip that
// cannot be loaded is logged once, naming the file and the reason, and is remembered as failed, so the
// game goes on silent for that sound without retrying the file or repeating the message.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/AudioStream.h"

namespace lf {

class AudioClipLoader {
public:
    // The whole clip decoded, for effects.
    std::optional<PcmClip> LoadClip(std::string_view name);
    // A stream of the clip, for music.
    std::unique_ptr<AudioStream> OpenStream(std::string_view name);
    bool HasFailed(std::string_view name) const { return failed_.count(name) > 0; }

private:
    std::optional<std::filesystem::path> Find(std::string_view name);
    void Fail(std::string_view name, const std::string& message);
    std::set<std::string, std::less<>> failed_;
};

}  // namespace lf
