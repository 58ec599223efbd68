// Checks that each table language's font is installed as named, resolves to the expected face of its
// collection, and has a glyph for every character of that language's texts.
#pragma once

#include <string_view>
#include <vector>

#include "LocChecks.h"
#include "services/LocalizationData.h"

namespace lf::loccheck {

// False when this build has no fontconfig (the headless preset); CheckFonts then reports that.
bool FontCheckAvailable();

std::vector<Issue> CheckFonts(const LocalizationData& table, std::string_view tableFile);

}  // namespace lf::loccheck
