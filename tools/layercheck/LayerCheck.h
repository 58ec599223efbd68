// The folder layers of src/: read from the table in docs/architecture.md, checked against the includes of
// every source file and against the libraries each folder's CMake line lists.
//
// The table is the fenced block that starts with ```layers: one line per folder, "RANK FOLDER", lower
// ranks below higher ones; "RANK FOLDER only-for OTHER..." limits who may include that folder. A file may
// include its own folder, any folder of a lower rank, and a folder of its own rank only while the
// includes between folders of that rank form no loop.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lf::layercheck {

struct Layer {
    int rank = 0;
    std::set<std::string> onlyFor;  // empty: anyone above may include it
};

struct Layers {
    std::map<std::string, Layer> folders;
};

struct Include {
    std::string file;    // path relative to src/
    int line = 0;
    std::string target;  // the included path, e.g. "battle/LevelManager.h"
};

// Parses the ```layers block of a document; error text on failure.
std::optional<Layers> ParseLayers(const std::string& markdown, std::string* error);
// Every quoted include of a project folder in the .h/.cpp files under src.
std::vector<Include> ScanIncludes(const std::filesystem::path& src);
// The lf_subsystem(NAME DEPS ...) lists of a CMake file: folder -> folders it links (lf_ prefix dropped).
std::map<std::string, std::set<std::string>> ParseCMakeDeps(const std::string& cmake);

// The problems, one line each, naming the file, the include and the rule.
std::vector<std::string> Check(const Layers& layers, const std::vector<Include>& includes,
                               const std::map<std::string, std::set<std::string>>* cmakeDeps);

}  // namespace lf::layercheck
