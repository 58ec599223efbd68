// Pixel operations and PNG input and output of the atlas baker's images.
#include "RgbaImage.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lf::uiatlas {

// Keeps an image as one tightly packed byte vector, red, green, blue, alpha per pixel, which the
// pixel operations change in place and the PNG functions hand to libpng as it is. The size is
// widened to size_t before multiplying, so a large page does not overflow int. Extrude repeats
// what is already in the image, so a sprite has to be blitted first. BleedIntoTransparent works
// from the alpha it finds when called, so pixels drawn later have no part in it.
RgbaImage::RgbaImage(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

void RgbaImage::Blit(const RgbaImage& src, int x, int y) {
    // Rows are copied whole and without clipping, so a src reaching past the right edge would run
    // into the start of the next row.
    for (int row = 0; row < src.height_; ++row)
        std::memcpy(Pixel(x, y + row), src.Pixel(0, row), static_cast<size_t>(src.width_) * 4);
}

void RgbaImage::Extrude(const PackRect& r, int amount) {
    // An empty rectangle has no edge to repeat, and clamping to it would pick a pixel outside it.
    if (r.width <= 0 || r.height <= 0) return;
    // Clamping finds the sprite pixel nearest to an outside one. For columns 10 to 19 and an
    // amount of 2, columns 8 and 9 copy column 10, and 20 and 21 copy column 19; the corner blocks
    // take the corner pixel.
    auto clampX = [&](int x) { return std::max(r.x, std::min(x, r.x + r.width - 1)); };
    auto clampY = [&](int y) { return std::max(r.y, std::min(y, r.y + r.height - 1)); };
    for (int y = r.y - amount; y < r.y + r.height + amount; ++y) {
        if (y < 0 || y >= height_) continue;
        for (int x = r.x - amount; x < r.x + r.width + amount; ++x) {
            if (x < 0 || x >= width_) continue;
            // Sources lie inside the rectangle and only pixels outside it are written, so no
            // copied pixel is ever read again as a source.
            const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            if (!inside) std::memcpy(Pixel(x, y), Pixel(clampX(x), clampY(y)), 4);
        }
    }
}

void RgbaImage::BleedIntoTransparent() {
    // Grow the visible colours outwards ring by ring: each pass fills the empty pixels that touch a
    // filled one with the mean of those neighbours. Rings are computed from the previous pass only,
    // so the result does not depend on scan order.
    const size_t n = static_cast<size_t>(width_) * height_;
    std::vector<uint8_t> filled(n);
    size_t remaining = 0;
    for (size_t i = 0; i < n; ++i) {
        // Only alpha 0 counts as empty: even a faint pixel keeps its colour and passes it on.
        filled[i] = pixels_[i * 4 + 3] != 0;
        if (!filled[i]) ++remaining;
    }
    // With nothing visible there is no colour to spread, and the loop below would never end. Black
    // replaces whatever colours were hidden there.
    if (remaining == n) {
        for (size_t i = 0; i < n; ++i) pixels_[i * 4] = pixels_[i * 4 + 1] = pixels_[i * 4 + 2] = 0;
        return;
    }
    std::vector<size_t> ring;
    // Ends because a filled pixel exists: while empty ones remain, at least one of them touches a
    // filled one, so each pass lowers the count.
    while (remaining > 0) {
        ring.clear();
        std::vector<uint8_t> next = filled;
        std::vector<std::array<uint8_t, 3>> colours;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t i = static_cast<size_t>(y) * width_ + x;
                if (filled[i]) continue;
                int sum[3] = {0, 0, 0}, count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                            continue;
                        const size_t j = static_cast<size_t>(ny) * width_ + nx;
                        if (!filled[j]) continue;
                        for (int c = 0; c < 3; ++c) sum[c] += pixels_[j * 4 + c];
                        ++count;
                    }
                }
                if (count == 0) continue;
                ring.push_back(i);
                // Adding count / 2 rounds to nearest: a sum of 500 over 3 neighbours gives 501 / 3
                // = 167.
                colours.push_back({static_cast<uint8_t>((sum[0] + count / 2) / count),
                                   static_cast<uint8_t>((sum[1] + count / 2) / count),
                                   static_cast<uint8_t>((sum[2] + count / 2) / count)});
                next[i] = 1;
            }
        }
        for (size_t k = 0; k < ring.size(); ++k)
            for (int c = 0; c < 3; ++c) pixels_[ring[k] * 4 + c] = colours[k][c];
        filled.swap(next);
        remaining -= ring.size();
    }
}

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

std::optional<RgbaImage> RgbaImage::ReadPng(const std::filesystem::path& path, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        if (error) *error = path.string() + ": " + img.message;
        return std::nullopt;
    }
    // libpng converts what the file holds, such as palette, grey or 16-bit pixels, to this format,
    // so the buffer needs four bytes per pixel whatever the source.
    img.format = PNG_FORMAT_RGBA;
    RgbaImage out(static_cast<int>(img.width), static_cast<int>(img.height));
    // A row stride of 0 means tightly packed rows, which is how pixels_ is laid out.
    if (!png_image_finish_read(&img, nullptr, out.pixels_.data(), 0, nullptr)) {
        if (error) *error = path.string() + ": " + img.message;
        png_image_free(&img);
        return std::nullopt;
    }
    return out;
}

bool RgbaImage::WritePng(const std::filesystem::path& path, std::string* error) const {
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        if (error) *error = path.string() + ": cannot open for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        if (error) *error = path.string() + ": libpng could not start";
        return false;
    }
    // libpng reports an error in a call below by jumping back here with a nonzero result. The jump
    // runs no destructors, so create no object that needs one between here and the end of the
    // writing; f was made earlier and still closes on return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = path.string() + ": write failed";
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y) png_write_row(png, Pixel(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last bytes may still sit in the stdio buffer, so a full disk may show only now.
    // FileCloser drops the result of fclose, which makes this the last chance to report it.
    if (std::fflush(f.get()) != 0) {
        if (error) *error = path.string() + ": write failed";
        return false;
    }
    return true;
}

}  // namespace lf::uiatlas
