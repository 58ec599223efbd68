/*
 * Implements rows and columns with one body of code: m is the main axis, c the cross axis, and
 * both index vectors as 0 for x and 1 for y. PreferredSize adds up the children for a parent that
 * asks, while Arrange sizes them, shares out the spare room and writes each position through Put.
 * Both start from Children, so they count the same elements.
 */
#include "platform/ui/UiLinearLayout.h"

#include <algorithm>

#include "platform/ui/UiRect.h"

namespace lf {

float UiLinearLayout::ChildSize(UiRect& child, int a, float ppu, float width) {
    return Controls(a) ? Preferred(child, a, ppu, width) : CurrentSize(child, a);
}

Vector2 UiLinearLayout::PreferredSize(UiRect& self, float ppu, float width) {
    const std::vector<UiRect*>& kids = Children(self);
    const int m = axis_, c = 1 - axis_;
    // A negative width means the caller has none to offer, so the group's current width is used.
    float inner = (width >= 0 ? width : CurrentSize(self, 0)) - padding.left - padding.right;
    float main = 0, cross = 0;
    for (UiRect* k : kids) {
        // Width first: a wrapping label's height depends on the width it will get.
        float w = axis_ == 1 && controlChildWidth && childForceExpandWidth ? inner : ChildSize(*k, 0, ppu, 0);
        Vector2 s{w, ChildSize(*k, 1, ppu, w)};
        main += s[m];
        cross = std::max(cross, s[c]);
    }
    // Spacing goes between children only; the check also keeps size() - 1 from wrapping round on
    // an empty list.
    if (!kids.empty()) main += spacing * static_cast<float>(kids.size() - 1);
    Vector2 pad{padding.left + padding.right, padding.top + padding.bottom};
    Vector2 out;
    out[m] = main + pad[m];
    out[c] = cross + pad[c];
    return out;
}

void UiLinearLayout::Arrange(UiRect& self, float ppu) {
    const std::vector<UiRect*>& kids = Children(self);
    if (kids.empty()) return;
    const int m = axis_, c = 1 - axis_;
    const Vector2 inner =
        self.rect().size() - Vector2(padding.left + padding.right, padding.top + padding.bottom);
    const size_t n = kids.size();

    // Cross sizes first (the width of a column's children decides wrapped labels' heights).
    sizes_.assign(n * 2, 0);
    for (size_t i = 0; i < n; ++i) {
        UiRect& k = *kids[i];
        float crossSize = Controls(c) ? (Expands(c) ? inner[c] : Preferred(k, c, ppu, 0)) : CurrentSize(k, c);
        // In a row the cross size is a height, so the child's width is worked out first and passed
        // in for wrapped text.
        if (c == 1 && Controls(c) && !Expands(c)) crossSize = Preferred(k, 1, ppu, ChildSize(k, 0, ppu, 0));
        // sizes_ holds width then height for each child, whichever axis is the main one.
        sizes_[i * 2 + c] = crossSize;
        sizes_[i * 2 + m] = ChildSize(k, m, ppu, c == 0 ? crossSize : 0);
    }
    float total = spacing * static_cast<float>(n - 1);
    for (size_t i = 0; i < n; ++i) total += sizes_[i * 2 + m];
    float extra = inner[m] - total;
    float cellExtra = 0;  // per child, when cells expand without sizing the children
    // Only spare room is shared out; children that need more than the box are not shrunk. When no
    // child has a weight, extra stays whole and goes to the alignment below.
    if (extra > 0 && Controls(m)) {
        float weights = 0;
        for (size_t i = 0; i < n; ++i) {
            float f = Flexible(*kids[i], m);
            weights += f > 0 ? f : (Expands(m) ? 1.0f : 0.0f);
        }
        if (weights > 0) {
            for (size_t i = 0; i < n; ++i) {
                float f = Flexible(*kids[i], m);
                float w = f > 0 ? f : (Expands(m) ? 1.0f : 0.0f);
                // With 80 to spare, a child of flexible 3 and an unset one in an expanding group
                // weigh 3 and 1, so they grow by 60 and 20.
                sizes_[i * 2 + m] += extra * w / weights;
            }
            extra = 0;
        }
    } else if (extra > 0 && Expands(m)) {
        // Two 100-wide children with spacing 20 in an inner width of 300 leave 80, so each sits in
        // a cell of 140 and keeps its size.
        cellExtra = extra / static_cast<float>(n);
        extra = 0;
    }

    // Alignment factors measured from the top-left: 0 start, 1 end.
    const float hf = HorizontalFactor(childAlignment);
    const float vf = 1.0f - VerticalFactor(childAlignment);
    const float mainFactor = m == 0 ? hf : vf;
    const float crossFactor = c == 0 ? hf : vf;
    // Clamped so that overflowing children start at the leading edge and run past the far one,
    // whatever the alignment.
    float pos = std::max(0.0f, extra) * mainFactor;
    for (size_t j = 0; j < n; ++j) {
        // Reversal changes only the order of placing; sizes stay indexed by the child's own place
        // in the list.
        size_t i = reverseArrangement ? n - 1 - j : j;
        Vector2 size{sizes_[i * 2], sizes_[i * 2 + 1]};
        float cell = size[m] + cellExtra;
        Vector2 at;
        at[m] = pos + (cell - size[m]) * mainFactor;
        at[c] = (inner[c] - size[c]) * crossFactor;
        Put(*kids[i], padding.left + at.x, padding.top + at.y, size);
        pos += cell + spacing;
    }
}

}  // namespace lf
