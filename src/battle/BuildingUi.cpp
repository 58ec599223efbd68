/*
 * Writes the score text and link pips of a building's label. Callers push values in and nothing is
 * cached beyond the widgets themselves, so Text and VisiblePips read back what is shown. Missing
 * widgets are skipped.
 */
#include "battle/BuildingUi.h"

namespace lf {

void BuildingUi::UpdateConnections(int total, int connected) {
    for (size_t i = 0; i < connectionFills.size(); ++i) {
        SpriteRenderer* pip = connectionFills[i].Get();
        if (!pip) continue;
        const int index = static_cast<int>(i);
        // With three pips, total 2 and connected 1, pip 0 is coloured, pip 1 is white and pip 2 is
        // hidden.
        pip->SetEnabled(index <= total - 1);
        pip->color = index < connected ? color : Color::White();
    }
}

void BuildingUi::UpdateConnectionVisual(BuildingType type) {
    const std::string* sprite = &RegularSprite;
    switch (type) {
        case BuildingType::ATTACK:
            sprite = &AttackSprite;
            break;
        case BuildingType::DEFENSE:
            sprite = &DefenseSprite;
            break;
        case BuildingType::ATTACK_AND_DEFENSE:
            sprite = &AttackDefenseSprite;
            break;
        default:
            break;
    }
    for (auto& pip : connectionFills)
        if (SpriteRenderer* p = pip.Get()) p->sprite = *sprite;
}

void BuildingUi::SetText(const std::string& text) {
    if (TextLabel* c = counter.Get()) c->text = text;
}

const std::string& BuildingUi::Text() const {
    // Static because the function returns a reference, which must outlive the call when there is
    // no counter.
    static const std::string empty;
    const TextLabel* c = counter.Get();
    return c ? c->text : empty;
}

int BuildingUi::VisiblePips() const {
    int n = 0;
    for (auto& pip : connectionFills)
        if (const SpriteRenderer* p = pip.Get(); p && p->enabled()) ++n;
    return n;
}

}  // namespace lf
