// The RTF reader on one small fixture per feature, the code pages, and what it does with broken,
// truncated, hostile and randomly mutated input.
#include "notedocs.h"
#include "testsupport.h"

#include "core/stoprequest.h"
#include "notes/rtf/keywords.h"
#include "notes/rtf/rtf.h"
#include "notes/rtf/tokenizer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using namespace kp::test;

// The read gives no status back here, so the tests judge it purely by the document it leaves.
// Broken input therefore still hands the caller a non-null document holding whatever was built.
std::unique_ptr<QTextDocument> readRtf(const QByteArray &rtf)
{
    auto doc = std::make_unique<QTextDocument>();
    kp::rtf::read(rtf, *doc);
    return doc;
}

// The emptiness check is an EXPECT, which doesn't stop the test: a fixture that can't be loaded is
// reported by name, and the read goes on with empty bytes, so the caller still gets a document it
// can dereference.
std::unique_ptr<QTextDocument> readFixture(const char *name)
{
    const QByteArray bytes = rtfFixture(QString::fromLatin1(name));
    EXPECT_FALSE(bytes.isEmpty()) << "missing fixture " << name;
    return readRtf(bytes);
}

QStringList lines(const QTextDocument &doc)
{
    // split() keeps empty parts, so a stray empty paragraph appears as an extra empty string and
    // breaks the exact list comparisons in the tests. For the same reason an empty text gives one
    // empty entry, not an empty list.
    return plainText(doc).split(QLatin1Char('\n'));
}

// The character format of the first character of the first occurrence of text.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    // find() ignores case by default and takes the first hit, so a word searched for must not
    // occur earlier in the document, even inside a longer word. The check doesn't stop the test;
    // position 0 is used below when nothing is found.
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << "text not found: " << text.toStdString();
    // QTextCursor takes a non-const document. The cast holds because this cursor moves and reads
    // but makes no edit.
    QTextCursor at(const_cast<QTextDocument *>(&doc));
    // A cursor's charFormat() is the format of the character before it, so it has to stand one
    // past the character wanted: for text starting at 6 it goes to 7 and reads character 6.
    at.setPosition(found.isNull() ? 0 : found.selectionStart() + 1);
    return at.charFormat();
}

// A text that isn't found gives a null cursor and so an invalid block, whose textList() is null
// and whose format is the default one.
QTextBlock blockWith(const QTextDocument &doc, const QString &text)
{
    return doc.find(text).block();
}

// Braces of the writer's output pair up (it escapes literal ones and writes no \bin).
bool bracesBalanced(const QByteArray &rtf)
{
    // Depth counts open groups. It must end at zero and never go below it, so "}{" is refused at
    // its first character although its braces add up.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Looks at the root frame's direct children, so a table inside a cell is not found here; it is
// reached through childFrames() of the table around it. Gives null when the document has no table
// at the top level.
QTextTable *firstTable(const QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    // The cursor starts at the cell's first position and is then moved to its last one with the
    // anchor kept, which selects the whole content of the cell, including several paragraphs.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // selectedText() marks a paragraph break with U+2029, not a newline. Turning it into a bar
    // lets a test write a cell of two paragraphs as "c1|second line".
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('|'));
}

// Pairs what the document says about a picture (its name and shown size) with the pixels its
// resource decodes to, as the two sizes may differ: a 4 x 3 picture can be shown at 8 x 6.
struct ImageFound {
    QTextImageFormat format;
    QImage image;
};

std::vector<ImageFound> images(const QTextDocument &doc)
{
    std::vector<ImageFound> out;
    // Walks every block from the start, those in table cells included, so the pictures come out in
    // document order.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat img = f.toImageFormat();
            // The image format's name serves as the resource's URL. A resource that is missing or
            // can't be turned into an image gives a null QImage, and the entry is still added, so
            // tests check isNull() as well as the count.
            out.push_back({img, doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>()});
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text and code pages

TEST(RtfReader, CyrillicHexBytesUseTheDocumentCodePage)
{
    const auto doc = readFixture("cyrillic_ansicpg1251.rtf");
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("Привет, мир!"), QStringLiteral("Абвгд ёЁ")}));
}

TEST(RtfReader, FontCharsetChoosesTheDecoder)
{
    // One paragraph per font: Cyrillic, East European, Greek, Turkish, Baltic, then ANSI.
    const auto doc = readFixture("font_charsets.rtf");
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("Да"), QStringLiteral("Ščž"), QStringLiteral("Αει"),
                                        QStringLiteral("Ğşİ"), QStringLiteral("Ąąš"), QStringLiteral("café")}));
}

TEST(RtfReader, AnsiCodePages)
{
    struct Case {
        const char *rtf;
        const char16_t *expected;
    };
    // The same kind of byte means different letters by page: 0xC6 is a Cyrillic letter in 1251 and
    // 0xE9 is an accented e in 1252. For 65001 the bytes D0 96 form one character, U+0416, so
    // neighbouring \' escapes have to be gathered before decoding; taken one by one they would be
    // two invalid sequences. The case after it gives the same two bytes raw.
    const Case cases[] = {
        {R"({\rtf1\ansi\ansicpg1250 \'8a\'9a})", u"Šš"},
        {R"({\rtf1\ansi\ansicpg1251 \'c6\'e6})", u"Жж"},
        {R"({\rtf1\ansi\ansicpg1252 \'80\'e9})", u"€é"},
        {R"({\rtf1\ansi\ansicpg1253 \'d3\'f9})", u"Σω"},
        {R"({\rtf1\ansi\ansicpg1254 \'de\'fe})", u"Şş"},
        {R"({\rtf1\ansi\ansicpg1257 \'d0\'f0})", u"Šš"},
        {R"({\rtf1\ansi\ansicpg866 \'8f\'e0})", u"Пр"},
        {R"({\rtf1\ansi\ansicpg437 \'82\'b0})", u"é░"},
        {R"({\rtf1\pc \'82})", u"é"},
        {R"({\rtf1\ansi\ansicpg65001 \'d0\'96})", u"Ж"},
        {"{\\rtf1\\ansi\\ansicpg65001 \xd0\x96}", u"Ж"},
        {R"({\rtf1\ansi \'e9})", u"é"},           // \ansi alone is Windows-1252
        {R"({\rtf1\ansi\ansicpg99999 \'e9})", u"é"}, // an unknown code page falls back to it
    };
    for (const Case &c : cases) {
        const auto doc = readRtf(QByteArray(c.rtf));
        EXPECT_EQ(doc->toPlainText(), QString::fromUtf16(c.expected)) << c.rtf;
    }
}

TEST(RtfReader, UnicodeEscapesSkipTheirFallback)
{
    const auto doc = readFixture("unicode_escapes.rtf");
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("При"),           // \uc1 with ? and \'3f fallbacks
                                        QStringLiteral("€€"),            // \uc2 in a group, \uc1 after it
                                        QStringLiteral("βγx"),           // \uc0: nothing skipped
                                        QString::fromUtf8("\xF0\x9F\x98\x80"), // a surrogate pair
                                        QStringLiteral("Я")}));          // \upr: the \ud form wins
}

TEST(RtfReader, SpecialCharacters)
{
    const auto doc = readFixture("special_characters.rtf");
    // Compares the block's own text because toPlainText() would turn U+00A0 into a space and
    // U+2028 into a newline, hiding a wrong character. U+2028 is a line break within a paragraph,
    // so all of it is expected in the first block.
    EXPECT_EQ(doc->begin().text(), QString::fromUtf16(u"a\tb\u2028c\u2014d\u2013e\u00A0f{g}h\\i\u2018j\u2019\u201Ck\u201D\u2022"));
}

// ---------------------------------------------------------------------------------------------
// Formatting

TEST(RtfReader, CharacterFormatting)
{
    const auto doc = readFixture("character_formatting.rtf");
    const QTextDocument &d = *doc;

    const QTextCharFormat plain = formatOf(d, QStringLiteral("plain"));
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    // \fs counts half points, so 12 points stand for \fs24 and the 20 points further down for
    // \fs40.
    EXPECT_EQ(plain.fontPointSize(), 12);
    EXPECT_EQ(plain.fontWeight(), QFont::Normal);
    EXPECT_FALSE(plain.fontItalic());

    EXPECT_EQ(formatOf(d, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(d, QStringLiteral("italic")).fontItalic());
    EXPECT_EQ(formatOf(d, QStringLiteral("underline")).underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_TRUE(formatOf(d, QStringLiteral("strike")).fontStrikeOut());
    const QTextCharFormat mono = formatOf(d, QStringLiteral("mono20"));
    EXPECT_EQ(mono.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(mono.fontPointSize(), 20);
    EXPECT_EQ(formatOf(d, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf(d, QStringLiteral("marked")).background().color(), QColor(255, 255, 0));
    EXPECT_EQ(formatOf(d, QStringLiteral("blueback")).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(d, QStringLiteral("sup")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(d, QStringLiteral("sub")).verticalAlignment(), QTextCharFormat::AlignSubScript);
    const QTextCharFormat bi = formatOf(d, QStringLiteral("bi"));
    EXPECT_TRUE(bi.fontWeight() == QFont::Bold && bi.fontItalic());
    EXPECT_EQ(bi.underlineStyle(), QTextCharFormat::NoUnderline); // \ul0 is off
    EXPECT_EQ(formatOf(d, QStringLiteral("dotted")).underlineStyle(), QTextCharFormat::DotLine);
    EXPECT_EQ(formatOf(d, QStringLiteral("wave")).underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(formatOf(d, QStringLiteral("toggled")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(d, QStringLiteral("cleared")).fontWeight(), QFont::Normal);

    // Group ends restore the format: the space after the bold group is plain.
    EXPECT_EQ(formatOf(d, QStringLiteral(" italic")).fontWeight(), QFont::Normal);
    // Hidden text must not enter the document at all; it isn't kept with some invisible format.
    EXPECT_FALSE(doc->toPlainText().contains(QStringLiteral("hidden")));
    // These three words touch in the text although each has its own format, so neither a group's
    // end nor the space that ends a control word may add a space.
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("bidottedwave")));
}

TEST(RtfReader, ParagraphFormatting)
{
    const auto doc = readFixture("paragraph_formatting.rtf");
    const QTextDocument &d = *doc;
    // alignment() can carry vertical flags too, so the mask leaves just the horizontal part to
    // compare.
    EXPECT_EQ(blockWith(d, QStringLiteral("centred")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockWith(d, QStringLiteral("right")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(blockWith(d, QStringLiteral("justified")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    // Twips to pixels at 96 dpi: 15 twips a pixel.
    const QTextBlockFormat indented = blockWith(d, QStringLiteral("indented")).blockFormat();
    // Here 720 twips / 15 = 48 pixels and 360 / 15 = 24. The negative first-line indent makes a
    // hanging paragraph: its first line starts at 48 - 24 = 24 pixels, the others at 48.
    EXPECT_EQ(indented.leftMargin(), 48);
    EXPECT_EQ(indented.rightMargin(), 24);
    EXPECT_EQ(indented.textIndent(), -24);
    EXPECT_EQ(indented.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft); // \pard reset \qj

    const QTextBlockFormat spaced = blockWith(d, QStringLiteral("spaced")).blockFormat();
    // 240 twips / 15 = 16 pixels above and 120 / 15 = 8 below.
    EXPECT_EQ(spaced.topMargin(), 16);
    EXPECT_EQ(spaced.bottomMargin(), 8);
    EXPECT_EQ(spaced.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // As a multiple, RTF line spacing counts 240 for a single line, so 360 gives 360 / 240 = 150
    // percent.
    EXPECT_EQ(spaced.lineHeight(), 150);
    // The indents of the paragraph tested before this one must not carry over.
    EXPECT_EQ(spaced.leftMargin(), 0);

    EXPECT_EQ(blockWith(d, QStringLiteral("shaded")).blockFormat().background().color(), QColor(204, 255, 204));
    // A page break belongs to the paragraph that follows it: the flag goes on "next page" and not
    // on the text read before the break.
    EXPECT_FALSE(blockWith(d, QStringLiteral("after page")).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_TRUE(blockWith(d, QStringLiteral("next page")).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    const QTextBlockFormat plain = blockWith(d, QStringLiteral("plain")).blockFormat();
    // An unset background still returns a brush, so its style tells whether there is one. Shading
    // and the page break both have to be gone here; the break in particular applies to one
    // paragraph and must not repeat on those after it.
    EXPECT_EQ(plain.background().style(), Qt::NoBrush);
    EXPECT_FALSE(plain.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

    // The final \par ends the last paragraph without opening an empty one.
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("plain"));
}

TEST(RtfReader, ListsFromTheListTable)
{
    const auto doc = readFixture("lists_listtable.rtf");
    const QTextDocument &d = *doc;
    // \listtext repeats the numbers for old readers; the list itself draws them.
    EXPECT_EQ(lines(d), (QStringList{QStringLiteral("apple"), QStringLiteral("green"), QStringLiteral("pear"),
                                     QStringLiteral("plain"), QStringLiteral("first"), QStringLiteral("sub"),
                                     QStringLiteral("second")}));
    QTextList *bullets = blockWith(d, QStringLiteral("apple")).textList();
    // The null checks use ASSERT because the next line dereferences the list; an EXPECT would go
    // on and crash the whole test program.
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    // Qt's indent starts at 1 where RTF's list level starts at 0, so the outer level gives 1 and
    // the level below it 2.
    EXPECT_EQ(bullets->format().indent(), 1);
    // Comparing pointers shows that "pear" went back into the same list object after the nested
    // "green". A new list with an equal format would look alike but start its numbering again.
    EXPECT_EQ(blockWith(d, QStringLiteral("pear")).textList(), bullets);
    QTextList *circle = blockWith(d, QStringLiteral("green")).textList();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->format().style(), QTextListFormat::ListCircle);
    EXPECT_EQ(circle->format().indent(), 2);
    EXPECT_EQ(blockWith(d, QStringLiteral("plain")).textList(), nullptr);

    QTextList *numbers = blockWith(d, QStringLiteral("first")).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(blockWith(d, QStringLiteral("second")).textList(), numbers);
    // The nested "sub" stands between "first" and "second" and must neither restart the outer
    // numbering nor take a number from it.
    EXPECT_EQ(numbers->itemText(blockWith(d, QStringLiteral("second"))), QStringLiteral("2."));
    QTextList *letters = blockWith(d, QStringLiteral("sub")).textList();
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->format().style(), QTextListFormat::ListLowerAlpha);
}

TEST(RtfReader, OldStyleParagraphNumbering)
{
    const auto doc = readFixture("lists_wordpad_pn.rtf");
    const QTextDocument &d = *doc;
    EXPECT_EQ(lines(d), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("plain"),
                                     QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("end")}));
    QTextList *bullets = blockWith(d, QStringLiteral("one")).textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(blockWith(d, QStringLiteral("two")).textList(), bullets); // \pn carries on without \pard
    EXPECT_EQ(blockWith(d, QStringLiteral("plain")).textList(), nullptr);
    QTextList *numbers = blockWith(d, QStringLiteral("first")).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    // Exactly "first" and "second" are in the list, so the old-style numbering ended before "end".
    EXPECT_EQ(numbers->count(), 2);
    EXPECT_EQ(blockWith(d, QStringLiteral("end")).textList(), nullptr);
}

TEST(RtfReader, Tables)
{
    const auto doc = readFixture("table_simple.rtf");
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("a1"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("b1"));
    // The third cell holds two paragraphs: a paragraph break inside a cell stays in that cell and
    // doesn't end it.
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("c1|second line"));
    EXPECT_EQ(cellText(table, 1, 2), QStringLiteral("c2"));
    EXPECT_EQ(formatOf(*doc, QStringLiteral("c1")).fontWeight(), QFont::Bold);
    EXPECT_GT(table->format().border(), 0);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    // Asserted before the list is indexed. \cellx gives a cell's right edge, not its width, so
    // each width is the difference of neighbouring edges divided by 15: 1440 / 15 = 96 for the
    // first, (5760 - 2880) / 15 = 192 for the third.
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 96));  // 1440 twips
    EXPECT_EQ(widths[2], QTextLength(QTextLength::FixedLength, 192)); // 5760 - 2880

    // Paragraphs around the table stay outside it, with no empty line added before it.
    QStringList outside;
    // The root frame's iterator yields either a child frame or a block. Where currentFrame() is
    // null it stands on a block outside the tables, so this collects just the top-level
    // paragraphs, empty ones included.
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            outside << it.currentBlock().text();
    EXPECT_EQ(outside, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
}

// Tables grow while they are read and are cut to what was read at their end: many rows, rows
// longer than their definitions, and a table in a cell of a long table keep their shape.
std::vector<QTextTable *> tablesOf(const QTextDocument &doc)
{
    std::vector<QTextTable *> tables;
    // The tests that number the tables found here take them to be in document order. Nested tables
    // are left out, as in firstTable().
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.push_back(table);
    return tables;
}

// A long table keeps every row and cell, a table nested in a cell included.
TEST(RtfReader, LargeTablesKeepTheirShape)
{
    QByteArray rtf = "{\\rtf1\\ansi before\\par ";
    for (int r = 0; r < 300; ++r) {
        // Two cells are defined in each row, so the third one that row 7 adds is beyond the
        // definition and makes the table wider.
        rtf += "\\trowd\\cellx1000\\cellx2000\\intbl ";
        for (int c = 0; c < 2; ++c)
            rtf += "r" + QByteArray::number(r) + "c" + QByteArray::number(c) + "\\cell ";
        // The nested cell's text comes first and its row definition after it, in \nesttableprops.
        // The braces around it put \itap back to the outer level, so "after nested" becomes the
        // closing paragraph of the same outer cell.
        if (r == 7)
            rtf += "{\\trowd\\cellx500\\pard\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}}"
                   "\\intbl after nested\\cell ";
        rtf += "\\row\n";
    }
    rtf += "\\pard after\\par}";
    const auto doc = readRtf(rtf);
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 300);
    // Room added while the table grew must be gone at its end, in rows and in columns alike: three
    // columns were used, so three remain.
    EXPECT_EQ(table->columns(), 3); // row 7's third cell holds the nested table
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("r0c0"));
    EXPECT_EQ(cellText(table, 299, 1), QStringLiteral("r299c1"));
    // Rows of two cells are filled up with an empty one when another row widens the grid.
    EXPECT_EQ(cellText(table, 149, 2), QString());
    // Only the end is compared because the selection over this cell also takes in the nested
    // table's text.
    EXPECT_TRUE(cellText(table, 7, 2).endsWith(QStringLiteral("after nested"))) << cellText(table, 7, 2).toStdString();
    EXPECT_EQ(lines(*doc).back(), QStringLiteral("after"));
}

// Qt keeps a table as a full grid, and widening one costs time by the square of its cells:
// one row of a thousand cells in a long table would make every row that wide. So a table
// widens only in its first rows, to 64 columns at most; later, a row defining more columns
// starts a new table, and cells past the table's columns join the row's last cell, a
// paragraph each. No text is lost.
TEST(RtfReader, RowsWiderThanTheirTableKeepEveryCell)
{
    // The number of cells defined and the number written are separate arguments, as the reader
    // treats them differently: more defined columns can start a new table, more written cells are
    // joined into the last one.
    const auto row = [](int r, int defined, int cells) {
        QByteArray rtf = "\\trowd";
        for (int c = 0; c < defined; ++c)
            rtf += "\\cellx" + QByteArray::number(100 * (c + 1));
        rtf += "\\intbl ";
        // One extra empty cell follows cell 500, so the row of 1000 named cells really ends 1001
        // of them. It shows that an empty cell keeps its place as an empty paragraph when cells
        // are joined.
        for (int c = 0; c < cells; ++c)
            rtf += "r" + QByteArray::number(r) + "c" + QByteArray::number(c) + (c == 500 ? "\\cell\\cell " : "\\cell ");
        return rtf + "\\row\n";
    };
    // Builds the text expected where the cells from "from" up to, not including, "to" were joined
    // into one. For row 150 from 15 to 1000 that is 985 names with an empty entry after c500, so
    // "r150c500||r150c501" occurs in it.
    const auto cellsFrom = [](int r, int from, int to) {
        QStringList l;
        for (int c = from; c < to; ++c) {
            l << QStringLiteral("r%1c%2").arg(r).arg(c);
            if (c == 500)
                l << QString(); // the empty cell after it
        }
        return l.join(QLatin1Char('|'));
    };
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < 300; ++r) {
        if (r == 3)
            rtf += row(r, 2, 10); // early: the table widens (by doubling, to 16 columns)
        else if (r == 150)
            rtf += row(r, 2, 1000); // late, more cells than defined
        else if (r == 200)
            rtf += row(r, 200, 200); // late, defining more columns
        else
            rtf += row(r, 2, 2);
    }
    rtf += "\\pard after\\par}";
    const auto doc = readRtf(rtf);
    const std::vector<QTextTable *> tables = tablesOf(*doc);
    // The first table takes rows 0 to 199. Row 200 defines 200 columns, more than the first table
    // has, and starts the second, which takes rows 200 to 299.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->rows(), 200);
    // Ten cells in row 3 double the two columns to 4, 8 and then 16. Row 150 fills all sixteen, so
    // trimming the unused columns at the end takes none away.
    EXPECT_EQ(tables[0]->columns(), 16);
    EXPECT_EQ(cellText(tables[0], 3, 9), QStringLiteral("r3c9"));
    EXPECT_EQ(cellText(tables[0], 150, 14), QStringLiteral("r150c14"));
    // Row 150 is too late to widen the table: its cells 0 to 14 stay in their own columns, and
    // column 15 receives cell 15 and everything after it.
    EXPECT_EQ(cellText(tables[0], 150, 15), cellsFrom(150, 15, 1000));
    EXPECT_EQ(cellText(tables[0], 199, 1), QStringLiteral("r199c1"));
    EXPECT_EQ(tables[1]->rows(), 100);
    // The 200 defined columns are held to the limit of 64, so column 63 collects cells 63 to 199.
    EXPECT_EQ(tables[1]->columns(), 64);
    EXPECT_EQ(cellText(tables[1], 0, 62), QStringLiteral("r200c62"));
    EXPECT_EQ(cellText(tables[1], 0, 63), cellsFrom(200, 63, 200));
    EXPECT_EQ(cellText(tables[1], 99, 1), QStringLiteral("r299c1"));
    EXPECT_EQ(lines(*doc).back(), QStringLiteral("after"));
}

// Qt's removal of a table's spare rows costs the product of the cells removed and the cells
// kept, so a table is kept under a few thousand cells: a longer one goes on in a new table
// of the same columns, every row and cell in order.
TEST(RtfReader, VeryLongTablesGoOnInNewTables)
{
    const struct {
        int columns;
        // Each case is above the 8192 cells allowed below and has to be split: 3 x 6000 = 18000,
        // 64 x 300 = 19200 and 1 x 9000 = 9000.
        int rows;
    } cases[] = {{3, 6000}, {64, 300}, {1, 9000}};
    for (const auto &c : cases) {
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int r = 0; r < c.rows; ++r) {
            rtf += "\\trowd";
            for (int k = 0; k < c.columns; ++k)
                rtf += "\\cellx" + QByteArray::number(100 * (k + 1));
            rtf += "\\intbl ";
            for (int k = 0; k < c.columns; ++k)
                rtf += "r" + QByteArray::number(r) + "c" + QByteArray::number(k) + "\\cell ";
            rtf += "\\row\n";
        }
        const auto doc = readRtf(rtf + "\\pard after\\par}");
        const std::vector<QTextTable *> tables = tablesOf(*doc);
        ASSERT_GT(tables.size(), 1u) << c.columns;
        // Counts the source rows in the tables already passed, which turns a row of the current
        // table into the row number written in its text.
        int row = 0;
        for (QTextTable *table : tables) {
            EXPECT_EQ(table->columns(), c.columns);
            // At 64 columns this allows 8192 / 64 = 128 rows in a table, at 3 columns 2730.
            EXPECT_LE(table->rows() * table->columns(), 8192) << c.columns;
            // Checking the first and last row of each table catches a row lost, doubled or moved
            // where one table ends and the next begins.
            for (int r : {0, table->rows() - 1})
                EXPECT_EQ(cellText(table, r, c.columns - 1), QStringLiteral("r%1c%2").arg(row + r).arg(c.columns - 1));
            row += table->rows();
        }
        // The rows of all tables together must be those written, so no spare row is left and none
        // is missing.
        EXPECT_EQ(row, c.rows) << c.columns;
        EXPECT_EQ(lines(*doc).back(), QStringLiteral("after"));
    }
}

// Every paragraph finds its list among thousands of definitions, and a level text of any
// length still tells the bullet's shape.
TEST(RtfReader, ManyListDefinitionsAndLongLevelTexts)
{
    QByteArray rtf = "{\\rtf1\\ansi {\\*\\listtable";
    for (int i = 1; i <= 3000; ++i) {
        // The pattern makes neighbouring lists differ, so a lookup that is off by one gives the
        // wrong style: 2999 leaves 2 when divided by 3 and gets letters, 3000 leaves 0 and gets
        // Roman numerals.
        const int nfc = i % 3 == 0 ? 1 : 4; // upper Roman, lower letters
        rtf += "{\\list{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "{\\leveltext\\'02\\'00.;}}\\listid"
               + QByteArray::number(1000 + i) + "}";
    }
    // A level text starts with its length. Here that is 1, so the bullet is the "o", expected as a
    // circle, and the 100000 characters after it must not change that.
    rtf += "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01o" + QByteArray(100000, 'x') + ";}}\\listid9}";
    rtf += "}{\\*\\listoverridetable";
    // A paragraph names an override with \ls, and the override names the list by its id, so
    // \ls2999 leads to id 3999. The bullet list is reached the same way, from 9999 to 9.
    for (int i = 1; i <= 3000; ++i)
        rtf += "{\\listoverride\\listid" + QByteArray::number(1000 + i) + "\\ls" + QByteArray::number(i) + "}";
    rtf += "{\\listoverride\\listid9\\ls9999}}";
    rtf += "\\pard\\ls2999 letters\\par\\pard\\ls3000 roman\\par\\pard\\ls9999 circle\\par}";
    const auto doc = readRtf(rtf);
    const struct {
        const char *text;
        QTextListFormat::Style style;
    } cases[] = {{"letters", QTextListFormat::ListLowerAlpha},
                 {"roman", QTextListFormat::ListUpperRoman},
                 {"circle", QTextListFormat::ListCircle}};
    for (const auto &c : cases) {
        QTextList *list = blockWith(*doc, QString::fromLatin1(c.text)).textList();
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(list->format().style(), c.style) << c.text;
    }
}

// Runs in thousands of distinct fonts each keep their own.
TEST(RtfReader, ManyDistinctFonts)
{
    QByteArray rtf = "{\\rtf1\\ansi {\\fonttbl";
    for (int i = 0; i < 3000; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " Font" + QByteArray::number(i) + ";}";
    rtf += "}";
    // Each run has its own group, so its font ends with it and can't reach the next run. The space
    // after the font number ends the control word and isn't text.
    for (int i = 0; i < 3000; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " w" + QByteArray::number(i) + " }";
    const auto doc = readRtf(rtf + "}");
    // The space at the end makes the match a whole word: "w1 " can't match the start of "w10 ".
    for (int i : {0, 1, 1234, 2999})
        EXPECT_EQ(formatOf(*doc, QStringLiteral("w%1 ").arg(i)).fontFamilies().toStringList(),
                  QStringList{QStringLiteral("Font%1").arg(i)})
            << i;
}

TEST(RtfReader, TablesInsideCells)
{
    // As word processors write them: \itap levels, \nestcell, and each nested row's
    // definition after its cells in \nesttableprops (with a \nonesttables fallback to skip).
    const auto doc = readFixture("table_nested.rtf");
    QTextTable *outer = firstTable(*doc);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->rows(), 2);
    EXPECT_EQ(outer->columns(), 2);
    EXPECT_EQ(cellText(outer, 0, 0), QStringLiteral("Outer A"));
    EXPECT_EQ(cellText(outer, 1, 0), QStringLiteral("Outer C"));
    EXPECT_EQ(cellText(outer, 1, 1), QStringLiteral("Outer D"));

    // A nested table is a child frame of the table whose cell holds it, not of the root frame.
    const QList<QTextFrame *> inside = outer->childFrames();
    ASSERT_EQ(inside.size(), 1);
    auto *inner = qobject_cast<QTextTable *>(inside.front());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->rows(), 2);
    EXPECT_EQ(inner->columns(), 2);
    EXPECT_EQ(cellText(inner, 0, 0), QStringLiteral("In 1"));
    EXPECT_EQ(cellText(inner, 1, 1), QStringLiteral("In 4"));
    // 1400 / 15 is about 93.33, so this also shows that widths aren't rounded to whole pixels.
    // value(1) returns a default length when there is no second width, which fails the comparison
    // without an index error.
    EXPECT_EQ(inner->format().columnWidthConstraints().value(1), QTextLength(QTextLength::FixedLength, 1400 / 15.0));

    // The inner table sits in the outer cell between that cell's own paragraphs.
    const QTextTableCell host = outer->cellAt(0, 1);
    // The strict comparisons mean the outer cell has text positions before and after the inner
    // table, for the paragraphs checked next.
    EXPECT_GT(inner->firstPosition(), host.firstPosition());
    EXPECT_LT(inner->lastPosition(), host.lastPosition());
    EXPECT_EQ(doc->findBlock(host.firstPosition()).text(), QStringLiteral("Intro"));
    EXPECT_EQ(doc->findBlock(host.lastPosition()).text(), QStringLiteral("After inner"));

    QStringList outside;
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            outside << it.currentBlock().text();
    EXPECT_EQ(outside, (QStringList{QStringLiteral("Before"), QStringLiteral("After")}));
}

TEST(RtfReader, MergedAndColouredCells)
{
    const auto doc = readFixture("table_merged.rtf");
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    const QTextTableCell wide = table->cellAt(0, 0);
    // The merged cell takes grid columns 0 and 1. Cells after it keep their own grid column, so
    // "right" is still found in column 2.
    EXPECT_EQ(wide.columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1).column(), 0); // covered by the merged cell
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("wide"));
    EXPECT_EQ(wide.format().background().color(), QColor(255, 255, 0));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("right"));
    const QTextTableCell tall = table->cellAt(1, 0);
    // Covers rows 1 and 2 of the first column, so in row 2 the first cell of its own is in column
    // 1.
    EXPECT_EQ(tall.rowSpan(), 2);
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("tall"));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("m3"));
    EXPECT_EQ(table->format().border(), 0); // no cell borders given
}

TEST(RtfReader, WordProcessorDocument)
{
    // Style sheet, information, revision tables, font alternatives, row properties repeated
    // before \row: all of it skipped or used without showing up as text.
    const auto doc = readFixture("wordprocessor_document.rtf");
    const QString text = plainText(*doc);
    // The whole text is compared, so a single word leaking out of the style sheet, the information
    // group or a repeated row definition fails here.
    EXPECT_EQ(text, QStringLiteral("Title\nBody with red words.\none\ntwo\nClosing."));
    const QTextCharFormat title = formatOf(*doc, QStringLiteral("Title"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.fontPointSize(), 14);
    EXPECT_EQ(title.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(formatOf(*doc, QStringLiteral("Body")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(formatOf(*doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(blockWith(*doc, QStringLiteral("Body")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("two"));
}

TEST(RtfReader, RichEditNote)
{
    const auto doc = readFixture("richedit_note.rtf");
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("Shopping list"), QStringLiteral("Monday: bread, milk"),
                                        QStringLiteral("code sample"), QStringLiteral("centre")}));
    const QTextCharFormat monday = formatOf(*doc, QStringLiteral("Monday"));
    EXPECT_EQ(monday.fontWeight(), QFont::Bold);
    EXPECT_EQ(monday.foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(monday.fontFamilies().toStringList(), QStringList{QStringLiteral("Tahoma")});
    EXPECT_EQ(monday.fontPointSize(), 10);
    // Colour 0 is the automatic colour. It must clear the foreground set before it, not set black,
    // so the text follows the default colour of wherever it is shown.
    EXPECT_EQ(formatOf(*doc, QStringLiteral("bread")).foreground().style(), Qt::NoBrush); // \cf0
    EXPECT_EQ(formatOf(*doc, QStringLiteral("code")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
}

TEST(RtfReader, DocumentBackground)
{
    const auto doc = readFixture("background_colour.rtf");
    // The low byte is red and the high byte blue: 0xCCFFFF gives red FF, green FF, blue CC. The
    // colour is set on the root frame, which makes it the background of the page and not of one
    // paragraph.
    EXPECT_EQ(doc->rootFrame()->frameFormat().background().color(), QColor(0xFF, 0xFF, 0xCC)); // BGR 0xCCFFFF
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("coloured page"));
}

// ---------------------------------------------------------------------------------------------
// Pictures and links

TEST(RtfReader, Pictures)
{
    struct Case {
        const char *fixture;
        QSize pixels;
        // The size the picture is laid out at, in pixels, apart from its pixel data. The PNG's
        // goal size of 8 x 6 is 120 x 90 twips, and the JPEG's 8 x 8 pixels at 200 percent give 16
        // x 16.
        QSizeF shown;
        QRgb topLeft;
        const char *mime;
    };
    const Case cases[] = {
        {"picture_png.rtf", {4, 3}, {8, 6}, qRgb(255, 0, 0), "data:image/png;base64,"},   // \picwgoal in twips
        {"picture_binary.rtf", {4, 3}, {4, 3}, qRgb(255, 0, 0), "data:image/png;base64,"}, // \bin data
        {"picture_jpeg.rtf", {8, 8}, {16, 16}, qRgb(0, 128, 0), "data:image/jpeg;base64,"}, // \picscalex 200
        {"picture_dib.rtf", {2, 2}, {2, 2}, qRgb(255, 0, 0), "data:image/png;base64,"},   // bottom-up rows
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto doc = readFixture(c.fixture);
        const auto found = images(*doc);
        ASSERT_EQ(found.size(), 1u); // \nonshppict's copy is not read twice
        EXPECT_EQ(found[0].image.size(), c.pixels);
        EXPECT_EQ(QSizeF(found[0].format.width(), found[0].format.height()), c.shown);
        ASSERT_FALSE(found[0].image.isNull());
        const QColor tl = found[0].image.pixelColor(0, 0);
        // JPEG is lossy, so the colour may be off a little: the differences of the three channels
        // are added and may reach 12 in all.
        EXPECT_LE(qAbs(tl.red() - qRed(c.topLeft)) + qAbs(tl.green() - qGreen(c.topLeft)) + qAbs(tl.blue() - qBlue(c.topLeft)), 12);
        EXPECT_TRUE(found[0].format.name().startsWith(QLatin1String(c.mime)));
    }
    const auto dib = readFixture("picture_dib.rtf");
    // A bottom-up bitmap stores its last row first. Checking the bottom right corner as well as
    // the top left shows that the rows were turned over and not simply copied.
    EXPECT_EQ(images(*dib)[0].image.pixelColor(1, 1), QColor(0, 255, 0));
    // U+FFFC is the one character that stands for a picture in the text.
    EXPECT_EQ(dib->toPlainText(), QString::fromUtf16(u"x\uFFFCy"));

    // The PNG's own bytes are kept, not re-encoded.
    const auto png = readFixture("picture_png.rtf");
    // Takes all that follows the first comma of the data URL, which is the base64 part; base64
    // itself has no comma.
    const QByteArray kept = QByteArray::fromBase64(images(*png)[0].format.name().section(QLatin1Char(','), 1).toLatin1());
    EXPECT_TRUE(kept.startsWith("\x89PNG"));
    EXPECT_EQ(kept.size(), 106);
    EXPECT_EQ(png->toPlainText(), QString::fromUtf16(u"before \uFFFC after"));
}

TEST(RtfReader, UnsupportedPictureKeepsTheTextAround)
{
    const auto doc = readFixture("picture_unsupported_metafile.rtf");
    EXPECT_TRUE(images(*doc).empty());
    // Both spaces remain, the one before the dropped picture and the one after it.
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("left  right"));
}

TEST(RtfReader, MetafilesShowTheBitmapTheyWrap)
{
    // A 3 x 2 bitmap (red, green, white over three blue) in a StretchDIBits record of a
    // Windows metafile and of an enhanced metafile.
    for (const char *name : {"picture_wmf_bitmap.rtf", "picture_emf_bitmap.rtf"}) {
        const auto doc = readFixture(name);
        const std::vector<ImageFound> found = images(*doc);
        ASSERT_EQ(found.size(), 1u) << name;
        const QImage &image = found.front().image;
        ASSERT_EQ(image.size(), QSize(3, 2)) << name;
        // The three points differ in row, column and colour, so swapped rows, mirrored columns or
        // red and blue exchanged would each show.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red)) << name;
        EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::green)) << name;
        EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::blue)) << name;
        // 450 twips / 15 = 30 pixels, even though the bitmap is 3 pixels wide.
        EXPECT_EQ(found.front().format.width(), 30); // \picwgoal450 twips
        EXPECT_EQ(doc->toPlainText(), QStringLiteral("left \uFFFC right")) << name;
    }

    // Damaged metafiles: record sizes past the end, offsets outside their record, no header.
    const QByteArray wmf = rtfFixture(QStringLiteral("picture_wmf_bitmap.rtf"));
    // The search text has 11 characters and one separator follows it, so adding 12 gives the first
    // hex digit of the picture.
    const qsizetype hexStart = wmf.indexOf("pichgoal300") + 12;
    for (const QByteArray &damage : {QByteArray("ffffffff"), QByteArray("00000000"), QByteArray("0100090000")}) {
        QByteArray broken = wmf;
        // 36 hex digits are 18 bytes, the length of a Windows metafile header, so the damage
        // starts at the size of the first record. All ones point far past the end, and zero would
        // keep a record loop on the same spot. As many digits are replaced as are put in, so the
        // rest of the data stays where it was.
        broken.replace(hexStart + 36, damage.size(), damage); // inside the first records
        const auto doc = readRtf(broken);
        // Whether a picture is still found is left open; the text on both sides of it must
        // survive.
        EXPECT_TRUE(doc->toPlainText().startsWith(QStringLiteral("left "))) << damage.toStdString();
        EXPECT_TRUE(doc->toPlainText().endsWith(QStringLiteral(" right"))) << damage.toStdString();
    }
}

TEST(RtfReader, HyperlinkFields)
{
    const auto doc = readFixture("hyperlink_field.rtf");
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("see my page now"), QStringLiteral("anchor"), QStringLiteral("7 end")}));
    const QTextCharFormat link = formatOf(*doc, QStringLiteral("my page"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("my%20page.html"));
    EXPECT_EQ(link.underlineStyle(), QTextCharFormat::SingleUnderline); // the result's own format
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 255));
    // The link ends with its field, so neither the text before it nor the text after it becomes
    // part of the anchor.
    EXPECT_FALSE(formatOf(*doc, QStringLiteral("now")).isAnchor());
    EXPECT_FALSE(formatOf(*doc, QStringLiteral("see")).isAnchor());
    // The place within the target is joined on after a "#", with its spaces encoded like those of
    // the address.
    EXPECT_EQ(formatOf(*doc, QStringLiteral("anchor")).anchorHref(), QStringLiteral("http://example.org/a%20b#part%202"));
    EXPECT_FALSE(formatOf(*doc, QStringLiteral("7")).isAnchor()); // other fields show their result only
}

TEST(RtfReader, LinkTargetEncoding)
{
    EXPECT_EQ(kp::rtf::encodeLinkTarget(QStringLiteral("my page.html")), QStringLiteral("my%20page.html"));
    // Line breaks are dropped, not encoded, and leave no gap: "a", "b" become "ab" while the space
    // inside turns into %20.
    EXPECT_EQ(kp::rtf::encodeLinkTarget(QStringLiteral("a\r\nb c\n")), QStringLiteral("ab%20c"));
    // A percent sign is left as it is, so encoding a target that is already encoded changes
    // nothing.
    EXPECT_EQ(kp::rtf::encodeLinkTarget(QStringLiteral("x%20y")), QStringLiteral("x%20y"));
}

TEST(RtfReader, SkipsWhatItDoesNotKnow)
{
    const auto doc = readFixture("unknown_destinations.rtf");
    // Starred unknown groups, information, style sheet, headers, footers and footnotes are
    // skipped; unknown words inside text are dropped, the text around them kept.
    EXPECT_EQ(lines(*doc), (QStringList{QStringLiteral("keep this  and this too"), QStringLiteral("text end"),
                                        QStringLiteral("marked")}));
}

// ---------------------------------------------------------------------------------------------
// The tokenizer and the keyword table

TEST(RtfTokenizer, ControlWordsAndParameters)
{
    using kp::rtf::Token;
    // One tokenizer is carried through the whole test, so the checks below must stand in the order
    // of the input; each call takes the next token.
    kp::rtf::Tokenizer t(QByteArrayView("\\fs24 x\\li-360\\b0\\par\\'e9\\~\\u-3913?\\fs99999999999 \\bin3 {}x\\z}"));
    auto expectWord = [&](const char *name, bool hasParam, int param) {
        const Token k = t.next();
        // Inside a lambda ASSERT leaves the lambda and not the test, so the checks after it still
        // run and may fail as a consequence of the first one.
        ASSERT_EQ(k.type, Token::ControlWord) << name;
        EXPECT_EQ(k.text, QByteArrayView(name));
        EXPECT_EQ(k.hasParam, hasParam) << name;
        if (hasParam) {
            EXPECT_EQ(k.param, param) << name;
        }
    };
    expectWord("fs", true, 24);
    Token x = t.next();
    EXPECT_EQ(x.type, Token::Text);
    EXPECT_EQ(x.text, QByteArrayView("x")); // the space after \fs24 was its delimiter
    expectWord("li", true, -360);
    expectWord("b", true, 0);
    expectWord("par", false, 0);
    Token hex = t.next();
    EXPECT_EQ(hex.type, Token::HexByte);
    EXPECT_EQ(hex.byte, 0xE9);
    Token sym = t.next();
    EXPECT_EQ(sym.type, Token::ControlSymbol);
    EXPECT_EQ(sym.symbol, '~');
    expectWord("u", true, -3913);
    EXPECT_EQ(t.next().text, QByteArrayView("?"));
    // A number too large for int is held at the largest value and doesn't wrap round to a small or
    // negative one.
    expectWord("fs", true, std::numeric_limits<int>::max());
    // One space ends \bin3, and then exactly three bytes are data, whatever they are. Reading goes
    // on with "x\z}" already reduced to "\z}".
    Token bin = t.next();
    EXPECT_EQ(bin.type, Token::Binary);
    EXPECT_EQ(bin.text, QByteArrayView("{}x")); // braces inside \bin data are data
    expectWord("z", false, 0);
    // No group was opened, yet the closing brace is reported as it stands: the tokenizer keeps no
    // count of groups.
    EXPECT_EQ(t.next().type, Token::GroupEnd);
    EXPECT_EQ(t.next().type, Token::End);
}

TEST(RtfTokenizer, BrokenEndings)
{
    using kp::rtf::Token;
    // A lone backslash, hex escapes with too few or wrong digits, and \bin lengths beyond the
    // input or below zero.
    for (const char *input : {"\\", "\\'", "\\'4", "\\'zz", "\\bin99999 ab", "\\bin-5 ab"}) {
        kp::rtf::Tokenizer t{QByteArrayView(input)};
        int count = 0;
        // The limit turns a tokenizer that stays on the same spot into a failed check instead of a
        // test that hangs. What tokens come before the end is left open.
        while (t.next().type != Token::End && count < 10)
            ++count;
        EXPECT_LT(count, 10) << input;
    }
}

TEST(RtfKeywords, KindsAndUnknownWords)
{
    using kp::rtf::Kind;
    struct Case {
        const char *name;
        Kind kind;
    };
    for (const Case &c : {Case{"b", Kind::Toggle}, Case{"par", Kind::Symbol}, Case{"fonttbl", Kind::Destination},
                          Case{"fs", Kind::Value}, Case{"pard", Kind::Flag}, Case{"nonshppict", Kind::Destination},
                          Case{"mmathPr", Kind::Destination}, Case{"xmlnstbl", Kind::Destination}}) {
        const kp::rtf::Keyword *k = kp::rtf::findKeyword(c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->kind, c.kind) << c.name;
        // Shows that the lookup found this very entry and not a neighbour of the same kind.
        EXPECT_EQ(k->name, QByteArrayView(c.name));
    }
    // The empty word, a word that merely begins a known one, a known one with a letter added, and
    // a different case must all be refused: keywords are matched whole and by case.
    for (const char *unknown : {"", "pa", "parx", "zzz", "B"})
        EXPECT_EQ(kp::rtf::findKeyword(unknown), nullptr) << unknown;
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(RtfReaderRobustness, TruncatedInputKeepsWhatWasRead)
{
    struct Case {
        const char *fixture;
        const char *cutAfter; // the file is cut right after this source text
        QStringList kept;
    };
    const Case cases[] = {
        {"richedit_note.rtf", "bread, milk", {QStringLiteral("Shopping list"), QStringLiteral("bread, milk")}},
        {"table_simple.rtf", "b1", {QStringLiteral("before"), QStringLiteral("a1"), QStringLiteral("b1")}},
        {"picture_png.rtf", "0d49484452", {QStringLiteral("before")}},
        {"hyperlink_field.rtf", "my page}", {QStringLiteral("see"), QStringLiteral("my page")}},
        {"lists_listtable.rtf", "green", {QStringLiteral("apple"), QStringLiteral("green")}},
        {"unicode_escapes.rtf", "\\u1080", {QStringLiteral("При")}},
    };
    for (const Case &c : cases) {
        const QByteArray full = rtfFixture(QString::fromLatin1(c.fixture));
        const qsizetype at = full.indexOf(c.cutAfter);
        // indexOf() gives -1 when the text to cut after isn't in the fixture; going on would cut
        // at a meaningless place.
        ASSERT_GE(at, 0) << c.fixture;
        const auto doc = readRtf(full.left(at + qsizetype(strlen(c.cutAfter))));
        const QString text = plainText(*doc);
        for (const QString &expected : c.kept)
            EXPECT_TRUE(text.contains(expected)) << c.fixture << ": " << text.toStdString();
    }
    // A link cut inside its result keeps its target.
    const QByteArray link = rtfFixture(QStringLiteral("hyperlink_field.rtf"));
    // Four characters of the match are kept, so the input ends with "my p". The target was read
    // before the result began, and it must apply to the part of the result already seen.
    const auto doc = readRtf(link.left(link.indexOf("my page}") + 4));
    EXPECT_EQ(formatOf(*doc, QStringLiteral("my")).anchorHref(), QStringLiteral("my%20page.html"));
}

TEST(RtfReaderRobustness, EveryPrefixReadsAsAPrefixOfTheText)
{
    // Cut anywhere, the reader gives the start of the full text: nothing invented, nothing
    // reordered. White space is left out of the comparison (a cut can end a paragraph early).
    auto squeeze = [](QString s) {
        s.remove(QRegularExpression(QStringLiteral("\\s")));
        return s;
    };
    for (const char *name : {"richedit_note.rtf", "table_merged.rtf", "lists_wordpad_pn.rtf", "special_characters.rtf",
                             "font_charsets.rtf", "picture_dib.rtf"}) {
        const QByteArray full = rtfFixture(QString::fromLatin1(name));
        const QString whole = squeeze(plainText(*readRtf(full)));
        // Runs from no input at all to the whole file. The file is read again for each length, so
        // the cost grows with the square of its size.
        for (qsizetype n = 0; n <= full.size(); ++n) {
            const QString part = squeeze(plainText(*readRtf(full.left(n))));
            // Half a control word or half a hex escape at the cut must give no text, or the part
            // would no longer match the start of the whole. Cuts within the header give an empty
            // text, which is the start of any text.
            ASSERT_TRUE(whole.startsWith(part)) << name << " cut at " << n << ": " << part.toStdString();
        }
    }
}

TEST(RtfReaderRobustness, HostileInput)
{
    // Only the text read is compared, white space left out: where garbage puts paragraph and
    // cell breaks is its own business.
    auto squeeze = [](QString s) {
        s.remove(QRegularExpression(QStringLiteral("\\s")));
        return s;
    };
    struct Case {
        // A byte array and not a plain C string, because one case holds a zero byte and is given
        // with its length, 15.
        QByteArray rtf;
        QString text; // what must be read
    };
    const Case cases[] = {
        {"{\\rtf1 a\\bin999999999 abc}", QStringLiteral("a")},
        {"{\\rtf1 \\u-99999999999 ?x\\u2000000 ?y}", QStringLiteral("xy")},
        {"{\\rtf1 \\fs-5 small\\fs0 zero\\fs999999 big}", QStringLiteral("smallzerobig")},
        {"{\\rtf1 }}}}} text", QString()},
        {"}}}{\\rtf1 text}", QStringLiteral("text")},
        {"{\\rtf1 {\\uc99999999 \\u65 abc\\par} next}", QStringLiteral("Anext")},
        {"{\\rtf1{\\*", QString()},
        {"{\\rtf1{\\*}x}", QStringLiteral("x")},
        {"{\\rtf1 \\cell\\cell\\row\\intbl x\\row\\cell\\row y}", QStringLiteral("xy")},
        {"{\\rtf1 \\trowd\\clvmrg\\clmrg\\clmgf\\clvmgf\\cellx-5\\clmrg\\cellx0\\intbl a\\cell b\\cell\\row"
         "\\trowd\\clvmrg\\clvmgf\\clmgf\\cellx5\\clmrg\\clvmrg\\cellx2\\intbl c\\cell d\\cell\\row}",
         QStringLiteral("abcd")},
        {"{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0a0000}after}", QStringLiteral("after")},
        {"{\\rtf1 {\\pict\\dibitmap0 28000000ffffff7fffffff7f01002000000000000000000000000000000000000000000000000000}after}",
         QStringLiteral("after")},
        {"{\\rtf1 {\\pict\\jpegblip\\picwgoal-99999999\\picscalex-5 ffd8ffe0}ok}", QStringLiteral("ok")},
        {"{\\rtf1 \\ls99\\ilvl99 x\\par\\ls-4 y\\par}", QStringLiteral("xy")},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK}{\\fldrslt x}}{\\field{\\*\\fldinst HYPERLINK \"}{\\fldrslt y}}}",
         QStringLiteral("xy")},
        {"{\\rtf1 {\\fldrslt r}{\\fldinst i}{\\*\\fldinst j}{\\listoverride\\ls1}{\\sn a}{\\sv b}{\\ud u}{\\listlevel l}}",
         QStringLiteral("r")}, // known destinations out of place are skipped
        {"{\\rtf1 {\\colortbl;\\red999\\green-1;}{\\cf1 c}{\\cf99999 d}{\\highlight-1 e}}", QStringLiteral("cde")},
        {"{\\rtf1 {\\fonttbl{\\f-1 X;}{\\f2147483647\\fcharset999 Y;}}\\f-1 a\\f2147483647 b}", QStringLiteral("ab")},
        {QByteArray("{\\rtf1 a\0b\x01\x1f c}", 15), QStringLiteral("abc")},
        {"{\\rtf1\\ansi\\ansicpg65001 \xff\xfe ok}", QString::fromUtf16(u"\uFFFD\uFFFDok")},
        {"{\\rtf1 {\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv abc}}}}}x}", QStringLiteral("x")},
        {"{\\rtf1 {\\ud x}{\\upr{\\upr y}{\\*\\ud z}}}", QStringLiteral("z")},
        // Tables in cells out of order: cells and rows of levels never opened, levels far too deep.
        {"{\\rtf1 \\nestcell\\nestrow a\\intbl\\itap3 b\\nestcell\\row\\itap99999 c\\nestcell\\nestrow\\cell d}",
         QStringLiteral("abcd")},
        {"{\\rtf1 \\intbl\\itap2 a\\nestcell{\\*\\nesttableprops\\trowd\\cellx-9\\cellx5\\nestrow x}\\itap-3 b\\par"
         "{\\*\\nesttableprops\\nestrow}\\itap1 c\\cell\\row}",
         QStringLiteral("abc")},
    };
    for (const Case &c : cases) {
        const auto doc = readRtf(c.rtf);
        EXPECT_EQ(squeeze(plainText(*doc)), c.text) << c.rtf.toStdString();
    }
}

TEST(RtfReaderRobustness, DeepNestingCostsNoStack)
{
    // Deep enough that a reader calling itself for each group would run out of stack.
    const int depth = 100000;
    const QByteArray open = QByteArray("{").repeated(depth);
    const QByteArray close = QByteArray("}").repeated(depth);
    const auto balanced = readRtf("{\\rtf1 " + open + "deep" + close + " tail}");
    EXPECT_EQ(balanced->toPlainText(), QStringLiteral("deep tail"));
    const auto unclosed = readRtf("{\\rtf1 " + open + "deep");
    EXPECT_EQ(unclosed->toPlainText(), QStringLiteral("deep"));
    // Closing the groups has to undo bold at each of the 100000 levels, so "y" is normal again.
    const auto formatted = readRtf("{\\rtf1 " + QByteArray("{\\b ").repeated(depth) + "x" + close + "y}");
    EXPECT_EQ(formatted->toPlainText(), QStringLiteral("xy"));
    EXPECT_EQ(formatOf(*formatted, QStringLiteral("y")).fontWeight(), QFont::Normal);
    // None of these fields is closed: each leaves its own group and its result group open, about
    // 200000 at the end of the input, and the innermost text must still be read.
    const auto fields = readRtf("{\\rtf1 " + QByteArray("{\\field{\\*\\fldinst HYPERLINK a}{\\fldrslt ").repeated(depth) + "z}");
    EXPECT_EQ(fields->toPlainText(), QStringLiteral("z"));
    // Even while skipping, braces must be counted: the group ends at the brace that matches its
    // own opening, and "w" comes right after it.
    const auto skipped = readRtf("{\\rtf1 {\\*\\unknown " + open + close + "}w}");
    EXPECT_EQ(skipped->toPlainText(), QStringLiteral("w"));
}

TEST(RtfReaderRobustness, RandomGarbage)
{
    // The fixed seed gives the same inputs on each run, so the index printed with a failure is
    // enough to get the same bytes again.
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 300; ++i) {
        // A proper beginning gets the random bytes past the header and into the reader's text
        // handling.
        QByteArray bytes = "{\\rtf1 ";
        const int n = int(rng.bounded(4096));
        for (int j = 0; j < n; ++j)
            bytes.append(char(rng.bounded(256)));
        const auto doc = readRtf(bytes);
        // What the reader built is a sound document: the writer takes it whole.
        EXPECT_TRUE(bracesBalanced(kp::rtf::write(*doc))) << i;
    }
}

TEST(RtfReaderRobustness, MutatedFixtures)
{
    // Thousands of random edits of real fixtures, biased to RTF's own characters. The reader
    // must return (and, under the sanitizers, touch no memory it should not); whatever it
    // built must be a document the writer writes whole.
    QByteArray seed;
    // The fixtures are joined into one seed, so a copied piece can land among the constructs of
    // another document, such as table words inside a list.
    for (const char *name : {"wordprocessor_document.rtf", "lists_listtable.rtf", "table_merged.rtf",
                             "picture_png.rtf", "hyperlink_field.rtf", "unicode_escapes.rtf",
                             "background_colour.rtf", "lists_wordpad_pn.rtf"})
        seed += rtfFixture(QString::fromLatin1(name));
    // Characters that occur more often here are drawn more often; the two backslashes double the
    // chance of starting or breaking a control word.
    const QByteArray alphabet = "{}\\\\'*0123456789abcdef;- \r\ncellrowintblpardparbinuclsfield";
    QRandomGenerator rng(42);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = seed;
        const int edits = 1 + int(rng.bounded(12));
        // A removal can leave nothing, and then there is no position to draw, so the edits stop.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(rng.bounded(int(bytes.size())));
            switch (rng.bounded(5)) {
            case 0: bytes[at] = char(rng.bounded(256)); break;
            case 1: bytes.insert(at, alphabet[int(rng.bounded(int(alphabet.size())))]); break;
            // Removes up to 63 bytes; a count that runs past the end is cut off there by
            // QByteArray.
            case 2: bytes.remove(at, int(rng.bounded(64))); break;
            // Copies up to 199 bytes from elsewhere in the same input, which repeats whole words
            // and groups and can nest or unbalance them.
            case 3: bytes.insert(at, bytes.mid(int(rng.bounded(int(bytes.size()))), int(rng.bounded(200)))); break;
            case 4: bytes.truncate(at + 1); break;
            }
        }
        const auto doc = readRtf(bytes);
        const QByteArray written = kp::rtf::write(*doc);
        ASSERT_TRUE(bracesBalanced(written)) << "mutation " << i;
        // One input in ten goes round again: what the writer made of the damaged document is read
        // once more, and it is enough that this returns.
        if (i % 10 == 0)
            readRtf(written);
    }
}

// Once the program is asked to end, a long read stops within a few thousand tokens; the caller
// throws away what was read.
TEST(RtfReaderRobustness, ReadingStopsOnARequestToEnd)
{
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray("words \\b bold\\b0\\par\n").repeated(50000) + "}";
    // The request is state shared by the whole program, so it is cleared right after the one read
    // it is meant for; otherwise the full read below and those of later tests would stop early
    // too.
    kp::requestStop();
    const auto stopped = readRtf(rtf);
    kp::clearStopRequest();
    EXPECT_LT(stopped->characterCount(), 4096);
    // Each repetition adds 11 characters, "words " and "bold" and the paragraph break, so the full
    // text has about 550000. The stopped read has to stay below 4096, under one percent of that.
    EXPECT_GT(readRtf(rtf)->characterCount(), 500000);
}

} // namespace
