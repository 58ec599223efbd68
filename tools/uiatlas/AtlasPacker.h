// Packs sprite rectangles into one atlas page with a skyline (bottom-left) packer. Each sprite keeps
// `padding` free pixels on every side inside the page, which the baker fills by extruding the sprite's
// edge so bilinear sampling at a sprite's border never reads a neighbour.
#pragma once

#include <string>
#include <vector>

namespace lf::uiatlas {

struct PackInput {
    int width = 0;
    int height = 0;
    int padding = 0;
};

struct PackRect {
    int x = 0;  // from the left of the page
    int y = 0;  // from the top of the page
    int width = 0;
    int height = 0;
    friend bool operator==(const PackRect&, const PackRect&) = default;
};

struct PackResult {
    bool ok = false;
    int width = 0;                // power of two
    int height = 0;               // power of two
    std::vector<PackRect> rects;  // one per input, in input order: the sprite itself, without padding
    std::string error;
};

// Tries every power-of-two page width up to maxSize and keeps the page of least area (then the
// squarer one, then the narrower). The same inputs always give the same placement.
PackResult PackSprites(const std::vector<PackInput>& items, int maxSize);

}  // namespace lf::uiatlas
