// The faces a building shows in battle mode when it is captured (sad) or when its unit captured another
// building (happy): sprite names, held by the battle mode manager. A pick from an empty list is "".
#pragma once

#include <string>
#include <vector>

namespace lf {

class EmojiData {
public:
    std::vector<std::string> _happyFaces;
    std::vector<std::string> _sadFaces;

    // The faces drawn by default (the renderer's emoji sprites).
    static EmojiData Default();

    // Uniform picks from the shared random generator.
    std::string GetRandomHappyFace() const;
    std::string GetRandomSadFace() const;
};

}  // namespace lf
