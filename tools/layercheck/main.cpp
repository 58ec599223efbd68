// layercheck: fails, naming the file and the include, when a folder of src/ includes one above it or
// closes a loop with another, or when a library's list in src/CMakeLists.txt differs from its includes.
//
//   layercheck [--root DIR] [--doc FILE] [--src DIR] [--cmake FILE] [--no-cmake]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LayerCheck.h"

namespace {
// The flag in ok tells only whether the file opened, so an empty file counts as read and gives an
// empty string.
std::string ReadAll(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

int main(int argc, char** argv) {
    std::string root = LF_SOURCE_ROOT, doc, src, cmake;
    bool useCmake = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value it takes, so the loop does not read that value as an option. When
        // the option is the last argument the program ends here with code 2.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "layercheck: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        if (a == "--root") value(root);
        else if (a == "--doc") value(doc);
        else if (a == "--src") value(src);
        else if (a == "--cmake") value(cmake);
        else if (a == "--no-cmake") useCmake = false;
        else {
            std::fprintf(stderr, "usage: layercheck [--root DIR] [--doc FILE] [--src DIR] [--cmake FILE] [--no-cmake]\n");
            return 2;
        }
    }
    // The defaults are filled in after the loop so that --root works wherever it stands among the
    // arguments. The CMake path follows src: with --src lib and no --cmake it is
    // lib/CMakeLists.txt.
    if (doc.empty()) doc = root + "/docs/architecture.md";
    if (src.empty()) src = root + "/src";
    if (cmake.empty()) cmake = src + "/CMakeLists.txt";

    bool ok = false;
    const std::string docText = ReadAll(doc, &ok);
    if (!ok) {
        std::fprintf(stderr, "layercheck: %s cannot be read\n", doc.c_str());
        return 2;
    }
    std::string error;
    auto layers = lf::layercheck::ParseLayers(docText, &error);
    if (!layers) {
        std::fprintf(stderr, "layercheck: %s: %s\n", doc.c_str(), error.c_str());
        return 2;
    }
    std::map<std::string, std::set<std::string>> deps;
    if (useCmake) {
        const std::string cmakeText = ReadAll(cmake, &ok);
        if (!ok) {
            std::fprintf(stderr, "layercheck: %s cannot be read\n", cmake.c_str());
            return 2;
        }
        deps = lf::layercheck::ParseCMakeDeps(cmakeText);
    }
    const auto includes = lf::layercheck::ScanIncludes(src);
    // With --no-cmake a null pointer is passed instead of the empty map, so that lists that were
    // not read differ from a CMake file that lists nothing.
    const auto problems = lf::layercheck::Check(*layers, includes, useCmake ? &deps : nullptr);
    for (const std::string& p : problems) std::printf("LAYER %s\n", p.c_str());
    // Broken layers give exit code 1, while bad arguments and unreadable input give 2, so a
    // calling script can tell the two apart.
    if (!problems.empty()) {
        std::printf("layercheck: %zu problem(s)\n", problems.size());
        return 1;
    }
    std::printf("layercheck: %zu includes across %zu folders keep to their layers\n", includes.size(),
                layers->folders.size());
    return 0;
}
