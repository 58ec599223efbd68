// SVG rasterisation for the atlas baker (librsvg renders, cairo holds the pixels).
#include "SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lf::uiatlas {

// Renders an SVG file onto a cairo surface and converts the pixels to straight alpha. RasterizeSvg
// loads the document, checks its shape against the requested size before any surface exists, draws
// it, and passes the rows to FromCairoArgb, which divides alpha back out: a stored 100 at alpha
// 128 becomes (25500 + 64) / 128 = 199. Fully transparent pixels have no colour to recover and
// come out black.
RgbaImage FromCairoArgb(const unsigned char* data, int width, int height, int stride) {
    RgbaImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            // Reading the pixel as one native word puts alpha in the top byte on machines of
            // either byte order.
            std::memcpy(&v, row + x * 4, 4);
            const uint32_t a = v >> 24, r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
            uint8_t* p = out.Pixel(x, y);
            p[3] = static_cast<uint8_t>(a);
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
            } else {
                // Round to nearest; min() guards rounding above 255 for faint pixels.
                p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
                p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
                p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
            }
        }
    }
    return out;
}

std::optional<RgbaImage> RasterizeSvg(const std::filesystem::path& path, int width, int height,
                                      std::string* error) {
    auto fail = [&](std::string message) -> std::optional<RgbaImage> {
        // librsvg's messages end in a newline; ours are one line.
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        if (error) *error = path.string() + ": " + message;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string data = text.str();

    GError* gerr = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &gerr);
    if (!handle) {
        // The message belongs to gerr, so it is copied before gerr is freed.
        std::string why = gerr ? gerr->message : "not an SVG document";
        if (gerr) g_error_free(gerr);
        return fail(why);
    }

    gdouble docW = 0, docH = 0;
    // A document sized in percentages has no pixel size of its own and is refused here, as its
    // shape could not be compared.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &docW, &docH) || docW <= 0 || docH <= 0) {
        g_object_unref(handle);
        return fail("the document needs a width and height in pixels");
    }
    const double want = static_cast<double>(width) / height, have = docW / docH;
    // The tolerance is relative to the wanted ratio: a sprite of 100 x 50 wants 2, so documents
    // with a ratio from 1.98 to 2.02 pass.
    if (std::fabs(want - have) > 0.01 * want) {
        g_object_unref(handle);
        std::ostringstream why;
        why << "the document is " << docW << "x" << docH << " but the sprite is " << width << "x" << height;
        return fail(why.str());
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // librsvg scales the document to fit this rectangle and keeps its proportions, so a different
    // shape would leave empty bands; the check above limits them to a sliver.
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerr);
    std::string why = gerr ? gerr->message : "rendering failed";
    if (gerr) g_error_free(gerr);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) {
        cairo_surface_destroy(surface);
        return fail(why);
    }
    // Flushing completes pending drawing before the bytes are read directly. FromCairoArgb copies
    // them, so the surface can be destroyed straight afterwards.
    cairo_surface_flush(surface);
    RgbaImage out = FromCairoArgb(cairo_image_surface_get_data(surface), width, height,
                                  cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace lf::uiatlas
