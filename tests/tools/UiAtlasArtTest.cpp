// The UI art sources keep to one palette, the palette's team colours are the battle's own, and the
// manifest and the SVG folder agree (no art left out of the atlas, no sprite without its file).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "AtlasManifest.h"
#include "battle/MaterialsManager.h"
#include "platform/Json.h"

namespace lf::uiatlas {
namespace {

const std::filesystem::path kUiDir = std::filesystem::path(LF_SOURCE_DATA_DIR) / "ui";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Json Palette() {
    JsonError err;
    auto doc = Json::ParseFile(kUiDir / "palette.json", &err);
    EXPECT_TRUE(doc) << err.ToString();
    return doc ? *doc : Json();
}

TEST(UiAtlasArt, EverySvgPaintsOnlyWithPaletteColours) {
    const Json doc = Palette();
    std::set<std::string> palette;
    for (const auto& m : doc["colors"].Members()) palette.insert(Upper(m.value.AsString()));
    ASSERT_FALSE(palette.empty());

    // Every paint attribute is a palette hex, "none" or a gradient of this file; named colours, rgb()
    // and currentColor would all slip past a palette check on hex values alone.
    const std::regex paint(R"re((fill|stroke|stop-color|flood-color|color)\s*=\s*"([^"]*)")re");
    const std::regex style(R"re(style\s*=)re");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kUiDir / "svg")) {
        if (entry.path().extension() != ".svg") continue;
        ++files;
        const std::string text = ReadFile(entry.path());
        const std::string file = entry.path().filename().string();
        EXPECT_FALSE(std::regex_search(text, style)) << file << ": paint with attributes, not style=";
        for (auto it = std::sregex_iterator(text.begin(), text.end(), paint); it != std::sregex_iterator();
             ++it) {
            const std::string value = (*it)[2];
            if (value == "none" || value.rfind("url(#", 0) == 0) continue;
            EXPECT_TRUE(palette.count(Upper(value))) << file << ": " << (*it)[0] << " is not in palette.json";
        }
    }
    EXPECT_GT(files, 0);
}

// The chips and the HUD's share bar must show the colours the battle paints the buildings with.
TEST(UiAtlasArt, TeamColoursAreTheBattlesBuildingColours) {
    const Json doc = Palette();
    const Json& colors = doc["colors"];
    MaterialsManager materials;
    materials.SetDefaultTeamMaterials();
    const std::map<BuildingTeam, std::string> names = {{BuildingTeam::NONE, "team_none"},
                                                       {BuildingTeam::BLUE, "team_blue"},
                                                       {BuildingTeam::RED, "team_red"},
                                                       {BuildingTeam::GREEN, "team_green"},
                                                       {BuildingTeam::YELLOW, "team_yellow"}};
    ASSERT_EQ(materials.buildings.size(), names.size());
    auto expectColour = [&](const std::string& key, const Color& c) {
        const std::string hex = colors[key].AsString();
        ASSERT_EQ(hex.size(), 7u) << key;
        const float channels[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            const int have = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16);
            EXPECT_NEAR(have, std::lround(channels[i] * 255), 1) << key << " channel " << i;
        }
    };
    for (const auto& fit : materials.buildings) {
        const std::string& key = names.at(fit.team);
        expectColour(key, fit.lightMat->color);
        expectColour(key + "_dark", fit.darkMat->color);
    }
}

TEST(UiAtlasArt, ManifestAndSvgFolderAgree) {
    std::string error;
    auto manifest =
        ParseAtlasManifest(ReadFile(kUiDir / "atlas_manifest.json"), "atlas_manifest.json", &error);
    ASSERT_TRUE(manifest) << error;
    std::set<std::filesystem::path> used;
    for (const auto& s : manifest->sprites) {
        if (s.IsIcon()) continue;
        used.insert(std::filesystem::path(s.svg).lexically_normal());
        EXPECT_TRUE(std::filesystem::exists(kUiDir / s.svg)) << s.name << ": " << s.svg << " is missing";
    }
    for (const auto& entry : std::filesystem::directory_iterator(kUiDir / "svg")) {
        if (entry.path().extension() != ".svg") continue;
        const auto rel = std::filesystem::relative(entry.path(), kUiDir).lexically_normal();
        EXPECT_TRUE(used.count(rel)) << rel << " is not in atlas_manifest.json";
    }
}

}  // namespace
}  // namespace lf::uiatlas
