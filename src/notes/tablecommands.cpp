/*
 * Carries out table commands at a text cursor: adding, removing and merging cells, moving by Tab,
 * selecting, and formatting cells or the table. Most commands first ask locate() for the table and
 * the block of cells meant, and outside a table they report false or an empty result. The caller's
 * cursor is const and is not moved: functions that select or move return a new cursor for the
 * caller to apply. Changes made of several steps hold an EditBlock, so that they undo together.
 */
#include "notes/tablecommands.h"

#include "notes/editblock.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <functional>

namespace kp::tables {

namespace {

// The cells a command works on, with their table; false outside a table.
bool locate(const QTextCursor &cursor, QTextTable *&table, CellRange &range)
{
    table = cursor.currentTable();
    if (!table)
        return false;
    int row = 0, rows = 0, column = 0, columns = 0;
    // Yields no positive counts when the selection does not span cells; the cell holding the caret
    // is then taken.
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    if (rows < 1 || columns < 1) {
        const QTextTableCell cell = table->cellAt(cursor);
        // A merged cell counts as 1 by 1 here, at the position where it starts.
        range = {cell.row(), cell.column(), 1, 1};
    } else {
        range = {row, column, rows, columns};
    }
    return true;
}

// Both corners are included. With the anchor in one cell and the position in another, Qt treats
// the selection as a block of cells; with the same cell twice, it covers that cell's contents.
QTextCursor selectArea(QTextTable &table, int fromRow, int fromColumn, int toRow, int toColumn)
{
    QTextCursor s = table.cellAt(fromRow, fromColumn).firstCursorPosition();
    s.setPosition(table.cellAt(toRow, toColumn).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return s;
}

// Runs `change` on the format of each cell of the range, as one undo step.
bool changeCells(const QTextCursor &cursor, const std::function<void(QTextTableCellFormat &)> &change)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return false;
    const EditBlock edit(cursor);
    // A merged cell comes up once for each position it covers, so `change` may run on it
    // repeatedly and must give the same result each time.
    for (int i = r.row; i < r.row + r.rows; ++i)
        for (int j = r.column; j < r.column + r.columns; ++j) {
            QTextTableCell cell = table->cellAt(i, j);
            // A copy: the change takes effect through setFormat.
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            change(f);
            cell.setFormat(f);
        }
    return true;
}

} // namespace

std::optional<CellRange> cellsAt(const QTextCursor &cursor)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return std::nullopt;
    return r;
}

QTextTable *insertTable(const QTextCursor &cursor, int rows, int columns, int border)
{
    QTextTableFormat f;
    f.setBorder(border);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    f.setBorderCollapse(true);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Inserting moves the cursor, so a copy is used and the caller's stays as it was.
    QTextCursor at = cursor;
    return at.insertTable(rows, columns, f);
}

namespace {

enum class Line { Row, Column };

// Adds one line however many are selected. With columns 1 and 2 selected, Before inserts at 1 and
// After at 1 + 2 = 3; past the last column that appends.
bool insertLine(const QTextCursor &cursor, Line line, Place place)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return false;
    if (line == Line::Column)
        table->insertColumns(place == Place::Before ? r.column : r.column + r.columns, 1);
    else
        table->insertRows(place == Place::Before ? r.row : r.row + r.rows, 1);
    return true;
}

// When the range spans all the rows or columns, nothing of the table would remain, so the table
// itself goes, by way of deleteTable.
bool deleteLines(const QTextCursor &cursor, Line line)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return false;
    if (line == Line::Column ? r.columns >= table->columns() : r.rows >= table->rows())
        return deleteTable(cursor);
    if (line == Line::Column)
        table->removeColumns(r.column, r.columns);
    else
        table->removeRows(r.row, r.rows);
    return true;
}

} // namespace

bool insertColumn(const QTextCursor &cursor, Place place) { return insertLine(cursor, Line::Column, place); }
bool insertRow(const QTextCursor &cursor, Place place) { return insertLine(cursor, Line::Row, place); }
bool deleteColumns(const QTextCursor &cursor) { return deleteLines(cursor, Line::Column); }
bool deleteRows(const QTextCursor &cursor) { return deleteLines(cursor, Line::Row); }

bool deleteTable(const QTextCursor &cursor)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    // The paragraph following the table. Its formats are read now because the removal joins it to
    // the paragraph before the table.
    const QTextBlock after = cursor.document()->findBlock(table->lastPosition() + 1);
    const QTextBlockFormat afterFormat = after.blockFormat();
    const QTextCharFormat afterCharFormat = after.charFormat();
    // The table's frame with its two boundary characters; the first of them also ends the
    // paragraph before the table, so that paragraph and the one after it are parted again.
    QTextCursor s = cursor;
    // Keeps the removal and the new paragraph break together as one undo step.
    const EditBlock edit(s);
    s.setPosition(table->firstPosition() - 1);
    s.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    // The table is gone after this; `table` must not be used below.
    s.removeSelectedText();
    // Parts the joined paragraphs again and gives the second its saved formats.
    s.insertBlock(afterFormat, afterCharFormat);
    return true;
}

// Needs at least two grid positions; a lone caret has one and gets false.
bool mergeCells(const QTextCursor &cursor)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r) || r.rows * r.columns < 2)
        return false;
    table->mergeCells(r.row, r.column, r.rows, r.columns);
    return true;
}

// Returns the start of the next or previous cell. Going back from the first cell stays in it;
// going forward from the last changes the document by adding a row. Outside a table the cursor
// returned is null.
QTextCursor cellAfterTab(const QTextCursor &cursor, bool backward)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return {};
    const QTextTableCell here = table->cellAt(cursor.position());
    // A grid position belongs to a cell that starts there, or is covered by a merged cell
    // starting above or to the left of it.
    if (backward) {
        // Walks leftwards, and from column -1 to the end of the row above.
        int r = here.row(), c = here.column() - 1;
        while (true) {
            if (c < 0) {
                --r;
                c = table->columns() - 1;
            }
            if (r < 0)
                return here.firstCursorPosition();
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell merely covered from the left starts in this row and is the one wanted, so the
            // column is not compared.
            if (cell.row() == r)
                return cell.firstCursorPosition();
            c = cell.column() - 1; // covered from above: that cell was met in its own row
        }
    }
    // Starts beyond the whole width of the current cell, so a merged cell is not met again.
    int r = here.row(), c = here.column() + here.columnSpan();
    while (true) {
        if (c >= table->columns()) {
            ++r;
            c = 0;
        }
        if (r >= table->rows())
            break;
        const QTextTableCell cell = table->cellAt(r, c);
        if (cell.row() == r && cell.column() == c)
            return cell.firstCursorPosition();
        // Jumps over a covering cell in one step. If column 0 of a two-column table is merged over
        // rows 0 and 1, Tab from (0, 1) wraps to (1, 0), finds it covered and lands on (1, 1).
        c = cell.column() + cell.columnSpan();
    }
    // No cell is left, so a new row is added and the caret goes to its first cell.
    table->appendRows(1);
    return table->cellAt(table->rows() - 1, 0).firstCursorPosition();
}

QTextCursor selectTable(const QTextCursor &cursor)
{
    QTextTable *table = cursor.currentTable();
    return table ? selectArea(*table, 0, 0, table->rows() - 1, table->columns() - 1) : QTextCursor();
}

QTextCursor selectColumns(const QTextCursor &cursor)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return {};
    // Full height, and as wide as the cells the cursor covers.
    return selectArea(*table, 0, r.column, table->rows() - 1, r.column + r.columns - 1);
}

QTextCursor selectRows(const QTextCursor &cursor)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return {};
    return selectArea(*table, r.row, 0, r.row + r.rows - 1, table->columns() - 1);
}

// The first of the cells: selecting one cell of a selected block narrows the selection to it.
QTextCursor selectCell(const QTextCursor &cursor)
{
    QTextTable *table = nullptr;
    CellRange r;
    if (!locate(cursor, table, r))
        return {};
    return selectArea(*table, r.row, r.column, r.row, r.column);
}

// No alignment given means the property is removed, which differs from setting a value: the cell
// falls back to the default.
bool setVerticalAlignment(const QTextCursor &cursor, std::optional<QTextCharFormat::VerticalAlignment> alignment)
{
    return changeCells(cursor, [alignment](QTextTableCellFormat &f) {
        if (alignment)
            f.setVerticalAlignment(*alignment);
        else
            f.clearProperty(QTextFormat::TextVerticalAlignment);
    });
}

bool setCellBackground(const QTextCursor &cursor, const QColor &color)
{
    return changeCells(cursor, [&color](QTextTableCellFormat &f) { f.setBackground(color); });
}

bool setCellBorders(const QTextCursor &cursor, unsigned sides)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    // Spans both the table's format change and the cells' changes in changeCells.
    const EditBlock edit(cursor);
    QTextTableFormat tf = table->format();
    // The table is reformatted only if it does not collapse its borders yet.
    if (!tf.borderCollapse()) {
        tf.setBorderCollapse(true);
        table->setFormat(tf);
    }
    using Width = void (QTextTableCellFormat::*)(qreal);
    using Style = void (QTextTableCellFormat::*)(QTextFrameFormat::BorderStyle);
    using Brush = void (QTextTableCellFormat::*)(const QBrush &);
    // One side's flag with the three setters for it, so that a single loop can serve the four
    // sides.
    struct Side {
        BorderSide bit;
        Width width;
        Style style;
        Brush brush;
    };
    // Being static, the table can be used in the lambda without a capture.
    static const Side all[] = {
        {LeftBorder, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle, &QTextTableCellFormat::setLeftBorderBrush},
        {TopBorder, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle, &QTextTableCellFormat::setTopBorderBrush},
        {RightBorder, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle, &QTextTableCellFormat::setRightBorderBrush},
        {BottomBorder, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setBottomBorderBrush},
    };
    return changeCells(cursor, [sides](QTextTableCellFormat &f) {
        // NoBorders clears the four sides. Otherwise the sides named get a solid black line of
        // width 1 and the rest keep what they have: left and top together leave right and bottom
        // untouched.
        for (const Side &side : all) {
            if (sides != NoBorders && !(sides & side.bit))
                continue;
            (f.*side.width)(sides ? 1 : 0);
            (f.*side.style)(sides ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
            (f.*side.brush)(QBrush(Qt::black));
        }
    });
}

TableLayout layoutOf(const QTextTable &table)
{
    const QTextTableFormat f = table.format();
    TableLayout l;
    l.border = f.border();
    l.cellPadding = f.cellPadding();
    l.cellSpacing = f.cellSpacing();
    // A width that is not a percentage is reported as 100, and fractions are cut off: 62.5 gives
    // 62.
    l.widthPercent = f.width().type() == QTextLength::PercentageLength ? int(f.width().rawValue()) : 100;
    l.alignment = (f.alignment() & Qt::AlignHCenter) ? Qt::AlignHCenter
                  : (f.alignment() & Qt::AlignRight) ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    return l;
}

// Starts from the table's current format, so properties that TableLayout lacks, such as border
// style and collapsing, survive. The width is written as a percentage, whatever kind it was
// before.
void setLayout(QTextTable &table, const TableLayout &layout)
{
    QTextTableFormat f = table.format();
    f.setBorder(layout.border);
    f.setCellPadding(layout.cellPadding);
    f.setCellSpacing(layout.cellSpacing);
    f.setWidth(QTextLength(QTextLength::PercentageLength, layout.widthPercent));
    f.setAlignment(layout.alignment);
    table.setFormat(f);
}

} // namespace kp::tables
