// Reads and checks the atlas manifest (see AtlasManifest.h for the format's meaning).
#include "AtlasManifest.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Json.h"

namespace lf::uiatlas {
namespace {

// Sprite names become keys the game's code looks up: keep them to one plain alphabet.
bool ValidName(const std::string& name) {
    // The length check also turns down the empty name, which all_of alone would accept.
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// A source must stay inside the manifest's folder: no absolute paths, no climbing out with "..".
bool ValidRelativePath(const std::string& text) {
    if (text.empty()) return false;
    const std::filesystem::path p(text);
    // On Windows is_absolute is not enough: "C:x" has a root name and "/x" a root directory, yet
    // neither counts as absolute there.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Compares whole path parts, so "a..b.svg" passes, while "a/../b.svg" is refused even though
    // it would end up inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Reads exactly count integers, each from lo to hi inclusive. On failure out may be partly filled,
// so callers must not use it.
bool ReadIntList(const Json& j, size_t count, int lo, int hi, int* out) {
    if (!j.IsArray() || j.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const int64_t* v = j[i].GetInt();
        // The range is checked on the 64-bit value before narrowing; otherwise 4294967297 could
        // wrap to 1 and pass.
        if (!v || *v < lo || *v > hi) return false;
        out[i] = static_cast<int>(*v);
    }
    return true;
}

// Labels an entry for error messages. The index counts from 0, and the name is added only when it
// is a string, since this also runs on entries whose name was rejected.
std::string Describe(size_t index, const Json& entry) {
    std::string out = "sprite " + std::to_string(index);
    if (const std::string* n = entry["name"].GetString()) out += " \"" + *n + "\"";
    return out;
}

// Checks one entry; returns an empty string when it is sound, else what is wrong with it.
std::string ReadSprite(const Json& entry, SpriteSpec& s) {
    if (!entry.IsObject()) return "must be an object";
    // Unknown members are errors so that a misspelt optional one, such as "paddin", is reported
    // instead of quietly leaving the default in force. A new member has to be added here as well
    // as read below.
    static const std::set<std::string> kKnown = {"name", "svg", "icon", "size", "border", "padding", "pivot"};
    for (const auto& m : entry.Members())
        if (!kKnown.count(m.key)) return "unknown member \"" + m.key + "\"";

    const std::string* name = entry["name"].GetString();
    if (!name) return "needs a \"name\" string";
    if (!ValidName(*name)) return "name must be 1-64 characters of a-z, 0-9 and _";
    s.name = *name;

    const Json* svg = entry.Find("svg");
    const Json* icon = entry.Find("icon");
    // The two tests are equal when both members are present or both are absent, and either case is
    // refused.
    if ((svg != nullptr) == (icon != nullptr)) return "needs exactly one of \"svg\" and \"icon\"";
    if (svg) {
        if (!svg->IsString() || !ValidRelativePath(svg->AsString()))
            return "\"svg\" must be a path inside the manifest's folder";
        s.svg = svg->AsString();
    } else {
        // An empty name must be refused because IsIcon() tells icons from SVG sprites by this
        // string alone.
        if (!icon->IsString() || icon->AsString().empty()) return "\"icon\" must be a codepoint name";
        s.icon = icon->AsString();
    }

    int size[2];
    if (!ReadIntList(entry["size"], 2, 1, kMaxAtlasSide, size))
        return "\"size\" must be [width, height], whole pixels from 1 to " + std::to_string(kMaxAtlasSide);
    s.width = size[0];
    s.height = size[1];

    // Has to follow the size, which the middle check uses. In a sprite 32 wide, left 16 and right
    // 16 are refused, while 16 and 15 leave one column to stretch.
    if (const Json* b = entry.Find("border")) {
        if (!ReadIntList(*b, 4, 0, kMaxAtlasSide, s.border.data()))
            return "\"border\" must be [left, top, right, bottom], whole pixels of 0 or more";
        // A nine-slice needs a middle to stretch, or its corners overlap.
        if (s.border[0] + s.border[2] >= s.width || s.border[1] + s.border[3] >= s.height)
            return "\"border\" leaves no middle to stretch in a " + std::to_string(s.width) + "x" +
                   std::to_string(s.height) + " sprite";
    }
    // Replaces the manifest-wide default that ParseAtlasManifest put into s before the call.
    if (const Json* p = entry.Find("padding")) {
        const int64_t* v = p->GetInt();
        if (!v || *v < 0 || *v > 16) return "\"padding\" must be 0 to 16 pixels";
        s.padding = static_cast<int>(*v);
    }
    if (const Json* p = entry.Find("pivot")) {
        if (!p->IsArray() || p->size() != 2 || !(*p)[0].IsNumber() || !(*p)[1].IsNumber())
            return "\"pivot\" must be [x, y]";
        s.pivot = {(*p)[0].AsFloat(), (*p)[1].AsFloat()};
        if (s.pivot[0] < 0 || s.pivot[0] > 1 || s.pivot[1] < 0 || s.pivot[1] > 1)
            return "\"pivot\" must lie within [0, 1]";
    }
    return {};
}

}  // namespace

// Stops at the first fault and returns no partial manifest. The manifest-wide settings are read
// before the sprites because each sprite's padding and fit check depend on them.
std::optional<AtlasManifest> ParseAtlasManifest(std::string_view text, std::string_view fileName,
                                                std::string* error) {
    auto fail = [&](const std::string& message) -> std::optional<AtlasManifest> {
        if (error) *error = std::string(fileName) + ": " + message;
        return std::nullopt;
    };
    JsonError jerr;
    auto doc = Json::Parse(text, fileName, &jerr);
    if (!doc) {
        // Used without the prefix from fail, as the parser was itself given fileName.
        if (error) *error = jerr.ToString();
        return std::nullopt;
    }
    if (!doc->IsObject()) return fail("the manifest must be an object");

    AtlasManifest m;
    // Optional: without it the limit stays at kMaxAtlasSide.
    if (const Json* max = doc->Find("maxSize")) {
        const int64_t* v = max->GetInt();
        if (!v || *v < 16 || *v > kMaxAtlasSide)
            return fail("\"maxSize\" must be a whole number from 16 to " + std::to_string(kMaxAtlasSide));
        m.maxSize = static_cast<int>(*v);
    }
    int defaultPadding = 2;
    if (const Json* pad = doc->Find("padding")) {
        const int64_t* v = pad->GetInt();
        if (!v || *v < 0 || *v > 16) return fail("\"padding\" must be 0 to 16 pixels");
        defaultPadding = static_cast<int>(*v);
    }
    const Json* sprites = doc->Find("sprites");
    if (!sprites || !sprites->IsArray() || sprites->empty())
        return fail("needs a non-empty \"sprites\" array");

    std::set<std::string> seen;
    for (size_t i = 0; i < sprites->size(); ++i) {
        const Json& entry = (*sprites)[i];
        SpriteSpec s;
        // Must be set before ReadSprite, which overwrites it only when the entry has a padding of
        // its own.
        s.padding = defaultPadding;
        if (std::string why = ReadSprite(entry, s); !why.empty())
            return fail(Describe(i, entry) + ": " + why);
        // insert reports false for a name already present. Names are the keys of atlas.json, so
        // two sprites cannot share one.
        if (!seen.insert(s.name).second)
            return fail(Describe(i, entry) + ": the name is used by an earlier sprite");
        // Padding counts on both sides: with padding 2, a 2048 px atlas takes a sprite of at most
        // 2044 px. This tests each sprite alone; whether all of them fit together is settled by
        // PackSprites.
        if (s.width + 2 * s.padding > m.maxSize || s.height + 2 * s.padding > m.maxSize)
            return fail(Describe(i, entry) + ": does not fit a " + std::to_string(m.maxSize) + " px atlas");
        m.sprites.push_back(std::move(s));
    }
    return m;
}

}  // namespace lf::uiatlas
