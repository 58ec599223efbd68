// The main menu, its visibility rules and the way it follows the game flow.
#include "ui/MainMenuUi.h"

#include <cstdio>

#include <fmt/format.h>

#include "economy/StartFloorsUpgrade.h"
#include "economy/Wallet.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Tamber.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameFlowScenes.h"
#include "progression/GameManager.h"
#include "progression/RegionsManager.h"
#include "progression/WorldMapManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/IncrementalConfig.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "ui/GameUi.h"
#include "ui/MainMenuRegionProgress.h"
#include "ui/MainMenuUpgrade.h"
#include "ui/NoticeUi.h"
#include "ui/SettingsUi.h"
#include "ui/UiStyle.h"
#include "ui/WorldMapUi.h"

namespace lf {

using namespace UiStyle;

// ---- the rules
// ------------------------------------------------------------------------------------------------

namespace MainMenuRules {

// Works from its argument alone and asks no manager, so Refresh can pass it the gathered state and
// a check can pass it made-up values. A flag that no rule sets keeps the struct's default of false
// or 0.
MainMenuLayout Compute(const MainMenuInputs& in) {
    MainMenuLayout out;
    const bool campaign = in.mode == EGameMode::CAMPAIGN;
    // Outside tutorial levels, a ready advertisement turns the play button into the one that offers it.
    out.startPower = !in.isTutorial && in.startPowerReady && campaign;
    // All three conditions must hold. The unlock level defaults to 0, so a feature that sets its
    // door but no level opens at any progress from 0 up.
    out.battleMode = in.hasBattleMode && in.fakeMultiplayer && in.levelProgress >= in.battleModeUnlockLevel;
    const bool challenge = in.hasDailyChallenge && in.dailyChallenge && !in.isTutorial;
    // The tests > 14 and < 15 split the whole numbers without overlap: progress 14 gives the lock,
    // 15 gives the door. The two buttons sit at the same place on the screen, so they must not
    // both be on.
    out.dailyChallenge = challenge && in.levelProgress > 14;
    out.dailyChallengeLock = challenge && in.levelProgress < 15;
    // This can be 1 while only the lock shows. The badge is a child of the daily challenge button,
    // so it appears only together with that button.
    out.dailyChallengePip = challenge && !in.dailyChallengeDone ? 1 : 0;
    out.dailyReward = in.hasDailyReward && in.dailyRewardDue;
    // Story mode rules out both region controls and leaves only the map, which also needs stars.
    // Outside story mode, mapProgression picks between the purchase button and the bar. Battle
    // mode drops the bar without bringing the purchase button back.
    out.map = in.storyMode && in.starsEnabled;
    out.regionButton = !in.storyMode && !in.mapProgression;
    out.regionProgress = !in.storyMode && in.mapProgression && in.mode != EGameMode::BATTLE;
    out.crownCounter = in.cohort == "crown_collection";
    out.upgrade = in.upgradeShown;
    out.shop = in.hasShop;
    out.customization = in.hasCustomization;
    return out;
}

std::string GroupedNumber(int value, Language language) {
    // A string and not a char, because the no-break spaces below take more than one byte in UTF-8.
    std::string separator = ",";
    // The choice is made on what TextLanguage returns, not on the language passed in. Cases not
    // listed keep the comma.
    switch (TextLanguage(language)) {
        case Language::French:
            separator = "\u202F";
            break;  // a narrow no-break space
        case Language::Russian:
            separator = "\u00A0";
            break;
        case Language::German:
        case Language::Spanish:
        case Language::Italian:
        case Language::Portuguese:
        case Language::Indonesian:
            separator = ".";
            break;
        default:
            break;
    }
    const bool negative = value < 0;
    // The value is widened before its sign is changed, because the lowest int has no positive
    // counterpart in int. -2147483648 thus gives the digits 2147483648, and the minus is put back
    // at the end.
    std::string digits =
        std::to_string(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // A separator follows a digit when the count of digits still to come is a multiple of
        // three, except after the last digit. For 12345, at i = 1 three digits remain, giving
        // "12,345"; at i = 4 none remain, and the second test prevents a trailing separator.
        if ((n - 1 - i) % 3 == 0 && i + 1 < n) out += separator;
    }
    return negative ? "-" + out : out;
}

std::string RegionPriceText(int cost, Language language) {
    return "<sprite=0> " + GroupedNumber(cost, language);
}

std::string InvariantDateTime(const LocalDateTime& t) {
    // The order is month, day, year with a 24-hour clock, padded with zeros, whatever the player's
    // language: 5 March 2024 at 7:08:09 becomes "03/05/2024 07:08:09". ParseInvariantDateTime
    // reads this same order and these widths, so the two must change together.
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", t.month, t.day, t.year, t.hour, t.minute,
                       t.second);
}

std::optional<LocalDateTime> ParseInvariantDateTime(std::string_view text) {
    LocalDateTime t{};
    // Catches a character left after the seconds. With such a character sscanf reports 7
    // conversions instead of 6, and the text is rejected.
    char tail = 0;
    // sscanf needs a terminating null, which a string_view does not promise, hence the copy.
    const std::string s(text);
    // Only exactly six conversions pass. Text that stops early gives fewer, and empty text gives
    // EOF, so both end as nullopt.
    if (std::sscanf(s.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%c", &t.month, &t.day, &t.year, &t.hour, &t.minute,
                    &t.second, &tail) != 6)
        return std::nullopt;
    // %2d also accepts a sign, so "-5" reads as a number; that is why the lower bounds are tested
    // as well as the upper ones.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
        t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0)
        return std::nullopt;
    return t;
}

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
    // The year is made to start in March: January and February count as the end of the year
    // before. The leap day then falls last and does not shift the other months.
    y -= m <= 2;
    // Counts whole blocks of 400 years, after which the calendar repeats. Subtracting 399 from a
    // negative year makes the division round down instead of towards zero: -1 gives -400 / 400 =
    // -1.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // The day within the March-based year, from 0. 1 March gives 2 / 5 + 0 = 0, and 1 January, as
    // month index 10, gives 1532 / 5 + 0 = 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. For that date
    // the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}
long long SecondsOf(const LocalDateTime& t) {
    // Counts seconds of the clock on the wall, with no time zone. The result is only meant for
    // comparing two local times with each other. The day count is long long, so the product with
    // 86400 is too.
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}
}  // namespace

std::optional<bool> DailyRewardDue(std::string_view savedText, const LocalDateTime& now) {
    const std::optional<LocalDateTime> saved = ParseInvariantDateTime(savedText);
    // Unreadable text is kept apart from "not due", so that GatherInputs can log it before
    // treating it as not due.
    if (!saved) return std::nullopt;
    // The comparison is strict. Saved at 07:00:00, the reward is not yet due at 07:00:00 the next
    // day, but is at 07:00:01.
    return SecondsOf(*saved) + 86400 < SecondsOf(now);
}

}  // namespace MainMenuRules

// ---- the screen
// -------------------------------------------------------------------------------------------------

namespace {
// Without an AudioManager the press is simply silent.
void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}
const RemoteConfigSettings& Settings() {
    return RemoteConfigLoader::Get<RemoteConfigSettings>();
}
// Listener ids of the installed home.
int g_showListener = 0;
// For both ids 0 means that nothing is registered; UninstallHome relies on this.
int g_homeListener = 0;
// The home listeners capture nothing and reach the screens through this reference, testing it for
// null each time, as UninstallHome empties it.
Ref<GameUi> g_homeUi;

// A counter pill: a currency icon and its number.
UiRect* Counter(UiRect* parent, const char* name, const char* sprite, Ref<UiLabel>& text) {
    // The pill is returned for the caller to place, while the label comes back through the text
    // parameter so that RefreshCounters can write to it later. The pill and its icon take no
    // raycasts, since they are only for show.
    UiImage* pill = UiImage::Create(parent, name, "pill_dark", kWhite);
    pill->type = UiImage::Type::Sliced;
    pill->raycastTarget = false;
    UiImage* icon = UiImage::Create(pill->rect(), "Icon", sprite, kWhite);
    icon->raycastTarget = false;
    icon->rect()->Place({0, 0.5f}, {-6, 0}, {96, 96});
    UiLabel* label = UiStyle::TextLabel(pill->rect(), "Amount", "0", kBody, kWhite);
    label->rect()->Place({0, 0.5f}, {100, 0}, {200, 60});
    label->SetAlignment(UiAlign::MiddleLeft);
    label->SetOverflow(TextOverflow::ShrinkToFit);
    text = label;
    return pill->rect();
}

UiButton* RoundDoor(UiRect* parent, const char* id, const char* icon, Vector2 anchor, Vector2 at,
                    const char* sprite = "button_round") {
    UiButton* b = IconButton(parent, id, icon, sprite);
    b->rect()->Place(anchor, at, {168, 176});
    // A door starts hidden, so nothing shows before Refresh has applied the rules. A new door
    // therefore also needs a show line in Refresh.
    b->gameObject().SetActive(false);
    return b;
}
}  // namespace

MainMenuUi::FeatureDoors& MainMenuUi::Features() {
    // One set for the whole program, made at the first call. A feature can register before any
    // menu exists, and a menu built again finds the same doors.
    static FeatureDoors doors;
    return doors;
}

void MainMenuUi::InstallHome(GameUi& ui) {
    // Removes the listeners of an earlier call first; otherwise a second install would lose their
    // ids and each event would be handled twice.
    UninstallHome();
    GameFlowScenes::RegisterHomeScenes();
    g_homeUi = &ui;
    // The map's screen first, so it lies under every other screen.
    ui.GetOrCreate<MapUi>();
    g_homeListener = GameManager::EventOnHomeOpened.Add([] {
        GameUi* screens = g_homeUi.Get();
        MapUi* mapUi = screens ? screens->GetOrCreate<MapUi>() : nullptr;
        if (!mapUi) return;
        // A home with a world map gets the map screen, and the menu is made if needed so that it
        // receives the map's fades. A home without one only hides a map screen left showing.
        if (WorldMapManager* map = WorldMapManager::Instance()) {
            mapUi->Attach(map);
            mapUi->Show(true);
            if (MainMenuUi* menu = screens->GetOrCreate<MainMenuUi>()) menu->FollowMap(map);
        } else if (mapUi->isShown()) {
            mapUi->Show(false);
        }
    });
    g_showListener = GameManager::EventOnShowMainMenu.Add([](bool show, bool fade, float duration) {
        GameUi* screens = g_homeUi.Get();
        if (!screens) return;
        if (MainMenuUi* menu = screens->GetOrCreate<MainMenuUi>()) {
            // A request to hide a menu that is not shown is dropped, so Show(false) is not run on
            // it.
            if (!show && !menu->isShown()) return;
            menu->Show(show, fade, duration);
        }
    });
}

void MainMenuUi::UninstallHome() {
    if (g_showListener) GameManager::EventOnShowMainMenu.Remove(g_showListener);
    if (g_homeListener) GameManager::EventOnHomeOpened.Remove(g_homeListener);
    // Clearing the ids makes a second call harmless, which InstallHome needs because it calls this
    // even when nothing was installed.
    g_showListener = g_homeListener = 0;
    g_homeUi.Reset();
}

Prefab MainMenuUi::Template() {
    return {"MainMenuUi", [](GameObject& go) { go.AddComponent<MainMenuUi>()->Build(); }};
}

void MainMenuUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    // The button handlers capture this reference instead of the bare pointer and test it on each
    // call, so a handler run after the menu is gone does nothing.
    Ref<MainMenuUi> self = this;

    // The title, faded on its own by the world map.
    UiRect* logo = UiRect::Create("Logo", root);
    logo->Place({0.5f, 1}, {0, -190}, {780, 230});
    // The title has a CanvasGroup of its own, apart from the one on the content, so that either
    // can fade while the other stays as it is.
    logo->gameObject().AddComponent<CanvasGroup>();
    UiImage* ribbon = UiImage::Create(logo, "Ribbon", "ribbon", kWhite);
    ribbon->type = UiImage::Type::Sliced;
    ribbon->raycastTarget = false;
    ribbon->rect()->Stretch();
    UiLabel* title = UiStyle::TextLabel(logo, "Title", "LUMENFALL", 84, kWhite);
    title->rect()->Place({0.5f, 0.5f}, {0, 6}, {700, 120});
    title->SetOverflow(TextOverflow::ShrinkToFit);
    _logo = logo;

    UiRect* content = UiRect::Create("Content", root);
    content->Stretch();
    // Every control below hangs under this group, so FadeContent can fade them and cut off their
    // input in one step.
    content->gameObject().AddComponent<CanvasGroup>();
    _content = content;

    // Counters and settings along the top.
    _coinCounter = Counter(content, "Coins", "coin", _coinText);
    _coinCounter->Place({0, 1}, {36, -36}, {330, 100});
    _crownCounter = Counter(content, "Crowns", "crown", _crownText);
    _crownCounter->Place({0, 1}, {36, -150}, {330, 100});
    _crownCounter->gameObject().SetActive(false);
    UiButton* settings = IconButton(content, "main.settings", "settings");
    settings->rect()->Place({1, 1}, {-24, -24}, {168, 176});
    settings->onClick.Add([self] {
        Click();
        MainMenuUi* s = self.Get();
        // Checked before hiding: without a screen set the settings could not open, and the player
        // would be left with no menu.
        if (!s || !s->gameUi()) return;
        s->Show(false);
        if (SettingsUi* st = s->gameUi()->GetOrCreate<SettingsUi>()) st->Show(true);
    });
    _settingsButton = settings;

    // The level, under the title.
    UiImage* levelPill = UiImage::Create(content, "LevelPill", "pill_dark", Hex(0xFFFFFF, 0.9f));
    levelPill->type = UiImage::Type::Sliced;
    levelPill->raycastTarget = false;
    levelPill->rect()->Place({0.5f, 1}, {0, -440}, {460, 110});
    // Left empty here; OnOpen writes the level, in the font of the current language.
    UiLabel* level = UiStyle::TextLabel(levelPill->rect(), "Level", "", kHeading, kWhite);
    level->rect()->Stretch(20, 0, 20, 0);
    level->SetOverflow(TextOverflow::ShrinkToFit);
    _levelText = level;

    // The region: its progress bar, or the purchase of the next one.
    RegionProgressUi* progress = RegionProgressUi::Create(content);
    progress->transform().SetLocalScale(Vector3(1));
    UiRect::Of(progress->gameObject())->Place({0.5f, 1}, {0, -590}, {800, 150});
    progress->gameObject().SetActive(false);
    _regionProgress = progress;

    // A sibling of the region button, not its child, so hiding the button does not hide it.
    // Refresh and RefreshRegionButton switch it separately.
    UiImage* shadow = UiImage::Create(content, "RegionShadow", "glow_soft", Hex(0x121833, 0.45f));
    shadow->raycastTarget = false;
    shadow->rect()->Place({0.5f, 1}, {0, -600}, {620, 240});
    shadow->gameObject().SetActive(false);
    _regionButtonShadow = shadow;
    UiButton* region = UiButton::Create(content, "main.region", "button_secondary", "", kButton);
    region->rect()->Place({0.5f, 1}, {0, -580}, {560, 190});
    UiLabel* regionTitle = LocLabel(region->rect(), "Title", Loc("Menu.NewRegion"), kBody, kWhite);
    regionTitle->rect()->Place({0.5f, 0.5f}, {0, 34}, {500, 56});
    regionTitle->SetOverflow(TextOverflow::ShrinkToFit);
    UiLabel* price = UiStyle::TextLabel(region->rect(), "Price", "", kHeading, kWhite);
    price->rect()->Place({0.5f, 0.5f}, {0, -28}, {500, 70});
    price->SetOverflow(TextOverflow::ShrinkToFit);
    _newRegionCostText = price;
    region->onClick.Add([self] {
        if (MainMenuUi* s = self.Get()) s->OnNewRegionClicked();
    });
    region->gameObject().SetActive(false);
    _regionButton = region;

    // The doors along the sides; each stays hidden until its feature is there.
    _dailyRewardButton = RoundDoor(content, "main.dailyReward", "card_giftcard", {0, 0.5f}, {24, 220});
    _dailyRewardButton->onClick.Add([self] {
        if (MainMenuUi* s = self.Get()) s->OnDailyRewardClicked();
    });
    _shopButton = RoundDoor(content, "main.shop", "shopping_cart", {0, 0.5f}, {24, 20});
    _shopButton->onClick.Add([self] {
        Click();
        MainMenuUi* s = self.Get();
        // The menu hides only when the door has somewhere to lead. With no entry set, the press
        // makes its click and the menu stays.
        if (s && Features().openShop) {
            s->Show(false, true);
            Features().openShop();
        }
    });
    _customizationButton = RoundDoor(content, "main.customization", "palette", {1, 0.5f}, {-24, 20});
    _customizationButton->onClick.Add([self] {
        Click();
        MainMenuUi* s = self.Get();
        if (s && Features().openCustomization) {
            s->Show(false, true);
            Features().openCustomization();
        }
    });
    _dailyChallengeButton =
        RoundDoor(content, "main.dailyChallenge", "calendar_today", {1, 0.5f}, {-24, 220});
    _dailyChallengeButton->onClick.Add([self] {
        Click();
        MainMenuUi* s = self.Get();
        if (s && Features().openDailyChallenge) {
            s->Show(false, true);
            Features().openDailyChallenge();
        }
    });
    UiImage* pip = UiImage::Create(_dailyChallengeButton->rect(), "Pip", "badge_dot", kWhite);
    pip->raycastTarget = false;
    pip->rect()->Place({1, 1}, {-10, -10}, {48, 48});
    pip->gameObject().SetActive(false);
    _dailyChallengePip = pip;
    _dailyChallengeLockButton =
        RoundDoor(content, "main.dailyChallengeLock", "lock", {1, 0.5f}, {-24, 220}, "button_round_light");
    // The lock takes the challenge button's place until level progress 15. It cannot be pressed
    // and has no handler.
    _dailyChallengeLockButton->interactable = false;
    _battleButton = RoundDoor(content, "main.battle", "sports_esports", {0.5f, 0}, {0, 430});
    _battleButton->onClick.Add([] {
        Click();
        // Unlike the shop, customization and daily challenge doors, this one does not hide the
        // menu before calling the feature.
        if (Features().openBattleMode) Features().openBattleMode();
    });

    // The world map and the upgrade, above the play button.
    _mapButton = RoundDoor(content, "main.map", "map", {1, 0}, {-36, 440});
    _mapButton->onClick.Add([] {
        Click();
        if (GameManager* gm = GameManager::Instance()) gm->OpenMap();
    });
    IncrementalController* upgrade = IncrementalController::Create(content);
    UiRect::Of(upgrade->gameObject())->Place({0, 0}, {36, 430}, {320, 240});
    upgrade->gameObject().SetActive(false);
    _upgrade = upgrade;

    // Play.
    UiButton* play = TextButton(content, "main.play", "button_primary", Loc("Menu.Play"));
    play->rect()->Place({0.5f, 0}, {0, 170}, {680, 210});
    if (UiLabel* c = play->caption()) c->SetFontSize(kTitle);
    play->onClick.Add([] {
        if (GameManager* gm = GameManager::Instance()) gm->OnStartButtonPressed();
    });
    _startButton = play;
    UiButton* playPower = TextButton(content, "main.playPower", "button_gold", Loc("Menu.Play"));
    // Same place and size as the plain play button. Refresh shows exactly one of the two, so they
    // never overlap on screen.
    playPower->rect()->Place({0.5f, 0}, {0, 170}, {680, 210});
    UiImage* video = UiImage::Create(playPower->rect(), "Video", "icon_videocam", kWhite);
    video->raycastTarget = false;
    video->rect()->Place({0, 0.5f}, {60, 6}, {80, 80});
    playPower->onClick.Add([] {
        if (GameManager* gm = GameManager::Instance()) gm->OnStartWithPowerUpButtonPressed();
    });
    playPower->gameObject().SetActive(false);
    _startPowerButton = playPower;

    // A hidden menu skips the refresh, as OnOpen runs one anyway. The id is kept because the event
    // is static and OnDestroy has to take the listener off.
    _modeListener = GameManager::EventOnGameModeChanged.Add([self](EGameMode) {
        if (MainMenuUi* s = self.Get(); s && s->isShown()) s->Refresh();
    });
}

MainMenuInputs MainMenuUi::GatherInputs() const {
    MainMenuInputs in;
    const RemoteConfigSettings& settings = Settings();
    const GameManager* gm = GameManager::Instance();
    // Without a GameManager the saved level stands in, levels below 3 count as tutorial, and the
    // mode is taken as campaign.
    in.levelProgress = gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get();
    in.isTutorial = gm ? gm->IsTutorial() : in.levelProgress < 3;
    in.mode = gm ? gm->GameMode() : EGameMode::CAMPAIGN;
    in.storyMode = settings.StoryMode;
    in.mapProgression = settings.mapProgression;
    in.starsEnabled = RemoteConfigLoader::Get<ProgressionStarsConfig>().enabled;
    in.fakeMultiplayer = settings.fakeMultiplayer;
    in.dailyChallenge = settings.dailyChallenge;
    in.cohort = Tamber::GetPlayerCohort();
    const FeatureDoors& doors = Features();
    // The function is tested before it is called, because calling an empty std::function throws.
    // An unset entry counts as not ready. The same goes for dailyChallengeDoneToday below.
    in.startPowerReady = doors.startPowerReady && doors.startPowerReady();
    in.upgradeShown = StartFloorsUpgrade::IsButtonShown(RemoteConfigLoader::Get<IncrementalConfig>(),
                                                        Tamber::GetGamesPlayedCount());
    in.hasBattleMode = static_cast<bool>(doors.openBattleMode);
    in.battleModeUnlockLevel = doors.battleModeUnlockLevel;
    in.hasDailyChallenge = static_cast<bool>(doors.openDailyChallenge);
    in.dailyChallengeDone = doors.dailyChallengeDoneToday && doors.dailyChallengeDoneToday();
    in.hasDailyReward = static_cast<bool>(doors.openDailyReward);
    in.hasShop = static_cast<bool>(doors.openShop);
    in.hasCustomization = static_cast<bool>(doors.openCustomization);
    // The saved time is read only when the reward feature is registered, so without it no warning
    // is logged.
    if (in.hasDailyReward) {
        const std::optional<bool> due =
            MainMenuRules::DailyRewardDue(PrefsKeys::DailyRewardLastCollect.Get(), Clock::LocalNow());
        if (!due) Log::Warning("could not parse last Daily reward");
        // Text that cannot be read counts as not due, which keeps the button hidden.
        in.dailyRewardDue = due.value_or(false);
    }
    return in;
}

void MainMenuUi::OnOpen() {
    const GameManager* gm = GameManager::Instance();
    if (UiLabel* l = _levelText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get("Generic.Level") + " " +
                   std::to_string(gm ? gm->LevelToPlay() : PrefsKeys::CurrentLevel.Get()));
    }
    // The first opening writes the daily reward's start time.
    if (!PrefsKeys::DailyRewardLastCollect.Exists())
        PrefsKeys::DailyRewardLastCollect.Set(MainMenuRules::InvariantDateTime(Clock::LocalNow()));
    // Without the world map nothing fades the title or the buttons: both show. With it, a menu made again
    // (a new language) takes the state the map's entry left.
    if (WorldMapManager* map = WorldMapManager::Instance()) {
        // Subscribes before looking at the entry's state: if the entry is still to finish, its
        // fades reach the menu through these listeners. If it is done, the end state is set by
        // hand, with the title hidden and the buttons shown.
        FollowMap(map);
        if (map->EntryDone()) {
            FadeLogo(false, 0);
            FadeContent(true, 0);
        }
    } else {
        FadeLogo(true, 0);
        FadeContent(true, 0);
    }
    // OnOpen runs at every opening, so the id guards against adding the listener twice. If there
    // is no wallet yet, the id stays 0 and the next opening tries again.
    if (!_balanceListener)
        if (Wallet* wallet = Wallet::Instance()) {
            Ref<MainMenuUi> self = this;
            _balanceListener = wallet->BalanceChanged.Add([self](CurrencyType, int, int) {
                if (MainMenuUi* s = self.Get()) {
                    // A new balance changes more than the counters: it also decides whether the
                    // region price is affordable and how the upgrade button looks.
                    s->RefreshCounters();
                    s->RefreshRegionButton();
                    if (IncrementalController* u = s->upgrade()) u->IncreaseStartFloors_RefreshButtonLook();
                }
            });
        }
    Refresh();
    if (AudioManager* audio = AudioManager::Instance()) {
        if (gm && gm->GameMode() == EGameMode::DAILY_CHALLENGE)
            audio->PlayBossSong();
        else
            audio->PlayMenuSong();
    }
    _openedOnce = true;
}

void MainMenuUi::OnClose() {}

void MainMenuUi::Refresh() {
    // The layout is stored before anything else, because RefreshRegionButton reads it to decide on
    // the glow.
    _layout = MainMenuRules::Compute(GatherInputs());
    // Generic, so that one helper serves references to different component types; an empty
    // reference is skipped.
    auto show = [](auto& ref, bool on) {
        if (auto* p = ref.Get()) p->gameObject().SetActive(on);
    };
    show(_startPowerButton, _layout.startPower);
    show(_startButton, !_layout.startPower);
    show(_battleButton, _layout.battleMode);
    show(_dailyChallengeButton, _layout.dailyChallenge);
    show(_dailyChallengeLockButton, _layout.dailyChallengeLock);
    show(_dailyChallengePip, _layout.dailyChallengePip > 0);
    show(_dailyRewardButton, _layout.dailyReward);
    show(_mapButton, _layout.map);
    show(_regionButton, _layout.regionButton);
    show(_regionProgress, _layout.regionProgress);
    show(_crownCounter, _layout.crownCounter);
    show(_upgrade, _layout.upgrade);
    show(_shopButton, _layout.shop);
    show(_customizationButton, _layout.customization);
    // RefreshRegionButton sets the glow by what the player can afford. When the button is off that
    // call is skipped, so the glow has to be hidden here.
    if (_layout.regionButton)
        RefreshRegionButton();
    else
        show(_regionButtonShadow, false);
    const GameManager* gm = GameManager::Instance();
    const int progress = gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get();
    if (_layout.regionProgress)
        if (RegionProgressUi* bar = _regionProgress.Get()) {
            bar->Refresh(progress);
            // The region follows the level.
            if (RegionsManager* regions = gm ? gm->Regions() : nullptr) {
                const auto region = regions->CalculateCurrentRegionByLevel(progress);
                // Refresh runs often, on opening, on a mode change and after a daily reward, so
                // the environment is loaded only when the level has moved into a different region.
                if (region != regions->CurrentRegion()) regions->LoadEnvironment(region);
            }
        }
    if (_layout.upgrade)
        if (IncrementalController* u = _upgrade.Get()) u->IncreaseStartFloors_RefreshButtonLook();
    RefreshCounters();
}

void MainMenuUi::RefreshCounters() {
    // Without a wallet the counters show the saved amounts.
    const Wallet* wallet = Wallet::Instance();
    if (UiLabel* l = _coinText.Get())
        l->SetText(std::to_string(wallet ? wallet->Coins() : PrefsKeys::Coins.Get()));
    if (UiLabel* l = _crownText.Get())
        l->SetText(std::to_string(wallet ? wallet->Crowns() : PrefsKeys::Crowns.Get()));
}

void MainMenuUi::RefreshRegionButton() {
    const GameManager* gm = GameManager::Instance();
    const RegionsManager* regions = gm ? gm->Regions() : RegionsManager::Instance();
    // With no RegionsManager the price shown falls back to 1000.
    const int cost = regions ? regions->NEW_REGION_COST : 1000;
    const Wallet* wallet = Wallet::Instance();
    // With no wallet the region counts as unaffordable: red price, half-transparent button, no
    // glow.
    const bool affordable = wallet && wallet->CanAffordWithCoins(cost);
    if (UiLabel* l = _newRegionCostText.Get()) {
        l->SetText(MainMenuRules::RegionPriceText(cost, LocManager::CurrentLanguage()));
        l->color = affordable ? kWhite : Color(0.8f, 0.2f, 0.2f, 1);
    }
    // The balance listener calls this even when the layout hides the region button, so the layout
    // is tested too; otherwise the glow would appear alone.
    if (UiImage* s = _regionButtonShadow.Get()) s->gameObject().SetActive(_layout.regionButton && affordable);
    // The button is only dimmed, not disabled. A press without enough coins still arrives and gets
    // its notice from OnNewRegionClicked.
    if (UiButton* b = _regionButton.Get())
        if (UiGraphic* g = b->rect()->graphic()) g->color.a = affordable ? 1.0f : 0.5f;
}

void MainMenuUi::OnNewRegionClicked() {
    GameManager* gm = GameManager::Instance();
    RegionsManager* regions = gm ? gm->Regions() : nullptr;
    Wallet* wallet = Wallet::Instance();
    if (!regions || !wallet) return;
    // The wallet is handed to the purchase, and the result alone picks the path: the notice and a
    // click, or the purchase sound, fresh texts and a haptic.
    if (!regions->TryBuyNextRegion(*wallet)) {
        // Not enough coins: a short notice, nothing else changes.
        if (GameUi* ui = gameUi())
            if (NoticeUi* notice = ui->noticeUi()) notice->Notify(Loc("Menu.NotEnoughCoins"), 2);
        Click();
        return;
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayPurchase();
    RefreshCounters();
    RefreshRegionButton();
    Haptics::Success();
}

void MainMenuUi::OnDailyRewardClicked() {
    Click();
    if (Features().openDailyReward) Features().openDailyReward();
    // Starts the next day of waiting from the press. The Refresh that follows finds the reward no
    // longer due and hides the button, so the time must be saved before it.
    PrefsKeys::DailyRewardLastCollect.Set(MainMenuRules::InvariantDateTime(Clock::LocalNow()));
    Refresh();
}

void MainMenuUi::FollowMap(WorldMapManager* map) {
    // Both the home listener and OnOpen call this, often with the same map. The check keeps the
    // listeners from being added twice, which would start every fade twice.
    if (!map || _followedMap.Get() == map) return;
    _followedMap = map;
    // The map's events may fire after this menu has been destroyed, so the listeners hold a
    // reference and test it.
    Ref<MainMenuUi> ref = this;
    map->LogoFade.Add([ref](bool on, float seconds) {
        if (MainMenuUi* m = ref.Get()) m->FadeLogo(on, seconds);
    });
    map->ContentFade.Add([ref](bool on, float seconds) {
        if (MainMenuUi* m = ref.Get()) m->FadeContent(on, seconds);
    });
}

void MainMenuUi::FadeLogo(bool on, float duration) {
    if (UiRect* logo = _logo.Get())
        if (CanvasGroup* g = logo->group()) {
            // A duration of zero or less sets the alpha at once, without a tween. OnOpen uses this
            // to put the menu straight into its state.
            if (duration <= 0)
                g->alpha = on ? 1.0f : 0.0f;
            else
                DOFade(g, on ? 1.0f : 0.0f, duration).SetUpdate(true);
        }
}

void MainMenuUi::FadeContent(bool on, float duration) {
    if (UiRect* content = _content.Get())
        if (CanvasGroup* g = content->group()) {
            // Input switches at the start of the fade, not at its end: buttons fading out stop
            // reacting at once, and buttons fading in can be pressed right away. FadeLogo has no
            // such step, as the title holds no controls.
            g->interactable = on;
            g->blocksRaycasts = on;
            if (duration <= 0)
                g->alpha = on ? 1.0f : 0.0f;
            else
                DOFade(g, on ? 1.0f : 0.0f, duration).SetUpdate(true);
        }
}

void MainMenuUi::OnDestroy() {
    BaseScreenUi::OnDestroy();
    // The event is static and outlives the menu, so its listener is removed here.
    GameManager::EventOnGameModeChanged.Remove(_modeListener);
    // The wallet may already be gone, and an id of 0 means the menu never subscribed; in either
    // case there is nothing to remove.
    if (Wallet* wallet = Wallet::Instance(); wallet && _balanceListener)
        wallet->BalanceChanged.Remove(_balanceListener);
}

}  // namespace lf
