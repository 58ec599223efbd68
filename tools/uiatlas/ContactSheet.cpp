// The atlas contact sheet, drawn with cairo from the baked atlas itself (so it shows what the game gets).
#include "ContactSheet.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

namespace lf::uiatlas {
namespace {

// Arranges the sprites of a baked atlas in rows once, draws that one layout twice, on a light and
// a dark panel taken from the atlas itself, and writes the picture as a PNG. WriteContactSheet
// first measures the labels in a throwaway context, because the sheet's height depends on how the
// rows wrap, and only then creates the real surface. Sprites and panels alike go through
// DrawPiece, which samples one cairo copy of the atlas. The cells hold pointers into
// atlas.sprites, so that vector must stay unchanged while they are in use.
constexpr int kMargin = 48;  // around and between the two panels
constexpr int kInset = 64;   // from a panel's edge to its first sprite
constexpr int kGap = 28;     // between cells
constexpr int kLabel = 30;   // label line under a cell
constexpr int kHalfWidth = 1280;
constexpr double kFontSize = 17;

void SetRgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

cairo_surface_t* ToCairo(const RgbaImage& img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.Width(), img.Height());
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) {
            const uint8_t* p = img.Pixel(x, y);
            const uint32_t a = p[3];
            // cairo's ARGB32 holds colour already multiplied by alpha. Adding 127 before the
            // division rounds to nearest: a channel of 200 at alpha 128 becomes (25600 + 127) /
            // 255 = 100.
            const uint32_t v = (a << 24) | (((p[0] * a + 127) / 255) << 16) |
                               (((p[1] * a + 127) / 255) << 8) | ((p[2] * a + 127) / 255);
            // Copying the 32-bit word whole gives the native byte order cairo expects. Rows are
            // stepped by cairo's stride, which may be larger than width * 4.
            std::copy_n(reinterpret_cast<const unsigned char*>(&v), 4, data + y * stride + x * 4);
        }
    }
    // The pixels were written directly into cairo's memory, so cairo must be told before it uses
    // the surface as a source.
    cairo_surface_mark_dirty(s);
    return s;
}

// Draws the atlas region src into dst (scaled), tinted with `tint` when it is not negative.
void DrawPiece(cairo_t* cr, cairo_surface_t* atlas, double sx, double sy, double sw, double sh, double dx,
               double dy, double dw, double dh, long tint) {
    // Nine-slices without a border on some side produce empty strips, which end here. Going on
    // would divide by zero or set a zero scale, and that puts a cairo context into a lasting error
    // state.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(atlas);
    cairo_matrix_t m;
    // A pattern matrix maps drawing coordinates to atlas coordinates, so a shift by (sx, sy) makes
    // the local origin read the piece's top-left corner. With the scale above, a piece 10 wide
    // drawn 30 wide reads atlas column sx + 5 at dx + 15.
    cairo_matrix_init_translate(&m, sx, sy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    // The mask takes only alpha from the atlas and lays the tint through it, so the sprite's own
    // colours do not show.
    if (tint >= 0) {
        SetRgb(cr, static_cast<uint32_t>(tint));
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// Nine-slice: corners keep their size, edges stretch along one axis, the middle along both.
void DrawNineSlice(cairo_t* cr, cairo_surface_t* atlas, const BakedSprite& s, double dx, double dy, double dw,
                   double dh, long tint) {
    // Borders are stored left, top, right, bottom. A sprite 40 wide with side borders of 12 is cut
    // at 0, 12, 28, 40; drawn 80 wide, the target is cut at 0, 12, 68, 80, so only the middle
    // grows, from 16 to 56. A target narrower than both borders gives a negative middle, which
    // DrawPiece skips.
    const double l = s.border[0], t = s.border[1], r = s.border[2], b = s.border[3];
    const double xs[4] = {0, l, s.rect.width - r, static_cast<double>(s.rect.width)};
    const double ys[4] = {0, t, s.rect.height - b, static_cast<double>(s.rect.height)};
    const double xd[4] = {0, l, dw - r, dw};
    const double yd[4] = {0, t, dh - b, dh};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            DrawPiece(cr, atlas, s.rect.x + xs[i], s.rect.y + ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j],
                      dx + xd[i], dy + yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j], tint);
}

bool IsNineSlice(const BakedSprite& s) {
    return s.border[0] + s.border[1] + s.border[2] + s.border[3] > 0;
}

// White-only sprites (glows, rays, rings) are meant to be tinted and vanish on a white panel.
bool IsAllWhite(const RgbaImage& img, const PackRect& r) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const uint8_t* p = img.Pixel(x, y);
            // The colour of a fully transparent pixel cannot be seen, so it does not count. A
            // sprite with no visible pixel passes as white.
            if (p[3] != 0 && (p[0] != 255 || p[1] != 255 || p[2] != 255)) return false;
        }
    return true;
}

struct Cell {
    const BakedSprite* sprite;
    int x, y, width, height;  // relative to the panel's content origin; height without the label
};

// Row-wrapped layout of every sprite in atlas order.
std::vector<Cell> Layout(cairo_t* cr, const BakedAtlas& atlas, int contentWidth, int* contentHeight) {
    std::vector<Cell> cells;
    int x = 0, y = 0, rowHeight = 0;
    for (const auto& s : atlas.sprites) {
        // Must match what WriteContactSheet draws: the sprite, half a gap, then the stretched
        // copy. A nine-slice 40 wide needs 40 + 14 + 80 = 134 pixels.
        int w = s.rect.width + (IsNineSlice(s) ? kGap / 2 + 2 * s.rect.width : 0);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, s.name.c_str(), &ext);
        // The cast drops the fraction of the label's width; the 4 extra pixels more than make up
        // for it.
        w = std::max(w, static_cast<int>(ext.x_advance) + 4);
        // Without the test for x > 0, a cell wider than the content would wrap even at the start
        // of a row and leave an empty row above it.
        if (x > 0 && x + w > contentWidth) {
            x = 0;
            y += rowHeight + kLabel + kGap;
            rowHeight = 0;
        }
        cells.push_back({&s, x, y, w, s.rect.height});
        x += w + kGap;
        rowHeight = std::max(rowHeight, s.rect.height);
    }
    *contentHeight = y + rowHeight + kLabel;
    return cells;
}

const BakedSprite* Find(const BakedAtlas& atlas, const char* name) {
    for (const auto& s : atlas.sprites)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace

bool WriteContactSheet(const BakedAtlas& atlas, const SheetColours& colours,
                       const std::filesystem::path& path, std::string* error) {
    // Measure with a scratch context, then draw at the final size.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    // Face and size must equal those set on the drawing context below, or the widths reserved for
    // the labels would not fit the drawn text.
    cairo_select_font_face(measure, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(measure, kFontSize);
    int contentHeight = 0;
    const std::vector<Cell> cells = Layout(measure, atlas, kHalfWidth - 2 * kInset, &contentHeight);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    const int panelHeight = contentHeight + 2 * kInset;
    // The width is fixed at 2 * 1280 + 3 * 48 = 2704 pixels; only the height follows the content.
    const int width = 2 * kHalfWidth + 3 * kMargin, height = panelHeight + 2 * kMargin;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_surface_t* atlasSurface = ToCairo(atlas.image);
    SetRgb(cr, colours.screen);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kFontSize);

    const char* panels[2] = {"panel_light", "panel_dark"};
    const uint32_t text[2] = {colours.ink, colours.light};
    for (int half = 0; half < 2; ++half) {
        const int px = kMargin + half * (kHalfWidth + kMargin), py = kMargin;
        // An atlas without this panel is not an error: the sprites are then drawn straight on the
        // screen colour.
        if (const BakedSprite* panel = Find(atlas, panels[half]))
            DrawNineSlice(cr, atlasSurface, *panel, px, py, kHalfWidth, panelHeight, -1);
        for (const Cell& c : cells) {
            const BakedSprite& s = *c.sprite;
            const double x = px + kInset + c.x, y = py + kInset + c.y;
            // Icons take the text colour of their panel; white effects (not white panels and tabs) show in
            // ink on the light one.
            long tint = -1;
            if (s.icon)
                tint = static_cast<long>(text[half]);
            else if (half == 0 && !IsNineSlice(s) && IsAllWhite(atlas.image, s.rect))
                tint = static_cast<long>(colours.ink);
            DrawPiece(cr, atlasSurface, s.rect.x, s.rect.y, s.rect.width, s.rect.height, x, y, s.rect.width,
                      s.rect.height, tint);
            if (IsNineSlice(s))
                DrawNineSlice(cr, atlasSurface, s, x + s.rect.width + kGap / 2, y, 2 * s.rect.width,
                              s.rect.height, tint);
            SetRgb(cr, text[half]);
            // This sets the text's baseline, not its top: 22 pixels below the sprite, which leaves
            // 8 pixels of the label line for descenders.
            cairo_move_to(cr, x, y + s.rect.height + kLabel - 8);
            cairo_show_text(cr, s.name.c_str());
        }
    }
    cairo_surface_flush(sheet);
    // cairo surfaces remember their errors, so a sheet that could not be created is also reported
    // here.
    const cairo_status_t status = cairo_surface_write_to_png(sheet, path.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(atlasSurface);
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path.string() + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

void ReleaseSheetFonts() {
    // cairo goes first because its font caches hold fontconfig objects, which must be released
    // before FcFini shuts that library down.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace lf::uiatlas
