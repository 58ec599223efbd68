// The atlas baking pipeline and the atlas.json reader and writer.
#include "AtlasBaker.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "SvgRasterizer.h"
#include "platform/Json.h"

namespace lf::uiatlas {
namespace {

// Reads the whole file as raw bytes. *ok tells only whether the file opened, so an empty manifest
// gets past this check and is left to the parser.
std::string ReadText(const std::filesystem::path& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

// Goes through Json instead of the stream's own formatting, which by default keeps six significant
// digits.
std::string Number(double v) {
    return Json(v).Dump();
}

}  // namespace

// Works in three passes: make every image, pack the sizes, then compose the page. The manifest's
// sprites, images, inputs and pack.rects all share one index, so a pass that skipped or reordered
// an entry would put pixels under the wrong name.
std::optional<BakedAtlas> BakeAtlas(const BakeSources& sources, std::string* error) {
    bool ok = false;
    const std::string text = ReadText(sources.manifest, &ok);
    if (!ok) {
        if (error) *error = sources.manifest.string() + ": cannot read the manifest";
        return std::nullopt;
    }
    auto manifest = ParseAtlasManifest(text, sources.manifest.filename().string(), error);
    if (!manifest) return std::nullopt;
    // SVG paths in the manifest are relative to its own folder, not to the working directory.
    const std::filesystem::path base = sources.manifest.parent_path();

    // The font is opened only when some sprite is an icon, so an SVG-only manifest needs no font.
    IconFont icons;
    bool iconsOpen = false;
    std::vector<RgbaImage> images;
    images.reserve(manifest->sprites.size());
    for (const SpriteSpec& s : manifest->sprites) {
        std::string why;
        std::optional<RgbaImage> img;
        if (s.IsIcon()) {
            // Opened once, at the first icon, and reused for the later ones. An open failure is
            // therefore reported under the name of that first icon sprite.
            if (!iconsOpen) {
                if (!icons.Open(sources.iconFont, sources.iconCodepoints, &why)) {
                    if (error) *error = "sprite \"" + s.name + "\": " + why;
                    return std::nullopt;
                }
                iconsOpen = true;
            }
            img = icons.Render(s.icon, s.width, s.height, &why);
        } else {
            img = RasterizeSvg(base / s.svg, s.width, s.height, &why);
            // Only SVG images take this step; glyph images go to the page as rendered.
            if (img) img->BleedIntoTransparent();
        }
        if (!img) {
            if (error) *error = "sprite \"" + s.name + "\": " + why;
            return std::nullopt;
        }
        images.push_back(std::move(*img));
    }

    std::vector<PackInput> inputs;
    // The packer gets the bare size and the padding separately. It reserves the padded box but
    // returns the inner rect, which is what the blit and atlas.json use.
    for (const SpriteSpec& s : manifest->sprites) inputs.push_back({s.width, s.height, s.padding});
    const PackResult pack = PackSprites(inputs, manifest->maxSize);
    if (!pack.ok) {
        if (error) *error = sources.manifest.filename().string() + ": " + pack.error;
        return std::nullopt;
    }

    BakedAtlas atlas;
    atlas.image = RgbaImage(pack.width, pack.height);
    for (size_t i = 0; i < manifest->sprites.size(); ++i) {
        const SpriteSpec& s = manifest->sprites[i];
        // The blit has to come first: Extrude is given no source image, so the edge pixels it
        // spreads into the padding must already be on the page.
        atlas.image.Blit(images[i], pack.rects[i].x, pack.rects[i].y);
        atlas.image.Extrude(pack.rects[i], s.padding);
        atlas.sprites.push_back({s.name, pack.rects[i], s.border, s.pivot, s.IsIcon()});
    }
    return atlas;
}

// Builds the text by hand to keep one sprite per line. Names are written without escaping, which
// relies on the manifest allowing only a-z, 0-9 and _ in them.
std::string AtlasJsonText(const BakedAtlas& atlas) {
    std::ostringstream out;
    out << "{\"size\":[" << atlas.image.Width() << "," << atlas.image.Height() << "],\n\"sprites\":{\n";
    for (size_t i = 0; i < atlas.sprites.size(); ++i) {
        const BakedSprite& s = atlas.sprites[i];
        out << "  \"" << s.name << "\":{\"rect\":[" << s.rect.x << "," << s.rect.y << "," << s.rect.width
            << "," << s.rect.height << "],\"border\":[" << s.border[0] << "," << s.border[1] << ","
            << s.border[2] << "," << s.border[3] << "],\"pivot\":[" << Number(s.pivot[0]) << ","
            << Number(s.pivot[1]) << "]}" << (i + 1 < atlas.sprites.size() ? ",\n" : "\n");
    }
    out << "}}\n";
    return out.str();
}

// The image goes first, so when the JSON fails, atlas.png has already been replaced.
bool WriteAtlas(const BakedAtlas& atlas, const std::filesystem::path& dir, std::string* error) {
    if (!atlas.image.WritePng(dir / "atlas.png", error)) return false;
    std::ofstream json(dir / "atlas.json", std::ios::binary);
    json << AtlasJsonText(atlas);
    // Closing flushes the buffered text, so a write that fails only then, as on a full disk, still
    // shows in the test below.
    json.close();
    if (!json) {
        if (error) *error = (dir / "atlas.json").string() + ": write failed";
        return false;
    }
    return true;
}

// Rebuilds an atlas from its two files and checks them against each other. The icon flag stays
// false on each sprite read, since atlas.json does not carry it.
std::optional<BakedAtlas> ReadAtlas(const std::filesystem::path& dir, std::string* error) {
    auto image = RgbaImage::ReadPng(dir / "atlas.png", error);
    if (!image) return std::nullopt;
    JsonError jerr;
    auto doc = Json::ParseFile(dir / "atlas.json", &jerr);
    if (!doc) {
        if (error) *error = jerr.ToString();
        return std::nullopt;
    }
    const std::string file = (dir / "atlas.json").string();
    // For faults found after parsing; the image reader and the JSON parser supply their own
    // messages.
    auto fail = [&](const std::string& message) -> std::optional<BakedAtlas> {
        if (error) *error = file + ": " + message;
        return std::nullopt;
    };
    const Json& size = (*doc)["size"];
    // The default of -1 can match no image side, so a size that is absent or not a number fails
    // here too.
    if (size[0].AsInt(-1) != image->Width() || size[1].AsInt(-1) != image->Height())
        return fail("\"size\" does not match atlas.png");

    BakedAtlas atlas;
    // image is empty-handed from here on, so the bounds checks below must ask atlas.image for its
    // size.
    atlas.image = std::move(*image);
    // Accepts a list of exactly n integers. It fills out as it goes, so after a false the array
    // may be half written; the caller then gives up on the whole atlas.
    auto ints = [](const Json& list, int* out, size_t n) {
        if (!list.IsArray() || list.size() != n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (!list[i].IsInt()) return false;
            out[i] = static_cast<int>(list[i].AsInt());
        }
        return true;
    };
    for (const auto& m : (*doc)["sprites"].Members()) {
        BakedSprite s;
        s.name = m.key;
        int r[4];
        if (!ints(m.value["rect"], r, 4) || !ints(m.value["border"], s.border.data(), 4))
            return fail("sprite \"" + m.key + "\" needs a rect and a border of four integers");
        s.rect = {r[0], r[1], r[2], r[3]};
        if (s.rect.x < 0 || s.rect.y < 0 || s.rect.width <= 0 || s.rect.height <= 0 ||
            s.rect.x + s.rect.width > atlas.image.Width() || s.rect.y + s.rect.height > atlas.image.Height())
            return fail("sprite \"" + m.key + "\" lies outside the image");
        const Json& pivot = m.value["pivot"];
        // A missing pivot coordinate falls back to the centre, unlike the rect and border, which
        // are required.
        s.pivot = {pivot[0].AsFloat(0.5), pivot[1].AsFloat(0.5)};
        atlas.sprites.push_back(std::move(s));
    }
    return atlas;
}

// Lists a size change first, then sprites found only in actual, then the findings for each
// expected sprite in its order. Sprites are matched by name, so a changed order alone is no
// difference.
std::vector<std::string> AtlasDifferences(const BakedAtlas& expected, const BakedAtlas& actual,
                                          int tolerance) {
    std::vector<std::string> out;
    if (expected.image.Width() != actual.image.Width() || expected.image.Height() != actual.image.Height())
        out.push_back("size " + std::to_string(expected.image.Width()) + "x" +
                      std::to_string(expected.image.Height()) + " became " +
                      std::to_string(actual.image.Width()) + "x" + std::to_string(actual.image.Height()));
    // Both maps point into the vectors of the two arguments, which must stay unchanged while the
    // maps are in use.
    std::map<std::string, const BakedSprite*> theirs;
    for (const auto& s : actual.sprites) theirs[s.name] = &s;
    std::map<std::string, const BakedSprite*> ours;
    for (const auto& s : expected.sprites) ours[s.name] = &s;
    for (const auto& s : actual.sprites)
        if (!ours.count(s.name)) out.push_back("sprite \"" + s.name + "\" is new");

    const bool sameSize =
        expected.image.Width() == actual.image.Width() && expected.image.Height() == actual.image.Height();
    for (const auto& s : expected.sprites) {
        auto it = theirs.find(s.name);
        if (it == theirs.end()) {
            out.push_back("sprite \"" + s.name + "\" is gone");
            continue;
        }
        const BakedSprite& t = *it->second;
        // A moved sprite gets one line and no further checks: its pixels lie elsewhere, so
        // comparing the same coordinates would mean nothing.
        if (!(s.rect == t.rect)) {
            out.push_back("sprite \"" + s.name + "\" moved or changed size");
            continue;
        }
        if (s.border != t.border) out.push_back("sprite \"" + s.name + "\" has another border");
        if (s.pivot != t.pivot) out.push_back("sprite \"" + s.name + "\" has another pivot");
        // The loops below are bounded by the expected image but read both at the same coordinates,
        // so a smaller actual image would be read out of range.
        if (!sameSize) continue;
        // Compare the sprite with its padding ring, which the loader's filtering reads too.
        int worst = 0;
        // The bounds are clipped to the page: x 10 with width 20 covers columns 8 to 31, while x 1
        // starts at 0.
        for (int y = std::max(0, s.rect.y - 2);
             y < std::min(expected.image.Height(), s.rect.y + s.rect.height + 2); ++y) {
            for (int x = std::max(0, s.rect.x - 2);
                 x < std::min(expected.image.Width(), s.rect.x + s.rect.width + 2); ++x) {
                const uint8_t* a = expected.image.Pixel(x, y);
                const uint8_t* b = actual.image.Pixel(x, y);
                worst = std::max(worst, std::abs(a[3] - b[3]));
                // Weighting by the larger alpha keeps a pixel that is clear in one atlas and solid
                // in the other at full weight. A colour difference of 40 at alpha 51 counts as 40
                // * 51 / 255 = 8.
                const int alpha = std::max(a[3], b[3]);
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]) * alpha / 255);
            }
        }
        // A difference equal to the tolerance still passes.
        if (worst > tolerance)
            out.push_back("sprite \"" + s.name + "\" pixels differ by up to " + std::to_string(worst));
    }
    return out;
}

}  // namespace lf::uiatlas
