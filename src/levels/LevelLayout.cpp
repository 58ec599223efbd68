// Parsing and checking of level files.
#include "levels/LevelLayout.h"

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "platform/Log.h"

namespace lf {

namespace {

// An empty file name is replaced by "level", so a message still begins with a subject.
std::string Prefixed(std::string_view fileName, const std::string& problem) {
    return fmt::format("{}: {}", fileName.empty() ? std::string_view("level") : fileName, problem);
}

// A list member of the wrong kind would read as an empty list: "buildings": {} gave a level without
// buildings that nothing could ever end. Lists must be arrays and their entries objects.
std::string ListItemsProblem(const Json& list, const std::string& name) {
    if (!list.IsArray())
        return fmt::format("{} must be a list (a JSON array), not {}", name, Json::TypeName(list.type()));
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].IsObject())
            return fmt::format("{}[{}] must be an object, not {}", name, i, Json::TypeName(list[i].type()));
    return {};
}

// Works on the raw JSON, because once the record is read a list of the wrong kind can no longer be
// told from an empty one. Returns the first problem found, or an empty string.
std::string ListKindProblem(const Json& doc) {
    for (const char* name :
         {"buildings", "bots", "buildings_pos", "obstacles_pos", "obstacles_rot", "obstacles_scale"}) {
        // A list that is absent is no problem here; it stays empty in the layout, and Validate
        // then compares the lengths.
        if (const Json* list = doc.Find(name))
            if (std::string problem = ListItemsProblem(*list, name); !problem.empty()) return problem;
    }
    // Indexing into bots and searching its entries is sound only because the loop above has
    // already returned unless bots is an array of objects. Keep the two steps in this order.
    if (const Json* bots = doc.Find("bots")) {
        for (size_t i = 0; i < bots->size(); ++i)
            if (const Json* steps = (*bots)[i].Find("botActions"))
                if (std::string problem = ListItemsProblem(*steps, fmt::format("bots[{}].botActions", i));
                    !problem.empty())
                    return problem;
    }
    return {};
}

constexpr int kGoldenTowerId = 999;

}  // namespace

std::optional<LevelLayout> LevelLayout::Parse(std::string_view text, std::string_view fileName,
                                              std::string* error, bool logWarnings) {
    auto fail = [&](const std::string& problem) -> std::optional<LevelLayout> {
        if (error) *error = problem;
        return std::nullopt;
    };
    JsonError jerr;
    std::optional<Json> doc = Json::Parse(text, fileName, &jerr);
    if (!doc) {
        jerr.file = std::string(fileName.empty() ? std::string_view("level") : fileName);
        return fail(jerr.ToString());
    }
    if (!doc->IsObject())
        return fail(Prefixed(fileName, fmt::format("a level file must be a JSON object, not {}",
                                                   Json::TypeName(doc->type()))));
    // Must come before JsonReadRecord, which would hide the kinds of the lists.
    if (std::string problem = ListKindProblem(*doc); !problem.empty())
        return fail(Prefixed(fileName, problem));
    LevelLayout layout;
    JsonReadContext ctx(fileName);
    // Silences the warnings of the record read itself; the test further down does the same for
    // those of Warnings().
    ctx.SetLogging(logWarnings);
    JsonReadRecord(*doc, layout, ctx);
    // A refused layout returns here, so its design warnings are not logged on top of the error.
    if (std::string problem = layout.Validate(); !problem.empty()) return fail(Prefixed(fileName, problem));
    if (logWarnings)
        for (const std::string& w : layout.Warnings()) Log::Warning(Prefixed(fileName, w));
    return layout;
}

std::optional<LevelLayout> LevelLayout::LoadFile(const std::string& path, std::string* error) {
    // Binary mode hands the bytes to the parser as they are on disk, without newline translation
    // on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = Prefixed(path, "the file cannot be opened");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Only a real read error sets bad(). An empty file passes this test and reaches Parse as empty
    // text.
    if (in.bad()) {
        if (error) *error = Prefixed(path, "the file cannot be read");
        return std::nullopt;
    }
    return Parse(text.str(), path, error);
}

std::string LevelLayout::Validate() const {
    for (size_t i = 0; i < buildings.size(); ++i) {
        const auto& b = buildings[i];
        // Type 4 is let through although it is not built as such: LevelData.h describes how it is
        // handled later.
        if (b.type < 0 || b.type > 4)
            return fmt::format("buildings[{}].type is {}: a building type must be 0 to 4", i, b.type);
        if (b.team < 0 || b.team > 4)
            return fmt::format("buildings[{}].team is {}: a building team must be 0 to 4", i, b.team);
        for (auto [name, value] : {std::pair{"startScore", b.startScore}, std::pair{"maxScore", b.maxScore}})
            if (value < kMinScore || value > kMaxScore)
                return fmt::format("buildings[{}] (id {}): {} is {}: a score must be {} to {}", i, b.id, name,
                                   value, kMinScore, kMaxScore);
    }
    // Only a list that is too short is refused. Three positions for two buildings pass, two for
    // three do not.
    if (buildings_pos.size() < buildings.size())
        return fmt::format("buildings_pos has {} entries for {} buildings", buildings_pos.size(),
                           buildings.size());
    // The positions set the number of obstacles; rotations and scales are both measured against
    // them.
    if (obstacles_rot.size() < obstacles_pos.size())
        return fmt::format("obstacles_rot has {} entries for {} obstacles", obstacles_rot.size(),
                           obstacles_pos.size());
    if (obstacles_scale.size() < obstacles_pos.size())
        return fmt::format("obstacles_scale has {} entries for {} obstacles", obstacles_scale.size(),
                           obstacles_pos.size());
    for (size_t i = 0; i < bots.size(); ++i) {
        const auto& bot = bots[i];
        // The range is narrower than for buildings: 0 and 1 are refused too, 1 being the player's
        // own team.
        if (bot.team < 2 || bot.team > 4)
            return fmt::format("bots[{}].team is {}: a bot team must be 2 (RED), 3 (GREEN) or 4 (YELLOW)", i,
                               bot.team);
        for (size_t k = 0; k < bot.botActions.size(); ++k) {
            const int t = bot.botActions[k].actionType;
            if (t < 0 || t > 2)
                return fmt::format("bots[{}].botActions[{}].actionType is {}: a step must be 0 to 2", i, k,
                                   t);
        }
    }
    return {};
}

std::vector<std::string> LevelLayout::Warnings() const {
    std::vector<std::string> out;
    // Maps each id to the index of the first building that has it. The map is complete before the
    // bot steps are checked, so a step may name a building anywhere in the list.
    std::map<int, size_t> firstWithId;
    for (size_t i = 0; i < buildings.size(); ++i) {
        const int id = buildings[i].id;
        // emplace leaves an existing entry alone and returns it. For ids 5, 7, 5 the third call is
        // not fresh and it->second is still 0, so the line names buildings[2] and buildings[0].
        if (auto [it, fresh] = firstWithId.emplace(id, i); !fresh)
            out.push_back(
                fmt::format("buildings[{}]: id {} is already taken by buildings[{}]; bot steps and id "
                            "look-ups reach buildings[{}] only",
                            i, id, it->second, it->second));
        // Independent of the duplicate test, so a second building with this id draws both
        // warnings.
        if (id == kGoldenTowerId)
            out.push_back(
                fmt::format("buildings[{}] has id {}, the golden tower's; bot steps naming it may "
                            "reach either",
                            i, kGoldenTowerId));
    }
    // A wait step may carry any ids (the level editor writes 0); link and cut steps name their buildings.
    for (size_t i = 0; i < bots.size(); ++i) {
        for (size_t k = 0; k < bots[i].botActions.size(); ++k) {
            const LevelBotActionData& step = bots[i].botActions[k];
            // The ids of a wait step go unchecked, so the zeros the editor writes do not fill the
            // log.
            if (step.ActionType() == LevelBotActionType::WAIT) continue;
            // Both ends are looked up, so one step can add two lines.
            for (auto [name, id] : {std::pair{"fromBuildingID", step.fromBuildingID},
                                    std::pair{"toBuildingID", step.toBuildingID}})
                if (!firstWithId.contains(id))
                    out.push_back(
                        fmt::format("bots[{}].botActions[{}].{} is {}: no building has that id; the bot's "
                                    "script ends there",
                                    i, k, name, id));
        }
    }
    return out;
}

std::string LevelLayout::PlayableProblem() const {
    bool player = false, other = false;
    // The conditional picks which of the two flags to set. Neutral buildings count as other: one
    // BLUE and one NONE building make a playable level, while an empty list fails the player test
    // first.
    for (const auto& b : buildings) (b.Team() == BuildingTeam::BLUE ? player : other) = true;
    if (!player) return "no building belongs to the player (team 1)";
    if (!other)
        return "every building belongs to the player: nothing can be captured, so the level never ends";
    return {};
}

// playerCount is taken from the list's size after each addition, so the two agree as long as teams
// are added through here.
void AddTeam(LevelDescription& description, BuildingTeam team) {
    for (BuildingTeam t : description.teamInvolved)
        if (t == team) return;
    description.teamInvolved.push_back(team);
    description.playerCount = static_cast<int>(description.teamInvolved.size());
}

// Filters out BLUE and nothing else; neutral owners are absent from a description made by Describe
// because they are never added there.
std::vector<BuildingTeam> GetEnemiesTeam(const LevelDescription& description) {
    std::vector<BuildingTeam> out;
    for (BuildingTeam t : description.teamInvolved)
        if (t != BuildingTeam::BLUE) out.push_back(t);
    return out;
}

LevelDescription LevelLayout::Describe() const {
    LevelDescription d;
    // Added before the buildings are looked at, so BLUE is first even if its building comes last
    // or it has none.
    AddTeam(d, BuildingTeam::BLUE);
    // Owners NONE, RED, BLUE, RED give BLUE, RED and a playerCount of 2. Teams come from buildings
    // alone: a bot whose team owns no building at the start is not in the description.
    for (const auto& b : buildings)
        if (b.Team() != BuildingTeam::NONE) AddTeam(d, b.Team());
    return d;
}

}  // namespace lf
