// The list and indent commands on documents: which paragraphs become or stop being list
// items, which lists they join, where indents stop, and that each command undoes in one step.
#include "notes/paragraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

#include "testsupport.h"

#include <vector>

using namespace kp;

namespace {

// Builds paragraphs from "<marker> text" lines: "-" plain, "*" bullet, "1" numbered; items with
// the same marker and letter ("*a", "*b") share a list.
void build(QTextDocument &doc, const QStringList &lines)
{
    QTextCursor c(&doc);
    QHash<QString, QTextList *> lists;
    for (int i = 0; i < lines.size(); ++i) {
        // The document starts with one empty paragraph, so the first line fills that one. Later
        // lines pass a fresh block format because a plain insertBlock() would copy the format of
        // the paragraph before, and with it its place in a list.
        if (i > 0)
            c.insertBlock(QTextBlockFormat());
        const QString marker = lines[i].section(QLatin1Char(' '), 0, 0);
        c.insertText(lines[i].section(QLatin1Char(' '), 1));
        if (marker == QLatin1String("-"))
            continue;
        if (QTextList *list = lists.value(marker)) {
            list->add(c.block());
        } else {
            // createList() also makes the current paragraph the list's first item. The document
            // owns the list; the hash just remembers it for later lines.
            lists.insert(marker, c.createList(marker.startsWith(QLatin1Char('*')) ? QTextListFormat::ListDisc
                                                                                  : QTextListFormat::ListDecimal));
        }
    }
}

// The paragraphs as "<style><list> text": style "*" disc, "1" decimal, "-" plain; lists
// numbered in order of first appearance, so "*0 a|*0 b" is one bulleted list of two items.
QString describeLists(const QTextDocument &doc)
{
    QStringList out;
    std::vector<const QTextList *> seen;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextList *list = b.textList();
        if (!list) {
            // A paragraph that leaves its list but keeps an indent shows " (indented)", so an
            // expected "- a" also checks that the indent is gone.
            out << QStringLiteral("- ") + b.text() + (b.blockFormat().indent() ? QStringLiteral(" (indented)") : QString());
            continue;
        }
        // The position in seen is the list's number. insert() may move the vector's storage, so
        // its result replaces the old iterator before the number is taken from it.
        auto at = std::find(seen.begin(), seen.end(), list);
        if (at == seen.end())
            at = seen.insert(seen.end(), list);
        const QString style = list->format().style() == QTextListFormat::ListDisc ? QStringLiteral("*")
                              : list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("1")
                                                                                       : QStringLiteral("?");
        out << style + QString::number(at - seen.begin()) + QLatin1Char(' ') + b.text();
    }
    return out.join(QLatin1Char('|'));
}

// A cursor from paragraph `from` to paragraph `to` (the caret at `to`'s end when after it).
QTextCursor selectParagraphs(QTextDocument &doc, int from, int to)
{
    QTextCursor c(doc.findBlockByNumber(from));
    const QTextBlock last = doc.findBlockByNumber(to);
    // length() counts the paragraph's separator, hence the minus one. With the texts a, b and c, 0
    // to 2 selects from 0 to 4 + 2 - 1 = 5. From 2 back to 0 the anchor is 4 and the caret 0, so
    // the selection touches the last paragraph just at its start.
    c.setPosition(to >= from ? last.position() + last.length() - 1 : last.position(), QTextCursor::KeepAnchor);
    return c;
}

enum class Command { Bullets, Numbering, ApplyBullets, Remove };

TEST(ParagraphLists, CommandsOnSelections)
{
    struct Case {
        const char *what;
        QStringList lines;
        int from, to;
        Command command;
        const char *expected;
    };
    // Expected texts read style, list number, text: "10 a" is an item of numbered list 0, not a
    // tenth item. In "10 a|*1 b|*1 c", b has left the numbered list and forms a second list with
    // c, while a stays. In "10 a|11 b" the bulleted list has turned numbered without merging with
    // the other.
    const Case cases[] = {
        {"a plain paragraph gets a bullet", {"- a"}, 0, 0, Command::Bullets, "*0 a"},
        {"a bulleted paragraph loses it", {"*a a"}, 0, 0, Command::Bullets, "- a"},
        {"all selected items of the style leave the list; the rest stays",
         {"*a a", "*a b", "*a c"}, 0, 1, Command::Bullets, "- a|- b|*0 c"},
        {"a list and plain paragraphs: all bulleted, joining the list",
         {"*a a", "*a b", "- c"}, 0, 2, Command::Bullets, "*0 a|*0 b|*0 c"},
        {"the same, selected from the end back", {"*a a", "*a b", "- c"}, 2, 0, Command::Bullets, "*0 a|*0 b|*0 c"},
        {"plain paragraphs before a list join it", {"- a", "*a b"}, 0, 1, Command::Bullets, "*0 a|*0 b"},
        {"a caret in a numbered list bullets the whole list",
         {"1a a", "1a b", "- c"}, 0, 0, Command::Bullets, "*0 a|*0 b|- c"},
        {"numbered and plain paragraphs become a new bulleted list",
         {"1a a", "1a b", "- c"}, 1, 2, Command::Bullets, "10 a|*1 b|*1 c"},
        {"items of two lists: the list of the other style changes", {"1a a", "*b b"}, 0, 1, Command::Numbering, "10 a|11 b"},
        {"numbering a bulleted item", {"*a a"}, 0, 0, Command::Numbering, "10 a"},
        {"the list dialog's style never ends a list", {"*a a"}, 0, 0, Command::ApplyBullets, "*0 a"},
        {"None in the list dialog ends every selected item", {"*a a", "- b", "1b c"}, 0, 2, Command::Remove, "- a|- b|- c"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        build(doc, c.lines);
        const QString before = describeLists(doc);
        const QTextCursor at = selectParagraphs(doc, c.from, c.to);
        switch (c.command) {
        case Command::Bullets: paragraphs::toggleList(at, QTextListFormat::ListDisc); break;
        case Command::Numbering: paragraphs::toggleList(at, QTextListFormat::ListDecimal); break;
        case Command::ApplyBullets: paragraphs::applyList(at, QTextListFormat::ListDisc); break;
        case Command::Remove: paragraphs::removeList(at); break;
        }
        EXPECT_EQ(describeLists(doc), QString::fromLatin1(c.expected)) << c.what;
        // Building the document leaves undo steps of its own. After a command that changed
        // nothing, such as applying bullets to a bullet, undo() could take back part of that
        // setup, so those rows skip it.
        if (describeLists(doc) != before) {
            doc.undo();
            EXPECT_EQ(describeLists(doc), before) << c.what << ": one undo step";
        }
    }
}

TEST(ParagraphIndent, StopsAtZeroAndAtTheLimit)
{
    struct Case {
        qreal margin;
        int delta;
        qreal expected;
    };
    // With a step of 24 and a limit of 200, 190 + 24 = 214 stops at 200, and 10 - 24 = -14 stops
    // at 0. A decrease from beyond the limit is an ordinary step: 300 - 24 = 276.
    const Case cases[] = {
        {0, paragraphs::IndentStep, 24}, {190, paragraphs::IndentStep, 200}, {200, paragraphs::IndentStep, 200},
        {300, paragraphs::IndentStep, 300}, // beyond the limit: Increase does not pull it back
        {300, -paragraphs::IndentStep, 276}, {10, -paragraphs::IndentStep, 0}, {0, -paragraphs::IndentStep, 0},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextCursor at(&doc);
        QTextBlockFormat f;
        f.setLeftMargin(c.margin);
        at.setBlockFormat(f);
        at.insertText(QStringLiteral("text"));
        // The result must say whether the margin moved: 200 by 24 stays 200 and returns false, 190
        // becomes 200 and returns true.
        EXPECT_EQ(paragraphs::changeIndent(at, c.delta), c.expected != c.margin) << c.margin << " by " << c.delta;
        EXPECT_EQ(doc.begin().blockFormat().leftMargin(), c.expected) << c.margin << " by " << c.delta;
    }
}

TEST(ParagraphIndent, EachSelectedParagraphMovesFromItsOwnIndentInOneStep)
{
    QTextDocument doc;
    build(doc, {QStringLiteral("- a"), QStringLiteral("- b"), QStringLiteral("- c")});
    const qreal margins[] = {0, 190, 48};
    for (int i = 0; i < 3; ++i) {
        QTextBlockFormat f;
        f.setLeftMargin(margins[i]);
        QTextCursor(doc.findBlockByNumber(i)).setBlockFormat(f);
    }
    auto indents = [&doc] {
        QList<qreal> out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            out << b.blockFormat().leftMargin();
        return out;
    };
    // The selection ends in the second paragraph, so 0 becomes 24 and 190 stops at 200, while the
    // third keeps 48. The single undo() must then restore both moved paragraphs.
    EXPECT_TRUE(paragraphs::changeIndent(selectParagraphs(doc, 0, 1), paragraphs::IndentStep));
    EXPECT_EQ(indents(), (QList<qreal>{24, 200, 48}));
    doc.undo();
    EXPECT_EQ(indents(), (QList<qreal>{0, 190, 48}));
}

} // namespace
