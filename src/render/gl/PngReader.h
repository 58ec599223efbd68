// Reads a PNG file into RGBA pixels (rows from the top, straight alpha as stored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lf {

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgbaTopDown,
             std::string* error = nullptr);

}  // namespace lf
