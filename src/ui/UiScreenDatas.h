// The screen set's table of templates: one group per screen class, with its default template and the
// variants a tuning switch can put in its place (A/B tests). A variant names a bool field of the tuning
// record RemoteConfigSettings; the first variant whose field is on replaces the default when the screen
// is first made (a switch turned on later takes effect at the next start).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Prefab.h"

namespace lf {

class BaseScreenUi;

struct UiScreenDatas {
    struct UiScreenVariant {
        std::string _AbVarName;  // a bool field of RemoteConfigSettings
        Prefab _VariantScreen;
    };
    struct UiScreensGroup {
        std::string screenClass;  // the class of the default template's screen
        Prefab _UiScreensDefault;
        std::vector<UiScreenVariant> _Variants;
    };
    std::vector<UiScreensGroup> m_Screens;

    // The group of a screen class, or null.
    const UiScreensGroup* Find(const std::string& screenClass) const;
    // The template to make for a class: the default or the first variant switched on; null when the class
    // has no group or a variant names no bool field of the settings (logged: the screen is not made).
    const Prefab* TemplateFor(const std::string& screenClass) const;
    // Makes the screen of a class under parent; null as for TemplateFor, or when the template's object
    // holds no screen.
    BaseScreenUi* Create(const std::string& screenClass, Transform* parent) const;
};

// The value of a bool field of RemoteConfigSettings by its name; nothing when there is no such bool.
std::optional<bool> RemoteSettingsFlag(const std::string& name);

}  // namespace lf
