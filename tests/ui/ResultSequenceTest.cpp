// The end of a level on a real level in the process: the crown collection (taps and its ten seconds), the
// prolonged win's coins per building, and the victory screen's rules (one claim for two presses, no
// multiplier below 10 coins, the dismiss button 2.5 s after the offer, a fresh video flag for each level,
// the stars of the level just won).
#include <gtest/gtest.h>

#include "battle/BattleSandbox.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "services/tuning/WinRewardDatas.h"
#include "ui/GameUi.h"
#include "ui/HudUi.h"
#include "ui/ResultScreens.h"
#include "ui/ResultSequence.h"
#include "ui/ResultWidgets.h"
#include "ui/WidgetFixture.h"
#include "util/EventDispatcher.h"

namespace lf {
namespace {

class ResultSequenceTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PreferenceStore::OpenInMemory();
        Tamber::Reset();
        LocManager::SetLanguageOverride("en");
        analytics = Tamber::OnAnalyticsEvent().Add([this](const AnalyticsEvent& e) { sent.push_back(e); });
    }
    void TearDown() override {
        Tamber::OnAnalyticsEvent().Remove(analytics);
        sandbox.reset();
        Tamber::Reset();
        LocManager::SetLanguageOverride("");
        WidgetTest::TearDown();
    }
    void Settings(bool crowns, bool prolonged) {
        RemoteConfigSettings s;
        s.coinsOnLevels = false;
        s.crownCollection = crowns;
        s.prolongedWin = prolonged;
        RemoteConfigLoader::Set(s);
    }
    // A campaign level of `enemies` red buildings against one of the player's, played as the game flow
    // plays it (the flow here only keeps the balances: its own moves are switched off).
    void Level(int enemies = 1, int levelNumber = 7) {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->SetEnabled(false);
        ui = GameUi::Install();
        sandbox = std::make_unique<BattleSandbox>();
        blue = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 30);
        for (int i = 0; i < enemies; ++i)
            reds.push_back(sandbox->AddBuilding({6.0f * static_cast<float>(i + 1), 0, static_cast<float>(i)},
                                                BuildingTeam::RED, BuildingType::REGULAR, 10, 30));
        LevelManager* lm = sandbox->level();
        lm->requireGameManager = false;
        lm->LevelNumber = levelNumber;
        sandbox->StartPlay();
        GameManager::EventOnPlayStarted.Invoke(lm);
    }
    void WinNow() {
        for (Building* r : reds) {
            r->SetTeam(BuildingTeam::BLUE);
            r->OnCaptured.Invoke(r, BuildingTeam::RED, blue);
        }
        ASSERT_TRUE(sandbox->level()->GameFinished());
    }
    CampaignModeLevelCompleteUi* Victory() { return ui->GetOrCreate<CampaignModeLevelCompleteUi>(); }
    ResultSequence* Sequence() { return ui->gameObject().GetComponent<ResultSequence>(); }
    int Sent(const std::string& name) const {
        int n = 0;
        for (const auto& e : sent) n += e.name == name;
        return n;
    }
    const AnalyticsEvent* Last(const std::string& name) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    void Press(const char* id) {
        UiButton* b = UiButton::Find(id);
        ASSERT_NE(b, nullptr) << id;
        b->Press();
    }

    GameUi* ui = nullptr;
    std::unique_ptr<BattleSandbox> sandbox;
    Building* blue = nullptr;
    std::vector<Building*> reds;
    std::vector<AnalyticsEvent> sent;
    int analytics = 0;
};

TEST_F(ResultSequenceTest, CrownsAreCollectedByTapsThenTheVictoryScreenComes) {
    Settings(true, false);
    Level(2);
    WinNow();
    HudUi* hud = ui->GetOrCreate<HudUi>();
    EXPECT_TRUE(hud->isShown()) << "the HUD stays while the crowns wait";
    EXPECT_EQ(hud->levelText()->text(), "COMPLETE!");
    EXPECT_TRUE(hud->IsCrownHintShown());
    Tick();
    EXPECT_TRUE(Sequence()->IsCollectingCrowns());
    std::vector<Building*> crowned;
    for (const Ref<Building>& b : sandbox->level()->buildings())
        if (b->HasCrownToCollect()) crowned.push_back(b.Get());
    ASSERT_GE(crowned.size(), 1u) << "the building that won the level is topped up: its crown shows";
    EXPECT_TRUE(crowned[0]->_allowExtraColliderHeight);
    // Taps reach the buildings through their event relays; a building without a crown gives nothing.
    for (const Ref<Building>& b : sandbox->level()->buildings())
        if (!b->HasCrownToCollect())
            b->gameObject().GetComponent<EventDispatcher>()->onMouseDown.Invoke(&b->gameObject());
    EXPECT_EQ(GameManager::Instance()->Crowns(), 0);
    for (Building* b : crowned) {
        EXPECT_FALSE(Victory()->isShown());
        b->gameObject().GetComponent<EventDispatcher>()->onMouseDown.Invoke(&b->gameObject());
        b->gameObject().GetComponent<EventDispatcher>()->onMouseDown.Invoke(&b->gameObject());  // once each
    }
    EXPECT_EQ(GameManager::Instance()->Crowns(), static_cast<int>(crowned.size()));
    Tick(2);
    EXPECT_TRUE(Victory()->isShown()) << "right after the last crown";
    EXPECT_FALSE(hud->isShown());
    EXPECT_FALSE(Sequence()->IsCollectingCrowns());
}

TEST_F(ResultSequenceTest, UncollectedCrownsWaitTenSeconds) {
    Settings(true, false);
    Level(1);
    WinNow();
    Run(9.8);
    EXPECT_FALSE(Victory()->isShown());
    Run(0.4);
    EXPECT_TRUE(Victory()->isShown());
    EXPECT_EQ(GameManager::Instance()->Crowns(), 0);
}

// The prolonged win pays five coins per building as each one's roof jumps, then the victory screen comes
// three seconds after the last.
TEST_F(ResultSequenceTest, TheProlongedWinPaysFiveCoinsPerBuilding) {
    Settings(false, true);
    Level(7);  // eight buildings
    WinNow();
    HudUi* hud = ui->GetOrCreate<HudUi>();
    Run(0.25);
    EXPECT_TRUE(hud->IsCenteredLevelCompleteShown());
    for (const Ref<Building>& b : sandbox->level()->buildings()) EXPECT_TRUE(b->connectedBuildings.empty());
    Run(2.5);
    EXPECT_EQ(GameManager::Instance()->Coins(), 40);
    EXPECT_FALSE(Victory()->isShown());
    Run(3);
    EXPECT_TRUE(Victory()->isShown());
    EXPECT_EQ(GameManager::Instance()->Coins(), 40) << "the victory screen pays after its opening";
}

TEST_F(ResultSequenceTest, TwoPressesOfTheClaimMakeOneClaim) {
    Settings(false, false);
    Level();
    WinNow();
    CampaignModeLevelCompleteUi* v = Victory();
    ASSERT_TRUE(v->isShown());
    Run(3);  // the coins, then the meter
    ASSERT_TRUE(v->showMultiplier);
    Press("result.claim");
    Press("result.claim");
    v->_OnGreenButtonClicked();
    v->_OnNoThanksClicked();
    EXPECT_EQ(Sent("rv_coins_multiplier"), 1);
    EXPECT_TRUE(v->ExitStarted() || v->clickedCoinMultiplierButton);
}

// Below ten coins the meter is not offered and the green button says continue; the dismiss button comes
// 2.5 s after an offer.
TEST_F(ResultSequenceTest, TheMultiplierNeedsTenCoinsAndTheDismissComesLater) {
    for (int coins : {9, 10}) {
        SCOPED_TRACE(coins);
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        reds.clear();
        sent.clear();
        analytics = Tamber::OnAnalyticsEvent().Add([this](const AnalyticsEvent& e) { sent.push_back(e); });
        Settings(false, false);
        WinRewardDatas r;
        r.minimumCoinsEarned = r.maximumCoinsEarned = coins;
        RemoteConfigLoader::Set(r);
        Level();
        WinNow();
        CampaignModeLevelCompleteUi* v = Victory();
        Run(3);
        const bool offered = coins >= 10;
        EXPECT_EQ(v->showMultiplier, offered);
        EXPECT_EQ(v->meter->gameObject().activeSelf(), offered);
        UiButton* green = UiButton::Find("result.claim");
        ASSERT_NE(green, nullptr);
        EXPECT_EQ(green->caption()->text().rfind(offered ? "Claim +" : "Continue", 0), 0u)
            << green->caption()->text();
        ASSERT_NE(Last("finish_menu"), nullptr);
        EXPECT_EQ(Last("finish_menu")->properties.at("coins_earned"), AnalyticsValue(coins));
        EXPECT_EQ(GameManager::Instance()->Coins(), coins);
        if (!offered) {
            Run(3);
            EXPECT_EQ(UiButton::Find("result.nothanks"), nullptr) << "nothing to dismiss";
            continue;
        }
        // The meter came at about 2.7 s, the dismiss follows it by 2.5 s.
        Run(2.0);
        EXPECT_EQ(UiButton::Find("result.nothanks"), nullptr);
        Run(0.4);
        EXPECT_NE(UiButton::Find("result.nothanks"), nullptr);
    }
}

// Each level's screen reports its own video: the flag a claim set for one level is not the next level's.
TEST_F(ResultSequenceTest, TheVideoFlagStartsFreshOnEachLevel) {
    Settings(false, false);
    Level();
    WinNow();
    Run(3);
    Press("result.claim");
    ASSERT_TRUE(Victory()->_rvWatched);
    // The next level, won without a claim.
    // The old level goes before the next one is made, as a scene load would take it.
    for (const Ref<Building>& b : sandbox->level()->buildings()) GameObject::Destroy(&b->gameObject());
    GameObject::Destroy(&sandbox->level()->gameObject());
    sandbox.reset();
    Tick();
    reds.clear();
    sandbox = std::make_unique<BattleSandbox>();
    blue = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 30);
    reds.push_back(sandbox->AddBuilding({6, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 10, 30));
    sandbox->level()->requireGameManager = false;
    sandbox->StartPlay();
    GameManager::EventOnPlayStarted.Invoke(sandbox->level());
    WinNow();
    Run(2);
    ASSERT_EQ(Sent("finish_menu"), 2);
    EXPECT_EQ(Last("finish_menu")->properties.at("rv_watched"), AnalyticsValue(false));
    EXPECT_EQ(Last("finish_menu")->properties.at("multiplier_value"), AnalyticsValue(2.0f))
        << "this level's meter has not run yet";
}

// The stars shown are the ones the level just won worked out, whatever the campaign's progress says.
TEST_F(ResultSequenceTest, TheStarsAreThoseOfTheLevelJustWon) {
    Settings(false, false);
    ProgressionStarsConfig stars;
    stars.enabled = true;
    RemoteConfigLoader::Set(stars);
    PreferenceStore::SetInt("CurrentLevel", 40);  // a replay of level 7 from much further on
    Level(1, 7);
    WinNow();
    ASSERT_EQ(sandbox->level()->Outcome().stars, 3);
    EXPECT_EQ(Victory()->StarsShown(), 3);
    Run(2.5);
    int full = 0;
    for (const auto& s : Victory()->fullStars) full += s->gameObject().activeSelf();
    EXPECT_EQ(full, 3);
}

}  // namespace
}  // namespace lf
