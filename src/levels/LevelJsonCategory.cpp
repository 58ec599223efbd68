// Level catalogues: loading from data files, remote reordering, wrap-around, shuffle pool and the cohort
// rule.
#include "levels/LevelJsonCategory.h"

#include "levels/ShuffleLevelJsonCategory.h"

#include <cctype>
#include <charconv>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/Tamber.h"
#include "services/Tuning.h"
#include "services/tuning/LevelOrderConfig.h"
#include "services/tuning/LevelOrderRs.h"

namespace lf {

// ---- documents ------------------------------------------------------------------------------------------

const std::string& LevelDocument::Text() const {
    // The flag goes up before the read, so a file that cannot be read is tried once and its text
    // then stays empty for this document. A document built with its text starts with the flag set
    // and never goes to the resources.
    if (!loaded_) {
        loaded_ = true;
        if (auto text = Resources::LoadText(RelativePath())) text_ = std::move(*text);
    }
    return text_;
}

namespace {

// Parses a whole string as a decimal int, allowing surrounding white space (" 3" reads as 3).
std::optional<int> ParseInt(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // Nothing left after trimming gives no number, which is how Reorder passes over the middle
    // part of "1,,2".
    if (s.empty()) return std::nullopt;
    // std::from_chars accepts a leading minus but not a plus, so the plus is taken off by hand.
    if (s.front() == '+') s.remove_prefix(1);
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both tests are needed: ec catches text without digits and values too large for an int, while
    // the pointer test refuses trailing characters, as in "3x", where parsing stops at the x.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part. The parts
// are views into s, so the caller's text must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(sep, start);
        parts.push_back(
            s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// The catalogue file as written on disk.
struct CatalogueFile {
    int onBoardingLevelCount = 0;
    std::vector<std::string> levelDatas;
    std::vector<std::string> battleModeLevelDatas;
    std::vector<std::string> shuffleLevelDatas;
    std::string debugLevel;

    template <class V>
    void Visit(V& v) {
        v("onBoardingLevelCount", onBoardingLevelCount);
        v("levelDatas", levelDatas);
        v("battleModeLevelDatas", battleModeLevelDatas);
        v("shuffleLevelDatas", shuffleLevelDatas);
        v("debugLevel", debugLevel);
    }
};

// Makes one document per name, in the same order. Only the existence of each file is checked here;
// its text waits for the first call of Text().
std::vector<LevelDocumentPtr> MakeDocuments(const std::vector<std::string>& names,
                                            std::string_view catalogue) {
    std::vector<LevelDocumentPtr> docs;
    docs.reserve(names.size());
    for (const auto& n : names) {
        auto doc = std::make_shared<const LevelDocument>(n);
        if (!Resources::Exists(doc->RelativePath()))
            Log::Errorf("Level catalogue {}: level file {} does not exist", catalogue, doc->RelativePath());
        docs.push_back(std::move(doc));
    }
    return docs;
}

}  // namespace

std::shared_ptr<LevelJsonCategory> LevelJsonCategory::LoadFile(std::string_view relPath) {
    JsonError err;
    auto json = Resources::LoadJson(relPath, &err);
    if (!json) {
        Log::Errorf("Level catalogue cannot be read: {}", err.ToString());
        return nullptr;
    }
    // Valid JSON may still be an array or a plain number, which has no members to fill the record
    // from.
    if (!json->IsObject()) {
        Log::Errorf("Level catalogue {} is not a JSON object", relPath);
        return nullptr;
    }
    CatalogueFile file;
    JsonReadRecord(*json, file, relPath);
    std::shared_ptr<LevelJsonCategory> category;
    // The presence of the member decides, not its contents: an empty "shuffleLevelDatas" list
    // still makes a ShuffleLevelJsonCategory.
    if (json->Contains("shuffleLevelDatas")) {
        auto shuffle = std::make_shared<ShuffleLevelJsonCategory>();
        shuffle->_shuffleLevelDatas = MakeDocuments(file.shuffleLevelDatas, relPath);
        // The current list starts as a copy of the full one. The copy holds the same document
        // objects, so a text read through one list is there for the other.
        shuffle->_currentShuffleLevelDatas = shuffle->_shuffleLevelDatas;
        category = shuffle;
    } else {
        category = std::make_shared<LevelJsonCategory>();
    }
    category->name = std::string(relPath);
    category->_onBoardingLevelCount = file.onBoardingLevelCount;
    category->_levelDatas = MakeDocuments(file.levelDatas, relPath);
    category->_battleModeLevelDatas = MakeDocuments(file.battleModeLevelDatas, relPath);
    // Without a name the pointer stays null. Unlike the listed levels, this document is not
    // checked for existence.
    if (!file.debugLevel.empty())
        category->debugLevel = std::make_shared<const LevelDocument>(file.debugLevel);
    // An empty campaign is still a usable catalogue: the campaign look-ups return null for it and
    // battle documents can be drawn as usual.
    if (category->_levelDatas.empty()) Log::Warningf("Level catalogue {} lists no campaign level", relPath);
    return category;
}

// ---- reordering -------------------------------------------------------------------------------------------

std::vector<LevelDocumentPtr> LevelJsonCategory::Reorder(const std::vector<LevelDocumentPtr>& levels,
                                                         const LevelOrderConfig& config,
                                                         const LevelOrderRs* rs) {
    const int count = static_cast<int>(levels.size());
    // An enabled config takes precedence: every path in this branch returns, so rs is not looked
    // at even when the order text is blank.
    if (config.IsEnabled) {
        // Blank text means no order was given and keeps the full list. Text that is not blank but
        // names no valid position, such as "x", gives an empty list instead.
        if (IsBlank(config.OrderedLevels)) return levels;
        std::vector<LevelDocumentPtr> ordered;
        // The result holds just the named levels, repeats included. With three levels, "3,1,1,9"
        // gives the third, the first and the first again; 9 is out of range and the second level
        // is left out.
        for (std::string_view part : Split(config.OrderedLevels, ',')) {
            std::optional<int> n = ParseInt(part);
            if (!n) continue;  // parts that do not parse are ignored
            // One-based in the tuning; a wrapped-around int stays out of range and is skipped.
            const long long pos = static_cast<long long>(*n) - 1;
            if (pos < 0 || pos >= count) continue;
            ordered.push_back(levels[static_cast<size_t>(pos)]);
        }
        return ordered;
    }
    // This form replaces entries in place, so the list keeps its length. Its numbers count from
    // zero, unlike the one-based numbers of the config above.
    std::vector<LevelDocumentPtr> copy = levels;
    if (rs) {
        for (const std::string& entry : rs->levelOrder) {
            auto parts = Split(entry, '=');
            // An entry without "=" splits into one part and "1=2=3" into three, so both are passed
            // over.
            if (parts.size() != 2) continue;  // not "a=b": skipped
            std::optional<int> a = ParseInt(parts[0]);
            std::optional<int> b = ParseInt(parts[1]);
            if (!a || !b) continue;
            if (*a < 0 || *a >= count || *b < 0 || *b >= count || *a == *b) continue;
            // Read from the unchanged list, so "0=1" and "1=0" swap the two levels.
            copy[static_cast<size_t>(*a)] = levels[static_cast<size_t>(*b)];
        }
    }
    return copy;
}

const std::vector<LevelDocumentPtr>& LevelJsonCategory::LevelDatasReorder() const {
    // An empty cache means "not computed yet", so a result that is itself empty is worked out
    // again on each call. Callers get a reference to the cache, and ClearReorderCache empties the
    // list they are holding.
    if (!_levelDatasReorder.empty()) return _levelDatasReorder;
    // The publisher bridge's resource holder refreshes this record from the SDK on every read; the SDK
    // lookup gives the same record here.
    const LevelOrderRs rs = Tamber::GetItemOrDefault<LevelOrderRs>();
    // The order is built from _levelDatas as it is now; a later change to that list does not show
    // until the cache is cleared.
    _levelDatasReorder = Reorder(_levelDatas, RemoteConfigLoader::Get<LevelOrderConfig>(), &rs);
    return _levelDatasReorder;
}

// ---- queries ----------------------------------------------------------------------------------------------

LevelDocumentPtr LevelJsonCategory::GetCurrentLevelData(int levelProgress, EGameMode mode) const {
    // Battle mode takes neither the level number nor the remote order into account.
    if (mode == EGameMode::BATTLE) return GetBattleModeLevel();
    const auto& list = LevelDatasReorder();
    // Also keeps the remainder below from dividing by zero.
    if (list.empty()) return nullptr;
    // Remainder with the sign of the dividend: a level below the onboarding count gives a negative index.
    const int i = (levelProgress - _onBoardingLevelCount) % static_cast<int>(list.size());
    // With an onboarding count of 1 and three levels, level 1 gives index 0, level 4 wraps round
    // to 0 again, and level 0 gives -1 and so no document.
    if (i < 0) return nullptr;
    return list[static_cast<size_t>(i)];
}

LevelDocumentPtr LevelJsonCategory::GetLevelDataByLevelIndex(int index) const {
    const auto& list = LevelDatasReorder();
    if (list.empty()) return nullptr;
    const int n = static_cast<int>(list.size());
    // A negative index (a daily challenge number of 0) wraps to the end instead of reading before the list.
    const int i = ((index % n) + n) % n;
    // With three levels, index -1 has remainder -1, becomes 2 after adding n and picks the last
    // level; index 5 also ends at 2, as the second remainder takes off the added n.
    return list[static_cast<size_t>(i)];
}

LevelDocumentPtr LevelJsonCategory::GetBattleModeLevel() const {
    if (_battleModeLevelDatas.empty()) return nullptr;
    // The result is used as an index without a check, so this relies on Range leaving out its
    // upper bound: a pool of three must give 0 to 2.
    const int i = Random::Range(0, static_cast<int>(_battleModeLevelDatas.size()));
    return _battleModeLevelDatas[static_cast<size_t>(i)];
}

}  // namespace lf
