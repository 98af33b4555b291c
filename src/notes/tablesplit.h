#pragma once
// Splitting a table cell into a grid of cells, as word processors do. Qt can only undo a
// merge; a single cell is split by adding rows or columns beside it and widening the
// neighbouring cells over them, so the rest of the table keeps its look.

class QTextTable;

namespace kp::tables {

// Splits the cell at (row, column) (or the merged cell covering it) into `rows` x `columns`
// cells over the area it covered. The content stays in the first new cell. False, and the
// table unchanged, when there is no such cell or the counts are below one or above 100.
bool splitCell(QTextTable &table, int row, int column, int rows, int columns);

} // namespace kp::tables
