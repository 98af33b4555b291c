// The table commands on documents: which rows, columns and cells they add, remove, merge,
// select and format for a caret or a block of selected cells; outside a table they change
// nothing; each undoes in one step.
#include "notes/tablecommands.h"

#include "notedocs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

#include "testsupport.h"

#include <functional>

using namespace kp;
using kp::test::grid;
using kp::test::makeTable;

namespace {

// The caret in cell (row, column), or the cells from there to (toRow, toColumn) selected.
QTextCursor cells(QTextTable &table, int row, int column, int toRow = -1, int toColumn = -1)
{
    // With no selection the commands take the cell that holds the caret, so a bare cursor at the
    // start of the cell is enough for the caret cases.
    QTextCursor c = table.cellAt(row, column).firstCursorPosition();
    // The anchor stays at the start of the first cell and the position moves to the end of the
    // last one. Once the two ends lie in different cells, Qt treats the selection as a block of
    // whole cells, not as running text. With toRow -1 this step is skipped and toColumn is not
    // looked at.
    if (toRow >= 0)
        c.setPosition(table.cellAt(toRow, toColumn).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c;
}

// Both ends are inclusive cell positions, unlike tables::CellRange, which holds a first cell and
// counts. The area {0, 1, 1, 1} is the two cells (0, 1) and (1, 1).
struct Area {
    int row, column, toRow, toColumn; // toRow -1: the caret in (row, column)
};

// Each cell starts out with its own position as text, so the expected grid shows which cells
// moved, vanished or are new. In that notation "_" is an empty cell, "<" a position covered by the
// cell to its left, "^" one covered from above, and "/" a paragraph break inside a cell.
TEST(TableCommands, ChangeTheRowsColumnsAndCellsTheyWorkOn)
{
    using tables::Place;
    using Command = std::function<bool(const QTextCursor &)>;
    struct Case {
        const char *what;
        Area at;
        // A std::function, so that lambdas that fix a Place and the plain command functions fit in
        // the same table of cases.
        Command run;
        const char *expected;
    };
    // Before and After count from the edge of the selection, not from the caret's cell. The cells
    // (0, 0) to (1, 1) span columns 0 and 1, so After puts the new column at index 2 and gives
    // "0.0 0.1 _ 0.2"; After for rows 0 to 1 likewise gives a new row 2.
    const Case cases[] = {
        {"column left of the caret", {1, 1, -1, -1}, [](auto &c) { return tables::insertColumn(c, Place::Before); },
         "0.0 _ 0.1 0.2\n1.0 _ 1.1 1.2\n2.0 _ 2.1 2.2"},
        {"column right of selected cells", {0, 0, 1, 1}, [](auto &c) { return tables::insertColumn(c, Place::After); },
         "0.0 0.1 _ 0.2\n1.0 1.1 _ 1.2\n2.0 2.1 _ 2.2"},
        {"row above the caret", {0, 2, -1, -1}, [](auto &c) { return tables::insertRow(c, Place::Before); },
         "_ _ _\n0.0 0.1 0.2\n1.0 1.1 1.2\n2.0 2.1 2.2"},
        {"row below selected rows", {0, 0, 1, 0}, [](auto &c) { return tables::insertRow(c, Place::After); },
         "0.0 0.1 0.2\n1.0 1.1 1.2\n_ _ _\n2.0 2.1 2.2"},
        {"the caret's column", {2, 1, -1, -1}, tables::deleteColumns, "0.0 0.2\n1.0 1.2\n2.0 2.2"},
        {"selected columns", {0, 1, 0, 2}, tables::deleteColumns, "0.0\n1.0\n2.0"},
        {"the caret's row", {1, 0, -1, -1}, tables::deleteRows, "0.0 0.1 0.2\n2.0 2.1 2.2"},
        {"selected rows", {0, 0, 1, 2}, tables::deleteRows, "2.0 2.1 2.2"},
        // Qt joins a row's texts with a space, the rows as paragraphs.
        {"merge a block of cells", {0, 1, 1, 2}, tables::mergeCells, "0.0 0.1 0.2/1.1 1.2 <\n1.0 ^ ^\n2.0 2.1 2.2"},
    };
    for (const Case &c : cases) {
        // A new document for each case keeps one command's changes, and its undo steps, out of the
        // next.
        QTextDocument doc;
        QTextTable *table = makeTable(doc, 3, 3);
        const QString before = grid(*table);
        EXPECT_TRUE(c.run(cells(*table, c.at.row, c.at.column, c.at.toRow, c.at.toColumn))) << c.what;
        EXPECT_EQ(grid(*table), QString::fromLatin1(c.expected)) << c.what;
        // A command that recorded its work as several steps would be only partly taken back by
        // this one call, and the grid would differ from the one before.
        doc.undo();
        EXPECT_EQ(grid(*table), before) << c.what << ": one undo step";
    }
}

// With the whole 2 x 2 table selected, deleting its rows, its columns or the table itself must
// come to the same result, so the three commands share one body of checks.
TEST(TableCommands, DeletingEveryRowOrColumnDeletesTheTableAndKeepsTheParagraphsAround)
{
    using Command = bool (*)(const QTextCursor &);
    for (Command command : {Command(tables::deleteRows), Command(tables::deleteColumns), Command(tables::deleteTable)}) {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("before"));
        QTextTable *table = makeTable(doc, 2, 2);
        // The cursor leaves the table for the paragraph behind it, where the second text goes.
        c.movePosition(QTextCursor::End);
        // The margin marks the last paragraph, so that its format can be told from the first
        // one's. If removing the table joined the two paragraphs or swapped their formats, the
        // margins checked below, 0 and 30, would no longer fit.
        QTextBlockFormat indented;
        indented.setLeftMargin(30);
        c.setBlockFormat(indented);
        c.insertText(QStringLiteral("after"));
        const QString before = kp::test::describe(doc);
        // Cells (0, 0) to (1, 1) are the full table: no row or column is left over that could keep
        // it alive.
        EXPECT_TRUE(command(cells(*table, 0, 0, 1, 1)));
        EXPECT_EQ(QTextCursor(&doc).currentTable(), nullptr);
        EXPECT_EQ(kp::test::plainText(doc), QStringLiteral("before\nafter"));
        EXPECT_EQ(doc.begin().blockFormat().leftMargin(), 0);
        EXPECT_EQ(doc.lastBlock().blockFormat().leftMargin(), 30);
        doc.undo();
        EXPECT_EQ(kp::test::describe(doc), before) << "one undo step";
    }

    // A table alone in the document: the empty paragraphs Qt keeps around it stay.
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 1, 1);
    EXPECT_TRUE(tables::deleteTable(cells(*table, 0, 0)));
    // Two empty paragraphs, the one before and the one after the table, give a plain text of a
    // single line break.
    EXPECT_EQ(kp::test::plainText(doc), QStringLiteral("\n"));
}

TEST(TableCommands, OutsideATableNothingChanges)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("plain"));
    // The document does hold a table, so the commands below refuse because of where the cursor is,
    // not because there is nothing to work on.
    QTextTable *table = makeTable(doc, 2, 2);
    const QString before = kp::test::describe(doc);
    // A cursor made from the document stands at position 0, in the paragraph "plain".
    const QTextCursor outside(&doc);
    EXPECT_FALSE(tables::cellsAt(outside));
    EXPECT_FALSE(tables::insertColumn(outside, tables::Place::After));
    EXPECT_FALSE(tables::insertRow(outside, tables::Place::After));
    EXPECT_FALSE(tables::deleteColumns(outside));
    EXPECT_FALSE(tables::deleteRows(outside));
    EXPECT_FALSE(tables::deleteTable(outside));
    EXPECT_FALSE(tables::mergeCells(outside));
    EXPECT_FALSE(tables::setCellBorders(outside, tables::AllBorders));
    EXPECT_FALSE(tables::setVerticalAlignment(outside, QTextCharFormat::AlignTop));
    EXPECT_FALSE(tables::setCellBackground(outside, Qt::red));
    // The selecting commands have no bool to return; a null cursor is their way to say that there
    // was no table.
    EXPECT_TRUE(tables::selectTable(outside).isNull());
    EXPECT_TRUE(tables::selectRows(outside).isNull());
    // Compared once after the whole series, so a trace left by any of the calls above shows here.
    EXPECT_EQ(kp::test::describe(doc), before);

    // One cell is merged already.
    EXPECT_FALSE(tables::mergeCells(cells(*table, 0, 0)));
    EXPECT_EQ(kp::test::describe(doc), before);
}

// The resulting cursor is read back with cellsAt, the function that also turns a user's selection
// into a range, so the test checks the selection as another command would see it.
TEST(TableCommands, SelectionsCoverTheCellsOfTheCommand)
{
    struct Case {
        const char *what;
        Area at;
        QTextCursor (*select)(const QTextCursor &);
        // Row, column, then the number of rows and columns. For "the selected rows" the area from
        // (0, 1) to (1, 1) grows to full rows: first cell (0, 0), 2 rows, 4 columns.
        tables::CellRange expected;
    };
    const Case cases[] = {
        {"the table", {1, 1, -1, -1}, tables::selectTable, {0, 0, 3, 4}},
        {"the caret's row", {1, 2, -1, -1}, tables::selectRows, {1, 0, 1, 4}},
        {"the selected rows", {0, 1, 1, 1}, tables::selectRows, {0, 0, 2, 4}},
        {"the caret's column", {2, 3, -1, -1}, tables::selectColumns, {0, 3, 3, 1}},
        {"the selected columns", {1, 1, 1, 2}, tables::selectColumns, {0, 1, 3, 2}},
        {"the first selected cell", {1, 2, 2, 3}, tables::selectCell, {1, 2, 1, 1}},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        // Three rows and four columns, so that a mix-up of the two counts cannot pass unnoticed.
        QTextTable *table = makeTable(doc, 3, 4);
        const QTextCursor s = c.select(cells(*table, c.at.row, c.at.column, c.at.toRow, c.at.toColumn));
        // Asserted, as is the range below, because the later lines use the values and would be
        // meaningless without them.
        ASSERT_FALSE(s.isNull()) << c.what;
        const std::optional<tables::CellRange> got = tables::cellsAt(s);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ((std::vector{got->row, got->column, got->rows, got->columns}),
                  (std::vector{c.expected.row, c.expected.column, c.expected.rows, c.expected.columns}))
            << c.what;
    }
}

// Each side of a cell as "width style colour" (style 0 none, S solid), "-" when it has none set.
QString sides(const QTextTableCell &cell)
{
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    struct Side {
        QTextFormat::Property width, style, brush;
    };
    // The order here, left, top, right, bottom, is the order of the parts in the expected strings.
    const Side all[] = {
        {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
        {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
        {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
        {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush}};
    QStringList out;
    for (const Side &side : all) {
        // The width decides whether a side counts as set. A side without the property gives "-",
        // while a side set to no border gives "0 0" and its colour; the two must stay distinct,
        // since one was left alone and the other was written.
        if (!f.hasProperty(side.width)) {
            out << QStringLiteral("-");
            continue;
        }
        const int style = f.intProperty(side.style);
        out << QStringLiteral("%1 %2 %3")
                   .arg(f.doubleProperty(side.width))
                   .arg(style == QTextFrameFormat::BorderStyle_Solid ? QStringLiteral("S") : QString::number(style))
                   .arg(f.hasProperty(side.brush) ? f.brushProperty(side.brush).color().name() : QStringLiteral("?"));
    }
    return out.join(QStringLiteral(", "));
}

// The block (0, 0) to (1, 1) of a 2 x 3 table is changed and column 2 stays outside it, so the
// test sees both the cells that must change and one that must not.
TEST(TableCommands, BordersGoOnTheChosenSidesOfTheCellsOnly)
{
    struct Case {
        const char *what;
        // Bit flags, combined with "|". A side whose flag is missing keeps its state, as "left"
        // shows with three times "-", but NoBorders writes width 0 and style 0 on the four sides.
        unsigned sides;
        const char *expected; // the sides of a cell that was changed
    };
    const Case cases[] = {
        {"left", tables::LeftBorder, "1 S #000000, -, -, -"},
        {"top and bottom", tables::TopBorder | tables::BottomBorder, "-, 1 S #000000, -, 1 S #000000"},
        {"all", tables::AllBorders, "1 S #000000, 1 S #000000, 1 S #000000, 1 S #000000"},
        {"none", tables::NoBorders, "0 0 #000000, 0 0 #000000, 0 0 #000000, 0 0 #000000"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextTable *table = makeTable(doc, 2, 3);
        // Collapsing is switched off first, so that finding it on afterwards proves that
        // setCellBorders did it.
        QTextTableFormat separate = table->format();
        separate.setBorderCollapse(false);
        table->setFormat(separate);
        const QTextFormat untouched = table->cellAt(1, 2).format();
        EXPECT_TRUE(tables::setCellBorders(cells(*table, 0, 0, 1, 1), c.sides)) << c.what;
        for (auto [r, col] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
            EXPECT_EQ(sides(table->cellAt(r, col)), QString::fromLatin1(c.expected)) << c.what << " cell " << r << "," << col;
        EXPECT_EQ(table->cellAt(1, 2).format(), untouched) << c.what;
        EXPECT_TRUE(table->format().borderCollapse()) << c.what << ": Qt draws cell borders only then";
        // The command changes the cells' formats and the table's own format. Both must belong to
        // one undo step, or this call would bring back the one and leave the other.
        doc.undo();
        EXPECT_EQ(sides(table->cellAt(0, 0)), QStringLiteral("-, -, -, -")) << c.what << ": one undo step";
        EXPECT_FALSE(table->format().borderCollapse()) << c.what;
    }
}

// The two commands overlap in cell (0, 1): alignment goes to row 0, background to column 1. That
// cell must end up with both, which shows that setting one property keeps the other.
TEST(TableCommands, CellAlignmentAndBackgroundChangeTheCellsOnly)
{
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 2, 2);
    EXPECT_TRUE(tables::setVerticalAlignment(cells(*table, 0, 0, 0, 1), QTextCharFormat::AlignBottom));
    EXPECT_TRUE(tables::setCellBackground(cells(*table, 0, 1, 1, 1), QColor(0x12, 0x34, 0x56)));
    EXPECT_EQ(table->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignBottom);
    // Asks for the property itself, because verticalAlignment() gives a normal value for an unset
    // one and would hide that something was written.
    EXPECT_FALSE(table->cellAt(1, 0).format().hasProperty(QTextFormat::TextVerticalAlignment));
    EXPECT_EQ(table->cellAt(1, 1).format().background().color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(table->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    doc.undo(); // the background of both cells
    EXPECT_EQ(table->cellAt(0, 1).format().background().style(), Qt::NoBrush);
    EXPECT_EQ(table->cellAt(1, 1).format().background().style(), Qt::NoBrush);
    // The undo took back the background and left the alignment, so each command is a step of its
    // own.
    EXPECT_EQ(table->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignBottom);
    // std::nullopt removes the property instead of writing a default value, and with a bare caret
    // it does so for one cell: (0, 0), aligned by the same earlier command, keeps its setting.
    EXPECT_TRUE(tables::setVerticalAlignment(cells(*table, 0, 1), std::nullopt)); // the default again
    EXPECT_FALSE(table->cellAt(0, 1).format().hasProperty(QTextFormat::TextVerticalAlignment));
    EXPECT_EQ(table->cellAt(0, 0).format().verticalAlignment(), QTextCharFormat::AlignBottom);
}

TEST(TableCommands, NewTablesAndTheirPropertiesRoundTrip)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("x"));
    // Three rows, two columns and a border of 4; padding, spacing, width and alignment are left to
    // insertTable and checked below.
    QTextTable *table = tables::insertTable(c, 3, 2, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_TRUE(table->format().borderCollapse());
    tables::TableLayout l = tables::layoutOf(*table);
    EXPECT_EQ(l.border, 4);
    EXPECT_EQ(l.cellPadding, 2);
    EXPECT_EQ(l.cellSpacing, 0);
    EXPECT_EQ(l.widthPercent, 100);
    EXPECT_EQ(l.alignment, Qt::AlignLeft);

    // Left comes last although a new table starts with it: this way the loop also checks the way
    // back from the right.
    for (Qt::Alignment a : {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft}) {
        // Border, padding, spacing, width in percent and alignment. The four numbers differ from
        // those of the new table, so a field that setLayout did not write would show.
        l = {0, 5, 3, 60, a};
        tables::setLayout(*table, l);
        const tables::TableLayout back = tables::layoutOf(*table);
        EXPECT_EQ(back.border, 0);
        EXPECT_EQ(back.cellPadding, 5);
        EXPECT_EQ(back.cellSpacing, 3);
        EXPECT_EQ(back.widthPercent, 60);
        EXPECT_EQ(back.alignment, a);
    }
    QTextTableFormat fixed = table->format();
    fixed.setWidth(QTextLength(QTextLength::FixedLength, 300));
    table->setFormat(fixed);
    EXPECT_EQ(tables::layoutOf(*table).widthPercent, 100); // a fixed width is offered as the whole page
}

} // namespace

namespace {

// Where each Tab (or Shift+Tab) takes the caret, from cell (0, 0) on, as "row.column" of the
// cell it lands in.
QStringList tabWalk(QTextTable &table, int row, int column, bool backward, int steps)
{
    QStringList visited;
    QTextCursor c = table.cellAt(row, column).firstCursorPosition();
    for (int i = 0; i < steps; ++i) {
        // Each step starts from the cursor the last one returned, as repeated key presses would.
        c = tables::cellAfterTab(c, backward);
        // For a position in a merged cell Qt reports its top left row and column, so a merged cell
        // appears under one name.
        const QTextTableCell cell = table.cellAt(c.position());
        visited << QStringLiteral("%1.%2").arg(cell.row()).arg(cell.column());
        EXPECT_EQ(c.position(), cell.firstPosition()) << "the caret starts the cell";
    }
    return visited;
}

TEST(TableTab, MovesCellByCellMergedCellsOnceAndAddsARowAfterTheLast)
{
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 3, 3);
    table->mergeCells(0, 1, 2, 2); // (0,1) covers (0,1) to (1,2)
    // From (0, 0) the walk enters the merged cell 0.1, skips the positions it covers, (0, 2), (1,
    // 1) and (1, 2), and goes on with 1.0 and row 2. The fifth Tab reaches 2.2; the sixth finds no
    // next cell, adds a row and lands in 3.0.
    EXPECT_EQ(tabWalk(*table, 0, 0, false, 6).join(QLatin1Char(' ')),
              QStringLiteral("0.1 1.0 2.0 2.1 2.2 3.0"));
    EXPECT_EQ(table->rows(), 4) << "Tab in the last cell adds a row";
    // From row 3 to the end of the grid: one row of three empty cells and nothing after it.
    EXPECT_EQ(grid(*table).section(QLatin1Char('\n'), 3), QStringLiteral("_ _ _"));
    // Backward from the new row's first cell to the first cell, where it stays.
    EXPECT_EQ(tabWalk(*table, 3, 0, true, 7).join(QLatin1Char(' ')),
              QStringLiteral("2.2 2.1 2.0 1.0 0.1 0.0 0.0"));
    EXPECT_EQ(table->rows(), 4) << "Shift+Tab adds nothing";

    // Seven steps backward lie between the added row and this undo, but moving a cursor records
    // nothing, so the row is still the latest step.
    doc.undo();
    EXPECT_EQ(table->rows(), 3) << "the added row is one undo step";
}

TEST(TableTab, OutsideATableGivesNoCell)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("plain"));
    EXPECT_TRUE(tables::cellAfterTab(c, false).isNull());
    EXPECT_TRUE(tables::cellAfterTab(c, true).isNull());
    // Neither direction typed a tab or added anything to the text.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain"));
}

} // namespace
