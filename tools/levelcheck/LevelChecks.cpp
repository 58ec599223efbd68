// Level content checks (see LevelChecks.h).
#include "LevelChecks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "app/sim/SimRun.h"
#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelCohortCategory.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "progression/GameManager.h"
#include "services/Tuning.h"
#include "services/tuning/GoldenTowerConfig.h"

namespace lf {

namespace {

// The golden tower ring's outer edge: buildings stand inside it.
constexpr float kRingHalfX = 7.5f, kRingMinZ = -9.0f, kRingMaxZ = 12.0f;
// A squared distance, 5 * 5, so that CheckLayout can compare it without taking a root.
constexpr float kTowerClearanceSq = 25.0f;
constexpr int kSceneFrames = 4;  // the loader builds on frame 0, buildings register on frame 1

std::string Pos(const Vector3& p) {
    return fmt::format("({}, {})", p.x, p.z);
}

// Works on its own copy, so sorting leaves the caller's order alone. An even count averages the
// two middle values: {4, 1, 3, 2} gives (2 + 3) * 0.5 = 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

}  // namespace

// Half a footprint on each side belongs to the two buildings and one whole footprint is the ground
// between them, which adds up to two footprints from centre to centre.
float MinBuildingSpacing() {
    return 2.0f * BattlePrefabs::kFootprint;
}

// Gathers all broken rules instead of stopping at the first. The first loop must stay first: the
// bot rules further down look up the ids and teams it collects. Entry i of buildings_pos is the
// position of entry i of buildings.
std::vector<LevelIssue> CheckLayout(const LevelLayout& layout, const std::string& file) {
    std::vector<LevelIssue> issues;
    auto add = [&](const char* rule, std::string detail) {
        issues.push_back({file, rule, std::move(detail)});
    };
    const auto& bs = layout.buildings;
    const auto& pos = layout.buildings_pos;

    std::map<int, int> idCount;
    std::set<int> ids, teamsWithBuildings;
    for (size_t i = 0; i < bs.size(); ++i) {
        const auto& b = bs[i];
        // Compares with exactly 2 so that an id used three or more times is still reported once.
        if (++idCount[b.id] == 2)
            add("ids-unique", fmt::format("id {} is used by more than one building", b.id));
        if (b.id == 999) add("id-reserved", fmt::format("buildings[{}] uses id 999, the golden tower's", i));
        ids.insert(b.id);
        // Team 0 stays out of the set, so its buildings call for no bot, and a bot given team 0 is
        // reported as owning no building.
        if (b.team != 0) teamsWithBuildings.insert(b.team);
        // A building may start full (startScore equal to maxScore), but a maxScore of 0 is
        // rejected even when startScore is 0 as well.
        if (b.startScore < 0 || b.maxScore <= 0 || b.startScore > b.maxScore)
            add("scores", fmt::format("buildings[{}] (id {}): startScore {} and maxScore {} do not fit", i,
                                      b.id, b.startScore, b.maxScore));
    }
    if (!teamsWithBuildings.count(1)) add("player-building", "no building belongs to the player (team 1)");

    const float spacing = MinBuildingSpacing();
    // Stops at the shorter of the two lists, so a building without a position is not measured and
    // no index runs past the end.
    for (size_t i = 0; i < bs.size() && i < pos.size(); ++i) {
        const Vector3& p = pos[i];
        if (std::fabs(p.x) > kRingHalfX || p.z < kRingMinZ || p.z > kRingMaxZ)
            add("inside-ring",
                fmt::format("building id {} at {} stands outside the golden tower's ring", bs[i].id, Pos(p)));
        // Looking only at earlier buildings visits each pair once and never compares a building
        // with itself.
        for (size_t j = 0; j < i; ++j) {
            const float dx = p.x - pos[j].x, dz = p.z - pos[j].z;
            // Strictly less: two buildings exactly the spacing apart pass.
            if (std::sqrt(dx * dx + dz * dz) < spacing)
                add("spacing", fmt::format("buildings id {} at {} and id {} at {} are closer than {}",
                                           bs[j].id, Pos(pos[j]), bs[i].id, Pos(p), spacing));
        }
    }

    // A wall box (unit cube scaled, turned about its centre) must leave every building's footprint free.
    const float half = BattlePrefabs::kFootprint * 0.5f;
    // The three wall arrays run in parallel; the shortest one sets the count, so each wall looked
    // at has a position, a rotation and a scale.
    const size_t walls =
        std::min({layout.obstacles_pos.size(), layout.obstacles_rot.size(), layout.obstacles_scale.size()});
    for (size_t w = 0; w < walls; ++w) {
        // Undoing the wall's rotation brings a building's offset into the wall's own axes, where
        // the box is no longer turned and each axis can be compared by itself.
        const Quaternion inv = glm::inverse(
            EulerDegrees(layout.obstacles_rot[w].x, layout.obstacles_rot[w].y, layout.obstacles_rot[w].z));
        // The cube has side 1, so half the scale is the distance from centre to face. The absolute
        // value keeps a mirrored (negative) scale from giving a negative extent.
        const Vector3 ext = glm::abs(layout.obstacles_scale[w]) * 0.5f;
        for (size_t i = 0; i < bs.size() && i < pos.size(); ++i) {
            Vector3 d = pos[i] - layout.obstacles_pos[w];
            // Height is dropped before the rotation so that only the distance on the ground
            // counts.
            d.y = 0;
            const Vector3 local = inv * d;
            // The box is widened by half a footprint and the building's centre tested against it,
            // the footprint being taken as a square in line with the wall. With a wall scale of 4
            // by 1 and a footprint of 2, a centre at local (2.5, 1.2) overlaps, since 2.5 < 2 + 1
            // and 1.2 < 0.5 + 1. Both axes must overlap; one alone means the building stands
            // beside the wall.
            if (std::fabs(local.x) < ext.x + half && std::fabs(local.z) < ext.z + half)
                add("wall-overlap", fmt::format("obstacles[{}] at {} covers building id {} at {}", w,
                                                Pos(layout.obstacles_pos[w]), bs[i].id, Pos(pos[i])));
        }
    }

    std::set<int> botTeams;
    for (size_t k = 0; k < layout.bots.size(); ++k) {
        const auto& bot = layout.bots[k];
        // The insert fails when the team is already in the set, so the second and each later bot
        // of a team is reported. The set is needed again below, to find teams without a bot.
        if (!botTeams.insert(bot.team).second)
            add("bot-team", fmt::format("bots[{}]: a second bot for team {}", k, bot.team));
        if (!teamsWithBuildings.count(bot.team))
            add("bot-team", fmt::format("bots[{}]: team {} owns no building", k, bot.team));
        // Equal times pass as a fixed decision time. A negative minimum or a maximum below the
        // minimum is reported.
        if (bot.minDecisionMakingTime < 0 || bot.maxDecisionMakingTime < bot.minDecisionMakingTime)
            add("bot-times", fmt::format("bots[{}]: decision time {}..{} is not a range", k,
                                         bot.minDecisionMakingTime, bot.maxDecisionMakingTime));
        for (size_t s = 0; s < bot.botActions.size(); ++s) {
            const auto& a = bot.botActions[s];
            // A wait step uses no buildings, so it leaves the loop before its two ids are looked
            // up; otherwise unset ids would be reported as unknown.
            if (a.ActionType() == LevelBotActionType::WAIT) {
                if (a.waitTime < 0)
                    add("bot-ids", fmt::format("bots[{}].botActions[{}]: negative wait", k, s));
                continue;
            }
            for (int id : {a.fromBuildingID, a.toBuildingID})
                if (!ids.count(id))
                    add("bot-ids",
                        fmt::format("bots[{}].botActions[{}]: building id {} does not exist", k, s, id));
        }
    }
    // The reverse of the check above. Team 1 is the player and needs no bot, so the rule starts at
    // team 2.
    for (int team : teamsWithBuildings)
        if (team >= 2 && !botTeams.count(team))
            add("bot-team", fmt::format("team {} owns buildings but has no bot", team));

    // Counts the candidate spots that are at least 5 from all building positions; a building at
    // exactly 5 still leaves the spot free. One free spot is enough to pass.
    int freeSpots = 0;
    for (const Vector3& c : JSONLevelLoader::GoldenTowerCandidates()) {
        bool free = true;
        for (const Vector3& p : pos) {
            const float dx = p.x - c.x, dz = p.z - c.z;
            if (dx * dx + dz * dz < kTowerClearanceSq) free = false;
        }
        freeSpots += free;
    }
    if (freeSpots == 0) add("golden-ring", "every golden tower spot lies within 5 of a building");
    return issues;
}

// A text that does not parse gives a single "parse" issue, because there is no layout for the
// other rules to read.
std::vector<LevelIssue> CheckLevelText(const std::string& text, const std::string& file) {
    std::string error;
    auto layout = LevelLayout::Parse(text, file, &error);
    if (!layout) return {LevelIssue{file, "parse", error}};
    return CheckLayout(*layout, file);
}

// Reachability depends on the built scene, so the level is loaded and stepped before anything is
// asked of it. Bots are off, so they do not change the buildings' owners before the check. After a
// successful Begin each way out calls End.
std::vector<LevelIssue> CheckLevelInEngine(const std::string& text, const std::string& file) {
    std::vector<LevelIssue> issues;
    SimOptions opts;
    opts.noBots = true;
    opts.levelNumber = 1000;  // past every excluded level of the golden tower
    SimSession session;
    std::string error;
    if (!session.Begin(opts, SimLevelSource{text, file}, &error)) return {LevelIssue{file, "load", error}};
    // The steps must come before the search below: buildings register on frame 1, so a search
    // after a single step would come too early. Problem() is read after them to catch a failure
    // that shows up while the scene is being built.
    for (int f = 0; f < kSceneFrames; ++f) session.Step();
    if (!session.Problem().empty()) {
        session.End();
        return {LevelIssue{file, "load", session.Problem()}};
    }

    std::vector<Building*> all = GameObject::FindObjectsOfType<Building>();
    std::vector<Building*> map;
    bool tower = false;
    // The golden tower is kept out of the list, so it neither needs to be reached nor counts as a
    // building that reaches another.
    for (Building* b : all) {
        if (b->IsGolden())
            tower = true;
        else
            map.push_back(b);
    }
    // Sorting by id makes the order of the issues independent of the order in which the engine
    // returns the objects.
    std::sort(map.begin(), map.end(), [](Building* a, Building* b) { return a->id < b->id; });
    bool playerReaches = false;
    for (Building* target : map) {
        bool reached = false;
        for (Building* from : map) {
            // The source may belong to any team, since the rule asks only for some building that
            // reaches the target. The loop does not stop at the first hit because a later source
            // may be the player's and set playerReaches.
            if (from == target || !from->CanReachBuilding(target)) continue;
            reached = true;
            if (from->team == BuildingTeam::BLUE) playerReaches = true;
        }
        if (!reached)
            issues.push_back({file, "reachable",
                              fmt::format("building id {} at {} cannot be reached from any other building",
                                          target->id, Pos(target->position()))});
    }
    if (!playerReaches && !map.empty())
        issues.push_back({file, "player-reach", "no player building can reach another building"});
    if (RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled && !tower)
        issues.push_back({file, "golden-tower", "the golden tower finds no spot that reaches a building"});
    session.End();
    return issues;
}

LevelPlayStats PlayLevel(const std::string& text, const std::string& file, EGameMode mode, int levelNumber,
                         int seeds, double seconds, const LevelCohortCategory* catalogues,
                         AutoplayModel model) {
    // The override is shared by the whole process, so Restore takes it away again on every return,
    // the early ones for a problem included. The lambda holds only the pointer; the catalogues
    // must outlive this call.
    if (catalogues) GameManager::SetCohortCategoryOverride([catalogues] { return catalogues; });
    struct Restore {
        bool active;
        ~Restore() {
            if (active) GameManager::SetCohortCategoryOverride(nullptr);
        }
    } restore{catalogues != nullptr};
    LevelPlayStats stats;
    std::vector<double> times, captures;
    // Seeds start at 1 for each level, so two levels or two models played with the same count meet
    // the same seeds and their figures can be compared.
    for (int seed = 1; seed <= seeds; ++seed) {
        SimOptions opts;
        opts.autoplay = true;
        opts.autoplayModel = model;
        opts.mode = mode;
        opts.levelNumber = levelNumber;
        opts.seed = seed;
        opts.seconds = seconds;
        SimSession session;
        std::string error;
        if (!session.Begin(opts, SimLevelSource{text, file}, &error)) {
            stats.problem = error;
            return stats;
        }
        while (!session.Finished() && session.Time() < seconds && session.Problem().empty()) session.Step();
        // A problem ends the whole measurement: the counts of earlier seeds stay, the medians stay
        // 0, and callers are expected to look at problem before the rates.
        if (!session.Problem().empty()) {
            stats.problem = session.Problem();
            session.End();
            return stats;
        }
        // Counted once the run is known to be usable. A run that hits the time limit is unfinished
        // and still weighs on WinRate: 3 won, 1 lost and 1 unfinished give 3 / 5 = 0.6.
        ++stats.runs;
        if (session.Result() == "won")
            ++stats.wins;
        else if (session.Result() == "lost")
            ++stats.losses;
        else
            ++stats.unfinished;
        times.push_back(session.Time());
        // Counts captures by searching the text of each event, so the search string must match the
        // event's written form exactly, with no space after the colon.
        int n = 0;
        for (const std::string& e : session.Events())
            n += e.find("\"event\":\"captured\"") != std::string::npos;
        captures.push_back(n);
        session.End();
    }
    stats.medianTime = Median(times);
    stats.medianCaptures = Median(captures);
    return stats;
}

// Only a loss counts as not surviving; reaching the time limit or winning gives true. A level that
// cannot be loaded gives false as well.
bool SurvivesIdle(const std::string& text, const std::string& file, double seconds, int seed) {
    SimOptions opts;
    opts.seed = seed;
    opts.levelNumber = 0;
    SimSession session;
    std::string error;
    if (!session.Begin(opts, SimLevelSource{text, file}, &error)) return false;
    while (!session.Finished() && session.Time() < seconds) session.Step();
    const bool alive = session.Result() != "lost";
    session.End();
    return alive;
}

std::vector<CatalogueEntry> ReadCatalogues(const std::filesystem::path& dataDir,
                                           std::vector<LevelIssue>& issues) {
    namespace fs = std::filesystem;
    std::vector<CatalogueEntry> entries;
    const fs::path folder = dataDir / "catalogues";
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error code the iterator does not throw for an unreadable folder: it starts at its
    // end, the loop body is skipped and the error is reported below.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) issues.push_back({folder.string(), "catalogue", "the folder cannot be read: " + ec.message()});
    // The order of a directory listing is unspecified. Sorting fixes the order of the entries, and
    // with it which catalogue counts as the first to list a level.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        JsonError err;
        auto doc = Json::ParseFile(path, &err);
        if (!doc || !doc->IsObject()) {
            issues.push_back({name, "catalogue", doc ? "not a JSON object" : err.ToString()});
            continue;
        }
        if (doc->Contains("controlLevelCategory")) {
            // A cohort file: every member names a catalogue in the same folder.
            LevelCohortCategory probe;
            // The probe is never filled; it only supplies the field names, so a field added to
            // Fields() is checked here without further change.
            for (auto& [field, ptr] : probe.Fields()) {
                (void)ptr;
                const std::string target = (*doc)[field].AsString();
                if (target.empty())
                    issues.push_back({name, "cohort", fmt::format("{} names no catalogue", field)});
                else if (!fs::exists(folder / target))
                    issues.push_back(
                        {name, "cohort", fmt::format("{} names {}, which does not exist", field, target)});
            }
            continue;
        }
        if (!doc->Contains("levelDatas") && !doc->Contains("battleModeLevelDatas")) {
            issues.push_back({name, "catalogue", "neither a catalogue (levelDatas) nor a cohort file"});
            continue;
        }
        const bool daily = name.find("daily") != std::string::npos;
        const int onboarding = static_cast<int>((*doc)["onBoardingLevelCount"].AsInt(0));
        // firstNumber: the level number of the list's first entry (0: not numbered, played at 1).
        auto addList = [&](const char* list, EGameMode mode, int firstNumber) {
            int index = 0;
            // The index also advances past an entry whose file does not exist, so later entries
            // keep their true place in the list and their level number. With a firstNumber of 3,
            // entry 4 is level 7.
            for (const Json& item : (*doc)[list].Items()) {
                CatalogueEntry e{
                    name, list, index, item.AsString(), mode, firstNumber ? firstNumber + index : 1};
                if (e.level.empty() || !fs::exists(dataDir / "levels" / e.level))
                    issues.push_back({name, "missing-level",
                                      fmt::format("{}[{}] names \"{}\", which is not a file under levels/",
                                                  list, index, e.level)});
                else
                    entries.push_back(e);
                ++index;
            }
        };
        // The daily list passes 0, so its entries are all played at level 1. For a campaign, an
        // onBoardingLevelCount of 1 and 40 listed levels number the list 1 to 40, and the shuffle
        // pool below starts at 41.
        addList("levelDatas", daily ? EGameMode::DAILY_CHALLENGE : EGameMode::CAMPAIGN,
                daily ? 0 : onboarding);
        addList("battleModeLevelDatas", EGameMode::BATTLE, 0);
        // The pool is played once the regular list is over: its entries stand for the level numbers after it.
        addList("shuffleLevelDatas", EGameMode::CAMPAIGN,
                onboarding + static_cast<int>((*doc)["levelDatas"].size()));
        // The debug level is only checked for existence; it adds no entry and so is not played.
        if (const Json* d = doc->Find("debugLevel");
            d && d->IsString() && !fs::exists(dataDir / "levels" / d->AsString()))
            issues.push_back({name, "missing-level",
                              fmt::format("debugLevel names \"{}\", which does not exist", d->AsString())});
    }
    return entries;
}

}  // namespace lf
