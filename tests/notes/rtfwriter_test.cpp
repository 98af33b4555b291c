// The RTF writer: documents go to RTF and back through our reader unchanged, and LibreOffice
// reads the writer's output with the same text and formatting.
#include "notedocs.h"

#include "notes/notebody.h"
#include "notes/rtf/rtf.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace kp::test;

// The document comes back through a unique_ptr because a QTextDocument is a QObject and can be
// neither copied nor moved. What read() returns is not looked at, so a failed read shows up in the
// callers' comparisons as lost content.
std::unique_ptr<QTextDocument> roundTrip(const QTextDocument &doc)
{
    auto out = std::make_unique<QTextDocument>();
    kp::rtf::read(kp::rtf::write(doc), *out);
    return out;
}

TEST(RtfWriter, RichDocumentRoundTrip)
{
    QTextDocument doc;
    buildRichDocument(doc);
    const auto back = roundTrip(doc);
    // Both sides go through the same describe(), so a property it leaves out could be lost without
    // failing here. A new writer feature needs its property in that description to be covered.
    EXPECT_EQ(describe(*back), describe(doc));
}

TEST(RtfWriter, SecondRoundTripWritesTheSameBytes)
{
    QTextDocument doc;
    buildRichDocument(doc);
    const auto once = roundTrip(doc);
    // The baseline is the output for the document that has already been read once, not write(doc).
    // The first pass may therefore settle on another spelling of the same content, and what fails
    // is any drift after that.
    const QByteArray first = kp::rtf::write(*once);
    const auto twice = roundTrip(*once);
    EXPECT_EQ(kp::rtf::write(*twice), first);
}

TEST(RtfWriter, OutputIsSevenBitAndBalanced)
{
    QTextDocument doc;
    buildRichDocument(doc);
    const QByteArray rtf = kp::rtf::write(doc);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    // Braces are counted outside escapes. A backslash skips the byte after it, so in "{a\}b}" the
    // depth goes to 1, the escaped brace is passed over and the last brace brings it back to 0.
    // For a control word the skipped byte is just its first letter.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // pass as less than 0x80.
        ASSERT_LT(uchar(rtf[i]), 0x80) << "at " << i;
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}') {
            // Testing at each closing brace catches one that comes too early. In "}{" the final
            // depth is 0, so the check after the loop would not notice it. The decrement sits
            // inside the macro, which evaluates its argument once.
            ASSERT_GE(--depth, 0) << "at " << i;
        }
    }
    EXPECT_EQ(depth, 0);
}

TEST(RtfWriter, EveryFixtureSurvivesWriting)
{
    // What the reader makes of real-world files, the writer keeps.
    const QStringList names = QDir(fixture(QStringLiteral("rtf"))).entryList({QStringLiteral("*.rtf")});
    // A wrong or empty fixture folder gives an empty list, and the loop would then pass without
    // testing anything.
    ASSERT_GE(names.size(), 15);
    for (const QString &name : names) {
        QTextDocument doc;
        // The reference is the document our reader makes of the fixture, not the fixture's own
        // bytes. Content the reader drops is outside this test.
        kp::rtf::read(rtfFixture(name), doc);
        const auto back = roundTrip(doc);
        EXPECT_EQ(describe(*back), describe(doc)) << name.toStdString();
    }
}

TEST(RtfWriter, TextThatNeedsEscaping)
{
    const QString texts[] = {
        QStringLiteral("{braces} and \\backslashes\\ and \\par words"),
        QStringLiteral("tab\there, line\u2028break, no\u00A0break, soft\u00ADhyphen, hard\u2011hyphen"),
        QString::fromUtf8("Ελληνικά, русский, 中文, עברית, emoji \xF0\x9F\x98\x80 end"),
        QStringLiteral("?question marks? after \u20AC?"),
        QStringLiteral("   leading and trailing spaces   "),
        QStringLiteral("digits after words: \u00E91234"),
    };
    for (const QString &text : texts) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(text);
        // Comparing the first block is enough because no sample holds a paragraph break: U+2028 is
        // a line break inside a block. If the reader split the text there, the first block would
        // come back short.
        EXPECT_EQ(roundTrip(doc)->begin().text(), text);
    }
}

TEST(RtfWriter, EmptyDocumentsAndEmptyParagraphs)
{
    struct Case {
        QStringList paragraphs;
    };
    // The smallest case is one empty paragraph, since a QTextDocument has at least one block even
    // when it is empty. The others put empty paragraphs first, last and in a row, where a writer
    // that treats \par as a separator and a reader that treats it as a terminator would disagree
    // by one.
    const Case cases[] = {
        {{QString()}},
        {{QString(), QString()}},
        {{QStringLiteral("a"), QString()}},
        {{QString(), QStringLiteral("b")}},
        {{QStringLiteral("a"), QString(), QString(), QStringLiteral("b"), QString()}},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        // Joining n paragraphs gives n - 1 newlines and so n blocks. The last case becomes
        // "a\n\n\nb\n", which is five blocks; the assertion below confirms that before the trip is
        // judged.
        doc.setPlainText(c.paragraphs.join(QLatin1Char('\n')));
        ASSERT_EQ(doc.blockCount(), c.paragraphs.size());
        const auto back = roundTrip(doc);
        EXPECT_EQ(back->blockCount(), doc.blockCount()) << c.paragraphs.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(back->toPlainText(), doc.toPlainText());
    }
}

TEST(RtfWriter, TablesAtTheEdges)
{
    // A table first, tables back to back, a table last: no paragraph appears or vanishes.
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("x"));
    // insertTable() leaves the cursor in the new table's first cell. Without the move to the end,
    // the next table would be nested inside this one instead of following it.
    c.movePosition(QTextCursor::End);
    c.insertTable(2, 1)->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("y"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("between"));
    c.insertBlock();
    c.insertTable(1, 1);
    const auto back = roundTrip(doc);
    EXPECT_EQ(describe(*back), describe(doc));
}

// Column widths past any page (a damaged file's \cellx, say) are written capped, each cell's
// right edge past the one before: summed as they were, they overflowed. Font sizes and line
// heights are capped too.
TEST(RtfWriter, HugeWidthsAndSizesAreCapped)
{
    QTextDocument doc;
    QTextTable *table = QTextCursor(&doc).insertTable(1, 3);
    QTextTableFormat tf = table->format();
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1e9), QTextLength(QTextLength::FixedLength, 2e9),
                                  QTextLength(QTextLength::PercentageLength, 1e6)});
    table->setFormat(tf);
    const QByteArray rtf = kp::rtf::write(doc);
    // The optional minus sign lets an overflowed, negative edge be captured and fail the
    // comparison below, rather than drop out of the matches.
    const QRegularExpression cellx(QStringLiteral("\\\\cellx(-?\\d+)"));
    qint64 previous = 0;
    int cells = 0;
    for (auto it = cellx.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
        const qint64 right = it.next().captured(1).toLongLong();
        // \cellx gives a cell's right edge from the row's start, not its width, so the difference
        // between neighbours is the width. It must be above zero and at most 31680 twips, which is
        // 22 inches at 1440 to the inch. Three cells at the cap end at 95040.
        EXPECT_GT(right, previous);
        EXPECT_LE(right - previous, 31680);
        previous = right;
        ++cells;
    }
    EXPECT_EQ(cells, 3);

    // Sizes past any page are written at the largest RTF keeps.
    QTextDocument sized;
    QTextCharFormat huge;
    huge.setFontPointSize(1e12);
    QTextBlockFormat tall;
    tall.setLineHeight(1e12, QTextBlockFormat::ProportionalHeight);
    QTextCursor c(&sized);
    c.setBlockFormat(tall);
    c.insertText(QStringLiteral("big"), huge);
    const QByteArray written = kp::rtf::write(sized);
    // \fs counts half points, so 3276 is 1638 points. The space in the pattern ends the number;
    // without it a longer value such as \fs32760 would match too.
    EXPECT_TRUE(written.contains("\\fs3276 ")) << written.toStdString();
    // With \slmult1 a value of 240 means single spacing, so 2400000 is 10000 lines, or 1000000
    // percent. The uncapped 1e12 percent would give 2.4e12, which does not fit in 32 bits.
    EXPECT_TRUE(written.contains("\\sl2400000\\slmult1")) << written.toStdString();
}

TEST(RtfWriter, TablesInsideCells)
{
    // A table in a cell between paragraphs, one opening a cell, and one two levels down with a
    // merged cell: all come back where they were.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable *outer = c.insertTable(2, 2);
    QTextCursor host = outer->cellAt(0, 1).firstCursorPosition();
    host.insertText(QStringLiteral("before"));
    host.insertBlock();
    QTextTable *inner = host.insertTable(2, 3);
    // The arguments are row, column, rows and columns: the first two cells of the top row become
    // one, and the third stays on its own.
    inner->mergeCells(0, 0, 1, 2);
    inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("wide"));
    inner->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("corner"));
    QTextCursor deeper = inner->cellAt(1, 0).firstCursorPosition();
    deeper.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("deepest"));
    host.movePosition(QTextCursor::NextBlock);
    // Inserting the inner table moved the host cursor into it. The last position of the outer cell
    // is in the paragraph after that table, so "after" lands behind it and not inside.
    host = outer->cellAt(0, 1).lastCursorPosition();
    host.insertText(QStringLiteral("after"));
    outer->cellAt(1, 0).firstCursorPosition().insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("first thing"));
    outer->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("plain"));

    const QByteArray rtf = kp::rtf::write(doc);
    // \itap gives the nesting depth of a paragraph: 1 in the outer table, 2 in the inner one and 3
    // in the cell that holds "deepest".
    EXPECT_TRUE(rtf.contains("\\itap3"));
    const auto back = roundTrip(doc);
    EXPECT_EQ(describe(*back), describe(doc));
    // This is stricter than the general second trip test, because the bytes must already match
    // after one reading.
    EXPECT_EQ(kp::rtf::write(*back), rtf);
}

TEST(RtfWriter, HorizontalLinesAreEmptyParagraphsWithABottomBorder)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("above"));
    c.insertHtml(QStringLiteral("<hr />"));
    c.movePosition(QTextCursor::End);
    // The explicit default format is needed because insertBlock() without arguments copies the
    // format of the current block, and "below" could then carry the ruler property as well.
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("below"));
    // A line is a property of its block and has no text, so toPlainText() could not tell it from
    // an empty paragraph. The marker "--" makes its presence and its place in the order
    // comparable.
    auto rulers = [](const QTextDocument &d) {
        QStringList out;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            out << (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ? QStringLiteral("--")
                                                                                                : b.text());
        return out;
    };
    // If the HTML import made no ruler, both lists would agree without one and the comparison
    // below would prove nothing.
    ASSERT_TRUE(rulers(doc).contains(QStringLiteral("--")));
    const QByteArray rtf = kp::rtf::write(doc);
    EXPECT_TRUE(rtf.contains("\\brdrb"));
    EXPECT_EQ(rulers(*roundTrip(doc)), rulers(doc));

    // A bordered paragraph with text stays a paragraph.
    QTextDocument bordered;
    // Two paragraphs have the same bottom border and differ in whether they hold text; the empty
    // one alone turns into a line. The third starts with \pard, which resets the border, so it
    // stays plain.
    kp::rtf::read("{\\rtf1 \\pard\\brdrb\\brdrs text\\par\\pard\\brdrb\\brdrs\\par\\pard after\\par}", bordered);
    EXPECT_EQ(rulers(bordered), (QStringList{QStringLiteral("text"), QStringLiteral("--"), QStringLiteral("after")}));
}

TEST(RtfWriter, LinkTargetsWithQuotesAndBackslashes)
{
    QTextDocument doc;
    QTextCharFormat link;
    link.setAnchor(true);
    // An RTF link keeps its address in a quoted field instruction, HYPERLINK "...". A bare quote
    // would end the address early, and backslashes have a meaning both to the field and to RTF
    // itself.
    link.setAnchorHref(QStringLiteral("file:///C:\\notes\\a\"b\".txt"));
    QTextCursor(&doc).insertText(QStringLiteral("odd link"), link);
    const auto back = roundTrip(doc);
    QTextCursor at(back.get());
    // charFormat() reports the character before the cursor, so position 2 asks about the second
    // letter of "odd", well inside the link.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().anchorHref(), link.anchorHref());
}

TEST(RtfWriter, PictureHeldAsNamedResource)
{
    // A picture the document holds under a plain name is written as PNG.
    QTextDocument doc;
    const QImage image = testImage(10, 6);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted.png")), image);
    QTextImageFormat f;
    f.setName(QStringLiteral("pasted.png"));
    QTextCursor(&doc).insertImage(f);
    const QByteArray rtf = kp::rtf::write(doc);
    // The size is given twice: \picw and \pich in pixels, the goal values in twips. At 96 pixels
    // to the inch a pixel is 1440 / 96 = 15 twips, so 10 by 6 becomes 150 by 90.
    EXPECT_TRUE(rtf.contains("\\pngblip\\picw10\\pich6\\picwgoal150\\pichgoal90"));

    const auto back = roundTrip(doc);
    const QTextBlock block = back->begin();
    const QTextImageFormat read = block.begin().fragment().charFormat().toImageFormat();
    ASSERT_TRUE(read.isValid());
    // The reader chooses its own resource name, so the picture is looked up by the name in the
    // format that came back and not by "pasted.png".
    const QImage got = back->resource(QTextDocument::ImageResource, QUrl(read.name())).value<QImage>();
    // QImage equality also compares the pixel format, and a decoded PNG may use another one than
    // the source. Converting both sides leaves the size and the colours to compare.
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

TEST(RtfWriter, MissingPictureIsLeftOut)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"));
    QTextImageFormat f;
    f.setName(QStringLiteral("nowhere.png"));
    c.insertImage(f);
    c.insertText(QStringLiteral("b"));
    const QByteArray rtf = kp::rtf::write(doc);
    EXPECT_FALSE(rtf.contains("\\pict"));
    // An image takes up one object character in the document. That character must go as well, so
    // that "a" and "b" end up next to each other.
    EXPECT_EQ(roundTrip(doc)->toPlainText(), QStringLiteral("ab"));
}

// ---------------------------------------------------------------------------------------------
// LibreOffice as the outside reader. Skipped when it is not installed, unless the run requires
// it (test.sh installs it and sets KP_REQUIRE_LIBREOFFICE).

class LibreOffice : public ::testing::Test {
protected:
    // The order of the checks decides the result: a missing program is a failure when the variable
    // is set, even to an empty value, and a skip otherwise. Both macros return from here and
    // googletest then leaves out the test body, so convert() can rely on m_soffice and m_dir.
    void SetUp() override
    {
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_soffice.isEmpty() && qEnvironmentVariableIsSet("KP_REQUIRE_LIBREOFFICE"))
            FAIL() << "LibreOffice (soffice) is required but not installed (scripts/install-deps.sh --test)";
        if (m_soffice.isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Converts RTF to the given format with LibreOffice and returns the result's bytes.
    QByteArray convert(const QByteArray &rtf, const QString &to, const QString &ext)
    {
        const QString in = m_dir.filePath(QStringLiteral("note.rtf"));
        QFile file(in);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        // Closing flushes the buffered bytes to disk; LibreOffice could otherwise read a file cut
        // short.
        file.close();
        QProcess p;
        p.setProgram(m_soffice);
        // An encoded URL: a space in the folder's name (the application's name is in it) makes
        // LibreOffice fail and its launcher wait for ever.
        const QUrl profile = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("profile")));
        p.setArguments({QStringLiteral("-env:UserInstallation=") + profile.toString(QUrl::FullyEncoded),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                        QStringLiteral("--outdir"), m_dir.path(), in});
        p.start();
        const bool finished = p.waitForFinished(120000);
        EXPECT_TRUE(finished) << "LibreOffice did not finish";
        if (!finished) {
            // The limit is two minutes. After kill() the second wait lets the process end before
            // the QProcess object is destroyed.
            p.kill();
            p.waitForFinished();
        }
        QFile out(m_dir.filePath(QStringLiteral("note.") + ext));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
        return out.readAll();
    }

    QString m_soffice;
    // googletest builds a new fixture object per test, so the files and the profile of one test
    // are not seen by the next, and the folder is removed with the object.
    QTemporaryDir m_dir;
};

TEST_F(LibreOffice, ReadsTheWritersTextAndFormatting)
{
    QTextDocument doc;
    buildRichDocument(doc);
    const QByteArray rtf = kp::rtf::write(doc);

    const QString text = QString::fromUtf8(convert(rtf, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt")));
    // Several samples run across changes of formatting, such as "plain italic underlined struck
    // marked2". They match only if the runs join with no space added or lost between them.
    for (const QString &expected : {QStringLiteral("Heading"), QStringLiteral("plain italic underlined struck marked2"),
                                    QStringLiteral("my page"), QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u20AC {braces} back\\slash"),
                                    QStringLiteral("right, indented, spaced"), QStringLiteral("bullet two"),
                                    QStringLiteral("numbered inside"), QStringLiteral("merged across"),
                                    QStringLiteral("second paragraph"), QStringLiteral("pictures:")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();

    // simplified() turns line breaks and runs of spaces into single spaces. The patterns need
    // this, because a dot does not match a newline.
    const QString html = QString::fromUtf8(convert(rtf, QStringLiteral("html"), QStringLiteral("html"))).simplified();
    auto has = [&](const QString &pattern) {
        EXPECT_TRUE(html.contains(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)))
            << pattern.toStdString() << " not in:\n" << html.toStdString();
    };
    has(QStringLiteral("align=\"center\"[^>]*>.*<b>Heading</b>"));          // centred, bold
    has(QStringLiteral("color=\"#c80000\"[^>]*>.*Heading"));                // colour
    has(QStringLiteral("DejaVu Serif"));                                    // font
    has(QStringLiteral("<i>italic </i>"));
    has(QStringLiteral("<u>underlined </u>"));
    has(QStringLiteral("Привет € \\{braces\\} back\\\\slash<br/> ?second line"));
    // The group in the middle allows any number of other tags between the one tested and its text,
    // so the nesting order LibreOffice picks does not matter.
    has(QStringLiteral("<strike>(<[^>]*>)*struck "));
    has(QStringLiteral("background: #ffff00[^>]*>marked"));                 // text background
    has(QStringLiteral("<sup>(<[^>]*>)*2<"));
    has(QStringLiteral("align=\"right\"[^>]*margin-left: 0.31in[^>]*background: #dcffdc"));
    has(QStringLiteral("href=\"my%20page.html\""));
    has(QStringLiteral("<ul>.*bullet one.*bullet two"));
    has(QStringLiteral("<ol>.*numbered inside"));
    has(QStringLiteral("<table.*merged across.*b2.*c3.*</table>"));
    has(QStringLiteral("colspan=\"2\""));
    has(QStringLiteral("<img [^>]*width=\"12\" height=\"8\""));             // picture sizes in pixels
    // Either way of stating the font size in HTML is accepted, the size attribute or the style.
    has(QStringLiteral("size=\"2\"[^>]*>justified mono|font-size: 9pt[^>]*>justified mono"));
}

TEST_F(LibreOffice, ReadsTablesInsideCells)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable *outer = c.insertTable(1, 2);
    outer->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("outer left"));
    QTextCursor host = outer->cellAt(0, 1).firstCursorPosition();
    host.insertText(QStringLiteral("intro"));
    host.insertBlock();
    QTextTable *inner = host.insertTable(2, 2);
    inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("inner one"));
    inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("inner four"));

    const QString html = QString::fromUtf8(convert(kp::rtf::write(doc), QStringLiteral("html"), QStringLiteral("html"))).simplified();
    // The inner table inside the outer table's second cell, not after it.
    const QRegularExpression nested(QStringLiteral("<table.*outer left.*</td>.*<td[^>]*>.*intro.*<table.*inner one.*inner four.*</table>.*</td>.*</table>"),
                                    QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(html.contains(nested)) << html.toStdString();
    // Closing tags start with "</" and are not counted, so 2 means exactly the outer and the inner
    // table, with neither split in pieces.
    EXPECT_EQ(html.count(QStringLiteral("<table"), Qt::CaseInsensitive), 2);
}

} // namespace
