#pragma once
// The note editor's table commands on a document without any widget. Each takes the editor's
// cursor: the cells it works on are the selected block of cells, or the caret's cell. Outside
// a table a command does nothing (and returns false or a null cursor). Each change is one
// undo step.
#include <QTextCharFormat>

#include <optional>

class QColor;
class QTextCursor;
class QTextTable;

namespace kp::tables {

// The selected block of cells, or the caret's cell when no cells are selected.
struct CellRange {
    int row = 0, column = 0, rows = 1, columns = 1;
};
// The table at the cursor and the cells a command works on; none outside a table.
std::optional<CellRange> cellsAt(const QTextCursor &cursor);

// A new table at the cursor as Insert Table makes it: the whole width, collapsed borders of
// `border` pixels. The caret belongs in its first cell.
QTextTable *insertTable(const QTextCursor &cursor, int rows, int columns, int border);

enum class Place { Before, After };
// One column left (Before) or right (After) of the cells, one row above or below them.
bool insertColumn(const QTextCursor &cursor, Place place);
bool insertRow(const QTextCursor &cursor, Place place);
// Deleting every column or every row deletes the table.
bool deleteColumns(const QTextCursor &cursor);
bool deleteRows(const QTextCursor &cursor);
bool deleteTable(const QTextCursor &cursor);
// One cell from several; false when the cells are one already.
bool mergeCells(const QTextCursor &cursor);

// Tab (forward) and Shift+Tab (backward) in a table: the caret at the start of the next or
// previous cell in reading order, merged cells counted once. Tab in the last cell first adds a
// row at the table's end (one undo step); Shift+Tab in the first cell stays there. A null
// cursor outside a table.
QTextCursor cellAfterTab(const QTextCursor &cursor, bool backward);

// Selections for the Select commands; a null cursor outside a table.
QTextCursor selectTable(const QTextCursor &cursor);
QTextCursor selectColumns(const QTextCursor &cursor);
QTextCursor selectRows(const QTextCursor &cursor);
QTextCursor selectCell(const QTextCursor &cursor);

// Vertical alignment of the cells' content; none takes the default back.
bool setVerticalAlignment(const QTextCursor &cursor,
                          std::optional<QTextCharFormat::VerticalAlignment> alignment);
// The cells' background (Fill Color).
bool setCellBackground(const QTextCursor &cursor, const QColor &color);

// Cell border sides, combinable.
enum BorderSide : unsigned { NoBorders = 0, LeftBorder = 1, TopBorder = 2, RightBorder = 4, BottomBorder = 8,
                             AllBorders = 15 };
// Gives the cells a 1-pixel solid black border on each of `sides`; NoBorders takes all four
// away. The table's borders collapse, as Qt draws cell borders only then.
bool setCellBorders(const QTextCursor &cursor, unsigned sides);

// What Table Properties shows and sets.
struct TableLayout {
    qreal border = 1;
    qreal cellPadding = 2;
    qreal cellSpacing = 0;
    int widthPercent = 100; // of the page, 1 to 100
    Qt::Alignment alignment = Qt::AlignLeft;
};
TableLayout layoutOf(const QTextTable &table);
void setLayout(QTextTable &table, const TableLayout &layout);

} // namespace kp::tables
