// The power-up registry, unlocking by campaign level, the saved bookkeeping and the cooldowns.
#include "powerups/PowerUpsFixture.h"
#include "services/PrefsKeys.h"

namespace lf {
namespace {

using PowerUpFramework = PowerUpsFixture;

// Reduces records to their ids, so one comparison checks both which power-ups are in a list and
// their order.
std::vector<std::string> Ids(const std::vector<PowerUpData*>& list) {
    std::vector<std::string> ids;
    for (const PowerUpData* d : list) ids.push_back(d->powerId);
    return ids;
}

TEST_F(PowerUpFramework, SwitchedOffMeansNoRegistryAndNoBuildOnEveryLook) {
    int builds = 0;
    // Counts how often the registry asks for its definitions; one call stands for one build.
    PowerUpData::SetDefinitionsOverride([&] {
        ++builds;
        PowerUpData d;
        d.type = PowerUpType::METEOR;
        d.powerId = "Meteor";
        return std::vector<PowerUpData>{d};
    });
    RemoteConfigLoader::Set(PowerUpsConfig{});  // IsEnabled off
    EXPECT_TRUE(PowerUpData::Power().empty());
    EXPECT_TRUE(PowerUpData::Power().empty());
    // An empty result is kept like any other: with power-ups off, the second look must not run the
    // definitions again.
    EXPECT_EQ(builds, 1);
    // A new tuning is looked at once.
    Enable();
    EXPECT_EQ(PowerUpData::Power().size(), 1u);
    EXPECT_EQ(PowerUpData::Power().size(), 1u);
    // The new tuning costs one more build, at the first look after it; the second look reuses that
    // result.
    EXPECT_EQ(builds, 2);
    // The override refers to the local `builds`, so it has to go before this test returns.
    PowerUpData::SetDefinitionsOverride(nullptr);
}

TEST_F(PowerUpFramework, RegistryOrderFollowsUnlockLevelsAndSkipsInactiveAndDuplicates) {
    Enable([](PowerUpsConfig& c) {
        c.MeteorUnlockAtLevel = 7;
        c.FreezeActive = false;
    });
    // Grow unlocks at 2 and shield at 4, so meteor, moved to 7, comes last; freeze is switched off
    // and left out.
    EXPECT_EQ(Ids(PowerUpData::Power()), (std::vector<std::string>{"Grow", "Shield", "Meteor"}));

    PowerUpData::SetDefinitionsOverride([] {
        std::vector<PowerUpData> defs = PowerUpData::BuiltInDefinitions();
        defs.push_back(defs.front());  // the id "Meteor" again, on a shield (unlocked at 4, before 7)
        defs.back().type = PowerUpType::SHIELD;
        return defs;
    });
    // The first in registry order keeps the id; the later one is skipped with a warning.
    EXPECT_EQ(PowerUpData::Power().size(), 3u);
    // Find returns the copy: as a shield it sorts at 4, ahead of the real meteor at 7, and takes
    // the id first. Grow, shield and this copy make the three entries.
    EXPECT_EQ(PowerUpData::Find("Meteor")->type, PowerUpType::SHIELD);
    PowerUpData::SetDefinitionsOverride(nullptr);
}

TEST_F(PowerUpFramework, UnlockingByCampaignLevelIsSavedForGood) {
    struct Case {
        int level;
        std::vector<std::string> newlyUnlocked;
    };
    // The defaults: meteor at 1, grow at 2, freeze at 3, shield at 4 (registry order).
    const Case steps[] = {{0, {}}, {1, {"Meteor"}}, {1, {}}, {3, {"Grow", "Freeze"}}, {4, {"Shield"}}};
    // The steps share one saved state, so their order matters: the second look at level 1 reports
    // nothing new, and the jump from 1 to 3 reports both levels passed on the way.
    for (const Case& c : steps) {
        SCOPED_TRACE(c.level);
        std::vector<PowerUpData*> now;
        // The return value only says whether this call unlocked something, not whether anything is
        // available.
        EXPECT_EQ(PowerUpData::CheckUnlockedPower(c.level, now), !c.newlyUnlocked.empty());
        EXPECT_EQ(Ids(now), c.newlyUnlocked);
    }
    EXPECT_EQ(PrefsKeys::PowerUpUnlock("Grow").Get(), 1);
    // Back at a lower level nothing locks again.
    std::vector<PowerUpData*> available;
    // Takes no level: availability comes from the saved unlocks alone.
    EXPECT_TRUE(PowerUpData::CheckAvailablePower(available));
    EXPECT_EQ(available.size(), 4u);
}

TEST_F(PowerUpFramework, PlayStartUnlocksAtTheLevelsProgress) {
    Add({0, 0, 0}, BuildingTeam::BLUE);
    Add({6, 0, 0}, BuildingTeam::RED);
    std::vector<std::string> heard;
    // `heard` is replaced by each call, not extended, so both ids have to arrive together in one
    // announcement.
    PowerUpManager::PowerUnlocked.Add([&](const std::vector<PowerUpData*>& list) { heard = Ids(list); });
    PlayAtLevel(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"Meteor", "Grow"}));
    EXPECT_TRUE(Data(PowerUpType::GROW).IsUnlocked());
    EXPECT_FALSE(Data(PowerUpType::FREEZE).IsUnlocked());
}

TEST_F(PowerUpFramework, ChargesAreClampedToTheMaximum) {
    const PowerUpData& m = Data(PowerUpType::METEOR);
    EXPECT_EQ(m.Quantity(), 1);
    EXPECT_EQ(m.MaximumQuantity(), 1);
    m.SetMaximumQuantity(5);  // power-ups on: the limit stays 1
    EXPECT_EQ(m.MaximumQuantity(), 1);
    m.SetQuantity(4);
    // Charges stay between 0 and the maximum: 4 becomes 1, and -3 becomes 0.
    EXPECT_EQ(m.Quantity(), 1);
    m.SetQuantity(-3);
    EXPECT_EQ(m.Quantity(), 0);
    // Holds even with no charge left, when there would be room for one.
    EXPECT_FALSE(m.CanBuy());
    EXPECT_FALSE(m.IsInfinit());
}

TEST_F(PowerUpFramework, TimeFormat) {
    // Seconds alone below a minute, mm:ss below an hour, then hours with two-digit minutes: 3900
    // is one hour and 300 seconds, so 1h05m. The pairs 59/60 and 3599/3600 pin the two switches.
    const std::pair<int, const char*> cases[] = {{0, "0s"},      {59, "59s"},     {60, "01:00"},
                                                 {299, "04:59"}, {3599, "59:59"}, {3600, "1h00m"},
                                                 {3900, "1h05m"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(PowerUpData::FormatTime(seconds), text) << seconds;
}

TEST_F(PowerUpFramework, CooldownRunsOnTheWallClock) {
    const PowerUpData& m = Data(PowerUpType::METEOR);
    EXPECT_EQ(m.TimeLeftBeforeUse(), 0);  // never used: no timestamp
    // Counts the use and stamps it with the current clock; the default wait after the first meteor
    // use is 300 seconds.
    m.UpdateUseTimer();
    EXPECT_EQ(m.NumberUse(), 1);
    EXPECT_EQ(m.TimeLeftBeforeUse(), 300);
    ShiftClock(1);
    EXPECT_EQ(PowerUpData::FormatTime(m.TimeLeftBeforeUse()), "04:59");
    ShiftClock(240);  // the game was closed for four minutes
    // 300 - 1 - 240 = 59: time passed without any frames counts in full.
    EXPECT_EQ(m.TimeLeftBeforeUse(), 59);
    ShiftClock(59);
    EXPECT_EQ(m.TimeLeftBeforeUse(), 0);
    m.UpdateUseTimer();
    m.ForceTimerRefresh();
    // The refresh ends the wait by storing 0, which reads as no timestamp, instead of moving the
    // stamp into the past.
    EXPECT_EQ(PrefsKeys::PowerUpLastUseTimestamp("Meteor").Get(), "0");
    EXPECT_EQ(m.TimeLeftBeforeUse(), 0);
}

TEST_F(PowerUpFramework, ClockSetBackNeverLengthensTheWait) {
    const PowerUpData& m = Data(PowerUpType::METEOR);
    m.UpdateUseTimer();
    ShiftClock(100);
    // This read matters: the 200 seconds seen here are what remains after the clock is set back.
    // Grow below has no such read and gets its whole cooldown.
    ASSERT_EQ(m.TimeLeftBeforeUse(), 200);
    ShiftClock(-1000);
    EXPECT_EQ(m.TimeLeftBeforeUse(), 200);
    ShiftClock(50);
    // The wait resumes from the new clock: 200 - 50 = 150, although the clock still stands 850
    // seconds before the original use.
    EXPECT_EQ(m.TimeLeftBeforeUse(), 150);
    // A small step back (still after the use) does not add to the wait either.
    ShiftClock(-30);
    EXPECT_EQ(m.TimeLeftBeforeUse(), 150);

    // Set back while nothing read it (the game was closed): at most the whole cooldown, then it counts down.
    const PowerUpData& g = Data(PowerUpType::GROW);
    g.UpdateUseTimer();
    ShiftClock(-5000);
    EXPECT_EQ(g.TimeLeftBeforeUse(), 400);
    ShiftClock(10);
    EXPECT_EQ(g.TimeLeftBeforeUse(), 390);
}

TEST_F(PowerUpFramework, UnreadableTimestampMeansNoCooldown) {
    const PowerUpData& m = Data(PowerUpType::METEOR);
    // With a use on record, only the timestamp can be the reason for a wait of 0.
    PrefsKeys::PowerUpNumberUse("Meteor").Set(1);
    // The whole text has to be a positive number: digits followed by letters are rejected, not
    // read up to the first letter.
    for (const char* saved : {"", "soon", "12abc", "-5", "0"}) {
        PrefsKeys::PowerUpLastUseTimestamp("Meteor").Set(saved);
        EXPECT_EQ(m.TimeLeftBeforeUse(), 0) << saved;
    }
}

TEST_F(PowerUpFramework, EachUseIsFollowedByItsEntryAndTheLastRepeats) {
    Enable([](PowerUpsConfig& c) { c.MeteorRefreshTimeSeconds = {10, 20, 30}; });
    const PowerUpData& m = Data(PowerUpType::METEOR);
    // Use n takes entry n - 1, held at the last one. The clock stands still here, so each use also
    // replaces the wait still running instead of adding to it.
    for (int expected : {10, 20, 30, 30}) {
        m.UpdateUseTimer();
        EXPECT_EQ(m.TimeLeftBeforeUse(), expected) << "use " << m.NumberUse();
    }
    Enable([](PowerUpsConfig& c) { c.MeteorRefreshTimeSeconds = {}; });
    // Looked up again because a new tuning rebuilds the registry; an empty list means no wait,
    // even after four uses.
    EXPECT_EQ(Data(PowerUpType::METEOR).TimeLeftBeforeUse(), 0);
}

TEST_F(PowerUpFramework, RefreshTimesOfTheRecord) {
    PowerUpsConfig c;
    c.IsEnabled = true;
    c.ShieldRefreshTimeSeconds = {5.9f, 7};
    EXPECT_EQ(c.RefreshTimeInSeconds(PowerUpType::SHIELD, -1), 5);  // truncated, index clamped
    EXPECT_EQ(c.RefreshTimeInSeconds(PowerUpType::SHIELD, 9), 7);
    EXPECT_EQ(c.RefreshTimeInSeconds(PowerUpType::UNKNOWN, 0), 0);
    c.ShieldActive = false;
    // A switched-off power-up has no wait and, below, is not unlocked at any level reached, here
    // 10.
    EXPECT_EQ(c.RefreshTimeInSeconds(PowerUpType::SHIELD, 0), 0);
    EXPECT_EQ(c.GetUnlockLevel(PowerUpType::UNKNOWN), 0);
    EXPECT_FALSE(c.IsUnlocked(PowerUpType::SHIELD, 10));
    c.IsEnabled = false;
    // The main switch overrides the power-up's own one, which is still on for meteor.
    EXPECT_FALSE(c.IsActive(PowerUpType::METEOR));
}

TEST_F(PowerUpFramework, ShopOverridesTakeTheLastIntegerEntry) {
    PowerUpShopDatas shop;
    // For meteor the last entry that parses wins: 300 replaces 250, "lots" is passed over without
    // undoing it, and "Meteorite" does not match because the whole name is compared.
    shop.cost = {"Meteor=250", "Grow=1", "Meteor=300", "Meteor=lots", "Meteorite=5"};
    shop.levelRequiredToUnlock = {"Shield=9"};
    RemoteConfigLoader::Set(shop);
    // Makes the next look build the records again, now with the shop values just set.
    PowerUpData::ResetRegistry();
    EXPECT_EQ(Data(PowerUpType::METEOR).currentShopDatas.cost, 300);
    // The built-in value stays beside the override, so the two can still be told apart.
    EXPECT_EQ(Data(PowerUpType::METEOR).defaultShopDatas.cost, 100);
    EXPECT_EQ(Data(PowerUpType::GROW).currentShopDatas.cost, 1);
    EXPECT_EQ(Data(PowerUpType::SHIELD).currentShopDatas.levelRequiredToUnlock, 9);
}

}  // namespace
}  // namespace lf
