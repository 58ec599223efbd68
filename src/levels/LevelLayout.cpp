// Parsing and checking of level files.
#include "levels/LevelLayout.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/Log.h"

namespace lf {

namespace {

std::string Prefixed(std::string_view fileName, const std::string& problem) {
    return fmt::format("{}: {}", fileName.empty() ? std::string_view("level") : fileName, problem);
}

}  // namespace

std::optional<LevelLayout> LevelLayout::Parse(std::string_view text, std::string_view fileName,
                                              std::string* error) {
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
    LevelLayout layout;
    JsonReadRecord(*doc, layout, fileName);
    if (std::string problem = layout.Validate(); !problem.empty()) return fail(Prefixed(fileName, problem));
    return layout;
}

std::optional<LevelLayout> LevelLayout::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = Prefixed(path, "the file cannot be opened");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = Prefixed(path, "the file cannot be read");
        return std::nullopt;
    }
    return Parse(text.str(), path, error);
}

std::string LevelLayout::Validate() const {
    for (size_t i = 0; i < buildings.size(); ++i) {
        const auto& b = buildings[i];
        if (b.type < 0 || b.type > 4)
            return fmt::format("buildings[{}].type is {}: a building type must be 0 to 4", i, b.type);
        if (b.team < 0 || b.team > 4)
            return fmt::format("buildings[{}].team is {}: a building team must be 0 to 4", i, b.team);
    }
    if (buildings_pos.size() < buildings.size())
        return fmt::format("buildings_pos has {} entries for {} buildings", buildings_pos.size(),
                           buildings.size());
    if (obstacles_rot.size() < obstacles_pos.size())
        return fmt::format("obstacles_rot has {} entries for {} obstacles", obstacles_rot.size(),
                           obstacles_pos.size());
    if (obstacles_scale.size() < obstacles_pos.size())
        return fmt::format("obstacles_scale has {} entries for {} obstacles", obstacles_scale.size(),
                           obstacles_pos.size());
    for (size_t i = 0; i < bots.size(); ++i) {
        const auto& bot = bots[i];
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

void AddTeam(LevelDescription& description, BuildingTeam team) {
    for (BuildingTeam t : description.teamInvolved)
        if (t == team) return;
    description.teamInvolved.push_back(team);
    description.playerCount = static_cast<int>(description.teamInvolved.size());
}

std::vector<BuildingTeam> GetEnemiesTeam(const LevelDescription& description) {
    std::vector<BuildingTeam> out;
    for (BuildingTeam t : description.teamInvolved)
        if (t != BuildingTeam::BLUE) out.push_back(t);
    return out;
}

LevelDescription LevelLayout::Describe() const {
    LevelDescription d;
    AddTeam(d, BuildingTeam::BLUE);
    for (const auto& b : buildings)
        if (b.Team() != BuildingTeam::NONE) AddTeam(d, b.Team());
    return d;
}

}  // namespace lf
