// Which documents show wrapped anywhere: those with a long stretch of text that has no place
// to break; prose, however long, and ideographs keep breaking at words.
#include "notes/linewrap.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kp;

namespace {

// Every row is measured twice, once for the length of its longest run and once for the mode chosen
// from it, so a failure tells a wrong count from a wrong threshold.
TEST(LineWrap, OnlyALongStretchWithoutABreakWrapsAnywhere)
{
    // Taken from the code under test, so the rows at the limit and one past it stay on the
    // boundary when the constant changes.
    const qsizetype limit = linewrap::LongestUnbrokenRun;
    // 240000 characters whose longest run is the five letters of "words"; the length of the text
    // alone must not change the mode.
    const QString prose = QStringLiteral("a few words ").repeated(20000);
    const struct {
        const char *name;
        QString text;
        // The expected longest run. The character that allows a break is not counted, so "abc-"
        // gives 3, and ideographs, which can break anywhere between them, give 0.
        qsizetype run;
        QTextOption::WrapMode mode;
    } cases[] = {
        {"empty", QString(), 0, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"long prose", prose, 5, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"ideographs", QString(limit * 3, QChar(0x4E00)), 0, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"hyphens", QStringLiteral("abc-").repeated(limit), 3, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"just short enough", QString(limit, QLatin1Char('x')), limit, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one too long", QString(limit + 1, QLatin1Char('x')), limit + 1, QTextOption::WrapAnywhere},
        {"after prose on its line", prose + QString(limit * 2, QLatin1Char('x')), limit * 2, QTextOption::WrapAnywhere},
        {"in a later paragraph", QStringLiteral("short\n") + QString(limit * 4, QLatin1Char('y')) + QStringLiteral("\nend"),
         limit * 4, QTextOption::WrapAnywhere},
        {"broken by a tab", QString(limit, QLatin1Char('x')) + QLatin1Char('\t') + QString(limit, QLatin1Char('x')), limit,
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        EXPECT_EQ(linewrap::longestUnbrokenRun(doc), c.run) << c.name;
        EXPECT_EQ(linewrap::wrapModeFor(doc), c.mode) << c.name;
    }
}

// A change makes a stretch without a place to break too long wherever in the stretch it is;
// only the change and its neighbourhood are looked at.
TEST(LineWrap, AChangeThatMakesALongStretchIsSeen)
{
    const qsizetype limit = linewrap::LongestUnbrokenRun;
    const QString xs(limit, QLatin1Char('x'));
    // One half stays within the limit, while two joined exceed it whether the limit is even or
    // odd: 10 would give 6 + 6 = 12, and 11 would give 6 + 6 = 12.
    const QString half(limit / 2 + 1, QLatin1Char('x'));
    const struct {
        const char *name;
        QString text;
        // The edit replaces the removed characters from this position on with the inserted text;
        // zero removed is a pure insertion.
        int at, removed;
        QString inserted;
        bool longRun;
    } cases[] = {
        {"one added at the end", xs, int(limit), 0, QStringLiteral("x"), true},
        {"one added at the start", xs, 0, 0, QStringLiteral("x"), true},
        {"reaching just the limit", xs.chopped(1), int(limit - 1), 0, QStringLiteral("x"), false},
        {"a space added", xs, 10, 0, QStringLiteral(" x"), false},
        {"the space between removed", half + QLatin1Char(' ') + half, int(half.size()), 1, QString(), true},
        {"a long stretch pasted into prose", QStringLiteral("a few words"), 2, 0, xs + xs, true},
        {"long prose pasted", QStringLiteral("a few words"), 2, 0, QStringLiteral("more words ").repeated(5000), false},
        {"typed in the next paragraph", xs + QStringLiteral("\ny"), int(limit + 2), 0, QStringLiteral("y"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        doc.documentLayout(); // a document tells of changes once it has a layout, as shown ones do
        doc.setPlainText(c.text);
        int changes = 0;
        bool seen = false;
        // Runs inside insertText, when the document already holds the new text, so the position
        // and the added length refer to the text after the change.
        QObject::connect(&doc, &QTextDocument::contentsChange, [&](int from, int, int added) {
            ++changes;
            seen = linewrap::changeMakesLongRun(doc, from, added);
        });
        QTextCursor cursor(&doc);
        cursor.setPosition(c.at);
        cursor.setPosition(c.at + c.removed, QTextCursor::KeepAnchor);
        cursor.insertText(c.inserted);
        // With more than one signal, seen would hold the answer for the last one alone.
        ASSERT_EQ(changes, 1);
        EXPECT_EQ(seen, c.longRun);
        // Measuring the whole document confirms the table's expectation independently of the local
        // check.
        EXPECT_EQ(linewrap::longestUnbrokenRun(doc) > limit, c.longRun) << "as the whole document has it";
    }
}

} // namespace
