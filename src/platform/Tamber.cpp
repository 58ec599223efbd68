// The SDK facade's state: tuning sources and their merge, the analytics log, flags and stored counts.
#include "platform/Tamber.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Resources.h"

namespace lf {
namespace fs = std::filesystem;

namespace {

// Kept parsed and apart from the merged tuning, because LoadTuning throws the merge away and must
// be able to apply these again after the files.
struct TuningOverride {
    std::string label;
    Json document;
};

// One instance holds everything behind the static facade. In the tuning part, tuningDir,
// overrideFile and overrides are the inputs; tuning, recordSource and sources are derived from
// them by LoadTuning. Code that changes an input must clear tuningLoaded, or lookups keep
// answering from the old merge.
struct State {
    // tuning
    fs::path tuningDir;     // empty: the shipped folder
    fs::path overrideFile;  // empty: $LUMENFALL_TUNING
    std::vector<TuningOverride> overrides;
    bool tuningLoaded = false;
    Json tuning = Json::Object();
    // Record name to the label of the last source that had it; std::less<> lets FindTuningRecord
    // search by string_view without building a string.
    std::map<std::string, std::string, std::less<>> recordSource;
    std::vector<TuningSource> sources;

    // analytics
    fs::path logPath;  // empty: default location
    // The path the stream is open on now, empty when it is closed. It is compared with the wanted
    // path at each event.
    fs::path openLogPath;
    std::ofstream log;
    fs::path failedLogPath;  // the last path that could not be opened (said once)
    std::function<double()> clock;
    Event<const AnalyticsEvent&> analyticsEvent;

    // player and run
    std::optional<std::string> cohortOverride;
    bool china = false;
    Tamber::VideoAnswer videoAnswer = Tamber::VideoAnswer::Completed;
    bool interstitialAvailable = false;
    bool initialized = false;
    bool launchCounted = false;
    Event<> initFinished;
};

// A function-local static is built on the first call, so the facade also works when used during
// another file's static initialisation.
State& S() {
    static State state;
    return state;
}

double WallClockSeconds() {
    using namespace std::chrono;
    // Cut to whole milliseconds, then divided as a double to keep the fraction: a count of 1500
    // becomes 1.5.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

// Later values win; objects merge member by member, so an override can change one field of a record
// and leave the rest of the shipped values alone.
void MergeInto(Json& target, const Json& source) {
    // Recursion ends as soon as either side is not an object. {"a":{"x":1,"y":2}} merged with
    // {"a":{"x":5}} gives {"a":{"x":5,"y":2}}, while an array is replaced whole, not joined.
    if (!target.IsObject() || !source.IsObject()) {
        target = source;
        return;
    }
    for (const JsonMember& m : source.Members()) {
        if (Json* existing = target.Find(m.key))
            MergeInto(*existing, m.value);
        else
            target.Set(m.key, m.value);
    }
}

// The document must be an object, since MergeInto would otherwise replace the whole tuning with
// it; both ways in check this first. The label goes to the whole record: if a second file changes
// one field of a record, that file is named as its source.
void AddSource(State& s, const Json& document, const std::string& label) {
    for (const JsonMember& m : document.Members()) s.recordSource.insert_or_assign(m.key, label);
    MergeInto(s.tuning, document);
    s.sources.push_back({label, document});
}

// A tuning document must be an object of records; anything else is skipped whole.
std::optional<Json> LoadTuningFile(const fs::path& file) {
    JsonError err;
    std::optional<Json> doc = Json::ParseFile(file, &err);
    if (!doc) {
        Log::Errorf("Tamber: skipping tuning file {}", err.ToString());
        return std::nullopt;
    }
    if (!doc->IsObject()) {
        Log::Errorf("Tamber: skipping tuning file {}: the document is {}, not an object of records",
                    file.string(), Json::TypeName(doc->type()));
        return std::nullopt;
    }
    return doc;
}

// Rebuilds from nothing instead of merging onto the old result, so a field deleted from a file or
// a cleared override really disappears.
void LoadTuning(State& s) {
    s.tuning = Json::Object();
    s.recordSource.clear();
    s.sources.clear();
    // Set whatever the outcome, so a missing folder is not searched for again, and warned about
    // again, at every lookup.
    s.tuningLoaded = true;

    const fs::path dir = Tamber::TuningDirectory();
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".json" && entry.is_regular_file(ec))
                files.push_back(entry.path());
        // Directory iteration has no guaranteed order, and order decides who wins: with a.json and
        // b.json setting the same field, the value from b.json stays.
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        for (const auto& file : files)
            if (auto doc = LoadTuningFile(file)) AddSource(s, *doc, file.string());
    } else {
        Log::Warningf("Tamber: no tuning folder at {}; records keep their defaults", dir.string());
    }

    // Works on a copy, so the environment's path is never stored as if it had been set, and the
    // variable is read afresh at each load. A variable set to empty text counts as unset.
    fs::path overrideFile = s.overrideFile;
    if (overrideFile.empty())
        if (const char* env = std::getenv("LUMENFALL_TUNING"); env && *env) overrideFile = env;
    if (!overrideFile.empty())
        if (auto doc = LoadTuningFile(overrideFile)) AddSource(s, *doc, overrideFile.string());

    for (const auto& o : s.overrides) AddSource(s, o.document, o.label);
}

// The tuning readers all come through here, so several setter calls in a row cost a single load at
// the next read.
const Json& TuningNow() {
    State& s = S();
    if (!s.tuningLoaded) LoadTuning(s);
    return s.tuning;
}

// The path is worked out anew for each event, so a changed log path or data folder takes effect at
// the next event without further notice.
void WriteLine(State& s, const AnalyticsEvent& event) {
    const fs::path path = Tamber::AnalyticsLogPath();
    if (path.empty()) return;
    if (path != s.openLogPath || !s.log.is_open()) {
        // The old file has to be closed first, because opening a stream that is already open
        // fails. Closing one that is not open sets its fail bit, which a successful open clears
        // again.
        s.log.close();
        s.openLogPath.clear();
        std::error_code ec;
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
        s.log.open(path, std::ios::app | std::ios::binary);
        if (!s.log) {
            // openLogPath stays empty after a failure, so each later event tries again; only the
            // message is held back, until the path changes or an open succeeds.
            if (s.failedLogPath != path)
                Log::Errorf("Tamber: cannot write analytics to {}; events are not kept", path.string());
            s.failedLogPath = path;
            s.log.close();
            return;
        }
        s.openLogPath = path;
        s.failedLogPath.clear();
    }
    // One flushed line per event: a killed game keeps every event it sent.
    s.log << event.ToJson().Dump() << '\n';
    s.log.flush();
}

// The time is taken once, so the logged line and the listeners see the same stamp.
void Record(std::string_view name, AnalyticsProperties properties, std::vector<std::string> providers) {
    State& s = S();
    AnalyticsEvent event{std::string(name), std::move(providers), std::move(properties),
                         s.clock ? s.clock() : WallClockSeconds()};
    WriteLine(s, event);
    s.analyticsEvent.Invoke(event);
}

int StoredCount(const char* key) {
    return PreferenceStore::GetInt(key, 0);
}

}  // namespace

// ---- values and events ----------------------------------------------------------------------------

Json AnalyticsValue::ToJson() const {
    return std::visit([](const auto& v) { return Json(v); }, value_);
}

std::string AnalyticsValue::ToString() const {
    if (const auto* s = std::get_if<std::string>(&value_)) return *s;
    return ToJson().Dump();
}

Json AnalyticsEvent::ToJson() const {
    Json providerList = Json::Array();
    for (const auto& p : providers) providerList.Push(Json(p));
    Json props = Json::Object();
    for (const auto& [key, value] : properties) props.Set(key, value.ToJson());
    Json out = Json::Object();
    out.Set("name", Json(name)).Set("providers", std::move(providerList)).Set("properties", std::move(props));
    out.Set("time", Json(time));
    return out;
}

// ---- advertisements ---------------------------------------------------------------------------------

void Tamber::ShowInterstitial(const std::function<void()>& callback, bool, std::string_view) {
    // Runs inside the call and without regard to IsInterstitialAvailable, so a caller must have
    // its own state ready before asking.
    if (callback) callback();
}

bool Tamber::IsInterstitialAvailable() {
    return S().interstitialAvailable;
}

void Tamber::SetInterstitialAvailable(bool available) {
    S().interstitialAvailable = available;
}

bool Tamber::IsRewardedVideoAvailable() {
    // Failed still counts as available: the video can be offered, and the failure shows only when
    // it is played.
    return S().videoAnswer != VideoAnswer::Unavailable;
}

void Tamber::ShowRewardedVideo(const std::function<void(bool)>& callback, std::string_view) {
    if (callback) callback(S().videoAnswer == VideoAnswer::Completed);
}

void Tamber::SetRewardedVideoAnswer(VideoAnswer answer) {
    S().videoAnswer = answer;
}

Tamber::VideoAnswer Tamber::RewardedVideoAnswer() {
    return S().videoAnswer;
}

void Tamber::OnRewardedVideoButtonShown(std::string_view) {}

// ---- analytics ----------------------------------------------------------------------------------------

void Tamber::OnGameStarted(int levelNumber, const AnalyticsProperties& properties) {
    // The level number is put in after the copy, so the argument wins: properties holding
    // "level_number" 9 with levelNumber 3 record 3.
    AnalyticsProperties p = properties;
    p.insert_or_assign("level_number", levelNumber);
    Record("game_started", std::move(p), {"Tamber"});
}

void Tamber::OnGameFinished(bool levelComplete, int score, int levelNumber,
                            const AnalyticsProperties& properties) {
    // Stored before the event goes out, so a listener that asks for the games played already finds
    // this one counted.
    PreferenceStore::SetInt(kGamesPlayedKey, StoredCount(kGamesPlayedKey) + 1);
    AnalyticsProperties p = properties;
    p.insert_or_assign("level_complete", levelComplete);
    p.insert_or_assign("score", score);
    p.insert_or_assign("level_number", levelNumber);
    Record("game_finished", std::move(p), {"Tamber"});
}

void Tamber::TrackCustomEvent(std::string_view name, const AnalyticsProperties& properties,
                              const std::vector<std::string>& providers) {
    Record(name, properties, providers);
}

Event<const AnalyticsEvent&>& Tamber::OnAnalyticsEvent() {
    return S().analyticsEvent;
}

void Tamber::SetAnalyticsLogPath(const fs::path& path) {
    S().logPath = path;
}

fs::path Tamber::AnalyticsLogPath() {
    const State& s = S();
    if (!s.logPath.empty()) return s.logPath;
    const fs::path dir = PreferenceStore::DataDir();
    // An empty folder must give an empty path, which WriteLine takes as "keep nothing"; joining it
    // with the name would write into the working directory.
    return dir.empty() ? fs::path() : dir / "analytics.jsonl";
}

void Tamber::SetClock(std::function<double()> clock) {
    S().clock = std::move(clock);
}

// ---- player ---------------------------------------------------------------------------------------------

std::string Tamber::GetPlayerCohort() {
    const State& s = S();
    // An override holding empty text still counts as set, and hides a stored cohort.
    if (s.cohortOverride) return *s.cohortOverride;
    return PreferenceStore::GetString(kCohortKey, "");
}

void Tamber::SetPlayerCohortOverride(std::optional<std::string> cohort) {
    S().cohortOverride = std::move(cohort);
}

bool Tamber::IsChinaEdition() {
    return S().china;
}
void Tamber::SetChinaEdition(bool china) {
    S().china = china;
}

int Tamber::GetGamesPlayedCount() {
    return StoredCount(kGamesPlayedKey);
}
int Tamber::GetAppLaunchCount() {
    return StoredCount(kAppLaunchesKey);
}

// ---- initialisation -------------------------------------------------------------------------------------

void Tamber::Initialize() {
    State& s = S();
    if (!s.launchCounted) {
        PreferenceStore::SetInt(kAppLaunchesKey, StoredCount(kAppLaunchesKey) + 1);
        s.launchCounted = true;
    }
    // Calls LoadTuning directly, not TuningNow, so the files are read again even when already
    // loaded. Tuning and flag come before the event, so listeners find both ready.
    LoadTuning(s);
    s.initialized = true;
    s.initFinished.Invoke();
}

bool Tamber::IsInitialized() {
    return S().initialized;
}

Event<>& Tamber::OnInitFinished() {
    return S().initFinished;
}

// ---- tuning -----------------------------------------------------------------------------------------------

const Json* Tamber::FindTuningRecord(std::string_view name, std::string* source) {
    const Json* record = TuningNow().Find(name);
    // The source lookup relies on TuningNow having run just above, as that fills recordSource.
    // When the record is not found, *source is left untouched.
    if (record && source) {
        const auto& sources = S().recordSource;
        auto it = sources.find(name);
        *source = it != sources.end() ? it->second : std::string();
    }
    return record;
}

const Json& Tamber::Tuning() {
    return TuningNow();
}

const std::vector<TuningSource>& Tamber::TuningSources() {
    // Called for its effect alone: it brings the sources list up to date before the reference is
    // handed out.
    TuningNow();
    return S().sources;
}

void Tamber::SetTuningDirectory(const fs::path& dir) {
    S().tuningDir = dir;
    S().tuningLoaded = false;
}

fs::path Tamber::TuningDirectory() {
    const State& s = S();
    // The shipped tuning sits in the data folder, wherever that was found (source tree or install).
    return s.tuningDir.empty() ? Resources::DataDir() / "DefaultJsons" : s.tuningDir;
}

void Tamber::SetTuningOverrideFile(const fs::path& file) {
    S().overrideFile = file;
    S().tuningLoaded = false;
}

bool Tamber::SetTuningOverride(std::string_view jsonText, std::string_view name) {
    State& s = S();
    // Numbered by the overrides held now: with two in place the next is #3. A rejected document
    // uses up no number, and clearing starts again at #1.
    const std::string label =
        name.empty() ? fmt::format("tuning override #{}", s.overrides.size() + 1) : std::string(name);
    JsonError err;
    std::optional<Json> doc = Json::Parse(jsonText, label, &err);
    if (!doc) {
        Log::Errorf("Tamber: ignoring {}", err.ToString());
        return false;
    }
    // Checked here because LoadTuning merges stored overrides without looking at their type.
    if (!doc->IsObject()) {
        Log::Errorf("Tamber: ignoring {}: the document is {}, not an object of records", label,
                    Json::TypeName(doc->type()));
        return false;
    }
    s.overrides.push_back({label, std::move(*doc)});
    s.tuningLoaded = false;
    return true;
}

void Tamber::ClearTuningOverrides() {
    S().overrides.clear();
    S().tuningLoaded = false;
}

// Loads at once instead of at the next lookup, which picks up files edited on disk; unlike
// Initialize it raises no event.
void Tamber::ReloadTuning() {
    LoadTuning(S());
}

// Leaves the PreferenceStore alone, so the stored counts and cohort survive. With launchCounted
// cleared, the next Initialize counts one more launch. A field added to State needs its line here
// too.
void Tamber::Reset() {
    State& s = S();
    s.tuningDir.clear();
    s.overrideFile.clear();
    s.overrides.clear();
    s.tuningLoaded = false;
    s.tuning = Json::Object();
    s.recordSource.clear();
    s.sources.clear();
    s.logPath.clear();
    s.log.close();
    s.openLogPath.clear();
    s.failedLogPath.clear();
    s.clock = nullptr;
    s.analyticsEvent.Clear();
    s.cohortOverride.reset();
    s.china = false;
    s.videoAnswer = VideoAnswer::Completed;
    s.interstitialAvailable = false;
    s.initialized = false;
    s.launchCounted = false;
    s.initFinished.Clear();
}

}  // namespace lf
