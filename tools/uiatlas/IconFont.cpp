// Icon glyph rendering through FreeType for the atlas baker.
#include "IconFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace lf::uiatlas {

// Turns named glyphs of an icon font into white images whose alpha is the glyph's coverage. Open
// loads the table from names to codepoints, then starts FreeType and opens the face; Render looks
// a name up in that table, sizes the face and places the glyph in a new image. Open has to succeed
// before Render can. Each Render changes the size of the shared face and overwrites its single
// glyph slot, so calls on one IconFont must not overlap.
const char* const kDefaultIconFont =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
const char* const kDefaultIconCodepoints =
    "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

// Keeps the FreeType types out of the header. Both handles stay null until Open fills them, and
// the destructor relies on that.
struct IconFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

IconFont::IconFont() : impl_(std::make_unique<Impl>()) {}

IconFont::~IconFont() {
    // The face belongs to the library, and closing the library frees its faces too, so the face
    // must be closed first.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

std::map<std::string, unsigned> ParseIconCodepoints(const std::string& text) {
    // Each useful line holds a name (letters, digits, _), then a hexadecimal codepoint, with quotes,
    // a colon and a comma allowed around them. Anything else on a line makes it a non-entry.
    std::map<std::string, unsigned> out;
    std::istringstream lines(text);
    std::string line;
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // Both "star": e838, and star e838 give the name star with the value 0xe838 = 59448. A line
    // that fails a step is skipped without an error.
    while (std::getline(lines, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos) continue;
        const bool quoted = line[i] == '"';
        if (quoted) ++i;
        const size_t nameStart = i;
        while (i < line.size() && isNameChar(line[i])) ++i;
        // Lines that open with another character, such as $ or a bracket, drop out here.
        if (i == nameStart) continue;
        const std::string name = line.substr(nameStart, i - nameStart);
        if (quoted) {
            if (i >= line.size() || line[i] != '"') continue;
            ++i;
        }
        if (i < line.size() && line[i] == ':') ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t hexStart = i;
        while (i < line.size() && isHex(line[i])) ++i;
        // Six digits are enough for the largest Unicode codepoint, 10FFFF, and few enough that
        // stoul cannot overflow; at least one digit is needed or stoul would throw.
        if (i == hexStart || i - hexStart > 6) continue;
        const std::string rest = line.substr(i);
        // Refuses words that merely begin with hex digits: in "add element" the e is read as a
        // digit, but "lement" is left over. The \r is allowed because getline leaves it on the
        // lines of a CRLF file.
        if (rest.find_first_not_of(", \t\r") != std::string::npos) continue;
        // emplace keeps the first entry when a name appears twice.
        out.emplace(name,
                    static_cast<unsigned>(std::stoul(line.substr(hexStart, i - hexStart), nullptr, 16)));
    }
    return out;
}

bool IconFont::Open(const std::filesystem::path& font, const std::filesystem::path& codepoints,
                    std::string* error) {
    std::ifstream in(codepoints, std::ios::binary);
    if (!in) {
        if (error) *error = codepoints.string() + ": cannot read the codepoint table";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    codepoints_ = ParseIconCodepoints(text.str());
    if (codepoints_.empty()) {
        if (error) *error = codepoints.string() + ": no codepoints found";
        return false;
    }
    if (FT_Init_FreeType(&impl_->library) != 0) {
        if (error) *error = "FreeType could not start";
        return false;
    }
    // On failure the library stays open for the destructor to free, and the face stays null, so a
    // later Render reports that the font is not open.
    if (FT_New_Face(impl_->library, font.c_str(), 0, &impl_->face) != 0) {
        if (error) *error = font.string() + ": cannot open the font";
        return false;
    }
    return true;
}

unsigned IconFont::Codepoint(const std::string& name) const {
    auto it = codepoints_.find(name);
    return it == codepoints_.end() ? 0 : it->second;
}

std::optional<RgbaImage> IconFont::Render(const std::string& name, int width, int height,
                                          std::string* error) {
    auto fail = [&](const std::string& message) -> std::optional<RgbaImage> {
        if (error) *error = "icon \"" + name + "\": " + message;
        return std::nullopt;
    };
    if (!impl_->face) return fail("the icon font is not open");
    const unsigned cp = Codepoint(name);
    if (cp == 0) return fail("no such name in the codepoint table");
    FT_Face face = impl_->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    // Index 0 is the font's missing-glyph picture, which would otherwise be drawn as if it were
    // the icon.
    if (glyph == 0) return fail("the font has no glyph for it");

    // The em square has to fit both ways, so the shorter side sets it. A cell of 48 x 32 gets an
    // em of 32 with (48 - 32) / 2 = 8 free columns on each side.
    const int em = std::min(width, height);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return fail("cannot size the font");
    // No hinting: the icons are drawn on a grid that scales evenly to our sizes, and unhinted outlines
    // keep every icon at the same optical weight.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return fail("FreeType could not render it");

    // The em square sits on the baseline, its top `ascender` above it: place that square in the cell.
    const FT_GlyphSlot slot = face->glyph;
    // Font units to pixels: with 512 units per em, an ascender of 512 and an em of 24, the
    // baseline lies 24 pixels below the top of the square. bitmap_top counts upwards from the
    // baseline, so a glyph with 21 starts at row 24 - 21 = 3.
    const double scale = static_cast<double>(em) / face->units_per_EM;
    const int baseline = static_cast<int>(std::lround(face->ascender * scale));
    const int left = (width - em) / 2 + slot->bitmap_left;
    const int top = (height - em) / 2 + baseline - slot->bitmap_top;

    RgbaImage out(width, height);
    for (auto& b : out.Bytes()) b = 255;  // white everywhere, so filtering never darkens an edge
    for (size_t i = 3; i < out.Bytes().size(); i += 4) out.Bytes()[i] = 0;
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
            // The normal render mode gives one byte of coverage per pixel. Rows lie pitch bytes
            // apart, which can be more than the bitmap's width.
            const uint8_t coverage = bm.buffer[static_cast<size_t>(row) * bm.pitch + col];
            const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= width || y >= height) {
                // Visible ink outside the cell is an error rather than being cut off unnoticed;
                // empty bitmap pixels there are skipped.
                if (coverage != 0) return fail("the glyph reaches outside its em square");
                continue;
            }
            out.Pixel(x, y)[3] = coverage;
        }
    }
    return out;
}

}  // namespace lf::uiatlas
