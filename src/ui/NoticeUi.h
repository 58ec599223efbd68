// A short notice over the top of the screen (a text in a dark pill) that fades in, stays a few seconds of
// real time and fades out. It never catches the pointer: the game goes on under it. The game uses it to
// say once that progress cannot be saved for now.
#pragma once

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Tween.h"
#include "ui/BaseScreenUi.h"
#include "ui/UiStyle.h"

namespace lf {

class UiLabel;

class NoticeUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "NoticeUi";
    const char* ScreenClass() const override { return kScreenClass; }

    static Prefab Template();
    // Shows the localized text of a key for `seconds` of real time.
    void Notify(UiStyle::LocKey text, float seconds = 6);
    // The text shown last.
    const UiLabel* label() const { return _label.Get(); }

    void OnDestroy() override;

private:
    void Build();
    Ref<UiLabel> _label;
    Tween _hide;
};

}  // namespace lf
