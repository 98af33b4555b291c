// Splitting table cells: merged cells back into singles, single cells into a grid, with the
// rest of the table keeping its cells.
#include "notes/tablesplit.h"

#include "notedocs.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

using kp::test::grid;
using kp::test::makeTable;

TEST(TableSplit, SplitsCellsIntoGrids)
{
    struct Case {
        const char *what;
        int row, column, rows, columns;
        const char *expected;
    };
    const Case cases[] = {
        {"one cell into two columns", 1, 1, 1, 2, "0.0 0.1 < 0.2\n1.0 1.1 _ 1.2\n2.0 2.1 < 2.2"},
        {"one cell into two rows", 1, 1, 2, 1, "0.0 0.1 0.2\n1.0 1.1 1.2\n^ _ ^\n2.0 2.1 2.2"},
        {"one cell into a 2 x 3 grid", 0, 2, 2, 3, "0.0 0.1 0.2 _ _\n^ ^ _ _ _\n1.0 1.1 1.2 < <\n2.0 2.1 2.2 < <"},
        {"a corner cell", 2, 0, 1, 3, "0.0 < < 0.1 0.2\n1.0 < < 1.1 1.2\n2.0 _ _ 2.1 2.2"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextTable *table = makeTable(doc, 3, 3);
        EXPECT_TRUE(kp::tables::splitCell(*table, c.row, c.column, c.rows, c.columns)) << c.what;
        EXPECT_EQ(grid(*table), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(TableSplit, MergedCellsSplitBackOrIntoFewerCells)
{
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 3, 3);
    table->mergeCells(0, 0, 2, 3);
    const QString merged = grid(*table);

    // Into single cells: the table's size stays.
    ASSERT_TRUE(kp::tables::splitCell(*table, 1, 2, 2, 3)); // any position inside the merged cell
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(grid(*table).section(QLatin1Char('\n'), 2), QStringLiteral("2.0 2.1 2.2"));
    EXPECT_EQ(grid(*table).section(QLatin1Char('\n'), 1, 1), QStringLiteral("_ _ _"));

    // Merged again, then into one row of two cells over the three columns.
    table->mergeCells(0, 0, 2, 3);
    EXPECT_EQ(grid(*table), merged);
    ASSERT_TRUE(kp::tables::splitCell(*table, 0, 0, 1, 2));
    EXPECT_EQ(grid(*table).section(QLatin1Char('\n'), 0, 1).count(QLatin1Char('<')), 1);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 2).columnSpan(), 1);
}

TEST(TableSplit, NeighboursSpanningTheNewColumnsStayWhole)
{
    // Row 0 has a cell across columns 1 and 2; splitting (1, 1) into two columns inserts a
    // column before column 2, inside that wide cell, which Qt widens by itself.
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 2, 3);
    table->mergeCells(0, 1, 1, 2);
    QTextCursor wide = table->cellAt(0, 1).firstCursorPosition();
    wide.setPosition(table->cellAt(0, 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    wide.insertText(QStringLiteral("wide"));
    ASSERT_TRUE(kp::tables::splitCell(*table, 1, 1, 1, 2));
    EXPECT_EQ(grid(*table), QStringLiteral("0.0 wide < <\n1.0 1.1 _ 1.2"));
}

TEST(TableSplit, RefusesBadCounts)
{
    QTextDocument doc;
    QTextTable *table = makeTable(doc, 2, 2);
    const QString before = grid(*table);
    for (auto [rows, columns] : {std::pair{0, 2}, {2, 0}, {-1, 1}, {101, 1}}) {
        EXPECT_FALSE(kp::tables::splitCell(*table, 0, 0, rows, columns));
        EXPECT_EQ(grid(*table), before);
    }
    EXPECT_FALSE(kp::tables::splitCell(*table, 5, 5, 1, 2));
    EXPECT_TRUE(kp::tables::splitCell(*table, 0, 0, 1, 1)); // nothing to do
    EXPECT_EQ(grid(*table), before);
}

} // namespace
