// Text in a UI box: rich text (<size=…>, <color=…>, <sprite=N>, <sprite name=…>), a font size in canvas
// units, a colour, a font choice (FontSpec: family or pattern, language, face), nine-way alignment,
// wrapping and an overflow mode (see UiTextLayout.h). The laid-out glyphs are kept and made again only when
// the text, the style, the box, the canvas scale or the shaper changed, so a still screen costs nothing.
// visibleText() is what a reader sees (tags stripped), for the simulator's screen dumps.
// Labels do not catch the pointer unless raycastTarget is set: a caption on a button leaves the press
// to the button, and a counter over the battle leaves it to the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiTextLayout.h"

namespace lf {

class UiRect;

class UiLabel : public UiGraphic {
public:
    UiLabel() { raycastTarget = false; }

    static UiLabel* Create(UiRect* parent, std::string name, std::string_view text, float fontSize = 36,
                           Color color = Color::White(), UiAlign alignment = UiAlign::MiddleCenter);

    Kind kind() const override { return Kind::Label; }

    const std::string& text() const { return text_; }
    void SetText(std::string_view text);
    const std::string& visibleText() const { return visible_; }

    const UiTextStyle& style() const { return style_; }
    float fontSize() const { return style_.fontSize; }
    void SetFontSize(float size);
    void SetFont(const FontSpec& font);
    void SetAlignment(UiAlign a);
    void SetWrap(bool wrap);
    void SetOverflow(TextOverflow o);
    void SetMinFontSize(float size);
    void SetLineSpacing(float spacing);
    void SetStyle(const UiTextStyle& style);

    // The text's size unwrapped (maxWidth <= 0) or wrapped at maxWidth canvas units, at a canvas scale.
    Vector2 PreferredSize(float pixelsPerUnit, float maxWidth = 0) const;
    // The glyphs for a box of this size (canvas units) at this canvas scale.
    const UiTextResult& LayoutFor(Vector2 box, float pixelsPerUnit) const;
    // How many times the glyphs were laid out (a still label stays at its count).
    uint64_t layoutCount() const { return layouts_; }

private:
    void Changed() { ++version_; }
    struct Key {
        uint64_t version = 0;
        Vector2 box{-1};
        float ppu = 0;
        uint32_t epoch = 0, generation = 0, atlas = 0;
        bool operator==(const Key&) const = default;
    };
    Key KeyFor(Vector2 box, float ppu) const;

    std::string text_;
    std::string visible_;
    std::vector<TextRun> runs_;
    UiTextStyle style_;
    uint64_t version_ = 1;
    mutable UiTextLayout layout_;
    mutable UiTextResult result_;
    mutable Key resultKey_;
    mutable Key measureKey_;
    mutable Vector2 measured_{0};
    mutable uint64_t layouts_ = 0;
};

}  // namespace lf
