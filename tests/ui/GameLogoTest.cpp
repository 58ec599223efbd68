// The menu logo in the game modes: without the world map it rises 70 units in battle mode (its image
// showing once it is up) and comes back down leaving it (the image hiding at once); with the world map
// (mapProgression) it stays put and only the image follows the mode. It stops listening when destroyed.
#include "ui/GameLogo.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {
namespace {

// Puts a logo with its mode image on a canvas, fires the shared game-mode event and lets frames
// pass, then reads the logo's position and whether the image is active. Build stores the map
// setting before it adds the logo, and places the box only afterwards. The tests cover the resting
// states, the moment within the move at which the image changes, and the end of listening.
constexpr float kRestY = 500;

class GameLogoTest : public test::WidgetTest {
protected:
    void Build(bool mapProgression) {
        RemoteConfigSettings settings;
        settings.mapProgression = mapProgression;
        RemoteConfigLoader::Set(settings);
        Canvas* canvas = MakeCanvas();
        box_ = UiRect::Create("Logo", canvas->rect());
        logo_ = box_->gameObject().AddComponent<GameLogo>();
        image_ = UiImage::Create(box_, "BattleMode", "disc");
        // The image starts hidden, so when it shows later the logo must have switched it on.
        image_->gameObject().SetActive(false);
        logo_->_battleModeImage = image_;
        box_->anchoredPosition = {40, kRestY};  // placed after the logo was added, as the menu does
        // The logo must take 500 as its start height although it was added before the box was
        // placed, so a frame passes before any mode change.
        Tick();
    }
    bool ImageShown() const { return image_->gameObject().activeSelf(); }

    UiRect* box_ = nullptr;
    GameLogo* logo_ = nullptr;
    UiImage* image_ = nullptr;
};

TEST_F(GameLogoTest, ModeChangesMoveTheLogoAndShowTheImage) {
    struct Step {
        EGameMode mode;
        float seconds;  // waited after the change (frames of 1/60 s)
        // A negative value skips the height check, for steps that stop in mid-move.
        float y;
        bool image;
    };
    struct Case {
        const char* name;
        bool mapProgression;
        std::vector<Step> steps;
    };
    using M = EGameMode;
    // 0.35 s is enough for a whole move, and 0.1 s stops inside it. The steps of a case act on the
    // same logo, so each starts from where the one before left it.
    const std::vector<Case> cases = {
        {"into battle and back",
         false,
         {{M::BATTLE, 0.35f, kRestY + 70, true}, {M::CAMPAIGN, 0.35f, kRestY, false}}},
        {"battle to daily challenge counts as leaving",
         false,
         {{M::BATTLE, 0.35f, kRestY + 70, true}, {M::DAILY_CHALLENGE, 0.35f, kRestY, false}}},
        {"leaving before the rise completes never shows the image",
         false,
         {{M::BATTLE, 0.1f, -1, false}, {M::CAMPAIGN, 0.35f, kRestY, false}}},
        {"a change to a non-battle mode keeps it down", false, {{M::DAILY_CHALLENGE, 0.35f, kRestY, false}}},
        {"battle twice ends up once",
         false,
         {{M::BATTLE, 0.1f, -1, false}, {M::BATTLE, 0.35f, kRestY + 70, true}}},
        {"world map: only the image follows",
         true,
         {{M::BATTLE, 0, kRestY, true},
          {M::CAMPAIGN, 0, kRestY, false},
          {M::BATTLE, 0.35f, kRestY, true},
          {M::DAILY_CHALLENGE, 0, kRestY, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new engine and fresh shared state, the logo of the case before could still
        // hear the event.
        Engine::Reset();
        GameManager::ResetShared();
        Build(c.mapProgression);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(static_cast<int>(s.mode));
            GameManager::EventOnGameModeChanged.Invoke(s.mode);
            Run(s.seconds);
            if (s.y >= 0) {
                EXPECT_NEAR(box_->anchoredPosition.y, s.y, 1e-3f);
            }
            EXPECT_EQ(box_->anchoredPosition.x, 40) << "only y moves";
            EXPECT_EQ(ImageShown(), s.image);
        }
    }
}

TEST_F(GameLogoTest, TheImageShowsWhenTheRiseCompletesAndHidesWhenTheFallStarts) {
    Build(false);
    GameManager::EventOnGameModeChanged.Invoke(EGameMode::BATTLE);
    // The rise is unfinished at 0.25 s and done at 0.35 s, so the image has to change between
    // these two checks.
    Run(0.25);
    EXPECT_GT(box_->anchoredPosition.y, kRestY);
    EXPECT_LT(box_->anchoredPosition.y, kRestY + 70);
    EXPECT_FALSE(ImageShown());
    Run(0.1);
    EXPECT_TRUE(ImageShown());

    // No frame runs between the event and the checks below: the image hides within the call
    // itself, while the box is still at 570.
    GameManager::EventOnGameModeChanged.Invoke(EGameMode::CAMPAIGN);
    EXPECT_FALSE(ImageShown()) << "hidden as the fall starts";
    EXPECT_NEAR(box_->anchoredPosition.y, kRestY + 70, 1e-3f);
    // The start height stays 500 while the logo is up, which is where the fall has to end.
    EXPECT_NEAR(logo_->StartAnchoredPosition().y, kRestY, 1e-3f);
}

TEST_F(GameLogoTest, ADestroyedLogoStopsListening) {
    Build(false);
    EXPECT_EQ(GameManager::EventOnGameModeChanged.Count(), 1u);
    GameObject::Destroy(&box_->gameObject());
    // A frame passes so that the destruction has taken effect before the listeners are counted.
    Tick();
    EXPECT_EQ(GameManager::EventOnGameModeChanged.Count(), 0u);
    GameManager::EventOnGameModeChanged.Invoke(EGameMode::BATTLE);
    Tick(30);
}

}  // namespace
}  // namespace lf
