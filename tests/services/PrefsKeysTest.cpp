// The key index: defaults on a fresh store, composed key names, which index entry a stored key belongs to,
// and the publisher bridge's settings holder.
#include "services/PrefsKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "services/ZUDataManager.h"

namespace lf {
namespace {

// Guards the agreement between two descriptions of the stored preferences: the typed handles,
// which read with a default of their own, and the index, which DescribePrefKey searches by key
// name. The tests take the name a handle composes, look it up, and compare type, default or
// display name. All of this runs on one static store, so each test opens a new in-memory one
// first, which lets defaults show and keeps saved values out. The bridge's settings holder is
// checked against the same store.
class PrefsKeysTest : public ::testing::Test {
protected:
    void SetUp() override { PreferenceStore::OpenInMemory(); }
    void TearDown() override {
        // The bridge test creates game objects that nothing else removes, so engine state is
        // cleared after every test.
        Engine::Reset();
        PreferenceStore::OpenInMemory();
    }
};

TEST_F(PrefsKeysTest, FreshStoreReadsEveryIndexedDefault) {
    // The typed handles and the index table must agree on each fixed key's default.
    const std::pair<const IntPref*, int> ints[] = {{&PrefsKeys::CurrentLevel, 0},
                                                   {&PrefsKeys::HighestLevelProgress, 1},
                                                   {&PrefsKeys::Coins, 0},
                                                   {&PrefsKeys::Crowns, 0},
                                                   {&PrefsKeys::CurrentWinStreak, 0},
                                                   {&PrefsKeys::OnboardingEnded, 0},
                                                   {&PrefsKeys::HapticsActive, 0},
                                                   {&PrefsKeys::CurrentRegion, 0},
                                                   {&PrefsKeys::NbAirshipsCollected, 0},
                                                   {&PrefsKeys::ZuSound, 1},
                                                   {&PrefsKeys::ZuVibration, 1},
                                                   {&PrefsKeys::GDPR, 0},
                                                   {&PrefsKeys::IncrementalStartFloorsLevel, 0},
                                                   {&PrefsKeys::PlayerFlagIndex, 0}};
    for (const auto& [pref, expected] : ints) {
        // Nothing is stored yet, so Get can only return the handle's own default.
        EXPECT_EQ(pref->Get(), expected) << pref->name;
        auto info = DescribePrefKey(pref->name);
        ASSERT_TRUE(info) << pref->name << " is missing from the index";
        EXPECT_EQ(info->type, PrefType::Int) << pref->name;
        // The index keeps defaults as text, so the number is converted before comparing: 1 must be
        // listed as "1".
        EXPECT_EQ(info->defaultText, std::to_string(expected)) << pref->name;
    }
    EXPECT_FLOAT_EQ(PrefsKeys::MusicVolume.Get(), 0.5f);
    EXPECT_FLOAT_EQ(PrefsKeys::SFXVolume.Get(), 0.5f);
    EXPECT_EQ(PrefsKeys::PlayerPseudo.Get(), "Player");
    // This string defaults to "0", not to empty text, so code that reads it gets a digit even on a
    // fresh store.
    EXPECT_EQ(PrefsKeys::DailyCoinsLastClaimed.Get(), "0");
    EXPECT_EQ(PrefsKeys::DailyCoinsLastClaimed.name, std::string("DAILY_COINS_LastClaimed"));
    // If Get stored the default it returned, a default changed later would no longer reach players
    // who had read the old one.
    EXPECT_TRUE(PreferenceStore::ListAll().empty()) << "reading defaults writes nothing";
}

TEST_F(PrefsKeysTest, ComposedKeysAndTheirIndexEntries) {
    struct Case {
        std::string key;
        const char* display;  // the index entry it belongs to
        PrefType type;
    } cases[] = {
        {PrefsKeys::Seen(TutorialStep::BATTLE_MODE).name, "Seen<step>", PrefType::Int},
        {PrefsKeys::Customization("Head", "head_bear").name, "<category>Customization", PrefType::String},
        // Ends with "Customization" as well: must not be taken for the equipped item.
        {PrefsKeys::OwnedCustomization("Building", "b").name, "<category>OwnedCustomization",
         PrefType::String},
        {PrefsKeys::PowerUpCurrent("METEOR", 1).name, "<powerUpId>_Current", PrefType::Int},
        {PrefsKeys::PowerUpLastUseTimestamp("FREEZE").name, "<powerUpId>_lastUseTimestamp", PrefType::String},
        {"CurrentLevel", "CurrentLevel", PrefType::Int},
        {"WorldMapManager.ProgressionStarsData", "WorldMapManager.ProgressionStarsData", PrefType::String},
    };
    // "BuildingOwnedCustomization" would also fit "<category>Customization" with "BuildingOwned"
    // as the category, so the more specific pattern has to win.
    for (const auto& c : cases) {
        auto info = DescribePrefKey(c.key);
        ASSERT_TRUE(info) << c.key;
        EXPECT_EQ(info->DisplayName(), c.display) << c.key;
        EXPECT_EQ(info->type, c.type) << c.key;
    }
    // The key is built from the step's name, not its number. Reordering steps keeps the stored
    // flags, but renaming one loses its flag.
    EXPECT_EQ(PrefsKeys::Seen(TutorialStep::BATTLE_MODE).name, "SeenBATTLE_MODE");
    // The second argument is not part of the key: "s" appears nowhere in the name.
    EXPECT_EQ(PrefsKeys::OwnedCustomization("Sword", "s").name, "SwordOwnedCustomization");
    EXPECT_EQ(PrefsKeys::PowerUpUnlock("GROW").name, "GROW_Unlock");
    EXPECT_FALSE(DescribePrefKey("TamberCohort")) << "the SDK's own keys are not the game's";
    EXPECT_FALSE(DescribePrefKey("Seen")) << "a pattern needs its variable part";
    // That second argument is the default instead, which is why an empty store answers
    // "head_bear".
    EXPECT_EQ(PrefsKeys::Customization("Head", "head_bear").Get(), "head_bear");

    // Every tutorial step has its own key.
    std::set<std::string> names;
    // The loop relies on the steps being numbered from 0 without gaps, with COUNT last.
    for (int s = 0; s < static_cast<int>(TutorialStep::COUNT); ++s)
        names.insert(PrefsKeys::Seen(static_cast<TutorialStep>(s)).name);
    // Two steps sharing a name would collapse into one set element and make the set smaller than
    // COUNT.
    EXPECT_EQ(names.size(), static_cast<size_t>(TutorialStep::COUNT));
}

TEST_F(PrefsKeysTest, IndexNamesEachKeyOnce) {
    std::set<std::string> names;
    // insert reports false for a name already in the set. Patterns are compared by display name,
    // so a repeated "<category>Customization" would be caught too.
    for (const auto& k : AllPrefKeys()) EXPECT_TRUE(names.insert(k.DisplayName()).second) << k.DisplayName();
}

TEST_F(PrefsKeysTest, BridgeSettingsHolder) {
    auto* first = GameObject::Create("zu")->AddComponent<ZUDataManager>();
    // A second holder must not take over the instance from the first.
    GameObject::Create("zu2")->AddComponent<ZUDataManager>();
    EXPECT_EQ(ZUDataManager::Instance(), first) << "the first holder registers itself";
    // With nothing stored, both settings read as 1.
    EXPECT_EQ(first->GetSoundSetting(), 1);
    EXPECT_EQ(first->GetVirbaSetting(), 1);
    first->SetSound(0);
    first->SetVirba(0);
    // The fallback 7 is neither the default 1 nor the written 0, so it would reveal a key that was
    // never written. The literal spelling is the stored name; changing it in the code would lose
    // settings already saved.
    EXPECT_EQ(PreferenceStore::GetInt("SOUNFKEY", 7), 0);
    EXPECT_EQ(PreferenceStore::GetInt("VIRBATIONKEY", 7), 0);
}

}  // namespace
}  // namespace lf
