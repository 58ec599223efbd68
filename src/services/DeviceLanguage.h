// The language the machine is set to, read from the POSIX locale variables through a replaceable source
// (tests and tools set their own), and the rules that turn a locale name into a table language.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/Language.h"

namespace lf {

class DeviceLanguage {
public:
    // Answers the value of one environment variable, or nothing when it is unset.
    using EnvironmentSource = std::function<std::optional<std::string>(std::string_view name)>;

    // The language of a locale name such as "ja_JP.UTF-8", "pt_BR", "zh_Hant_TW" or "sr_RS@latin":
    // the encoding and modifier are dropped, the first part is the language, and for Chinese a script
    // (Hans, Hant) or region (CN, SG, MY: simplified; TW, HK, MO: traditional) picks the variant.
    // "C", "POSIX" and an empty name are English; a language without a column is Other.
    static Language FromLocale(std::string_view locale);

    // LC_ALL, then LC_MESSAGES, then LANG: the first that is set and not empty decides; none is English.
    static Language FromEnvironment(const EnvironmentSource& env);

    // The process environment (getenv).
    static EnvironmentSource ProcessEnvironment();

    // The device language, read once and kept; a new source (nullptr: the process environment again)
    // drops what was kept, so the next call reads again.
    static Language Current();
    static void SetSource(EnvironmentSource env);
};

}  // namespace lf
