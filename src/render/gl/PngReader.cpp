/*
 * Decodes a PNG through libpng's simplified API, which converts whatever layout the file has to
 * 8-bit RGBA.
 */
#include "render/gl/PngReader.h"

#include <cstring>

#include <png.h>

namespace lf {

// Width and height are written only on success, but rgba may already have been resized when the
// final read fails.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The API requires a zeroed structure with its version set.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The atlas is a few megabytes at most; anything far larger is not one.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        // Stopping before the finishing read leaves libpng's state allocated, so it is released
        // here.
        png_image_free(&image);
        if (error) *error = path + ": unusable image size";
        return false;
    }
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

}  // namespace lf
