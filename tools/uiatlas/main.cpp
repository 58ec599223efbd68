// uiatlas: bakes the UI atlas (data/ui/atlas.png and atlas.json) from the SVG sources and icon glyphs
// listed in a manifest, and optionally draws the contact sheet for the style guide.
//
//   uiatlas --manifest data/ui/atlas_manifest.json [--out-dir data/ui] [--sheet docs/ui_atlas.png]
//   uiatlas --manifest data/ui/atlas_manifest.json --check     (exit 1 when the committed atlas is stale)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AtlasBaker.h"
#include "ContactSheet.h"

namespace {

// Shared by three exits: help prints it to stdout and returns 0, while a bad argument or a missing
// manifest prints it to stderr and returns 2.
const char* kUsage =
    "usage: uiatlas --manifest FILE [--out-dir DIR] [--sheet PNG] [--check]\n"
    "               [--icon-font TTF] [--codepoints FILE]\n"
    "  --out-dir     where atlas.png and atlas.json go (default: the manifest's folder)\n"
    "  --sheet       also draw a contact sheet of every sprite to PNG\n"
    "  --check       bake in memory and compare with the atlas in --out-dir instead of writing it\n"
    "  --icon-font   the icon font (default: Debian's Material Icons)\n"
    "  --codepoints  its name-to-codepoint table (default: the one that package ships)\n";

}  // namespace

// Exit codes separate the causes: 2 means the command line was unusable and nothing was baked, 1
// means a bake, read, compare or write step failed or the atlas is stale, and 0 means success.
int main(int argc, char** argv) {
    using namespace lf::uiatlas;
    std::vector<std::string> args(argv + 1, argv + argc);
    BakeSources sources;
    std::filesystem::path outDir, sheet;
    bool check = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves the loop's own index past it. With
        // "--sheet a.png" at positions 2 and 3, i becomes 3 here and the loop's increment goes on
        // to 4, so the path is never parsed as an option. Returns false, leaving out untouched,
        // when the option is last.
        auto value = [&](std::filesystem::path& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--manifest") {
            ok = value(sources.manifest);
        } else if (a == "--out-dir") {
            ok = value(outDir);
        } else if (a == "--sheet") {
            ok = value(sheet);
        } else if (a == "--icon-font") {
            ok = value(sources.iconFont);
        } else if (a == "--codepoints") {
            ok = value(sources.iconCodepoints);
        } else if (a == "--check") {
            check = true;
        } else {
            ok = false;
        }
        // Unknown options and options lacking a value both end here. The message names the option
        // itself, because a still refers to it.
        if (!ok) {
            std::fprintf(stderr, "uiatlas: bad argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (sources.manifest.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Runs after parsing so that option order doesn't matter. A bare "atlas_manifest.json" has an
    // empty parent path, hence the second fallback to the current folder.
    if (outDir.empty()) outDir = sources.manifest.parent_path();
    if (outDir.empty()) outDir = ".";

    std::string error;
    auto atlas = BakeAtlas(sources, &error);
    if (!atlas) {
        std::fprintf(stderr, "uiatlas: %s\n", error.c_str());
        return 1;
    }
    // This branch returns on every path before the writing code, so --check leaves the atlas alone
    // and a --sheet given with it has no effect.
    if (check) {
        auto committed = ReadAtlas(outDir, &error);
        if (!committed) {
            std::fprintf(stderr, "uiatlas: %s\n", error.c_str());
            return 1;
        }
        const auto diffs = AtlasDifferences(*committed, *atlas, 2);
        // Every reported difference is printed before the exit code is decided.
        for (const auto& d : diffs) std::fprintf(stderr, "uiatlas: stale atlas: %s\n", d.c_str());
        if (!diffs.empty()) return 1;
        // The joined path is a temporary, but it lives until the printf call ends, so its c_str()
        // stays valid.
        std::printf("uiatlas: %s matches its sources\n", (outDir / "atlas.png").c_str());
        return 0;
    }
    if (!WriteAtlas(*atlas, outDir, &error)) {
        std::fprintf(stderr, "uiatlas: %s\n", error.c_str());
        return 1;
    }
    std::printf("uiatlas: %zu sprites, %dx%d, written to %s\n", atlas->sprites.size(), atlas->image.Width(),
                atlas->image.Height(), outDir.c_str());
    // The atlas is already written by now, so a sheet failure returns 1 with the new atlas left in
    // place.
    if (!sheet.empty()) {
        if (!WriteContactSheet(*atlas, SheetColours{}, sheet, &error)) {
            std::fprintf(stderr, "uiatlas: %s\n", error.c_str());
            return 1;
        }
        ReleaseSheetFonts();
        std::printf("uiatlas: contact sheet written to %s\n", sheet.c_str());
    }
    return 0;
}
