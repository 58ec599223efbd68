// Draws every sprite of a baked atlas on the atlas's own light and dark panels, side by side, with its
// name under it: a picture for the style guide and a quick look at crispness and cut-off edges.
// Nine-slice sprites are shown twice, as baked and stretched to twice their width, so a broken border
// shows at a glance. Icons are tinted: ink on the light panel, white on the dark one; white effect
// sprites (glows, rays, rings; not nine-slices) are drawn in ink on the light panel so they can be seen
// there.
#pragma once

#include <filesystem>
#include <string>

#include "AtlasBaker.h"

namespace lf::uiatlas {

struct SheetColours {
    uint32_t screen = 0x6CC3FF;  // behind the two panels (0xRRGGBB)
    uint32_t ink = 0x1F2A44;     // labels and icon tint on the light panel
    uint32_t light = 0xFFFFFF;   // labels and icon tint on the dark panel
};

bool WriteContactSheet(const BakedAtlas& atlas, const SheetColours& colours,
                       const std::filesystem::path& path, std::string* error);

// Frees the font caches cairo and fontconfig keep for the labels, so a leak checker sees a clean exit.
// Call once, after the last sheet.
void ReleaseSheetFonts();

}  // namespace lf::uiatlas
