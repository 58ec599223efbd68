// The UI atlas manifest: which sprites go into the atlas, where each one's pixels come from (an SVG
// file or a named glyph of the icon font), its pixel size, nine-slice border, padding and pivot.
// The manifest is authored text; the parser rejects anything it cannot bake and names the entry.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::uiatlas {

// Largest atlas side we allow: every GL ES 3.0 device takes 2048.
constexpr int kMaxAtlasSide = 2048;

struct SpriteSpec {
    std::string name;
    std::string svg;   // path relative to the manifest's folder; empty for icons
    std::string icon;  // codepoint name in the icon font; empty for SVG sprites
    int width = 0;
    int height = 0;
    std::array<int, 4> border{0, 0, 0, 0};  // left, top, right, bottom, in sprite pixels
    int padding = 2;                        // extruded edge pixels kept around the sprite
    std::array<double, 2> pivot{0.5, 0.5};

    bool IsIcon() const { return !icon.empty(); }
};

struct AtlasManifest {
    int maxSize = kMaxAtlasSide;
    std::vector<SpriteSpec> sprites;
};

// Parses a manifest document. On failure returns nothing and sets *error to one line that starts with
// fileName and names the offending sprite ("atlas_manifest.json: sprite 4 \"button_primary\": ...").
std::optional<AtlasManifest> ParseAtlasManifest(std::string_view text, std::string_view fileName,
                                                std::string* error);

}  // namespace lf::uiatlas
