// An 8-bit RGBA image with straight (not premultiplied) alpha, rows from the top, and the few pixel
// operations the atlas baker needs: blit, edge extrusion, colour bleeding into transparent texels, and
// PNG reading and (byte-for-byte repeatable) writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AtlasPacker.h"

namespace lf::uiatlas {

class RgbaImage {
public:
    RgbaImage() = default;
    RgbaImage(int width, int height);  // fully transparent

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t* Pixel(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const uint8_t* Pixel(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const std::vector<uint8_t>& Bytes() const { return pixels_; }
    std::vector<uint8_t>& Bytes() { return pixels_; }

    // Copies src with its top-left corner at (x, y); src must fit.
    void Blit(const RgbaImage& src, int x, int y);
    // Repeats the outermost rows and columns of `rect` outwards by `amount` pixels (corners included),
    // so a sampler reading just past the sprite sees the sprite's own edge.
    void Extrude(const PackRect& rect, int amount);
    // Gives every fully transparent pixel the colour of its nearest visible neighbours (alpha stays 0),
    // so that bilinear filtering of straight alpha does not pull dark fringes out of empty texels.
    void BleedIntoTransparent();

    static std::optional<RgbaImage> ReadPng(const std::filesystem::path& path, std::string* error);
    // Fixed compression and filter settings and no time chunk: same pixels, same file bytes.
    bool WritePng(const std::filesystem::path& path, std::string* error) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace lf::uiatlas
