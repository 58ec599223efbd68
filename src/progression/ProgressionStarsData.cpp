// The stars record: load, check, save and the section sums.
#include "progression/ProgressionStarsData.h"

#include <algorithm>

#include "platform/Json.h"
#include "platform/Log.h"
#include "services/PrefsKeys.h"
#include "services/tuning/ProgressionStarsConfig.h"

namespace lf {

// A progress of 12 gives twelve entries, levels 0 to 11, each with 3 stars. Level 12 is unlocked
// but has no entry, so GetStarsForLevel returns 0 for it.
ProgressionStarsData ProgressionStarsData::Fresh(int levelProgress, const ProgressionStarsConfig& config) {
    ProgressionStarsData data;
    const int progress = std::clamp(levelProgress, 0, kMaxRecordedLevel);
    data.nbStarsForLevel.assign(static_cast<size_t>(progress), kMaxStars);
    data.lastUnlockedLevel = progress;
    data.currentSectionStartLevel = config.GetLevelsSectionBounds(progress + 1).first;
    return data;
}

ProgressionStarsData ProgressionStarsData::Load(int levelProgress, const ProgressionStarsConfig& config) {
    const std::string text = PrefsKeys::ProgressionStarsData.Get();
    if (!text.empty()) {
        std::string why;
        // The record is taken whole or not at all: no field of a rejected text is carried over to
        // the fresh one.
        if (auto data = FromJson(text, &why)) return *data;
        Log::Warningf("The saved stars record cannot be used ({}); a new one is made from the level progress",
                      why);
    }
    ProgressionStarsData data = Fresh(levelProgress, config);
    // Saving here replaces an unusable text at once, so the next load reads this record instead of
    // building another from a later progress.
    data.Save();
    return data;
}

void ProgressionStarsData::Save() const {
    PrefsKeys::ProgressionStarsData.Set(ToJson());
}

int ProgressionStarsData::GetStarsForLevel(int level) const {
    if (level < 0 || level >= static_cast<int>(nbStarsForLevel.size())) return 0;
    return nbStarsForLevel[static_cast<size_t>(level)];
}

// Level kMaxRecordedLevel itself is still accepted, so the list can hold 100001 entries, counting
// level 0.
void ProgressionStarsData::SetStarsForLevel(int level, int nbStars) {
    if (level < 0 || level > kMaxRecordedLevel) {
        Log::Warningf("Stars for level {} are not recorded: the level is out of range", level);
        return;
    }
    // Levels skipped on the way get 0 stars: with five entries, recording level 8 grows the list
    // to nine, and levels 5 to 7 read as 0.
    if (static_cast<int>(nbStarsForLevel.size()) <= level)
        nbStarsForLevel.resize(static_cast<size_t>(level) + 1, 0);
    int& stars = nbStarsForLevel[static_cast<size_t>(level)];
    // The new value is clamped before it is compared, so 5 counts as 3, and a 1 over a stored 2
    // leaves the 2.
    stars = std::max(stars, std::clamp(nbStars, 0, kMaxStars));
    Save();
}

int ProgressionStarsData::StarsAmountForSection(int currentLevel,
                                                const ProgressionStarsConfig& config) const {
    // The range is half open: bounds of 10 and 20 add up levels 10 to 19, at most 30 stars. Levels
    // without an entry add 0.
    const auto [first, lock] = config.GetLevelsSectionBounds(currentLevel);
    int sum = 0;
    for (int level = first; level < lock; ++level) sum += GetStarsForLevel(level);
    return sum;
}

void ProgressionStarsData::AdjustWithLevelProgressIfNeeded(int levelProgress,
                                                           const ProgressionStarsConfig& config) {
    if (lastUnlockedLevel < levelProgress) {
        lastUnlockedLevel = levelProgress;
        Save();
    }
    // Suppose level 9 is in a section starting at 0, and levels 10 and 11 in one starting at 10.
    // At progress 10 a stored start of 0 equals previous and stays. At progress 11 both lookups
    // give 10, so the start moves on to 10. A start that matches neither lookup is also set to
    // current.
    const int previous = config.GetLevelsSectionBounds(levelProgress - 1).first;
    const int current = config.GetLevelsSectionBounds(levelProgress).first;
    // A player who has just reached a lock stays in the old section until unlocking it.
    if (currentSectionStartLevel == previous) return;
    if (currentSectionStartLevel != current) {
        currentSectionStartLevel = current;
        Save();
    }
}

void ProgressionStarsData::RaiseLastUnlockedLevel(int level) {
    if (lastUnlockedLevel >= level) return;
    lastUnlockedLevel = level;
    Save();
}

// The three member names must stay the same as those FromJson looks up; a renamed one makes every
// saved record fail there, and Load then builds a fresh one.
std::string ProgressionStarsData::ToJson() const {
    Json stars = Json::Array();
    for (int s : nbStarsForLevel) stars.Push(Json(s));
    return Json::FromMembers({{"lastUnlockedLevel", Json(lastUnlockedLevel)},
                              {"currentSectionStartLevel", Json(currentSectionStartLevel)},
                              {"nbStarsForLevel", stars}})
        .Dump();
}

// A wrong shape fails the whole text, while a wrong number is only clamped. The caller may pass a
// null why when the reason does not matter.
std::optional<ProgressionStarsData> ProgressionStarsData::FromJson(std::string_view text, std::string* why) {
    auto fail = [&](std::string message) -> std::optional<ProgressionStarsData> {
        if (why) *why = std::move(message);
        return std::nullopt;
    };
    JsonError error;
    std::optional<Json> doc = Json::Parse(text, PROGRESSION_STARS_DATA_KEY, &error);
    if (!doc) return fail(error.ToString());
    if (!doc->IsObject()) return fail("it is not a JSON object");
    const Json* last = doc->Find("lastUnlockedLevel");
    const Json* section = doc->Find("currentSectionStartLevel");
    const Json* stars = doc->Find("nbStarsForLevel");
    if (!last || !last->IsInt()) return fail("\"lastUnlockedLevel\" is not an integer");
    if (!section || !section->IsInt()) return fail("\"currentSectionStartLevel\" is not an integer");
    if (!stars || !stars->IsArray()) return fail("\"nbStarsForLevel\" is not an array");

    ProgressionStarsData data;
    // Numbers out of range are brought back into it: a negative level is level 0, stars stay 0..3.
    auto level = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, kMaxRecordedLevel)); };
    // The clamp works on 64 bits before the cast to int, so a stored 5000000000 becomes 100000 and
    // does not wrap to an unrelated level.
    data.lastUnlockedLevel = level(last->AsInt());
    data.currentSectionStartLevel = level(section->AsInt());
    // The + 1 makes room for level 0. Entries past the limit are dropped without being looked at,
    // so they cannot make the record fail.
    const size_t count = std::min<size_t>(stars->size(), static_cast<size_t>(kMaxRecordedLevel) + 1);
    data.nbStarsForLevel.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Json& s = (*stars)[i];
        // A single entry of another type rejects the record, since skipping it would shift the
        // stars of all later levels by one.
        if (!s.IsInt()) return fail("\"nbStarsForLevel\" holds something other than whole numbers");
        data.nbStarsForLevel.push_back(static_cast<int>(std::clamp<int64_t>(s.AsInt(), 0, kMaxStars)));
    }
    return data;
}

}  // namespace lf
