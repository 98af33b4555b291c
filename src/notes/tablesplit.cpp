#include "notes/tablesplit.h"

#include <QTextTable>

#include <vector>

namespace kp::tables {

namespace {

// Where each of `parts` groups starts when `length` rows or columns are shared out as evenly
// as possible, the larger groups first.
std::vector<int> groupStarts(int length, int parts)
{
    std::vector<int> starts;
    int at = 0;
    for (int i = 0; i < parts; ++i) {
        starts.push_back(at);
        at += length / parts + (i < length % parts ? 1 : 0);
    }
    starts.push_back(length);
    return starts;
}

// Widens every cell that ends just before `column` over the `added` columns inserted there,
// except in the rows [skipFrom, skipTo).
void widenOverInsertedColumns(QTextTable &table, int column, int added, int skipFrom, int skipTo)
{
    for (int r = 0; r < table.rows(); ++r) {
        if (r >= skipFrom && r < skipTo)
            continue;
        const QTextTableCell cell = table.cellAt(r, column - 1);
        // A taller cell is widened at its first row; one that spanned the insertion point
        // has been widened by Qt already.
        if (cell.row() != r || cell.column() + cell.columnSpan() != column)
            continue;
        table.mergeCells(cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan() + added);
    }
}

void heightenOverInsertedRows(QTextTable &table, int row, int added, int skipFrom, int skipTo)
{
    for (int c = 0; c < table.columns(); ++c) {
        if (c >= skipFrom && c < skipTo)
            continue;
        const QTextTableCell cell = table.cellAt(row - 1, c);
        if (cell.column() != c || cell.row() + cell.rowSpan() != row)
            continue;
        table.mergeCells(cell.row(), cell.column(), cell.rowSpan() + added, cell.columnSpan());
    }
}

} // namespace

bool splitCell(QTextTable &table, int row, int column, int rows, int columns)
{
    if (rows < 1 || columns < 1 || rows > 100 || columns > 100)
        return false;
    const QTextTableCell cell = table.cellAt(row, column);
    if (!cell.isValid())
        return false;
    const int top = cell.row(), left = cell.column();
    int height = cell.rowSpan(), width = cell.columnSpan();
    if (rows == 1 && columns == 1 && height == 1 && width == 1)
        return true;

    if (columns > width) {
        const int added = columns - width;
        table.insertColumns(left + width, added);
        widenOverInsertedColumns(table, left + width, added, top, top + height);
        width = columns;
    }
    if (rows > height) {
        const int added = rows - height;
        table.insertRows(top + height, added);
        heightenOverInsertedRows(table, top + height, added, left, left + width);
        height = rows;
    }

    // The area is now height x width; make it single cells, then merge them into the grid.
    table.splitCell(top, left, 1, 1);
    const std::vector<int> rowStarts = groupStarts(height, rows);
    const std::vector<int> columnStarts = groupStarts(width, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int r = top + rowStarts[size_t(i)], c = left + columnStarts[size_t(j)];
            const int h = rowStarts[size_t(i) + 1] - rowStarts[size_t(i)];
            const int w = columnStarts[size_t(j) + 1] - columnStarts[size_t(j)];
            if (h > 1 || w > 1)
                table.mergeCells(r, c, h, w);
        }
    return true;
}

} // namespace kp::tables
