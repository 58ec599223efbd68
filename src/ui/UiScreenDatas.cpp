// Screen templates and their tuning variants.
#include "ui/UiScreenDatas.h"

#include <type_traits>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "ui/BaseScreenUi.h"

namespace lf {

namespace {
// Finds one bool member of a record by its tuning name.
struct BoolFinder {
    const std::string& name;
    std::optional<bool> found;
    template <class T>
    void operator()(const char* member, const T& value) {
        // Members of other types compile to nothing here, so a name that belongs to a number or a
        // text stays unfound, just like an unknown one.
        if constexpr (std::is_same_v<T, bool>)
            if (!found && name == member) found = value;
    }
};
}  // namespace

// An empty result means no such switch, which TemplateFor treats differently from a switch that is
// off.
std::optional<bool> RemoteSettingsFlag(const std::string& name) {
    RemoteConfigSettings settings = RemoteConfigLoader::Get<RemoteConfigSettings>();
    BoolFinder finder{name, std::nullopt};
    settings.Visit(finder);
    return finder.found;
}

const UiScreenDatas::UiScreensGroup* UiScreenDatas::Find(const std::string& screenClass) const {
    for (const auto& g : m_Screens)
        if (g.screenClass == screenClass) return &g;
    return nullptr;
}

// The result points into m_Screens, so it holds only while that list is unchanged.
const Prefab* UiScreenDatas::TemplateFor(const std::string& screenClass) const {
    const UiScreensGroup* group = Find(screenClass);
    if (!group) return nullptr;
    const Prefab* chosen = &group->_UiScreensDefault;
    // The first variant switched on wins, and later ones are not looked at. With A off, B on and
    // an unknown name C, the order A, B, C gives B, but C before B gives no screen at all.
    for (const auto& v : group->_Variants) {
        const std::optional<bool> on = RemoteSettingsFlag(v._AbVarName);
        if (!on) {
            Log::Errorf("GameUi: the variant of {} names \"{}\", which is no switch of RemoteConfigSettings; "
                        "the screen is not made",
                        screenClass, v._AbVarName);
            return nullptr;
        }
        if (*on) {
            chosen = &v._VariantScreen;
            break;
        }
    }
    return chosen;
}

BaseScreenUi* UiScreenDatas::Create(const std::string& screenClass, Transform* parent) const {
    const Prefab* tmpl = TemplateFor(screenClass);
    // A class without a group or with an empty template ends here without a log entry.
    if (!tmpl || !*tmpl) return nullptr;
    GameObject* go = Instantiate(*tmpl, parent);
    BaseScreenUi* screen = go ? go->GetComponent<BaseScreenUi>() : nullptr;
    if (!screen) {
        Log::Errorf("GameUi: the template '{}' makes no screen", tmpl->name);
        // The object already hangs under `parent`, so it is destroyed instead of being left there
        // without a screen.
        if (go) GameObject::Destroy(go);
        return nullptr;
    }
    return screen;
}

}  // namespace lf
