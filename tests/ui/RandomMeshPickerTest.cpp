// Random meshes: every enable draws one entry of the list from the shared generator (so a seeded level
// picks the same ones), an explicit mesh slot is filled instead of the object's own, and an empty list
// leaves the mesh alone with a single warning.
#include "ui/RandomMeshPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"

namespace lf {
namespace {

const std::vector<std::string> kRocks = {"rock_a", "rock_b", "rock_c", "rock_d", "rock_e"};

class RandomMeshPickerTest : public test::WidgetTest {
protected:
    // The meshes a picker shows over `enables` openings, with the shared generator seeded.
    std::vector<std::string> Picks(int seed, int enables) {
        Random::InitState(seed);
        GameObject* go = GameObject::Create("Rock");
        auto* mesh = go->AddComponent<MeshRenderer>();
        go->AddComponent<RandomMeshPicker>()->meshes = kRocks;
        std::vector<std::string> out;
        Tick();
        out.push_back(mesh->mesh);
        for (int i = 1; i < enables; ++i) {
            go->SetActive(false);
            go->SetActive(true);
            out.push_back(mesh->mesh);
        }
        return out;
    }
};

TEST_F(RandomMeshPickerTest, EachEnableDrawsAnEntryFromTheSharedGenerator) {
    for (int seed : {1, 7, 42}) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> picks = Picks(seed, 12);
        // The same choices as uniform draws of an index from a generator seeded alike.
        RandomGenerator expected(seed);
        for (size_t i = 0; i < picks.size(); ++i)
            EXPECT_EQ(picks[i],
                      kRocks[static_cast<size_t>(expected.Range(0, static_cast<int>(kRocks.size())))])
                << "enable " << i;
        EXPECT_EQ(Picks(seed, 12), picks) << "a replay picks the same";
    }
}

TEST_F(RandomMeshPickerTest, AnExplicitSlotIsTheOneFilled) {
    GameObject* go = GameObject::Create("Tree");
    auto* own = go->AddComponent<MeshRenderer>();
    own->mesh = "stump";
    GameObject* crown = GameObject::Create("Crown", &go->transform());
    auto* slot = crown->AddComponent<MeshRenderer>();
    auto* picker = go->AddComponent<RandomMeshPicker>();
    picker->filter = slot;
    picker->meshes = {"pine"};
    Tick();
    EXPECT_EQ(slot->mesh, "pine");
    EXPECT_EQ(own->mesh, "stump");
}

TEST_F(RandomMeshPickerTest, AnEmptyListLeavesTheMeshWithOneWarning) {
    LogCapture log;
    GameObject* go = GameObject::Create("Rock");
    auto* mesh = go->AddComponent<MeshRenderer>();
    mesh->mesh = "rock_default";
    go->AddComponent<RandomMeshPicker>();
    const RandomState before = Random::GetState();
    Tick();
    for (int i = 0; i < 3; ++i) {
        go->SetActive(false);
        go->SetActive(true);
    }
    EXPECT_EQ(mesh->mesh, "rock_default");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RandomMeshPicker on Rock has no meshes"));
    EXPECT_EQ(Random::GetState(), before) << "nothing drawn";
}

}  // namespace
}  // namespace lf
