// Writes RGBA pixels (rows from the top) to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lf {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopDown,
              std::string* error = nullptr);

}  // namespace lf
