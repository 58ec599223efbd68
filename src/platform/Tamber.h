// The facade of the publisher's advertising and analytics SDK, answering as this edition of the game
// does: no full-screen advertisements, rewarded videos always available and always completed at once,
// banners, cross promotion and the privacy banner without visible effect.
//
// What it really does: it keeps analytics (one JSON line per event in analytics.jsonl in the data
// folder, and an Event for the simulator), serves the tuning records (shipped default JSON merged with
// local overrides), keeps the SDK's stored counts of games played and app launches in the
// PreferenceStore, and tells its subscribers when it has initialised. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Event.h"
#include "platform/Json.h"

namespace lf {

// One analytics property value: text, integer, float or flag. Built implicitly from any of those, so
// {{"level_number", 3}, {"rv_watched", true}, {"multiplier_value", 2.5f}} reads as it should.
class AnalyticsValue {
public:
    using Variant = std::variant<std::string, int, float, bool>;

    AnalyticsValue() = default;
    AnalyticsValue(std::string s) : value_(std::move(s)) {}
    AnalyticsValue(std::string_view s) : value_(std::string(s)) {}
    AnalyticsValue(const char* s) : value_(std::string(s ? s : "")) {}
    AnalyticsValue(bool b) : value_(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) AnalyticsValue(T v)
        : value_(static_cast<int>(v)) {}
    AnalyticsValue(float f) : value_(f) {}
    AnalyticsValue(double d) : value_(static_cast<float>(d)) {}

    const Variant& Value() const { return value_; }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsInt() const { return std::holds_alternative<int>(value_); }
    bool IsFloat() const { return std::holds_alternative<float>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    Json ToJson() const;
    std::string ToString() const;  // as the JSON line shows it, strings without quotes

    friend bool operator==(const AnalyticsValue&, const AnalyticsValue&) = default;

private:
    Variant value_{std::string()};
};

using AnalyticsProperties = std::map<std::string, AnalyticsValue, std::less<>>;

// One analytics event as the SDK received it.
struct AnalyticsEvent {
    std::string name;
    std::vector<std::string> providers;  // the services it is addressed to, in order
    AnalyticsProperties properties;
    double time = 0;  // seconds since 1970 by the SDK's clock (SetClock)

    Json ToJson() const;  // {"name", "providers", "properties", "time"}
};

// The record name GetItemOrDefault looks up for a type: its `static constexpr const char* kRecordName`
// (for example "MultiplyArmyConfig"). A type that cannot carry the member specialises this trait.
// One tuning source as it was read, before the merge: the file name (or the override's label) and its
// document, an object of records.
struct TuningSource {
    std::string label;
    Json document;
};

template <class T>
struct TuningRecordName {
    static constexpr const char* value = T::kRecordName;
};

class Tamber {
public:
    // ---- advertisements: this edition's answers ------------------------------------------------------
    static void ShowBanner() {}
    static bool IsInterstitialAvailable();
    // Tests: full-screen advertisements can be made available (they close at once when shown).
    static void SetInterstitialAvailable(bool available);
    // The callback runs when the advertisement closes; no advertisement is shown, so it runs at once.
    static void ShowInterstitial(const std::function<void()>& callback, bool ignoreConditions,
                                 std::string_view placement);
    static bool IsRewardedVideoAvailable();
    // Calls back at once with completed = true.
    static void ShowRewardedVideo(const std::function<void(bool completed)>& callback,
                                  std::string_view placement);
    // What rewarded videos do (this edition: always there, always watched to the end). Tests and the
    // simulator set another answer to reach the paths of a video that fails or that is not there; a video
    // that fails still calls back at once, with completed = false.
    enum class VideoAnswer { Completed, Failed, Unavailable };
    static void SetRewardedVideoAnswer(VideoAnswer answer);
    static VideoAnswer RewardedVideoAnswer();
    static void OnRewardedVideoButtonShown(std::string_view placement);
    static void ShowCrossPromo() {}
    static void HideCrossPromo() {}
    static void ShowGDPRBanner() {}

    // ---- analytics ----------------------------------------------------------------------------------
    // A level began: event "game_started" with "level_number" and the given properties.
    static void OnGameStarted(int levelNumber, const AnalyticsProperties& properties = {});
    // A level ended (won or lost): counts one more game played, then event "game_finished" with
    // "level_complete", "score", "level_number" and the given properties. A level left before its end is
    // not a game played.
    static void OnGameFinished(bool levelComplete, int score, int levelNumber,
                               const AnalyticsProperties& properties = {});
    static void TrackCustomEvent(std::string_view name, const AnalyticsProperties& properties,
                                 const std::vector<std::string>& providers = {});
    // Raised for every event above, after it was logged (the simulator forwards them to its output).
    static Event<const AnalyticsEvent&>& OnAnalyticsEvent();
    // Where events are appended. Empty (the default): analytics.jsonl in the PreferenceStore's data
    // folder, or nowhere while the store is in memory.
    static void SetAnalyticsLogPath(const std::filesystem::path& path);
    static std::filesystem::path AnalyticsLogPath();  // the file events go to now; empty for none
    // The clock that stamps events (seconds since 1970); null restores the wall clock.
    static void SetClock(std::function<double()> clock);

    // ---- player ---------------------------------------------------------------------------------------
    // The A/B cohort name, empty for none: the override when set, else the stored "TamberCohort".
    static std::string GetPlayerCohort();
    static void SetPlayerCohortOverride(std::optional<std::string> cohort);
    static bool IsChinaEdition();
    static void SetChinaEdition(bool china);
    // The stored counts, kept across runs in the PreferenceStore.
    static int GetGamesPlayedCount();  // levels finished ("TamberGamesPlayed")
    static int GetAppLaunchCount();    // runs that initialised the SDK ("TamberAppLaunches")

    static constexpr const char* kCohortKey = "TamberCohort";
    static constexpr const char* kGamesPlayedKey = "TamberGamesPlayed";
    static constexpr const char* kAppLaunchesKey = "TamberAppLaunches";

    // ---- initialisation -------------------------------------------------------------------------------
    // Counts the app launch (once per run), loads the tuning, marks the SDK initialised and raises
    // OnInitFinished. Calling it again reloads the tuning and raises the event again, as a late
    // notification of the real SDK would.
    static void Initialize();
    static bool IsInitialized();
    static Event<>& OnInitFinished();

    // ---- tuning records -------------------------------------------------------------------------------
    // The record named TuningRecordName<T> from the tuning, read over a default-constructed T: records and
    // fields the tuning lacks keep their constructor defaults. T declares its fields with Visit (Json.h).
    template <class T>
    static T GetItemOrDefault() {
        T item{};
        std::string source;
        if (const Json* record = FindTuningRecord(TuningRecordName<T>::value, &source))
            JsonReadRecord(*record, item, source);
        return item;
    }
    // The merged tuning record of that name, or null; *source names the file that gave it last. The
    // pointer holds until the tuning sources change (any Set…/Clear…/Reload call or Initialize).
    static const Json* FindTuningRecord(std::string_view name, std::string* source = nullptr);
    // The whole merged tuning, one member per record.
    static const Json& Tuning();
    // Every source that went into the merge, in merge order (a typo is found in the file that has it).
    static const std::vector<TuningSource>& TuningSources();

    // Tuning sources, merged in this order (later ones win member by member; objects merge, other values
    // replace): every *.json in the tuning folder in file-name order, then the override file, then the
    // in-memory overrides in the order they were given. A file that cannot be read or parsed is logged
    // with its name and position and skipped.
    static void SetTuningDirectory(const std::filesystem::path& dir);  // empty: the shipped DefaultJsons
    static std::filesystem::path TuningDirectory();
    static void SetTuningOverrideFile(const std::filesystem::path& file);  // empty: $LUMENFALL_TUNING
    // Adds an override document (the simulator's --tuning flag, tests). False when it does not parse.
    // label names it in messages (the file it came from); empty: "tuning override #N".
    static bool SetTuningOverride(std::string_view jsonText, std::string_view label = {});
    static void ClearTuningOverrides();
    static void ReloadTuning();

    // Back to the state of a fresh run: flags, overrides, paths, clock, listeners, initialisation.
    static void Reset();
};

}  // namespace lf
