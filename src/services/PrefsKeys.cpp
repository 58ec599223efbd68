// The key index as data, and the composed keys.
#include "services/PrefsKeys.h"

#include <string>

namespace lf {

namespace PrefsKeys {

// Composes the names of preference keys made of parts and describes stored keys by name. The two
// halves must agree: a suffix added by a composing function has to appear in the pattern rows of
// AllPrefKeys, or DescribePrefKey will not know the key. That table is built once and searched
// through Matches, fixed names before patterns. The composed names are what is stored, so changing
// one leaves the values saved under the old name unread.
StringPrefKey Customization(std::string_view category, std::string_view defaultItem) {
    return {std::string(category) + "Customization", std::string(defaultItem)};
}
// For the category Head this gives HeadOwnedCustomization, beside HeadCustomization for the
// equipped item. Both end in Customization, which matters for the row order in AllPrefKeys.
StringPrefKey OwnedCustomization(std::string_view category, std::string_view defaultItem) {
    return {std::string(category) + "OwnedCustomization", std::string(defaultItem)};
}
IntPrefKey PowerUpUnlock(std::string_view id) {
    return {std::string(id) + "_Unlock", 0};
}
// The default comes from the caller because it depends on the power-up; the matching table row
// leaves its default text empty for the same reason. PowerUpMaximum works alike.
IntPrefKey PowerUpCurrent(std::string_view id, int32_t def) {
    return {std::string(id) + "_Current", def};
}
IntPrefKey PowerUpMaximum(std::string_view id, int32_t def) {
    return {std::string(id) + "_Maximum", def};
}
StringPrefKey PowerUpLastUseTimestamp(std::string_view id) {
    return {std::string(id) + "_lastUseTimestamp", ""};
}
IntPrefKey PowerUpNumberUse(std::string_view id) {
    return {std::string(id) + "_numberUse", 0};
}
// The step's name becomes part of the stored key, so CUT is kept as SeenCUT, and reordering the
// enumeration does not disturb saved progress.
IntPrefKey Seen(TutorialStep step) {
    return {std::string("Seen") + TutorialStepName(step), 0};
}

// These texts end up in stored keys through Seen, so changing one makes its step look unseen to
// existing players. The switch has no default label, which lets a compiler warn when a new step is
// not handled.
const char* TutorialStepName(TutorialStep step) {
    switch (step) {
        case TutorialStep::NONE:
            return "NONE";
        case TutorialStep::CONNECT:
            return "CONNECT";
        case TutorialStep::CUT:
            return "CUT";
        case TutorialStep::ATTACK:
            return "ATTACK";
        case TutorialStep::DEFENSE:
            return "DEFENSE";
        case TutorialStep::ATTACK_DEFENSE:
            return "ATTACK_DEFENSE";
        case TutorialStep::MYSTERY:
            return "MYSTERY";
        case TutorialStep::FLYING:
            return "FLYING";
        case TutorialStep::POWERUP_DOUBLE:
            return "POWERUP_DOUBLE";
        case TutorialStep::POWERUP_METEOR:
            return "POWERUP_METEOR";
        case TutorialStep::POWERUP_SHIELD:
            return "POWERUP_SHIELD";
        case TutorialStep::POWERUP_FREEZE:
            return "POWERUP_FREEZE";
        case TutorialStep::ONBOARDING_MULTIPLE:
            return "ONBOARDING_MULTIPLE";
        case TutorialStep::ONBOARDING_CUT:
            return "ONBOARDING_CUT";
        case TutorialStep::ONBOARDING_TAKEOVER:
            return "ONBOARDING_TAKEOVER";
        case TutorialStep::ONBOARDING_MAXLEVEL:
            return "ONBOARDING_MAXLEVEL";
        case TutorialStep::ONBOARDING_CONNECT:
            return "ONBOARDING_CONNECT";
        case TutorialStep::BATTLE_MODE:
            return "BATTLE_MODE";
        case TutorialStep::COUNT:
            return "COUNT";
    }
    // Reached only by a value outside the enumeration; Seen would then use the same key as for
    // NONE.
    return "NONE";
}

}  // namespace PrefsKeys

// Puts a readable placeholder where the variable part goes, as in Seen<step> or
// <category>OwnedCustomization.
std::string PrefKeyInfo::DisplayName() const {
    if (!isPattern) return prefix;
    const bool customization = suffix.find("Customization") != std::string::npos;
    // Power-up is the fallback, so a new family of patterns needs its own test here or it is shown
    // with <powerUpId>.
    const char* variable = prefix == "Seen" ? "<step>" : customization ? "<category>" : "<powerUpId>";
    return prefix + variable + suffix;
}

// Checks only the shape of a pattern key, not whether its middle names a real power-up, category
// or step: abc_Unlock matches the _Unlock row.
bool PrefKeyInfo::Matches(std::string_view key) const {
    if (!isPattern) return key == prefix;
    // The variable part needs at least one character: Seen alone has length 4, not more than 4 +
    // 0, and is refused, while SeenCUT with 7 goes on. The test also keeps the subtraction below
    // from wrapping around and stops prefix and suffix from sharing characters.
    if (key.size() <= prefix.size() + suffix.size()) return false;
    return key.substr(0, prefix.size()) == prefix && key.substr(key.size() - suffix.size()) == suffix;
}

namespace {
// The values follow the member order of PrefKeyInfo, so a member added or moved there must be
// matched here and in Pattern. The two empty braces at the end leave both limits unset.
PrefKeyInfo Fixed(std::string name, PrefType type, std::string def, std::string owner, std::string note) {
    return {std::move(name), "", false, type, std::move(def), std::move(owner), std::move(note), {}, {}};
}
PrefKeyInfo Pattern(std::string prefix, std::string suffix, PrefType type, std::string def, std::string owner,
                    std::string note) {
    return {std::move(prefix), std::move(suffix), true, type, std::move(def),
            std::move(owner),  std::move(note),   {},   {}};
}
// Takes an entry by value and hands it back with limits, so it can wrap Fixed or Pattern inside
// the table. An end given as nullopt stays open: the win streak has 0 as its minimum and no
// maximum.
PrefKeyInfo Ranged(PrefKeyInfo key, std::optional<double> min, std::optional<double> max) {
    key.minValue = min;
    key.maxValue = max;
    return key;
}
// A 0/1 switch ("1 when …").
PrefKeyInfo Flag(PrefKeyInfo key) {
    // Both ends are included, so the values 0 and 1 are accepted and 2 is out of range.
    return Ranged(std::move(key), 0, 1);
}
}  // namespace

// The table is built at the first call and never changes afterwards, so references to its rows
// stay valid until the program ends.
const std::vector<PrefKeyInfo>& AllPrefKeys() {
    using T = PrefType;
    // Names and defaults repeat those of the typed handles in the header, and nothing ties the two
    // together, so a change to one has to be made in the other. Order matters among the patterns:
    // HeadOwnedCustomization ends in both OwnedCustomization and Customization, and the first
    // match wins, so the longer suffix must stay ahead or owned items would be described as the
    // equipped one.
    static const std::vector<PrefKeyInfo> keys = {
        Fixed("CurrentLevel", T::Int, "0", "game flow", "current campaign level"),
        Fixed("HighestLevelProgress", T::Int, "1", "game flow", "highest level reached"),
        Fixed("Coins", T::Int, "0", "game flow", "coin balance"),
        Fixed("Crowns", T::Int, "0", "game flow", "crown balance"),
        Ranged(Fixed("CurrentWinStreak", T::Int, "0", "game flow", "current win streak, never below 0"), 0,
               std::nullopt),
        Flag(Fixed("ONBOARDING_ENDED", T::Int, "0", "game flow", "1 once the onboarding levels are over")),
        Flag(Fixed("HapticsActive", T::Int, "0", "game flow / settings", "1 when haptics are on")),
        Ranged(Fixed("CurrentRegion", T::Int, "0", "regions", "current visual region (0 forest .. 4 desert)"),
               0, 4),
        Fixed("WorldMapManager.ProgressionStarsData", T::String, "", "regions and stars",
              "stars record as JSON"),
        Ranged(Fixed("INCREMENTAL_STARTFLOORS_LEVEL", T::Int, "0", "upgrades", "start-floor upgrade level"),
               0, std::nullopt),
        Fixed("BattleModeValue", T::Float, "", "battle mode",
              "battle difficulty value (default: authored start)"),
        Fixed("PlayerPseudo", T::String, "Player", "battle mode", "battle name"),
        Fixed("PlayerFlagIndex", T::Int, "0", "battle mode", "battle flag index"),
        Fixed("DC.LastDayPlayed", T::Int, "0", "daily challenge", "last day played"),
        Fixed("DC.HeartsLeft", T::Int, "", "daily challenge", "hearts left (default: hearts per day)"),
        Fixed("DC.Reward", T::String, "", "daily challenge", "reward type and amount, space separated"),
        Flag(Fixed("DC.Completed", T::Int, "0", "daily challenge", "1 when completed")),
        Fixed("DC.BossHead", T::String, "", "daily challenge", "boss head item"),
        Fixed("DC.BossSword", T::String, "", "daily challenge", "boss sword item"),
        Fixed("DC.BossShield", T::String, "", "daily challenge", "boss shield item"),
        Fixed("NbAirshipsCollected", T::Int, "0", "airships", "airships collected so far"),
        Fixed("DAILY_COINS_LastClaimed", T::String, "0", "timed rewards", "last claim, decimal ticks"),
        Fixed("DAILY_REWARD_LASTCOLLECT", T::String, "", "main menu", "last daily reward collection date"),
        Ranged(Fixed("MusicVolume", T::Float, "0.5", "audio", "music volume 0..1"), 0, 1),
        Ranged(Fixed("SFXVolume", T::Float, "0.5", "audio", "sound-effect volume 0..1"), 0, 1),
        Fixed("SOUNFKEY", T::Int, "1", "publisher bridge", "bridge sound setting"),
        Fixed("VIRBATIONKEY", T::Int, "1", "publisher bridge", "bridge vibration setting"),
        Fixed("Brixel.GameOps.QualityTuner.QualityLevel", T::Int, "", "quality tuner",
              "rendering quality level (default: the platform's current level)"),
        Flag(Fixed("GDPR", T::Int, "0", "publisher bridge", "1 once the privacy notice was accepted")),
        Fixed("LanguageOverride", T::String, "", "settings",
              "language code of the texts; empty: the device's"),
        Flag(Fixed("WindowMode", T::Int, "0", "settings (desktop)", "1 for full screen, 0 for a window")),
        Flag(Fixed("ColorBlindPalette", T::Int, "0", "settings", "1 for the colour-blind team colours")),
        Pattern("", "OwnedCustomization", T::String, "", "skins", "owned items, space separated"),
        Pattern("", "Customization", T::String, "", "skins", "equipped item of the category"),
        Flag(Pattern("", "_Unlock", T::Int, "0", "power-ups", "1 when the power-up is unlocked")),
        Ranged(Pattern("", "_Current", T::Int, "", "power-ups", "charges held, never below 0"), 0,
               std::nullopt),
        Pattern("", "_Maximum", T::Int, "", "power-ups", "charge limit"),
        Pattern("", "_lastUseTimestamp", T::String, "", "power-ups", "last use, UTC ticks"),
        Pattern("", "_numberUse", T::Int, "0", "power-ups", "number of uses"),
        Flag(Pattern("Seen", "", T::Int, "0", "tutorial", "1 when that tutorial step was shown")),
    };
    return keys;
}

// Returns a copy of the row, so the caller may change it without touching the shared table.
std::optional<PrefKeyInfo> DescribePrefKey(std::string_view key) {
    // Fixed names get a pass of their own, so a fixed key that also fits a pattern is described by
    // its own row wherever it stands in the table.
    for (const auto& k : AllPrefKeys())
        if (!k.isPattern && k.Matches(key)) return k;
    // SeenBATTLE_MODE equals no fixed name and is found here by its prefix. The caller gets the
    // pattern row itself, whose DisplayName shows the placeholder rather than the actual step.
    for (const auto& k : AllPrefKeys())
        if (k.isPattern && k.Matches(key)) return k;
    return std::nullopt;
}

}  // namespace lf
