// Locale names to table languages.
#include "services/DeviceLanguage.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace lf {
namespace {

// Turns POSIX locale names into Language values and remembers the answer for the device. Current
// asks the installed source, or the process environment when there is none, through
// FromEnvironment, which passes the first non-empty variable to FromLocale. The answer stays in
// the single State until SetSource drops it, so a later change of the variables alone goes
// unnoticed.
struct State {
    DeviceLanguage::EnvironmentSource source;
    std::optional<Language> current;
};

State& GetState() {
    static State s;
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Expects the subtags in lower case, as FromLocale makes them. The first one that matches decides,
// so "zh_Hant_CN" is traditional: the script stands before the region.
Language ChineseVariant(const std::vector<std::string>& subtags) {
    for (const std::string& tag : subtags) {
        if (tag == "hans" || tag == "cn" || tag == "sg" || tag == "my") return Language::ChineseSimplified;
        if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return Language::ChineseTraditional;
    }
    return Language::Chinese;
}

}  // namespace

Language DeviceLanguage::FromLocale(std::string_view locale) {
    // "ll_CC.encoding@modifier": only the part before the encoding and the modifier names the language.
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Compared after the cut, so "C.UTF-8" counts as "C" too.
    if (locale.empty() || locale == "C" || locale == "POSIX") return Language::English;

    std::vector<std::string> parts;
    size_t start = 0;
    // With <= an ending separator or a lone name still yields its last part, and parts is never
    // empty for front() below. "zh_Hant_TW" gives "zh", "hant", "tw".
    while (start <= locale.size()) {
        size_t end = locale.find_first_of("_-", start);
        if (end == std::string_view::npos) end = locale.size();
        parts.push_back(Lower(locale.substr(start, end - start)));
        start = end + 1;
    }
    const std::string& lang = parts.front();
    if (lang == "zh") return ChineseVariant({parts.begin() + 1, parts.end()});

    struct Entry {
        std::string_view code;
        Language language;
    };
    // "in" is the old ISO code for Indonesian that some systems still report.
    static constexpr Entry kLanguages[] = {
        {"en", Language::English},    {"fr", Language::French},     {"ja", Language::Japanese},
        {"ko", Language::Korean},     {"id", Language::Indonesian}, {"in", Language::Indonesian},
        {"de", Language::German},     {"es", Language::Spanish},    {"it", Language::Italian},
        {"pt", Language::Portuguese}, {"ru", Language::Russian},
    };
    for (const Entry& e : kLanguages)
        if (lang == e.code) return e.language;
    return Language::Other;
}

Language DeviceLanguage::FromEnvironment(const EnvironmentSource& env) {
    // Calling an empty std::function would throw, so a missing source is answered here.
    if (!env) return Language::English;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = env(name);
        if (value && !value->empty()) return FromLocale(*value);
    }
    return Language::English;
}

DeviceLanguage::EnvironmentSource DeviceLanguage::ProcessEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the
        // temporary copy of the name.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

Language DeviceLanguage::Current() {
    State& s = GetState();
    if (!s.current) s.current = FromEnvironment(s.source ? s.source : ProcessEnvironment());
    return *s.current;
}

void DeviceLanguage::SetSource(EnvironmentSource env) {
    State& s = GetState();
    s.source = std::move(env);
    s.current.reset();
}

}  // namespace lf
