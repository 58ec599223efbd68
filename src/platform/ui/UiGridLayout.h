// A grid of equal cells (cellSize, spacing), filled row by row (or column by column) from the top-left.
// The number of columns follows the box's width (Flexible) or is fixed, or the number of rows is fixed;
// the block of cells is aligned in the box by childAlignment. Children take the cell's size.
#pragma once

#include "platform/ui/UiLayoutGroup.h"

namespace lf {

class UiGridLayout : public UiLayoutGroup {
public:
    enum class Constraint : uint8_t { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    bool fillColumnsFirst = false;  // false: left to right, then the next row

    void Arrange(UiRect& self, float pixelsPerUnit) override;
    Vector2 PreferredSize(UiRect& self, float pixelsPerUnit, float width = -1) override;

    // Columns and rows for n children in a box of this inner width.
    void Shape(size_t n, float innerWidth, int& columns, int& rows) const;
};

}  // namespace lf
