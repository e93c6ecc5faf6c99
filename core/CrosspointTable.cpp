/*
 * Maps layer bit sets to the grid's cell labels, empties and writes the routing table, and drives
 * a full redraw that labels every body cell through the Redraw label set.
 */
#include "CrosspointTable.h"

namespace core {

std::string CellLabel(LayerMask value, LabelSet set)
{
    // 0, or any value above 7, gives an empty label; a single layer is padded with a leading space
    // to two characters.
    switch (value) {
    case 1: return " V";
    case 2: return " A";
    // The grid's own routing writes the letters in connect order; the full redraw does not.
    case 3: return set == LabelSet::Redraw ? "AV" : "VA";
    case 4: return " C";
    case 5: return "VC";
    case 6: return "AC";
    case 7: return "VAC";
    default: return std::string();
    }
}

void CrosspointTable::clear()
{
    for (auto &row : m_cells)
        for (auto &cell : row)
            cell = 0;
}

void CrosspointTable::set(int output, int input, LayerMask mask)
{
    // A write with either channel outside 1..72 is dropped silently, so the fixed array bounds
    // every index that reaches it.
    if (!inRange(output) || !inRange(input))
        return;
    m_cells[output][input] = mask;
}

void RedrawGrid(const CrosspointTable &table, int rowCount, int colCount,
                const std::function<void(int column, int row, const std::string &text)> &setCellText)
{
    RedrawGridValues(table, rowCount, colCount, [&setCellText](int c, int r, LayerMask value) {
        // Each cell's mask goes through CellLabel with the Redraw set, so a video plus audio cell
        // (3) reads "AV" here.
        setCellText(c, r, CellLabel(value, LabelSet::Redraw));
    });
}

} // namespace core
