// What each power-up effect does to one building, and using them by tap and by drag.
#include "powerups/PowerUpsFixture.h"
#include "services/PrefsKeys.h"

namespace lf {
namespace {

// Checks the power-up effects first on their own and then through the player's controls. The
// effect tests start a level, call PlayPower on one building and let Run carry out the delays
// before reading its score, team, freeze or shield. The tap and drag tests go through
// PowerUpManager, which adds the checks for unlocking, cooldown and eligible targets that
// PlayPower leaves out. The last tests start cooldowns and read what the notification sender was
// asked to send. Tuning is changed through Enable, before the level starts or together with a
// reset of the power-up registry.
class PowerUpEffects : public PowerUpsFixture {
protected:
    // Plays the effect of a type on b and lets it run out (the random start delay, the fall, the particles).
    void PlayAndSettle(PowerUpType type, Building* b, int forced = -1, float seconds = 2.0f) {
        // A failed ASSERT here leaves this helper but not the test that called it, which goes on
        // to its own checks.
        PowerUpData* d = PowerUpData::FindByType(type);
        ASSERT_NE(d, nullptr);
        // A forced value of -1 leaves the strength to the tuning.
        ASSERT_NE(d->PlayPower(*b, forced), nullptr);
        Run(seconds);
    }
};

TEST_F(PowerUpEffects, MeteorTakesItsDamageAndNeverCaptures) {
    struct Case {
        int score;
        BuildingTeam team;
        int left;
        BuildingTeam after;
    };
    const Case cases[] = {
        {7, BuildingTeam::RED, 0, BuildingTeam::NONE},     // more damage than units: neutral, unlinked
        {10, BuildingTeam::GREEN, 0, BuildingTeam::NONE},  // exactly its units
        {25, BuildingTeam::RED, 15, BuildingTeam::RED},    // the owner stays
        {25, BuildingTeam::BLUE, 15, BuildingTeam::BLUE},  // the effect itself accepts any team
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        TearDown();
        SetUp();
        Building* target = Add({0, 0, 0}, c.team, c.score);
        // Always an opposing team, so that the target has someone to link to in each case.
        Building* other =
            Add({6, 0, 0}, c.team == BuildingTeam::BLUE ? BuildingTeam::RED : BuildingTeam::BLUE);
        Add({-6, 0, 0}, BuildingTeam::BLUE);  // the player keeps a building whatever happens
        PlayAtLevel(1);
        // The link shows both outcomes: it is gone once the target turns neutral and still there
        // when the owner keeps it.
        ASSERT_TRUE(target->AttemptConnectTo(other));
        std::vector<PowerEffectReport> reports;
        PowerUpBase::EffectApplied.Add([&](const PowerEffectReport& r) { reports.push_back(r); });
        PlayAndSettle(PowerUpType::METEOR, target);
        EXPECT_EQ(target->Score(), c.left);
        EXPECT_EQ(target->team, c.after);
        EXPECT_EQ(target->ConnectionCount(), c.after == BuildingTeam::NONE ? 0 : 1);
        // Reads the float behind Score() as well, so a leftover fraction cannot hide behind a
        // whole number.
        if (c.after == BuildingTeam::NONE) {
            EXPECT_FLOAT_EQ(target->_score, 0);
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_STREQ(reports[0].what, "damage");
        // The report gives the units really lost, not the nominal damage: 7 for the building of 7,
        // 10 for the one of 25.
        EXPECT_EQ(reports[0].amount, c.score - c.left);
        EXPECT_EQ(reports[0].neutralized, c.after == BuildingTeam::NONE);
        EXPECT_TRUE(level()->UsedPower());
    }
}

TEST_F(PowerUpEffects, MeteorOnTheLastPlayerBuildingIsADefeat) {
    // Six units against 10 damage, and the player has no other building.
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 6);
    Add({6, 0, 0}, BuildingTeam::RED, 30);
    PlayAtLevel(1);
    int lost = 0;
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test",
                            [&](const LevelOutcome& o) { lost += !o.Won(); });
    PlayAndSettle(PowerUpType::METEOR, blue);
    EXPECT_EQ(blue->team, BuildingTeam::NONE);
    // Counts each end that is not a win, so 1 also means the defeat was announced a single time.
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(level()->GameFinished());
}

TEST_F(PowerUpEffects, MeteorHitsAShieldedBuildingInFull) {
    Building* red = Add({0, 0, 0}, BuildingTeam::RED, 30);
    Add({6, 0, 0}, BuildingTeam::BLUE);
    PlayAtLevel(1);
    // Set directly instead of by the shield power, so no duration runs out during the test. The
    // shield stops arriving units, but the meteor still takes 30 - 10 = 20.
    red->SetImmortal(true);
    PlayAndSettle(PowerUpType::METEOR, red);
    EXPECT_EQ(red->Score(), 20);
}

TEST_F(PowerUpEffects, GrowAddsUpToTheMaximumAndIsRefusedNearIt) {
    struct Case {
        int score;
        bool eligible;
        int after;
    };
    // MaxScore 65: eligible below 60; grow adds 20 one by one over a second, capped at 65.
    const Case cases[] = {{10, true, 30}, {59, true, 65}, {60, false, 60}, {65, false, 65}};
    // From 59 the full 20 would give 79, so the score stops at 65 after six units. At 60 the power
    // is refused although five units would still fit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        TearDown();
        SetUp();
        Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, c.score);
        Add({6, 0, 0}, BuildingTeam::RED);
        PlayAtLevel(2);
        EXPECT_EQ(Data(PowerUpType::GROW).CanActivateOnBuilding(*b), c.eligible);
        // A refused building is not played on, as PlayPower would not stop for it; its score
        // simply has to stay as it was.
        if (c.eligible) PlayAndSettle(PowerUpType::GROW, b);
        EXPECT_EQ(b->Score(), c.after);
    }
}

TEST_F(PowerUpEffects, GrowUnitsArriveOverOneSecond) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 10);
    Add({6, 0, 0}, BuildingTeam::RED);
    Enable([](PowerUpsConfig& c) { c.UseClickInsteadOfDragDrop = false; });  // no random start delay
    PlayAtLevel(2);
    Data(PowerUpType::GROW).PlayPower(*b);
    Run(0.5f);
    // Half of the 20 units are in after half a second, 10 + 10, give or take the one due in this
    // frame.
    EXPECT_NEAR(b->Score(), 20, 1);
    // 1.1 s in all, just past the last arrival.
    Run(0.6f);
    EXPECT_EQ(b->Score(), 30);
}

TEST_F(PowerUpEffects, ShieldBlocksUnitsForItsDurationOnly) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    PlayAtLevel(4);
    ASSERT_TRUE(Data(PowerUpType::SHIELD).CanActivateOnBuilding(*blue));
    Data(PowerUpType::SHIELD).PlayPower(*blue);
    // Taps are on by default here, so the effect may start after a short random delay; half a
    // second covers it.
    Run(0.5f);
    ASSERT_TRUE(blue->Immortal);
    EXPECT_FALSE(Data(PowerUpType::SHIELD).CanActivateOnBuilding(*blue));  // one shield at a time
    blue->OnAvatarArrived(Unit(BuildingTeam::RED, BuildingType::ATTACK, red, blue));
    EXPECT_EQ(blue->Score(), 20);
    // With the 0.5 s before, 15.5 s have passed, enough for the duration plus the start delay.
    Run(15.0f);  // ShieldDuration 15 with power-ups on
    EXPECT_FALSE(blue->Immortal);
    // The same building now loses one unit to an arrival, which shows the protection has really
    // ended and not just its flag.
    blue->OnAvatarArrived(Unit(BuildingTeam::RED, BuildingType::REGULAR, red, blue));
    EXPECT_EQ(blue->Score(), 19);
}

TEST_F(PowerUpEffects, FreezeHoldsForItsDurationAndLeavesOtherFreezes) {
    Building* red = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Enable([](PowerUpsConfig& c) {
        c.UseClickInsteadOfDragDrop = false;
        // Shorter than the usual 15 s; together with drag mode, which has no start delay, it makes
        // the times below exact.
        c.FreezeDuration = 4;
    });
    PlayAtLevel(3);
    ASSERT_TRUE(red->AttemptConnectTo(blue));
    EXPECT_FALSE(Data(PowerUpType::FREEZE).CanActivateOnBuilding(*blue));  // enemies only
    Data(PowerUpType::FREEZE).PlayPower(*red);
    Run(0.1f);
    EXPECT_TRUE(red->Frozen());
    // Freezing also cuts the building's links, here the one to blue made above.
    EXPECT_EQ(red->ConnectionCount(), 0);
    EXPECT_FALSE(Data(PowerUpType::FREEZE).CanActivateOnBuilding(*red));
    // 3.8 s in all, still inside the 4 s; the next run takes it to 4.2 s.
    Run(3.7f);
    EXPECT_TRUE(red->Frozen());
    Run(0.4f);
    EXPECT_FALSE(red->Frozen());

    // The tornado froze it meanwhile: the power-up's end leaves it frozen.
    Data(PowerUpType::FREEZE).PlayPower(*red);
    Run(0.1f);
    // Each origin holds its own freeze, and the building stays frozen while one of them remains.
    red->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    // 4.3 s after the second freeze began, so the power-up's share is over and the tornado's alone
    // is left.
    Run(4.2f);
    EXPECT_TRUE(red->Frozen());
    red->SetFreeze(false, Building::FreezeOrigin::ICE_TORNADO);
    EXPECT_FALSE(red->Frozen());
}

TEST_F(PowerUpEffects, AnEarlierFreezeEndingLeavesALaterOneInPlace) {
    Building* red = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Enable([](PowerUpsConfig& c) { c.UseClickInsteadOfDragDrop = false; });
    PlayAtLevel(3);
    // The second argument forces the strength, which for a freeze is its length in seconds.
    Data(PowerUpType::FREEZE).PlayPower(*red, 4);
    Run(1.0f);
    // Thawed meanwhile (taken by the player and back, say), then frozen again by an airship's 10 s freeze.
    red->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    // Both freezes have the same origin, so the first one's end cannot tell them apart by that and
    // must know that its own freeze is no longer the current one. The first runs from 0 to 4 s,
    // this one from 1 to 11 s.
    Data(PowerUpType::FREEZE).PlayPower(*red, 10);
    // Now at 5 s: past the first end, inside the second freeze.
    Run(4.0f);  // the first freeze's time is up
    EXPECT_TRUE(red->Frozen());
    // Now at 11.5 s, past the second end.
    Run(6.5f);
    EXPECT_FALSE(red->Frozen());
}

TEST_F(PowerUpEffects, StrengthsWithAndWithoutPowerUpsAndForced) {
    struct Case {
        bool enabled;
        int forced;
        int meteor, grow;
        float freeze, shield;
    };
    // The shield is the one value here that differs between tuning and template, 15 against 10. A
    // forced 3 replaces all four strengths, whatever each of them measures.
    const Case cases[] = {
        {true, -1, 10, 20, 15, 15},   // the tuning's values
        {false, -1, 10, 20, 15, 10},  // the templates' own (airship rewards while power-ups are off)
        {true, 0, 10, 20, 15, 15},    // 0 is no force
        {true, 3, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.forced);
        Enable([&](PowerUpsConfig& p) {
            p.IsEnabled = c.enabled;
            p.MeteorDamage = 10;
        });
        // A bare object with no building is enough, because the strengths are read without playing
        // the effects.
        GameObject* go = GameObject::Create("Effects");
        auto* m = go->AddComponent<Meteorite>();
        auto* g = go->AddComponent<LevelUp>();
        auto* f = go->AddComponent<Freeze>();
        auto* s = go->AddComponent<Shield>();
        // The list type is spelled out because the four pointers differ in type and a plain braced
        // list could not be deduced.
        for (PowerUpBase* e : std::initializer_list<PowerUpBase*>{m, g, f, s}) e->SetForcedStrength(c.forced);
        EXPECT_EQ(m->Damage(), c.meteor);
        EXPECT_EQ(g->ScoreToAdd(), c.grow);
        EXPECT_FLOAT_EQ(f->Duration(), c.freeze);
        EXPECT_FLOAT_EQ(s->Duration(), c.shield);
        GameObject::Destroy(go);
    }
}

// ---- use by tap and by drag ----------------------------------------------------------------------------

TEST_F(PowerUpEffects, TappedMeteorStrikesExactlyTheEligibleBuildings) {
    // Of the five buildings two are eligible: opponents that still have units. The player's own,
    // the empty green one and the neutral one have to be left out.
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 25);
    Building* empty = Add({0, 0, 6}, BuildingTeam::GREEN, 0);  // nothing to take
    Building* yellow = Add({6, 0, 6}, BuildingTeam::YELLOW, 12);
    Add({-6, 0, 0}, BuildingTeam::NONE, 30);
    PlayAtLevel(1);
    std::vector<PowerUseReport> uses;
    PowerUpManager::PowerUsed.Add([&](const PowerUseReport& r) { uses.push_back(r); });
    ASSERT_EQ(PowerUpManager::Instance()->Tap(PowerUpType::METEOR), PowerUseResult::Used);
    ASSERT_EQ(uses.size(), 1u);
    // Reported in the order in which the buildings were added.
    EXPECT_EQ(uses[0].buildingIds, (std::vector<int>{red->id, yellow->id}));
    Run(2.0f);
    EXPECT_EQ(red->Score(), 15);
    EXPECT_EQ(yellow->Score(), 2);
    EXPECT_EQ(empty->team, BuildingTeam::GREEN);
    // One tap is one use, however many buildings it strikes.
    EXPECT_EQ(Data(PowerUpType::METEOR).NumberUse(), 1);
    EXPECT_EQ(Data(PowerUpType::METEOR).Quantity(), 0);
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"power_used"}));
    EXPECT_EQ(sent[0].properties.at("power_type").ToJson().AsString(), "Meteor");
    // The event carries 1 while Quantity() already reads 0, so it does not give the balance left
    // after the tap.
    EXPECT_EQ(sent[0].properties.at("power_balance").ToJson().AsInt(), 1);
    EXPECT_EQ(sent[0].properties.at("level_number").ToJson().AsInt(), 1);
}

TEST_F(PowerUpEffects, TapsThatUseNothing) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Add({6, 0, 0}, BuildingTeam::RED, 20);
    PlayAtLevel(1);
    PowerUpManager& pm = *PowerUpManager::Instance();
    std::vector<PowerUseResult> refused;
    PowerUpManager::PowerRefused.Add([&](PowerUpType, PowerUseResult r) { refused.push_back(r); });

    EXPECT_EQ(pm.Tap(PowerUpType::SHIELD), PowerUseResult::Locked);  // unlocks at 4
    blue->_score = 62;                                               // at MaxScore - 3: grow refused
    // Raises the progress to grow's level; otherwise the tap would be turned down as locked and
    // the search for a target not reached.
    level()->context.levelProgress = 2;
    EXPECT_EQ(pm.Tap(PowerUpType::GROW), PowerUseResult::NoTarget);
    EXPECT_EQ(Data(PowerUpType::GROW).NumberUse(), 0);
    EXPECT_EQ(refused, (std::vector<PowerUseResult>{PowerUseResult::Locked, PowerUseResult::NoTarget}));
    // Refused taps tell the listeners but send no analytics event.
    EXPECT_TRUE(sent.empty());
}

TEST_F(PowerUpEffects, TapDuringTheCooldownResetsItWithAVideo) {
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Add({6, 0, 0}, BuildingTeam::RED, 30);
    PlayAtLevel(1);
    PowerUpManager& pm = *PowerUpManager::Instance();
    ASSERT_EQ(pm.Tap(PowerUpType::METEOR), PowerUseResult::Used);
    ASSERT_GT(Data(PowerUpType::METEOR).TimeLeftBeforeUse(), 0);
    int resets = 0;
    // Adding the flag counts just the resets for which a video was watched.
    PowerUpManager::TimerReset.Add([&](const PowerUpData&, bool watched) { resets += watched; });
    // This tap resets the timer but does not play the power; that takes the further tap at the
    // end.
    EXPECT_EQ(pm.Tap(PowerUpType::METEOR), PowerUseResult::CoolingDown);
    EXPECT_EQ(resets, 1);
    // No time has run since the first tap, so the reset alone can have cleared the cooldown.
    EXPECT_EQ(Data(PowerUpType::METEOR).TimeLeftBeforeUse(), 0);
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"power_used", "power_bought"}));
    EXPECT_TRUE(sent[1].properties.at("rv_watched").ToJson().AsBool());
    EXPECT_FALSE(sent[1].properties.at("fs_watched").ToJson().AsBool());
    EXPECT_EQ(sent[1].properties.at("power_balance").ToJson().AsInt(), 0);
    // The first meteor has not fallen yet either, so red still has its 30 units and remains a
    // target.
    EXPECT_EQ(pm.Tap(PowerUpType::METEOR), PowerUseResult::Used);
}

TEST_F(PowerUpEffects, DragPlaysOnOneEligibleBuildingOnly) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 30);
    Building* green = Add({0, 0, 6}, BuildingTeam::GREEN, 30);
    PlayAtLevel(1);
    PowerUpManager& pm = *PowerUpManager::Instance();
    // Taps are the tuning's choice: drops are refused.
    EXPECT_EQ(pm.Drop(PowerUpType::METEOR, red), PowerUseResult::DragOff);

    Enable([](PowerUpsConfig& c) { c.UseClickInsteadOfDragDrop = false; });
    // The power-up data was already in use under the earlier tuning, so it is dropped to be taken
    // up again under the new one.
    PowerUpData::ResetRegistry();
    EXPECT_EQ(pm.Tap(PowerUpType::METEOR), PowerUseResult::TapOff);
    // Starting a drag marks the eligible buildings; the snap mark then follows the one under the
    // finger.
    ASSERT_TRUE(pm.BeginDrag(PowerUpType::METEOR));
    EXPECT_TRUE(red->SelectionAvailable());
    EXPECT_FALSE(blue->SelectionAvailable());
    pm.DragOver(red);
    EXPECT_TRUE(red->SnapAvailable());
    pm.DragOver(blue);  // not eligible: no target
    EXPECT_FALSE(red->SnapAvailable());
    EXPECT_EQ(pm.DragTarget(), nullptr);
    EXPECT_EQ(pm.EndDrag(blue), PowerUseResult::NotEligible);
    // The end of a drag clears the marks even when nothing was used, and a failed drop costs no
    // use.
    EXPECT_FALSE(red->SelectionAvailable());
    EXPECT_EQ(Data(PowerUpType::METEOR).NumberUse(), 0);

    // Drop needs no BeginDrag before it.
    EXPECT_EQ(pm.Drop(PowerUpType::METEOR, green), PowerUseResult::Used);
    Run(1.5f);
    EXPECT_EQ(green->Score(), 20);
    // A tap would have struck red too; a drop strikes just the building it lands on.
    EXPECT_EQ(red->Score(), 30);
    // The cooldown belongs to the power and not to the building, so the use on green blocks red as
    // well.
    EXPECT_EQ(pm.Drop(PowerUpType::METEOR, red), PowerUseResult::CoolingDown);
}

// ---- the ready notification ----------------------------------------------------------------------------

TEST_F(PowerUpEffects, ReadyNotificationWaitsForTheLastPowerUp) {
    // Start takes over the sender and returns a plain pointer to it, or null when none is
    // installed. The cast is valid because exactly this type was handed in.
    auto* sender = static_cast<RecordingNotificationSender*>(
        NotificationManager::Start(std::make_unique<RecordingNotificationSender>()));
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->initCount, 1);
    ASSERT_EQ(PowerUpData::Power().size(), 4u);
    EXPECT_EQ(NotificationManager::RegisteredCount(), 4u);
    EXPECT_TRUE(sender->sent.empty());           // everything ready: nothing to call back for
    Data(PowerUpType::SHIELD).UpdateUseTimer();  // 250 s
    Data(PowerUpType::GROW).UpdateUseTimer();    // 400 s
    // Each timer change sends a new request for the moment the last power-up is ready: 250 s with
    // the shield alone, then the longer of 250 and 400.
    ASSERT_EQ(sender->sent.size(), 2u);
    EXPECT_EQ(sender->sent[0].sendInSeconds, 250);
    EXPECT_EQ(sender->sent[1].sendInSeconds, 400);
    EXPECT_EQ(sender->sent[1].title, "PowerUps ready");
    EXPECT_EQ(sender->sent[1].description, "All your power ups are available!");
    Data(PowerUpType::GROW).ForceTimerRefresh();
    // With grow ready again the shield is the last one waiting, and no time has run, so its full
    // 250 s are left.
    EXPECT_EQ(sender->sent.back().sendInSeconds, 250);
}

TEST_F(PowerUpEffects, NotificationTextsAndWhenThereIsNoSender) {
    struct Case {
        const char* title;
        const char* description;
        bool installed;
        const char* sentTitle;
        const char* sentDescription;
    };
    // A title or description made of blanks alone is replaced by the default text.
    const Case cases[] = {
        {"Ready!", "Go", true, "Ready!", "Go"},
        {"  ", "\t", true, "PowerUps ready", "All your power ups are available!"},
        {"", "Go", false, "", ""},  // no title: no sender is installed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Enable([&](PowerUpsConfig& p) {
            p.NotificationTitle = c.title;
            p.NotificationDescription = c.description;
        });
        // Each case starts from fresh power-up data under its own texts.
        PowerUpData::ResetRegistry();
        auto* sender = static_cast<RecordingNotificationSender*>(
            NotificationManager::Start(std::make_unique<RecordingNotificationSender>()));
        EXPECT_EQ(sender != nullptr, c.installed);
        // Also runs when no sender is installed, where starting a cooldown still has to work.
        Data(PowerUpType::METEOR).UpdateUseTimer();
        if (!sender) continue;
        ASSERT_FALSE(sender->sent.empty());
        EXPECT_EQ(sender->sent.back().title, c.sentTitle);
        EXPECT_EQ(sender->sent.back().description, c.sentDescription);
        // Ends the cooldown so that it does not reach into the next case.
        Data(PowerUpType::METEOR).ForceTimerRefresh();
    }
    // Power-ups off: no sender either.
    RemoteConfigLoader::Set(PowerUpsConfig{});
    EXPECT_EQ(NotificationManager::Start(std::make_unique<RecordingNotificationSender>()), nullptr);
}

TEST_F(PowerUpEffects, ResumingFromTheNotificationIsReported) {
    auto owned = std::make_unique<RecordingNotificationSender>();
    // Has to be set before the sender is handed over, since owned is null after the move.
    owned->openedViaNotification = true;
    NotificationManager::Start(std::move(owned));
    // Stands in for the platform bringing the game back; the sender's flag is what makes this
    // resume count as a click.
    NotificationManager::OnApplicationResumed();
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"power_notif_clicked"}));
}

}  // namespace
}  // namespace lf
