/*
 * Loads sprite descriptions from JSON into a list sorted by name and answers lookups by binary
 * search. Both ways of loading share one step that resets the atlas, checks the image size, skips
 * unusable sprites and works out texture coordinates. One atlas serves the whole process, created
 * on first request or put in place by a caller; a generation number moves each time, so users can
 * tell that sprites they looked up earlier are out of date.
 */
#include "platform/ui/UiAtlas.h"

#include <algorithm>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {
namespace {

std::unique_ptr<UiAtlas>& MainSlot() {
    static std::unique_ptr<UiAtlas> atlas;
    return atlas;
}
uint32_t g_generation = 1;

std::vector<std::string>& InlineNames() {
    static std::vector<std::string> names{"coin", "crown"};
    return names;
}

// Demands exactly n numbers. On failure out may be partly filled, so its contents must not be
// used.
bool ReadNumbers(const Json& j, float* out, size_t n) {
    if (!j.IsArray() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].IsNumber()) return false;
        out[i] = static_cast<float>(j[i].AsFloat());
    }
    return true;
}

}  // namespace

bool UiAtlas::LoadFile(const std::filesystem::path& jsonPath, std::string* error) {
    JsonError err;
    std::optional<Json> doc = Json::ParseFile(jsonPath, &err);
    if (!doc) {
        if (error) *error = err.ToString();
        return false;
    }
    if (!LoadDocument(*doc, jsonPath.string(), error)) return false;
    // Set only now because LoadDocument starts from a fresh atlas, which clears the path.
    // ui/atlas.json gives ui/atlas.png.
    imagePath_ = jsonPath.parent_path() / (jsonPath.stem().string() + ".png");
    return true;
}

bool UiAtlas::LoadText(std::string_view json, std::string_view fileName, std::string* error) {
    JsonError err;
    std::optional<Json> doc = Json::Parse(json, fileName, &err);
    if (!doc) {
        *this = UiAtlas{};
        if (error) *error = err.ToString();
        return false;
    }
    return LoadDocument(*doc, fileName, error);
}

bool UiAtlas::LoadDocument(const Json& doc, std::string_view fileName, std::string* error) {
    *this = UiAtlas{};
    source_ = fileName;
    float size[2];
    if (!ReadNumbers(doc["size"], size, 2) || size[0] <= 0 || size[1] <= 0) {
        if (error) *error = std::string(fileName) + ": \"size\" must be [width, height] in pixels";
        return false;
    }
    size_ = {size[0], size[1]};
    const Json& sprites = doc["sprites"];
    if (!sprites.IsObject()) {
        if (error) *error = std::string(fileName) + ": \"sprites\" must be an object of sprites by name";
        return false;
    }
    for (const JsonMember& m : sprites.Members()) {
        UiSprite s;
        s.name = m.key;
        // Border and pivot may be left out and then keep these defaults, but one that is present
        // and malformed rejects the sprite.
        float rect[4], border[4] = {0, 0, 0, 0}, pivot[2] = {0.5f, 0.5f};
        bool ok = ReadNumbers(m.value["rect"], rect, 4);
        if (ok && m.value.Contains("border")) ok = ReadNumbers(m.value["border"], border, 4);
        if (ok && m.value.Contains("pivot")) ok = ReadNumbers(m.value["pivot"], pivot, 2);
        ok = ok && rect[0] >= 0 && rect[1] >= 0 && rect[2] > 0 && rect[3] > 0 &&
             rect[0] + rect[2] <= size_.x && rect[1] + rect[3] <= size_.y;
        // Opposite borders may meet but not overlap: left 40 and right 30 do not fit a width of
        // 64.
        ok = ok && std::all_of(border, border + 4, [](float b) { return b >= 0; }) &&
             border[0] + border[2] <= rect[2] && border[1] + border[3] <= rect[3];
        if (!ok) {
            Log::Warningf("UI atlas {}: sprite \"{}\" has no usable rect/border; it is left out", fileName,
                          m.key);
            continue;
        }
        s.x = rect[0], s.y = rect[1], s.width = rect[2], s.height = rect[3];
        s.borderLeft = border[0], s.borderTop = border[1], s.borderRight = border[2],
        s.borderBottom = border[3];
        s.pivot = {pivot[0], pivot[1]};
        // In a 256 x 128 image the rect [64, 32, 64, 32] gives 0.25 to 0.5 for both u and v.
        s.u0 = s.x / size_.x, s.u1 = (s.x + s.width) / size_.x;
        s.v0 = s.y / size_.y, s.v1 = (s.y + s.height) / size_.y;
        sprites_.push_back(std::move(s));
    }
    // Find's binary search depends on this order.
    std::sort(sprites_.begin(), sprites_.end(),
              [](const UiSprite& a, const UiSprite& b) { return a.name < b.name; });
    loaded_ = true;
    return true;
}

// The pointer leads into sprites_, so it is valid only until the atlas is loaded again or
// destroyed.
const UiSprite* UiAtlas::Find(std::string_view name) const {
    auto it = std::lower_bound(sprites_.begin(), sprites_.end(), name,
                               [](const UiSprite& s, std::string_view n) { return s.name < n; });
    return it != sprites_.end() && it->name == name ? &*it : nullptr;
}

const UiSprite* UiAtlas::Resolve(std::string_view name) const {
    if (const UiSprite* s = Find(name)) return s;
    if (!loaded_ || name.empty()) return nullptr;
    // Inserting at the position found keeps reported_ sorted for the next search. Loading again
    // empties it, so a name can then be logged once more.
    auto it = std::lower_bound(reported_.begin(), reported_.end(), name);
    if (it == reported_.end() || *it != name) {
        reported_.insert(it, std::string(name));
        Log::Warningf("UI atlas {}: no sprite \"{}\"; it is drawn as a plain quad", source_, name);
    }
    return nullptr;
}

UiAtlas& UiAtlas::Main() {
    auto& slot = MainSlot();
    if (!slot) {
        // The slot is filled before loading, so a failed load leaves an empty atlas in place and
        // later calls do not try the file again.
        slot = std::make_unique<UiAtlas>();
        const char* rel = "ui/atlas.json";
        std::string error;
        if (!Resources::Exists(rel)) {
            Log::Warningf("UI atlas: {} is not in the data folder {}; images are drawn as plain quads", rel,
                          Resources::DataDir().string());
        } else if (auto path = Resources::Resolve(rel); path && !slot->LoadFile(*path, &error)) {
            Log::Errorf("UI atlas: {}; images are drawn as plain quads", error);
        }
        ++g_generation;
    }
    return *slot;
}

// Destroys the previous atlas, and with it what earlier references from Main() and sprite pointers
// led to. After a null, the next Main() loads from the data folder again.
void UiAtlas::SetMain(std::unique_ptr<UiAtlas> atlas) {
    MainSlot() = std::move(atlas);
    ++g_generation;
}

uint32_t UiAtlas::MainGeneration() {
    return g_generation;
}

// An index outside the table gives an empty name. The reference can go stale when
// SetInlineSpriteName grows the table.
const std::string& UiAtlas::InlineSpriteName(int index) {
    static const std::string none;
    auto& names = InlineNames();
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : none;
}

void UiAtlas::SetInlineSpriteName(int index, std::string name) {
    if (index < 0 || index > 255) return;
    auto& names = InlineNames();
    // Naming icon 5 in the default table grows it to six entries, with 2 to 4 left empty.
    if (names.size() <= static_cast<size_t>(index)) names.resize(static_cast<size_t>(index) + 1);
    names[static_cast<size_t>(index)] = std::move(name);
}

}  // namespace lf
