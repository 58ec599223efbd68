// Turns one SVG file into a straight-alpha RGBA image of a given pixel size, through librsvg and cairo.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "RgbaImage.h"

namespace lf::uiatlas {

// Renders the document's whole canvas into width x height pixels. The document's own size must have the
// same shape (aspect ratio within 1%), so a sprite is never squashed or letterboxed by accident. The
// file is read as data without a base location: it cannot pull in other files.
std::optional<RgbaImage> RasterizeSvg(const std::filesystem::path& path, int width, int height,
                                      std::string* error);

// Straight alpha from cairo's premultiplied native-endian ARGB32 rows.
RgbaImage FromCairoArgb(const unsigned char* data, int width, int height, int stride);

}  // namespace lf::uiatlas
