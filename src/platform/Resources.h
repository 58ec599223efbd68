// Finds the shipped data folder (level files, catalogues, default tuning, localization) and loads text and
// JSON files from it by their path relative to that folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace lf {

// The data folder is the first of:
//   1. the LUMENFALL_DATA environment variable (when set and not empty);
//   2. the folder given to SetDataDir;
//   3. the source tree's data folder compiled in as LF_SOURCE_DATA_DIR, when it exists on this machine;
//   4. <folder of the executable>/../share/lumenfall/data (the installed layout).
// 1 and 2 are explicit choices and are used as given, even when the folder does not exist (loads then fail
// with a logged error naming it).
// Paths handed to the loaders must stay inside the data folder: absolute paths and ".." components are
// refused with a logged error, so a name read from a level file or a remote record cannot reach other files.
class Resources {
public:
    static std::filesystem::path DataDir();
    // Overrides the compiled-in and installed locations (the environment variable still wins);
    // an empty path removes the override.
    static void SetDataDir(const std::filesystem::path& dir);

    // The full path of relPath inside the data folder, or nothing (and a logged error) when relPath is
    // empty, absolute or climbs out with "..".
    static std::optional<std::filesystem::path> Resolve(std::string_view relPath);
    // True when relPath is a safe relative path naming an existing file (nothing is logged).
    static bool Exists(std::string_view relPath);

    // The whole file as bytes; nothing (and a logged error) when it is missing, unreadable or refused.
    static std::optional<std::string> LoadText(std::string_view relPath);
    // Loads and parses a JSON file; nothing on failure. A missing or refused file is logged (as by LoadText)
    // and also put into *err; a malformed document goes into *err (file, line, column, message), or is
    // logged when err is null. Errors name the file by its relative path.
    static std::optional<Json> LoadJson(std::string_view relPath, JsonError* err = nullptr);
};

}  // namespace lf
