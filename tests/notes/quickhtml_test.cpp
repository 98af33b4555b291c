// The quick load of stored note bodies must build exactly the document Qt's HTML import
// builds: same blocks, same texts, same block and character formats, fragment by fragment.
#include "notedocs.h"
#include "testsupport.h"

#include "notes/notebody.h"
#include "notes/quickhtml.h"
#include "notes/rtf/rtf.h"

#include <QBrush>
#include <QDir>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kp::test;

// Gives a property value as text for the dump. Values that convert to a string get their type in
// front, so that an int 1 and a double 1 do not look alike; a value with no text form shows just
// its type name.
QString valueText(const QVariant &v)
{
    // A brush does not convert to a string and would show as a bare type name, so its colour and
    // style are written out. The colour keeps its alpha, because a partly transparent colour is a
    // different one.
    if (v.typeId() == QMetaType::QBrush) {
        const QBrush b = v.value<QBrush>();
        return QStringLiteral("brush(%1,%2)").arg(b.color().name(QColor::HexArgb)).arg(int(b.style()));
    }
    // toString() yields text just for a list of one entry, so a longer one, such as the font
    // families Times New Roman and serif, is joined here: [Times New Roman,serif].
    if (v.typeId() == QMetaType::QStringList)
        return QLatin1Char('[') + v.toStringList().join(QLatin1Char(',')) + QLatin1Char(']');
    if (v.canConvert<QString>())
        return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
    return QString::fromLatin1(v.typeName());
}

// properties() is a map sorted by key, so the order in which properties were set does not matter.
// A property set to a default value still shows and so differs from one never set. The object
// index ties a block to its list, so both loads must also number such objects alike.
QString formatText(const QTextFormat &f)
{
    QString out = QStringLiteral("t%1 o%2 {").arg(f.type()).arg(f.objectIndex());
    const auto props = f.properties();
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        out += QStringLiteral(" %1=%2").arg(it.key(), 0, 16).arg(valueText(it.value()));
    return out + QStringLiteral(" }");
}

// Every block and fragment with every property, so any difference shows.
QString exactDump(const QTextDocument &doc)
{
    QString out;
    // The walk goes through table cells too, as their paragraphs are blocks of the same document.
    // An empty paragraph has no fragments, so its character format shows just in the block line.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += QStringLiteral("block @%1 ").arg(b.position()) + formatText(b.blockFormat()) + QStringLiteral(" char ")
            + formatText(b.charFormat()) + QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out += QStringLiteral("  \"") + it.fragment().text() + QStringLiteral("\" ")
                + formatText(it.fragment().charFormat()) + QLatin1Char('\n');
    }
    return out;
}

// Loads the body both ways and compares them. Returns how many paragraphs the quick path
// filled in, or -1 when it fell back to Qt's import for the whole body.
int expectSameAsQtImport(const QByteArray &body, const char *what)
{
    QTextDocument quick, reference;
    kp::notebody::load(body, quick);
    kp::notebody::loadThroughQtImport(body, reference);
    EXPECT_EQ(exactDump(quick), exactDump(reference)) << what;
    // The dump holds block and character formats alone. Comparing the HTML also covers what lies
    // outside them, such as list styles and table formats.
    EXPECT_EQ(quick.toHtml(), reference.toHtml()) << what;

    // Equal documents do not tell which path built them, since a fallback gives the same result.
    // The quick path is therefore run again directly; a refusal by prepare() or by load() gives
    // -1.
    kp::quickhtml::Prepared prepared;
    if (!kp::quickhtml::prepare(QString::fromUtf8(body), prepared))
        return -1;
    QTextDocument direct;
    return kp::quickhtml::load(prepared, direct) ? int(prepared.paragraphs.size()) : -1;
}

// The pieces are what loading HTML can spoil: characters that need escaping, text that looks like
// a tag or an entity, runs of spaces that could collapse, and characters beyond ASCII, one of them
// a surrogate pair. One to four are joined, so the text is never empty.
QString randomText(QRandomGenerator &rng)
{
    static const QString pieces[] = {
        QStringLiteral("word"), QStringLiteral(" "), QStringLiteral("  two  spaces "), QStringLiteral("<tag>"),
        QStringLiteral("a & b"), QStringLiteral("\"quoted\""), QStringLiteral("it's"), QStringLiteral("\t"),
        QString(QChar(QChar::Nbsp)), QString(QChar(QChar::LineSeparator)), QStringLiteral("Привет"),
        QStringLiteral("\U0001F600"), QString(QChar(0x00AD)), QStringLiteral("&amp;"), QStringLiteral("x;y"),
        QStringLiteral("</p>"), QStringLiteral("<span>"), QStringLiteral("日本語"),
    };
    QString text;
    const int n = 1 + int(rng.bounded(4));
    for (int i = 0; i < n; ++i)
        text += pieces[rng.bounded(int(std::size(pieces)))];
    return text;
}

// Draws each property on its own, so formats combine freely and some come out empty. The draws
// share one generator with the rest of the document, so adding or removing one changes what
// follows for the same seed.
QTextCharFormat randomCharFormat(QRandomGenerator &rng)
{
    static const QStringList families[] = {
        {QStringLiteral("Arial")}, {QStringLiteral("Courier New")}, {QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("serif")},
    };
    QTextCharFormat f;
    auto chance = [&](int percent) { return int(rng.bounded(100)) < percent; };
    if (chance(30))
        f.setFontFamilies(families[rng.bounded(4)]);
    if (chance(40))
        f.setFontPointSize(QList<double>{8, 9.5, 10, 12, 14, 20}[rng.bounded(6)]);
    if (chance(30))
        f.setFontWeight(QList<int>{300, 400, 600, 700, 900}[rng.bounded(5)]);
    // The inner draw sometimes sets the property to false, which is not the same format as leaving
    // it unset.
    if (chance(20))
        f.setFontItalic(chance(70));
    if (chance(15))
        f.setFontUnderline(chance(80));
    if (chance(8))
        f.setFontOverline(true);
    if (chance(10))
        f.setFontStrikeOut(chance(80));
    if (chance(20))
        f.setForeground(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    if (chance(10))
        f.setBackground(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    if (chance(8))
        f.setVerticalAlignment(chance(50) ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    // What the quick path leaves to Qt: its paragraph must still come out the same.
    if (chance(3))
        f.setFontLetterSpacing(120);
    if (chance(3))
        f.setFontCapitalization(QFont::SmallCaps);
    if (chance(3))
        f.setProperty(QTextFormat::FontPixelSize, 15);
    if (chance(3)) {
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("https://example.org/a b?x=1&y=\"2\""));
    }
    if (chance(2))
        f.setForeground(QColor(10, 20, 30, 100));
    return f;
}

// Each paragraph starts with insertBlock(), so the block the cursor stood in stays as it was and
// count new ones follow it. The cursor is passed by reference and ends behind the last run, where
// the caller goes on.
void randomParagraphs(QTextCursor &c, QRandomGenerator &rng, int count)
{
    for (int p = 0; p < count; ++p) {
        QTextBlockFormat bf;
        if (rng.bounded(4) == 0)
            bf.setAlignment(QList<Qt::Alignment>{Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify}[rng.bounded(3)]);
        if (rng.bounded(5) == 0)
            bf.setIndent(int(rng.bounded(3)));
        if (rng.bounded(8) == 0)
            bf.setHeadingLevel(1 + int(rng.bounded(3)));
        if (rng.bounded(6) == 0)
            bf.setTopMargin(6);
        if (rng.bounded(10) == 0)
            bf.setBackground(QColor(200, 230, 255));
        // The block's own character format is drawn apart from those of its runs; in an empty
        // paragraph it is the one there is.
        c.insertBlock(bf, randomCharFormat(rng));
        const int runs = int(rng.bounded(6)); // zero leaves an empty paragraph
        for (int r = 0; r < runs; ++r) {
            if (rng.bounded(40) == 0)
                c.insertImage(kp::notebody::imageName(pngBytes(testImage(4, 3)), "image/png"));
            else
                c.insertText(randomText(rng), randomCharFormat(rng));
        }
    }
}

void randomDocument(QTextDocument &doc, quint32 seed)
{
    QRandomGenerator rng(seed);
    QTextCursor c(&doc);
    randomParagraphs(c, rng, 12);
    QTextListFormat lf;
    lf.setStyle(rng.bounded(2) ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
    // insertList() starts a new paragraph as the first item. The insertBlock() without a format
    // copies that item's block format, which keeps the next paragraph in the list; the fresh
    // format after the loop ends the list.
    c.insertList(lf);
    for (int item = 0; item < 3; ++item) {
        if (item > 0)
            c.insertBlock();
        for (int r = int(rng.bounded(4)); r > 0; --r)
            c.insertText(randomText(rng), randomCharFormat(rng));
    }
    c.insertBlock(QTextBlockFormat());
    c.insertHtml(QStringLiteral("<hr />"));
    randomParagraphs(c, rng, 4);
    QTextTableFormat tf;
    tf.setBorder(1);
    QTextTable *table = c.insertTable(2, 3, tf);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) {
            QTextTableCell cell = table->cellAt(r, col);
            if (rng.bounded(3) == 0) {
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBackground(QColor(255, 255, 0));
                cell.setFormat(cf);
            }
            QTextCursor at = cell.firstCursorPosition();
            at.insertText(randomText(rng), randomCharFormat(rng));
            // Without a format the text takes that of the character before it, so it lengthens the
            // run just inserted.
            if (rng.bounded(2) == 0)
                at.insertText(randomText(rng));
        }
    QTextCursor inner = table->cellAt(1, 1).lastCursorPosition();
    QTextTable *nested = inner.insertTable(1, 2, tf);
    nested->cellAt(0, 1).firstCursorPosition().insertText(randomText(rng), randomCharFormat(rng));
    // insertTable() left this cursor in the table's first cell; without the move the last
    // paragraphs would land there.
    c.movePosition(QTextCursor::End);
    randomParagraphs(c, rng, 8);
}

TEST(QuickHtml, RandomDocumentsLoadAsQtImportLoadsThem)
{
    // The seeds are fixed, so a failing one can be run again. A result above 3 also rules out -1,
    // the sign of a fallback, which the comparison alone would let pass.
    for (quint32 seed = 1; seed <= 80; ++seed) {
        QTextDocument doc;
        randomDocument(doc, seed);
        const QByteArray body = kp::notebody::store(doc);
        // Every document takes the quick path for some of its paragraphs.
        EXPECT_GT(expectSameAsQtImport(body, qPrintable(QStringLiteral("seed %1").arg(seed))), 3) << seed;
    }
}

// Runs of paragraphs alike (a long plain text, a list of lines of one style), in the body, in
// table cells and beside list items, each paragraph with its own runs of text.
void runsDocument(QTextDocument &doc, quint32 seed)
{
    QRandomGenerator rng(seed);
    QTextCursor c(&doc);
    auto paragraphs = [&](QTextCursor &at, int count) {
        for (int p = 0; p < count; ++p) {
            QTextBlockFormat bf;
            if (rng.bounded(5) == 0)
                bf.setAlignment(Qt::AlignHCenter);
            if (rng.bounded(12) == 0)
                bf.setNonBreakableLines(true); // white-space: pre in its tag
            if (rng.bounded(12) == 0)
                bf.setTopMargin(6);
            // One to six paragraphs share the block format and the block's character format, so
            // they differ just in their text and runs.
            const int alike = 1 + int(rng.bounded(6));
            const QTextCharFormat blockChar = randomCharFormat(rng);
            for (int k = 0; k < alike; ++k) {
                at.insertBlock(bf, blockChar);
                const int runs = rng.bounded(10) == 0 ? 0 : 1 + int(rng.bounded(3));
                for (int r = 0; r < runs; ++r)
                    at.insertText(randomText(rng), rng.bounded(2) ? QTextCharFormat() : randomCharFormat(rng));
            }
        }
    };
    paragraphs(c, 10);
    QTextTable *table = c.insertTable(2, 2);
    // Cells 0 to 3 map to a row and column by cell / 2 and cell % 2: cell 2 is row 1, column 0.
    // The cell's own first paragraph stays empty in front of the new ones.
    for (int cell = 0; cell < 4; ++cell) {
        QTextCursor at = table->cellAt(cell / 2, cell % 2).firstCursorPosition();
        paragraphs(at, 2);
    }
    c.movePosition(QTextCursor::End);
    c.insertList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("item"));
    c.insertBlock(QTextBlockFormat());
    paragraphs(c, 8);
}

// How many paragraphs the quick path took out of the HTML altogether.
int repeatedParagraphs(const QByteArray &body)
{
    kp::quickhtml::Prepared prepared;
    if (!kp::quickhtml::prepare(QString::fromUtf8(body), prepared))
        return 0;
    // A body that prepare() refuses counts as 0, so in the sum over the seeds it lowers the total
    // instead of failing by itself.
    return int(std::count(prepared.repeated.begin(), prepared.repeated.end(), 1));
}

TEST(QuickHtml, RunsOfLikeParagraphsLoadAsQtImportLoadsThem)
{
    // Equal documents would also come from a quick path that took nothing out, so the sum over 60
    // seeds must exceed 200, which is more than three paragraphs per document on average.
    int repeated = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QTextDocument doc;
        runsDocument(doc, seed);
        const QByteArray body = kp::notebody::store(doc);
        EXPECT_GT(expectSameAsQtImport(body, qPrintable(QStringLiteral("seed %1").arg(seed))), 3) << seed;
        repeated += repeatedParagraphs(body);
    }
    EXPECT_GT(repeated, 200) << "the runs are taken out of the HTML";

    // A plain text of many lines: Qt sees two of its paragraphs.
    QTextDocument lines;
    QTextCursor c(&lines);
    QTextBlockFormat spaced;
    spaced.setBottomMargin(4);
    for (int i = 0; i < 500; ++i) {
        if (i > 0)
            c.insertBlock(spaced);
        c.insertText(QStringLiteral("line %1").arg(i));
    }
    const QByteArray body = kp::notebody::store(lines);
    // Paragraphs taken out of the HTML as repeats still count here, so the number is that of the
    // whole text.
    EXPECT_EQ(expectSameAsQtImport(body, "lines"), 500);
    EXPECT_EQ(repeatedParagraphs(body), 496) << "all but the first two and the last";
}

TEST(QuickHtml, RunsWhoseWhiteSpaceQtKeepsAreLeftToIt)
{
    const QByteArray head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                            "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
                            "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head>";
    const QByteArray p = "<p style=\" margin-top:0px; margin-bottom:0px;\">";
    struct Case {
        const char *what;
        QByteArray body;
    };
    // Between two paragraphs stands text of the element around them. Where that element keeps
    // white space, as with white-space:pre or inside a pre element, the line end or spaces there
    // can become part of the document, so a paragraph cannot simply be dropped together with its
    // separator.
    const Case cases[] = {
        {"body keeps white space", head + "<body style=\" white-space:pre;\">\n" + p + "a</p>\n" + p + "b</p>\n" + p + "c</p>\n" + p + "d</p></body></html>"},
        {"body wraps white space", head + "<body style=\" white-space:pre-wrap;\">" + p + "a</p>  " + p + "b</p>  " + p + "c</p>  " + p + "d</p></body></html>"},
        {"separators differ", head + "<body>" + p + "a</p>\n" + p + "b</p> " + p + "c</p>\n" + p + "d</p></body></html>"},
        {"paragraphs of their own white space", head + "<body><p style=\" white-space:normal;\"> a </p>\n<p style=\" white-space:normal;\"> b </p>\n<p style=\" white-space:normal;\"> c </p></body></html>"},
        {"paragraphs in a pre", head + "<body><pre>" + p + "a</p>\n" + p + "b</p>\n" + p + "c</p>\n" + p + "d</p></pre></body></html>"},
        {"in a list item", head + "<body><ul><li>" + p + "a</p>\n" + p + "b</p>\n" + p + "c</p></li></ul></body></html>"},
        {"spaces only", head + "<body>" + p + " </p>\n" + p + " </p>\n" + p + " </p>\n" + p + "x</p></body></html>"},
    };
    // The returned count is left aside: either path will do as long as the documents match.
    for (const Case &c : cases)
        expectSameAsQtImport(c.body, c.what);
}

TEST(QuickHtml, RichDocumentAndRtfFixturesLoadAsQtImportLoadsThem)
{
    QTextDocument rich;
    buildRichDocument(rich);
    EXPECT_GT(expectSameAsQtImport(kp::notebody::store(rich), "rich document"), 0);

    const QDir dir(fixture(QStringLiteral("rtf")));
    const QStringList names = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    // An empty list would let the loop below pass without comparing anything, so the test stops
    // here.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QTextDocument doc;
        kp::rtf::read(rtfFixture(name), doc);
        expectSameAsQtImport(kp::notebody::store(doc), qPrintable(name));
    }
}

TEST(QuickHtml, DamagedBodiesLoadAsQtImportLoadsThem)
{
    // Characters dropped, doubled or changed here and there: wherever the damage falls, the
    // quick path either reads what Qt reads or leaves the paragraph to Qt.
    QTextDocument doc;
    randomDocument(doc, 99);
    const QByteArray body = kp::notebody::store(doc);
    // The damage falls from the body tag on, so the head with its style sheet stays whole.
    const qsizetype bodyStart = body.indexOf("<body");
    static const char pieces[] = "<>&;\"' /pspan\t\nbr=:#0-";
    QRandomGenerator rng(5);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = body;
        for (int n = 0; n < 3; ++n) {
            // The position is drawn from the current size, as the edits before have changed it,
            // and so stays inside the data. It counts bytes, so an edit can split a UTF-8
            // character.
            const qsizetype at = bodyStart + qsizetype(rng.bounded(int(damaged.size() - bodyStart)));
            switch (rng.bounded(3)) {
            case 0: damaged.remove(at, 1 + rng.bounded(6)); break;
            // sizeof counts the terminating zero, so the minus one keeps that from being inserted.
            case 1: damaged.insert(at, pieces[rng.bounded(int(sizeof pieces - 1))]); break;
            default: damaged.insert(at, damaged.mid(at, 1 + rng.bounded(30))); break;
            }
        }
        expectSameAsQtImport(damaged, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

TEST(QuickHtml, LeavesUnusualHtmlToQtImport)
{
    const QByteArray head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                            "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />";
    const QByteArray sheet = "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style>";
    const QByteArray bodyStart = "</head><body style=\" font-family:'Sans Serif'; font-size:9pt;\">\n";
    // The field prepared is what prepare() must return; false leaves the whole body to Qt's
    // import. The documents must match either way.
    struct Case {
        const char *what;
        QByteArray body;
        bool prepared;
    };
    // The marker character comes in two forms, as the UTF-8 bytes EE 80 80 and as the entity
    // 57344; both are U+E000, so looking for the raw character alone would not do. Some literals
    // are cut in pieces, such as the one ending in \xA9 before the b, because a hex escape runs on
    // over hex digits and would swallow the b.
    const Case cases[] = {
        {"plain", head + sheet + bodyStart + "<p>a <span style=\" font-weight:700;\">b</span></p></body></html>", true},
        {"no style sheet, white space collapses", head + bodyStart + "<p>a   <span style=\" font-weight:700;\">b</span></p></body></html>", false},
        {"a rule for spans", head + "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\nspan { color:red; }\n</style>" + bodyStart + "<p><span style=\" font-weight:700;\">b</span></p></body></html>", false},
        {"marker character in the text", head + sheet + bodyStart + "<p>\xEE\x80\x80</p></body></html>", false},
        {"marker as an entity", head + sheet + bodyStart + "<p>&#57344;</p></body></html>", false},
        {"an element Qt does not write", head + sheet + bodyStart + "<p>x</p><blockquote><p>y</p></blockquote></body></html>", false},
        {"comment", head + sheet + bodyStart + "<p>a<!-- <p>b</p> --></p></body></html>", false},
        {"nested spans", head + sheet + bodyStart + "<p><span style=\" font-weight:700;\">a<span style=\" font-style:italic;\">b</span></span></p></body></html>", true},
        {"unknown entity", head + sheet + bodyStart + "<p>&eacute; &copy; &#233;</p></body></html>", true},
        {"unknown style", head + sheet + bodyStart + "<p><span style=\" letter-spacing:2px; font-size:small;\">x</span></p></body></html>", true},
        {"line end in a paragraph", head + sheet + bodyStart + "<p>one\ntwo\r\nthree</p></body></html>", true},
        // Broken structure: Qt mends it its own way, so it gets the whole body.
        {"unclosed paragraph", head + sheet + bodyStart + "<p><span style=\" font-weight:700;\">x</span>", false},
        {"unclosed span", head + sheet + bodyStart + "<p><span style=\" font-weight:700;\">x</p><p>y</p></body></html>", false},
        {"cut tag", head + sheet + bodyStart + "<p>x</p><p><span style=\" font-w", false},
        {"separators and object characters in the text", head + sheet + bodyStart + "<p>a" "\xE2\x80\xA9" "b" "\xE2\x80\xA8" "c" "\xEF\xBF\xBC" "d" "\xEF\xBB\xBF" "<span style=\" font-weight:700;\">e" "\xE2\x80\xA9" "f</span></p><p>g</p></body></html>", true},
        {"unicode spaces", head + sheet + bodyStart + QStringLiteral(u"<p>a\u0085b\u00A0c\u1680d\u2003e\u200Bf\u202Fg\u3000h<span style=\" font-style:italic;\">i\u2009j</span></p>").toUtf8() + "</body></html>", true},
        {"upper-case tags", head + sheet + bodyStart + "<P>x<SPAN style=\" font-weight:700;\">y</SPAN></P></body></html>", false},
    };
    for (const Case &c : cases) {
        kp::quickhtml::Prepared prepared;
        EXPECT_EQ(kp::quickhtml::prepare(QString::fromUtf8(c.body), prepared), c.prepared) << c.what;
        expectSameAsQtImport(c.body, c.what);
    }
}

} // namespace
