// Bakes the UI atlas: reads the manifest, rasterises every sprite (SVG or icon glyph), packs them,
// extrudes their edges into the padding and writes atlas.png and atlas.json. Also reads a baked atlas
// back and compares two of them, which is how a stale committed atlas is caught.
//
// atlas.json, read by the game's UI loader:
//   {"size":[W,H], "sprites": {"name": {"rect":[x,y,w,h], "border":[l,t,r,b], "pivot":[px,py]}}}
// with x and y in pixels from the image's top-left corner.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AtlasManifest.h"
#include "AtlasPacker.h"
#include "IconFont.h"
#include "RgbaImage.h"

namespace lf::uiatlas {

struct BakeSources {
    std::filesystem::path manifest;
    std::filesystem::path iconFont = kDefaultIconFont;
    std::filesystem::path iconCodepoints = kDefaultIconCodepoints;
};

struct BakedSprite {
    std::string name;
    PackRect rect;
    std::array<int, 4> border{0, 0, 0, 0};
    std::array<double, 2> pivot{0.5, 0.5};
    bool icon = false;  // a white glyph meant to be tinted (known from the manifest; not in atlas.json)
};

struct BakedAtlas {
    RgbaImage image;
    std::vector<BakedSprite> sprites;  // in manifest order
};

// Everything in memory; nothing is written. On failure *error names the manifest entry or source.
std::optional<BakedAtlas> BakeAtlas(const BakeSources& sources, std::string* error);

// The atlas.json text: one sprite per line, in manifest order, ending in a newline.
std::string AtlasJsonText(const BakedAtlas& atlas);

// Writes dir/atlas.png and dir/atlas.json (the folder must exist).
bool WriteAtlas(const BakedAtlas& atlas, const std::filesystem::path& dir, std::string* error);

// Reads dir/atlas.png and dir/atlas.json back.
std::optional<BakedAtlas> ReadAtlas(const std::filesystem::path& dir, std::string* error);

// What differs between two atlases, one line each: size, sprite set, rects, borders, pivots, and every
// sprite with a pixel further apart than `tolerance` (per channel; colour weighted by alpha, since the
// colour of a nearly clear pixel is noise). Empty when they match.
std::vector<std::string> AtlasDifferences(const BakedAtlas& expected, const BakedAtlas& actual,
                                          int tolerance);

}  // namespace lf::uiatlas
