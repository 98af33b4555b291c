// Find and Replace on documents: letter case and whole words, replacements that contain what
// they replace, replacing one occurrence from the caret, and Replace All undone in one step.
#include "notes/findreplace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "testsupport.h"

using namespace kp;

namespace {

TEST(ReplaceAll, FollowsTheOptions)
{
    struct Case {
        const char *text, *what, *with;
        // The two options are, in order, matching the case and matching whole words; {} leaves
        // both off.
        findreplace::Options options;
        const char *expected;
        int count;
    };
    // With both options on, "Line lines line" keeps its first word for its capital and its second
    // for the extra letter. "one\ntwo one" has matches in two paragraphs, since setPlainText()
    // starts a new one at the line break. An empty search text matches nothing and gives 0.
    const Case cases[] = {
        {"Line line LINE", "line", "row", {}, "row row row", 3},
        {"Line line LINE", "line", "row", {true, false}, "Line row LINE", 1},
        {"lines line underline", "line", "x", {false, true}, "lines x underline", 1},
        {"Line lines line", "line", "x", {true, true}, "Line lines x", 1},
        {"a-a a", "a", "aa", {}, "aa-aa aa", 3}, // the replacement is not searched again
        {"a b a", "a", "", {}, " b ", 2},
        {"one\ntwo one", "one", "1", {}, "1\ntwo 1", 2},
        {"nothing here", "else", "x", {}, "nothing here", 0},
        {"nothing here", "", "x", {}, "nothing here", 0},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        doc.setPlainText(QString::fromLatin1(c.text));
        const QString what = QString::fromLatin1(c.what);
        EXPECT_EQ(findreplace::replaceAll(doc, what, QString::fromLatin1(c.with), c.options), c.count) << c.text << " / " << c.what;
        EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(c.expected)) << c.text << " / " << c.what;
    }
}

TEST(ReplaceAll, IsOneUndoStepAndKeepsTheTextsFormat)
{
    QTextDocument doc;
    // Undo is off while the text is built, so these edits leave no steps. Once it is on again, the
    // replacement is the only thing that can be undone, which the last check relies on.
    doc.setUndoRedoEnabled(false);
    doc.setPlainText(QStringLiteral("cat "));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("cat"), bold);
    // The explicit empty format keeps the bold of the word before from carrying over.
    c.insertText(QStringLiteral(" and cat"), QTextCharFormat());
    doc.setUndoRedoEnabled(true);

    EXPECT_EQ(findreplace::replaceAll(doc, QStringLiteral("cat"), QStringLiteral("dog"), {}), 3);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("dog dog and dog"));
    QTextCursor onSecond(&doc);
    // charFormat() describes the character before the cursor. Position 5 therefore looks at index
    // 4, the "d" of the second "dog", which has to be as bold as the "cat" it replaced.
    onSecond.setPosition(5);
    EXPECT_EQ(onSecond.charFormat().fontWeight(), QFont::Bold);
    // One undo must bring back all three words and leave nothing further to undo.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("cat cat and cat"));
    EXPECT_FALSE(doc.isUndoAvailable());
}

TEST(ReplaceNext, ReplacesTheFirstFromTheCaretOrSelection)
{
    struct Case {
        int anchor, position; // the cursor in "one two one three one"
        const char *expected;
        int caretAfter; // -1: nothing replaced
    };
    // The occurrences start at 0, 8 and 18. From 5 the next one is at 8, and the caret ends behind
    // the "1" put there, at 9. From 20 only the last letter remains, so nothing matches, and the
    // search does not wrap round to the start.
    const Case cases[] = {
        {0, 0, "1 two one three one", 1},
        {5, 5, "one two 1 three one", 9},
        {11, 8, "one two 1 three one", 9}, // a selection backwards: from its start
        {8, 11, "one two 1 three one", 9}, // the selected occurrence itself
        {20, 20, "one two one three one", -1},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("one two one three one"));
        QTextCursor at(&doc);
        at.setPosition(c.anchor);
        // KeepAnchor makes a selection from anchor to position; where the two are equal it is a
        // bare caret.
        at.setPosition(c.position, QTextCursor::KeepAnchor);
        const QTextCursor after = findreplace::replaceNext(doc, QStringLiteral("one"), QStringLiteral("1"), at, {});
        EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(c.expected)) << c.anchor << "-" << c.position;
        // A null cursor is how replaceNext() says that nothing was replaced; the table writes that
        // as -1.
        EXPECT_EQ(after.isNull() ? -1 : after.position(), c.caretAfter) << c.anchor << "-" << c.position;
    }
}

TEST(FindNext, FindsAfterTheSelectionWithTheOptions)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Word words word"));
    QTextCursor at(&doc);
    QTextCursor found = findreplace::findNext(doc, QStringLiteral("word"), at, {});
    EXPECT_EQ(found.selectionStart(), 0);
    // Passing the last result back in continues behind its selection, so the same word is not
    // found twice.
    found = findreplace::findNext(doc, QStringLiteral("word"), found, {});
    EXPECT_EQ(found.selectionStart(), 5);
    EXPECT_EQ(found.selectedText(), QStringLiteral("word"));
    // `at` still stands at 0, as findNext() returns a new cursor. "Word" fails on case and "words"
    // on whole words, which leaves the one at 11.
    found = findreplace::findNext(doc, QStringLiteral("word"), at, {true, true});
    EXPECT_EQ(found.selectionStart(), 11);
    // Behind the last occurrence the result is null rather than the first one again, and an empty
    // search text gives null too.
    EXPECT_TRUE(findreplace::findNext(doc, QStringLiteral("word"), found, {}).isNull());
    EXPECT_TRUE(findreplace::findNext(doc, QString(), at, {}).isNull());
}

} // namespace
