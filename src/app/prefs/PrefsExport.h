// The save tool's export document, read and written:
//   {"format": "lumenfall-prefs", "version": 1, "keys": {KEY: {"type": "int", "value": 3}, …}}
// Reading checks the whole document, every entry included, before anything is returned, so an import
// either has every key of the file or never starts. Writing gives valid JSON or refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PreferenceStore.h"

namespace lf {

// The entries of an export document, each checked as `set` checks a value (see EntryProblem), in the
// document's order. On the first problem returns nothing, with `problem` naming the key.
std::optional<std::vector<PrefEntry>> ParsePrefsExport(std::string_view text, std::string_view fileName,
                                                       bool allowOtherType, std::string& problem);

// The export document of `entries` (indented, ending in a newline). Refuses, naming each key, when a
// key or a text is not valid UTF-8 or a float is not finite: JSON cannot carry those as they are.
std::optional<std::string> WritePrefsExport(const std::vector<PrefEntry>& entries, std::string& problem);

}  // namespace lf
