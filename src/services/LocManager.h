// The one place game code asks for player-visible texts: the text of a key in the current language
// (English when the language has no column), the font that language needs, and a few text helpers.
// The shipped table is read from the data folder on first use and kept.
//
//   LocManager::Get("Generic.Continue")           -> "Continuer" on a French machine
//   LocManager::Format("Hud.Level", 12)           -> "Level 12"
//   LocManager::UpdateLabelFont()                 -> the FontSpec to give a label before its text
//   LocManager::SetLanguageOverride("zh-Hant", &e) from --lang; false and a message in e when unknown
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "services/FontSpec.h"
#include "services/Language.h"
#include "services/LocalizationData.h"

namespace lf {

class LocManager {
public:
    // The shipped table, relative to the data folder.
    static constexpr std::string_view kTablePath = "localization/Localization.json";

    // The table, loaded on first access. A table that cannot be loaded is reported once and replaced by
    // an empty one, so every text is then empty rather than the game stopping. The reference is valid
    // until SetLocData or ResetLocData.
    static const LocalizationData& locData();
    // Replaces the table (tests, tools, a table from elsewhere); the next lookups use it.
    static void SetLocData(LocalizationData data);
    // Forgets the table so the next access loads the shipped one again (the override stays).
    static void ResetLocData();

    // The text of key id in the current language; a key that is not in the table gives the empty text
    // (and one warning per key).
    static std::string Get(std::string_view id);
    static bool HasLoc(std::string_view id);

    // The text of id with {0}, {1}, … replaced by the arguments (strings, numbers). Braces that are not a
    // placeholder, and placeholders with no argument, are kept as written.
    template <class... A>
    static std::string Format(std::string_view id, const A&... args) {
        const std::array<std::string, sizeof...(A)> texts{ToText(args)...};
        return FormatArgs(id, texts);
    }
    static std::string FormatArgs(std::string_view id, std::span<const std::string> args);

    // What a localized label shows: prefix + the key's text + suffix, with {N} taking replaces[N] when
    // replaces is not empty (the prefix and suffix may hold placeholders too).
    static std::string LabelText(std::string_view prefix, std::string_view id, std::string_view suffix,
                                 std::span<const std::string> replaces = {});

    // The font a label takes before it shows localized text in the current language.
    static FontSpec UpdateLabelFont();
    // The font of any language (a language picker shows each name in its own font).
    static FontSpec FontFor(Language language);

    // The language texts and fonts follow: the override set here when there is one, else the table's
    // languageOverride when set, else the device language.
    static Language CurrentLanguage();

    // Makes texts and fonts follow the language of code ("fr", "zh-Hant"; see LanguageFromCode) instead
    // of the device's. It does not load the table, so --lang can be applied first thing, and it outlives
    // SetLocData and ResetLocData. An empty code removes the override. An unknown code changes nothing,
    // gives false and, when error is given, a message naming the code and the known ones.
    static bool SetLanguageOverride(std::string_view code, std::string* error = nullptr);
    static std::optional<Language> LanguageOverride();

    // Hours, minutes and seconds of a time span, two digits at least each, joined by ":" ("07:05:09");
    // whole days are left out. A span below zero (a count-down that has run out) shows 00:00:00.
    static std::string ParseTimespan(std::chrono::nanoseconds t);

private:
    template <class T>
    static std::string ToText(const T& value) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (std::is_same_v<T, char>) {
            return std::string(1, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            static_assert(!std::is_same_v<T, bool>, "pass a localized text for a yes/no value, not a bool");
            return {};
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return std::to_string(static_cast<long long>(value));
        } else if constexpr (std::is_integral_v<T>) {
            return std::to_string(static_cast<unsigned long long>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            return FloatText(static_cast<double>(value));
        } else {
            static_assert(std::is_floating_point_v<T>, "Format takes strings and numbers");
            return {};
        }
    }
    // The shortest text that reads back as the same number ("0.5", "12").
    static std::string FloatText(double value);
};

}  // namespace lf
