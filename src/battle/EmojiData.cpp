#include "battle/EmojiData.h"

#include "platform/Random.h"

namespace lf {

namespace {

// Not ExtensionMethodsList::GetRandomValue: for strings its "empty list" answer would build a string
// from a null pointer.
std::string Pick(const std::vector<std::string>& faces) {
    if (faces.empty()) return {};
    return faces[static_cast<size_t>(Random::Range(0, static_cast<int>(faces.size())))];
}

}  // namespace

EmojiData EmojiData::Default() {
    EmojiData d;
    d._happyFaces = {"emoji_happy", "emoji_laugh"};
    d._sadFaces = {"emoji_sad", "emoji_angry"};
    return d;
}

std::string EmojiData::GetRandomHappyFace() const {
    return Pick(_happyFaces);
}

std::string EmojiData::GetRandomSadFace() const {
    return Pick(_sadFaces);
}

}  // namespace lf
