// The folder layer rules: includes that go up, past an only-for fence or round a loop are named with
// their file and line; a library list that differs from the includes is named too.
#include <gtest/gtest.h>

#include "LayerCheck.h"

namespace lf::layercheck {
namespace {

// Economy and tutorial share layer 6 on purpose, for the cases about peers, and render is fenced
// so that only app may include it.
const char* kDoc = R"(# layers
```layers
0 platform
3 battle
6 economy
6 tutorial
7 progression
9 render only-for app
10 app
```
)";

struct Case {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<Include> includes;
    const char* expected;  // text the single problem must contain; empty: no problem
};

class LayerRules : public ::testing::TestWithParam<Case> {};

TEST_P(LayerRules, NameTheFileTheIncludeAndTheRule) {
    std::string error;
    auto layers = ParseLayers(kDoc, &error);
    ASSERT_TRUE(layers) << error;
    // Without a dependency map only the include rules are checked; the library lists have their
    // own test below.
    const auto problems = Check(*layers, GetParam().includes, nullptr);
    if (std::string(GetParam().expected).empty()) {
        // The message is evaluated only when the check fails, and then there is a first problem to
        // print.
        EXPECT_TRUE(problems.empty()) << problems.front();
        return;
    }
    // Exactly one problem is expected, so an include that breaks several rules must still be
    // reported once. Being fatal, this also guards the index that follows.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(GetParam().expected), std::string::npos) << problems[0];
}

// The fence case also goes up, from layer 7 to 9, yet the fence is what gets reported. Between the
// peers of layer 6 one direction is allowed; only the include back from economy to tutorial makes
// it a loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerRules,
    ::testing::Values(
        Case{"down", {{"progression/GameManager.cpp", 3, "battle/LevelManager.h"}}, ""},
        Case{"own_folder", {{"battle/Building.cpp", 1, "battle/Building.h"}}, ""},
        Case{"up",
             {{"battle/LevelManager.cpp", 12, "progression/GameManager.h"}},
             "src/battle/LevelManager.cpp:12: includes \"progression/GameManager.h\": battle (layer 3) may not "
             "include progression (layer 7)"},
        Case{"fence", {{"progression/X.cpp", 4, "render/Gl.h"}}, "render may be included only by app"},
        Case{"fence_open_to_app", {{"app/main.cpp", 4, "render/Gl.h"}}, ""},
        Case{"peers_one_way", {{"tutorial/A.cpp", 1, "economy/Wallet.h"}}, ""},
        Case{"peers_loop",
             {{"tutorial/A.cpp", 1, "economy/Wallet.h"}, {"economy/Wallet.cpp", 9, "tutorial/A.h"}},
             "closes a loop between folders"},
        Case{"unknown_folder", {{"newthing/A.cpp", 2, "battle/Building.h"}}, "has no layer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerCMake, ListsMustMatchTheIncludes) {
    // The error text is optional, so a null pointer is accepted here.
    auto layers = ParseLayers(kDoc, nullptr);
    ASSERT_TRUE(layers);
    const auto deps = ParseCMakeDeps(R"(
        lf_subsystem(battle DEPS lf_platform)
        lf_subsystem(progression DEPS lf_platform lf_battle lf_economy PRIVATE_DEPS nlohmann_json::nlohmann_json)
    )");
    // The lf_ prefix is dropped to get folder names, and the external library under PRIVATE_DEPS
    // does not appear among them.
    ASSERT_EQ(deps.at("progression"), (std::set<std::string>{"platform", "battle", "economy"}));
    // Battle includes just what it lists. Progression uses tutorial without listing it, and lists
    // economy and platform without using them, which gives the three problems. Each include goes
    // down a layer, so no layer rule adds to the count.
    const std::vector<Include> includes = {{"battle/B.cpp", 1, "platform/Log.h"},
                                           {"progression/G.cpp", 1, "battle/LevelManager.h"},
                                           {"progression/G.cpp", 2, "tutorial/T.h"}};
    const auto problems = Check(*layers, includes, &deps);
    ASSERT_EQ(problems.size(), 3u);
    // The order counts as well: the missing library comes first, then the unused ones by name,
    // economy before platform.
    EXPECT_NE(problems[0].find("lf_progression does not list lf_tutorial"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("lf_progression lists lf_economy"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("lf_progression lists lf_platform"), std::string::npos) << problems[2];
}

TEST(LayerDoc, ABrokenTableIsRefusedWithTheLine) {
    std::string error;
    EXPECT_FALSE(ParseLayers("no table here", &error));
    EXPECT_NE(error.find("no ```layers block"), std::string::npos);
    EXPECT_FALSE(ParseLayers("```layers\nx battle\n```", &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    // A folder may have only one layer; two rows for the same name are refused instead of letting
    // one of them win.
    EXPECT_FALSE(ParseLayers("```layers\n1 a\n2 a\n```", &error));
    EXPECT_NE(error.find("listed twice"), std::string::npos);
}

}  // namespace
}  // namespace lf::layercheck
