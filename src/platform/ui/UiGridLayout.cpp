/*
 * Lays children out in equal cells. Shape settles the columns and rows for both measuring and
 * placing, so the two agree for the same inner width; Arrange then aligns the block of cells
 * really used and puts each child in its cell.
 */
#include "platform/ui/UiGridLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiRect.h"

namespace lf {

// Both results are at least 1, even for no children, so callers can divide by them.
void UiGridLayout::Shape(size_t n, float innerWidth, int& columns, int& rows) const {
    const int count = static_cast<int>(n);
    const int fixed = std::max(1, constraintCount);
    switch (constraint) {
        case Constraint::FixedColumnCount:
            columns = fixed;
            break;
        case Constraint::FixedRowCount:
            // Rounds up: 7 children in 3 rows need 3 columns.
            columns = std::max(1, (count + fixed - 1) / fixed);
            break;
        case Constraint::Flexible: {
            float step = cellSize.x + spacing.x;
            // One gap is added to the width because n columns have n - 1 gaps: 320 wide with cells
            // of 100 and gaps of 10 gives 330 / 110 = 3. The small extra keeps an exact fit from
            // rounding down to 2.
            columns = step > 0 ? static_cast<int>(std::floor((innerWidth + spacing.x + 0.001f) / step)) : 1;
            columns = std::clamp(columns, 1, std::max(1, count));
            break;
        }
    }
    rows = constraint == Constraint::FixedRowCount ? fixed : std::max(1, (count + columns - 1) / columns);
}

Vector2 UiGridLayout::PreferredSize(UiRect& self, float /*ppu*/, float width) {
    const size_t n = Children(self).size();
    int cols = 1, rows = 1;
    // A negative width means none was given, so the current one is used.
    Shape(n, (width >= 0 ? width : CurrentSize(self, 0)) - padding.left - padding.right, cols, rows);
    if (n == 0) rows = 0, cols = 0;
    auto span = [](int k, float cell, float gap) { return k > 0 ? k * cell + (k - 1) * gap : 0.0f; };
    return {span(cols, cellSize.x, spacing.x) + padding.left + padding.right,
            span(rows, cellSize.y, spacing.y) + padding.top + padding.bottom};
}

void UiGridLayout::Arrange(UiRect& self, float /*ppu*/) {
    const std::vector<UiRect*>& kids = Children(self);
    if (kids.empty()) return;
    const Vector2 inner =
        self.rect().size() - Vector2(padding.left + padding.right, padding.top + padding.bottom);
    int cols = 1, rows = 1;
    Shape(kids.size(), inner.x, cols, rows);
    const int used = static_cast<int>(kids.size());
    // Counts only occupied columns: 2 children in 4 fixed columns, filled by rows, are aligned as
    // a block of 2.
    const int usedCols = std::min(cols, fillColumnsFirst ? (used + rows - 1) / rows : used);
    const int usedRows = std::min(rows, fillColumnsFirst ? used : (used + cols - 1) / cols);
    Vector2 block{usedCols * cellSize.x + (usedCols - 1) * spacing.x,
                  usedRows * cellSize.y + (usedRows - 1) * spacing.y};
    float left = padding.left + (inner.x - block.x) * HorizontalFactor(childAlignment);
    // The factor is flipped because top is measured downwards, while VerticalFactor is 1 at the
    // top.
    float top = padding.top + (inner.y - block.y) * (1.0f - VerticalFactor(childAlignment));
    for (int i = 0; i < used; ++i) {
        int col = fillColumnsFirst ? i / rows : i % cols;
        int row = fillColumnsFirst ? i % rows : i / cols;
        Put(*kids[static_cast<size_t>(i)], left + col * (cellSize.x + spacing.x),
            top + row * (cellSize.y + spacing.y), cellSize);
    }
}

}  // namespace lf
