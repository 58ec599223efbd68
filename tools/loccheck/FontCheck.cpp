// Font checks through fontconfig, the same library the renderer finds its fonts with.
#include "FontCheck.h"

#include <cctype>
#include <memory>

#include <fmt/format.h>

#include "platform/Utf8.h"

#if LF_LOCCHECK_FONTS
#include <fontconfig/fontconfig.h>
#endif

namespace lf::loccheck {

#if LF_LOCCHECK_FONTS
namespace {

// Checks the font of each table language against what fontconfig resolves it to, and returns every
// problem as an error issue. For each language CheckFonts resolves the font spec into a Match,
// compares family and face, then tests the characters of all its texts against the font's
// character set. A font that is not found or is replaced by another family ends the checks for
// that language only. Without LF_LOCCHECK_FONTS, the two public functions are replaced by versions
// that report the check as unavailable.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Holds one resolved font and releases its pattern on destruction. The charset is valid only as
// long as the Match lives. Pass it by reference, since a copy would destroy the same pattern
// twice.
struct Match {
    std::vector<std::string> families;
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr;  // owned by the pattern below
    FcPattern* pattern = nullptr;
    ~Match() {
        if (pattern) FcPatternDestroy(pattern);
    }
};

// Expects a fresh Match, because out.pattern is overwritten without being released. Returns false
// when the spec cannot be parsed or nothing matches.
bool Resolve(FcConfig* config, const std::string& spec, Match& out) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(spec.c_str()));
    if (!pat) return false;
    // Both substitutions must run before FcFontMatch: they apply the configuration's rules and
    // fill in the defaults that matching relies on.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    out.pattern = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!out.pattern) return false;
    FcChar8* s = nullptr;
    // A font can carry several family names, for example in different languages, so all are
    // collected. The strings belong to the pattern and are copied here.
    for (int i = 0; FcPatternGetString(out.pattern, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        out.families.emplace_back(reinterpret_cast<char*>(s));
    if (FcPatternGetString(out.pattern, FC_FILE, 0, &s) == FcResultMatch)
        out.file = reinterpret_cast<char*>(s);
    // The results are ignored on purpose of the defaults: a font without these properties keeps
    // face 0 and a null charset, which CheckFonts tests for.
    FcPatternGetInteger(out.pattern, FC_INDEX, 0, &out.index);
    FcPatternGetCharSet(out.pattern, FC_CHARSET, 0, &out.charset);
    return true;
}

// Characters a label never draws with a glyph.
bool NeedsNoGlyph(char32_t cp) {
    // Control characters such as the newline U+000A, and U+007F.
    return cp < 0x20 || cp == 0x7F;
}

}  // namespace

bool FontCheckAvailable() {
    return true;
}

std::vector<Issue> CheckFonts(const LocalizationData& table, std::string_view tableFile) {
    std::vector<Issue> issues;
    // An empty key marks an issue with the language's font as a whole; glyph issues carry the ID
    // of the entry.
    const auto error = [&](std::string key, std::string language, std::string message) {
        issues.push_back({Severity::Error, std::string(tableFile), std::move(key), std::move(language),
                          std::move(message)});
    };
    // A configuration of our own rather than fontconfig's process-wide one, so that it is released here.
    std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) {
        error("", "", "fontconfig could not load its configuration");
        return issues;
    }
    for (Language language : kTableLanguages) {
        const std::string lang(LanguageName(language));
        const FontSpec font = table.FontFor(language);
        Match match;
        if (!Resolve(config.get(), font.family, match)) {
            error("", lang, fmt::format("fontconfig finds nothing for \"{}\"", font.family));
            continue;
        }
        // fontconfig always answers with something; only the family it was asked for counts as found.
        const std::string family = font.family.substr(0, font.family.find(':'));
        // The comparison uses the part of the spec before the first colon, ignores ASCII case, and
        // accepts any of the font's family names.
        bool familyFound = false;
        for (const std::string& f : match.families) familyFound = familyFound || Lower(f) == Lower(family);
        if (!familyFound) {
            error("", lang,
                  fmt::format("font \"{}\" is not installed (fontconfig offers {}; see scripts/setup)",
                              family, match.families.empty() ? match.file : match.families.front()));
            // Glyph coverage of a substitute font would say nothing about the requested one.
            continue;
        }
        // A wrong face is reported, but the glyph check still runs, on the face that was resolved.
        if (match.index != font.faceIndex)
            error("", lang,
                  fmt::format("\"{}\" resolves to face {} of {}, not face {}", font.family,
                              match.index, match.file, font.faceIndex));
        if (!match.charset) continue;
        for (const LocalizationData::LocEntry& entry : table.locEntries) {
            std::string missing;
            for (char32_t cp : DecodeUtf8(entry.Get(language))) {
                if (NeedsNoGlyph(cp) || FcCharSetHasChar(match.charset, cp)) continue;
                const std::string code = fmt::format("U+{:04X}", static_cast<uint32_t>(cp));
                if (missing.find(code) != std::string::npos) continue;
                if (!missing.empty()) missing += ' ';
                missing += code;
            }
            // One issue per entry and language lists the missing characters together.
            if (!missing.empty())
                error(entry.ID, lang, fmt::format("{} has no glyph for {}", family, missing));
        }
    }
    return issues;
}

#else

bool FontCheckAvailable() {
    return false;
}

// Returns an error rather than an empty list, which would read as every font having passed.
std::vector<Issue> CheckFonts(const LocalizationData&, std::string_view tableFile) {
    return {{Severity::Error, std::string(tableFile), "", "",
             "this build has no fontconfig (headless preset); run the font check from the dev build"}};
}

#endif

}  // namespace lf::loccheck
