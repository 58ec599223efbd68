// The UI's sprite atlas: one RGBA image (straight alpha) and a description of the sprites in it,
// data/ui/atlas.json:
//   {"size": [W, H],
//    "sprites": {"name": {"rect": [x, y, w, h], "border": [left, top, right, bottom], "pivot": [0.5, 0.5]}}}
// with pixel rectangles measured from the top of the image, and data/ui/atlas.png beside it (the renderer
// loads the pixels; the engine layer needs only the rectangles). A missing atlas or sprite is logged once
// and drawn as a plain white quad in the image's colour, never an error.
//
// Inline icons in labels (<sprite=N>) are looked up by number in a small table of names, so the atlas
// can name its sprites as the art wants.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lf {

class Json;

struct UiSprite {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top of the image
    float borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;  // nine-slice borders, pixels
    Vector2 pivot{0.5f, 0.5f};
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates, v0 the top edge
    bool HasBorder() const { return borderLeft > 0 || borderTop > 0 || borderRight > 0 || borderBottom > 0; }
};

class UiAtlas {
public:
    // Reads the description; false with *error naming the problem when the document cannot be used.
    // Sprites with an impossible rectangle are skipped with a warning; the rest load.
    bool LoadFile(const std::filesystem::path& jsonPath, std::string* error = nullptr);
    bool LoadText(std::string_view json, std::string_view fileName, std::string* error = nullptr);

    bool loaded() const { return loaded_; }
    Vector2 size() const { return size_; }
    // The PNG that goes with the description (same folder and name, .png); empty when loaded from text.
    const std::filesystem::path& imagePath() const { return imagePath_; }
    const std::vector<UiSprite>& sprites() const { return sprites_; }

    // The sprite, or null.
    const UiSprite* Find(std::string_view name) const;
    // The same, logging a missing name once (an atlas that failed to load was logged already).
    const UiSprite* Resolve(std::string_view name) const;

    // The game's atlas, loaded from ui/atlas.json in the data folder on first use.
    static UiAtlas& Main();
    // Replaces the game's atlas (tests, or a freshly baked one); images resolve their sprites again.
    static void SetMain(std::unique_ptr<UiAtlas> atlas);
    // Changes whenever the game's atlas is replaced.
    static uint32_t MainGeneration();

    // Names of the numbered inline icons: 0 "coin" and 1 "crown" unless set otherwise.
    static const std::string& InlineSpriteName(int index);
    static void SetInlineSpriteName(int index, std::string name);

private:
    bool LoadDocument(const Json& doc, std::string_view fileName, std::string* error);

    std::vector<UiSprite> sprites_;  // sorted by name
    mutable std::vector<std::string> reported_;
    std::filesystem::path imagePath_;
    std::string source_;
    Vector2 size_{0};
    bool loaded_ = false;
};

}  // namespace lf
