/*
 * Stores a label's text and style and turns them into measured sizes and glyphs only when asked.
 * The setters just bump version_; PreferredSize and LayoutFor each compare a fresh key with the
 * one kept from their last run and reuse the old answer when they match. Each cache holds a single
 * entry, so asking in turn for two different boxes lays out every time.
 */
#include "platform/ui/UiLabel.h"

#include "platform/GameObject.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiRect.h"

namespace lf {

UiLabel* UiLabel::Create(UiRect* parent, std::string name, std::string_view text, float fontSize, Color color,
                         UiAlign alignment) {
    UiRect* r = UiRect::Create(std::move(name), parent);
    auto* label = r->gameObject().AddComponent<UiLabel>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    label->color = color;
    return label;
}

// Equal text returns before any parsing, so setting the same string every frame is cheap. The
// visible text is joined from the parsed runs and has to be rebuilt with them.
void UiLabel::SetText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    ParseRichText(text_, runs_);
    visible_.clear();
    for (const TextRun& r : runs_) visible_ += r.text;
    Changed();
}

void UiLabel::SetFontSize(float size) {
    if (size == style_.fontSize) return;
    style_.fontSize = size;
    Changed();
}

void UiLabel::SetFont(const FontSpec& font) {
    if (font == style_.font) return;
    style_.font = font;
    Changed();
}

void UiLabel::SetAlignment(UiAlign a) {
    if (a == style_.alignment) return;
    style_.alignment = a;
    Changed();
}

void UiLabel::SetWrap(bool wrap) {
    if (wrap == style_.wrap) return;
    style_.wrap = wrap;
    Changed();
}

void UiLabel::SetOverflow(TextOverflow o) {
    if (o == style_.overflow) return;
    style_.overflow = o;
    Changed();
}

void UiLabel::SetMinFontSize(float size) {
    if (size == style_.minFontSize) return;
    style_.minFontSize = size;
    Changed();
}

void UiLabel::SetLineSpacing(float spacing) {
    if (spacing == style_.lineSpacing) return;
    style_.lineSpacing = spacing;
    Changed();
}

// Unlike the single setters this does not compare, so every call makes the next measure and layout
// run again.
void UiLabel::SetStyle(const UiTextStyle& style) {
    style_ = style;
    Changed();
}

// version_ stands for the text and style; the other fields catch changes made outside the label.
// The colour is not in the key, so assigning it causes no new layout.
UiLabel::Key UiLabel::KeyFor(Vector2 box, float ppu) const {
    ITextShaper& shaper = CurrentTextShaper();
    return {version_, box, ppu, TextShaperEpoch(), shaper.generation(), UiAtlas::MainGeneration()};
}

Vector2 UiLabel::PreferredSize(float ppu, float maxWidth) const {
    Key key = KeyFor({maxWidth, 0}, ppu);
    if (key != measureKey_) {
        measured_ = layout_.Measure(runs_, style_, maxWidth, ppu, CurrentTextShaper());
        // The key is taken again because measuring can itself move the shaper's generation;
        // storing the earlier key would then force another measure on the next call.
        measureKey_ = KeyFor({maxWidth, 0}, ppu);
    }
    return measured_;
}

const UiTextResult& UiLabel::LayoutFor(Vector2 box, float ppu) const {
    Key key = KeyFor(box, ppu);
    if (key != resultKey_) {
        layout_.Layout(runs_, style_, box, ppu, CurrentTextShaper(), result_);
        ++layouts_;
        // Read again: shaping may have filled and cleared the glyph atlas (a new generation), in which
        // case the next call lays out again with fresh coordinates.
        resultKey_ = key;
        // If the key was taken at generation 7 and the shaper is now at 8, 6 is stored, which the
        // next call's 8 does not match.
        if (CurrentTextShaper().generation() != key.generation) resultKey_.generation = key.generation - 1;
    }
    return result_;
}

}  // namespace lf
