// The main menu: the screen laid over the home between levels. It shows the level number, the coin (and
// in one cohort the crown) counter, the play button, the settings button, the start-floor upgrade, the
// region purchase or the region's progress bar, the world map button, and the doors to the modes, shops
// and mini-games.
//
// What each button needs is decided by MainMenuRules from the level progress and the tuning. A door to a
// feature this build does not have yet (battle mode, the daily challenge, the shops, the customization,
// the daily reward) also needs that feature to say it is there: the feature sets its entry in
// MainMenuUi::Features() when it arrives, and until then its button stays hidden.
//
// Button ids: "main.play", "main.playPower", "main.settings", "main.map", "main.region", "main.upgrade",
// "main.dailyChallenge", "main.dailyChallengeLock", "main.dailyReward", "main.shop", "main.customization",
// "main.battle".
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Time.h"
#include "services/Language.h"
#include "ui/BaseScreenUi.h"
#include "util/GameTypes.h"

namespace lf {

class GameUi;
class IncrementalController;
class RegionProgressUi;
class UiButton;
class UiImage;
class UiLabel;
class UiRect;
class WorldMapManager;
struct RemoteConfigSettings;

// Everything the menu's visibility rules read, gathered so the rules can be checked on their own.
struct MainMenuInputs {
    int levelProgress = 0;
    bool isTutorial = false;
    EGameMode mode = EGameMode::CAMPAIGN;
    bool storyMode = false;
    bool mapProgression = false;
    bool starsEnabled = false;
    bool fakeMultiplayer = false;
    bool dailyChallenge = false;
    std::string cohort;
    bool startPowerReady = false;  // the publisher bridge's advertisement "home_mfzs" is ready
    bool upgradeShown = false;     // the start-floor upgrade is on and enough games were played
    bool dailyRewardDue = false;   // a day has passed since the last daily reward
    bool dailyChallengeDone = false;
    // Features of later builds: present once they register with the menu.
    bool hasBattleMode = false;
    int battleModeUnlockLevel = 0;
    bool hasDailyChallenge = false;
    bool hasDailyReward = false;  // the economy's mini-game "DAILY_REWARD"
    bool hasShop = false;
    bool hasCustomization = false;
};

struct MainMenuLayout {
    bool startPower = false;  // the play button that offers an advertisement first (else the plain one)
    bool battleMode = false;
    bool dailyChallenge = false;
    bool dailyChallengeLock = false;
    int dailyChallengePip = 0;  // the badge count
    bool dailyReward = false;
    bool map = false;
    bool regionButton = false;
    bool regionProgress = false;
    bool crownCounter = false;
    bool upgrade = false;
    bool shop = false;
    bool customization = false;

    friend bool operator==(const MainMenuLayout&, const MainMenuLayout&) = default;
};

namespace MainMenuRules {
// Which buttons the menu shows.
MainMenuLayout Compute(const MainMenuInputs& in);
// A number with the thousands separator of a language ("1,000", "1 000", "1.000").
std::string GroupedNumber(int value, Language language);
// The region button's price: "<sprite=0> " and the grouped cost.
std::string RegionPriceText(int cost, Language language);
// The daily reward's saved time, in the invariant text "MM/dd/yyyy HH:mm:ss".
std::string InvariantDateTime(const LocalDateTime& t);
std::optional<LocalDateTime> ParseInvariantDateTime(std::string_view text);
// Whether the daily reward is due: its saved time plus one day is earlier than now. Nothing when the
// saved text cannot be read.
std::optional<bool> DailyRewardDue(std::string_view savedText, const LocalDateTime& now);
}  // namespace MainMenuRules

class MainMenuUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "MainMenuUi";
    static constexpr const char* DAILY_REWARD_LASTCOLLECT = "DAILY_REWARD_LASTCOLLECT";
    const char* ScreenClass() const override { return kScreenClass; }

    // The doors to features of later builds: a feature sets its entry when it exists.
    struct FeatureDoors {
        std::function<void()> openShop;
        std::function<void()> openCustomization;
        std::function<void()> openDailyChallenge;
        std::function<bool()> dailyChallengeDoneToday;
        std::function<void()> openDailyReward;  // the economy's "DAILY_REWARD" mini-game
        std::function<void()> openBattleMode;
        int battleModeUnlockLevel = 0;
        std::function<bool()> startPowerReady;  // the bridge's "home_mfzs" advertisement is ready
    };
    static FeatureDoors& Features();

    // Makes the menu follow the game flow (GameManager::ShowMainMenuUI) and registers the home scenes; the
    // screen set calls it once. Uninstall undoes it.
    static void InstallHome(GameUi& ui);
    static void UninstallHome();

    static Prefab Template();

    // What the rules see now.
    MainMenuInputs GatherInputs() const;
    const MainMenuLayout& Layout() const { return _layout; }
    // Shows the buttons the rules give and refreshes their texts (also when the game mode changes).
    void Refresh();

    // FadeLogo / FadeContent: the world map fades the title and the buttons in and out.
    void FadeLogo(bool on, float duration);
    void FadeContent(bool on, float duration);
    // The world map of the home fades the title and the buttons in its entry animations.
    void FollowMap(WorldMapManager* map);

    IncrementalController* upgrade() const { return _upgrade.Get(); }
    RegionProgressUi* regionProgress() const { return _regionProgress.Get(); }

    void OnDestroy() override;

protected:
    void OnOpen() override;
    void OnClose() override;

private:
    void Build();
    void OnNewRegionClicked();
    void OnDailyRewardClicked();
    void RefreshRegionButton();
    void RefreshCounters();

    MainMenuLayout _layout;
    Ref<UiLabel> _levelText;
    Ref<UiRect> _logo, _content;
    Ref<UiButton> _startButton, _startPowerButton, _settingsButton, _mapButton, _regionButton;
    Ref<UiImage> _regionButtonShadow;
    Ref<UiLabel> _newRegionCostText;
    Ref<UiButton> _dailyChallengeButton, _dailyChallengeLockButton, _dailyRewardButton, _shopButton,
        _customizationButton, _battleButton;
    Ref<UiImage> _dailyChallengePip;
    Ref<UiRect> _coinCounter, _crownCounter;
    Ref<UiLabel> _coinText, _crownText;
    Ref<IncrementalController> _upgrade;
    Ref<RegionProgressUi> _regionProgress;
    Ref<WorldMapManager> _followedMap;
    int _modeListener = 0;
    int _balanceListener = 0;
    bool _openedOnce = false;
};

}  // namespace lf
