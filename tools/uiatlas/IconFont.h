// Glyphs of an icon font by their codepoint names, rendered white through FreeType (the UI tints them).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "RgbaImage.h"

namespace lf::uiatlas {

// Where Debian's fonts-material-design-icons-iconfont puts the font and its name-to-codepoint table.
extern const char* const kDefaultIconFont;
extern const char* const kDefaultIconCodepoints;

class IconFont {
public:
    IconFont();
    ~IconFont();
    IconFont(const IconFont&) = delete;
    IconFont& operator=(const IconFont&) = delete;

    // Opens the font and reads the codepoint table. The table may be the plain "name hex" list or the
    // SCSS map ("name": hex,) that the Debian package ships.
    bool Open(const std::filesystem::path& font, const std::filesystem::path& codepoints, std::string* error);

    // Codepoint of a glyph name, or 0 when the table has no such name.
    unsigned Codepoint(const std::string& name) const;

    // The glyph's em square scaled to fit width x height and centred, white with coverage as alpha.
    // Fails for a name missing from the table or from the font.
    std::optional<RgbaImage> Render(const std::string& name, int width, int height, std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::map<std::string, unsigned> codepoints_;
};

// Reads a codepoint table (either format above) into name -> codepoint.
std::map<std::string, unsigned> ParseIconCodepoints(const std::string& text);

}  // namespace lf::uiatlas
