// Pages from outside made fit for Qt's import: what Qt shows is unchanged, only shapes that cost
// it more than the page is worth are rewritten.
#include "notes/htmlinput.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace kp;

namespace {

QString imported(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toHtml();
}

// The tables' grids as Qt builds them: rows x columns of each, in order.
QStringList grids(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    QStringList out;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            out.append(QStringLiteral("%1x%2").arg(table->rows()).arg(table->columns()));
    return out;
}

TEST(HtmlInput, RowSpansAreCutToTheRowsTheTableHas)
{
    const struct {
        const char *html;
        const char *capped;
    } cases[] = {
        {"<table><tr><td rowspan=100000>a</td></tr></table>", "<table><tr><td rowspan=1>a</td></tr></table>"},
        {"<table><tr><td rowspan=\"100000\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>",
         "<table><tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>"},
        // from the second of three rows on, two remain
        {"<table><tr><td>a</td></tr><tr><th ROWSPAN='9'>b</th></tr><tr><td>c</td></tr></table>",
         "<table><tr><td>a</td></tr><tr><th ROWSPAN='2'>b</th></tr><tr><td>c</td></tr></table>"},
        // spans that fit, and values Qt does not take as numbers, stay
        {"<table><tr><td rowspan=2>a</td></tr><tr><td>b</td></tr></table>",
         "<table><tr><td rowspan=2>a</td></tr><tr><td>b</td></tr></table>"},
        {"<table><tr><td rowspan=99999999999>a</td></tr></table>", "<table><tr><td rowspan=99999999999>a</td></tr></table>"},
        // the last attribute counts, as in Qt; a nested table counts its own rows
        {"<table><tr><td rowspan=1 rowspan=50>a</td></tr><tr><td>b</td></tr></table>",
         "<table><tr><td rowspan=1 rowspan=2>a</td></tr><tr><td>b</td></tr></table>"},
        {"<table><tr><td><table><tr><td rowspan=7>in</td></tr></table></td></tr><tr><td>x</td></tr></table>",
         "<table><tr><td><table><tr><td rowspan=1>in</td></tr></table></td></tr><tr><td>x</td></tr></table>"},
        // a rowspan in a comment or a script is no cell
        {"<!-- <table><tr><td rowspan=50> --><script><td rowspan=50></script>",
         "<!-- <table><tr><td rowspan=50> --><script><td rowspan=50></script>"},
    };
    for (const auto &c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(htmlinput::capRowSpans(html), QString::fromUtf8(c.capped)) << c.html;
    }
    // Qt's grid follows the cut span: as many rows as the table has.
    const QString tall = QStringLiteral("<table><tr><td colspan=64 rowspan=100000>x</td></tr><tr><td>y</td></tr></table>");
    EXPECT_EQ(grids(htmlinput::capRowSpans(tall)), QStringList{QStringLiteral("2x65")}); // y beside the span
}

// Many class rules: past the few Qt matches cheaply.
QString classSheet(int count, const QString &extra = {})
{
    QString sheet;
    for (int i = 0; i < count; ++i)
        sheet += QStringLiteral(".c%1 { color: #%2; }\n").arg(i).arg(0x100000 + i * 97, 6, 16);
    return sheet + extra;
}

TEST(HtmlInput, ClassRulesAreWrittenIntoTheElementsTheyMatchWithTheSameResult)
{
    const QString extra = QStringLiteral("p { margin-left: 12px }\nspan.c1, .c2 { font-weight: bold }\n"
                                         "/* a comment */ .c3 { color: #00ff00; font-style: italic }\n"
                                         "td.c4 { background-color: #ff0000 }");
    const QString body = QStringLiteral(
        "<p class=\"c1\">one <span class=\"c1\">span</span> <span class=\"c2 c3\">two classes</span>"
        " <span class=\"c3\" style=\"color:#0000ff\">own style wins</span> <span class=C1>case</span></p>"
        "<table><tr><td class=c4>cell</td><td class=\"c4\" bgcolor=\"#00ff00\">attribute wins</td></tr></table>"
        "<p class=\"c70 c1\">later rule of the same weight</p>");
    const QString page = QStringLiteral("<html><head><style>") + classSheet(80, extra)
        + QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
    const QString inlined = htmlinput::inlineClassRules(page);
    ASSERT_NE(inlined, page) << "the page qualifies";
    EXPECT_FALSE(inlined.contains(QStringLiteral(".c1 {"))) << "the class rules left the sheet";
    EXPECT_TRUE(inlined.contains(QStringLiteral("p { margin-left: 12px }"))) << "the element rule stays";
    EXPECT_EQ(imported(inlined), imported(page));
}

TEST(HtmlInput, PagesTheInliningCouldGetWrongAreLeftAsTheyAre)
{
    const struct {
        const char *name;
        QString sheet;
    } cases[] = {
        {"few class rules", classSheet(10)},
        {"an id rule, which outweighs classes", classSheet(80, QStringLiteral("#x { color: red }"))},
        {"a descendant selector", classSheet(80, QStringLiteral("p .c1 { color: red }"))},
        {"an at-rule", classSheet(80, QStringLiteral("@media print { .c1 { color: red } }"))},
        {"!important", classSheet(80, QStringLiteral(".c1 { color: red !important }"))},
        {"a quote in a declaration", classSheet(80, QStringLiteral(".c1 { font-family: \"A B\" }"))},
        {"an unclosed rule", classSheet(80, QStringLiteral(".c1 { color: red"))},
    };
    for (const auto &c : cases) {
        const QString page = QStringLiteral("<html><head><style>") + c.sheet
            + QStringLiteral("</style></head><body><p class=c1>x</p></body></html>");
        EXPECT_EQ(htmlinput::inlineClassRules(page), page) << c.name;
    }
    // Rules whose declarations would grow the page past twice its size stay in the sheet.
    const QString heavy = QStringLiteral(".c%1 { color: red; font-weight: bold; font-style: italic; margin-left: 1px }\n");
    QString sheet;
    for (int i = 0; i < 80; ++i)
        sheet += heavy.arg(i);
    const QString page = QStringLiteral("<style>") + sheet + QStringLiteral("</style><p>")
        + QStringLiteral("<b class=c1>x</b>").repeated(2000) + QStringLiteral("</p>");
    EXPECT_EQ(htmlinput::inlineClassRules(page), page);
}

} // namespace

namespace {

// A note of many pictures in one paragraph loads with the pictures where Qt's import alone
// puts them, with the same formats: sizes, links and styles around them included.
TEST(HtmlInput, ManyPicturesAreImportedAsQtImportsThem)
{
    QString body;
    for (int i = 0; i < 40; ++i) {
        const QString src = QStringLiteral("data:image/png;base64,iVBORw0KGgo%1").arg(i % 3);
        switch (i % 5) {
        case 0: body += QStringLiteral("<img src=\"%1\"> ").arg(src); break;
        case 1: body += QStringLiteral("<a href=\"http://x/%2\"><img src=\"%1\" width=\"20\" height=\"10\" /></a>").arg(src).arg(i); break;
        case 2: body += QStringLiteral("<b>bold <img src=\"%1\" style=\"vertical-align: middle\"></b> ").arg(src); break;
        case 3: body += QStringLiteral("<span style=\"font-size:20pt\">big<img src=\"%1\" title=\"t%2\"></span>").arg(src).arg(i); break;
        default: body += QStringLiteral("<table><tr><td>cell <img src=\"%1\"></td></tr></table>").arg(src); break;
        }
    }
    const QByteArray note = (QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"><html><body><p>")
                             + body + QStringLiteral("</p></body></html>")).toUtf8();
    std::vector<QString> tags;
    htmlinput::takePictures(QString::fromUtf8(note), tags);
    ASSERT_EQ(tags.size(), 40u) << "the page qualifies";
    QTextDocument quick, qt;
    notebody::load(note, quick);
    notebody::loadThroughQtImport(note, qt);
    EXPECT_EQ(quick.toHtml(), qt.toHtml());

    // A floating picture keeps the page with Qt.
    htmlinput::takePictures(QString::fromUtf8(note) + QStringLiteral("<img src=\"x\" style=\"float: left\">"), tags);
    EXPECT_TRUE(tags.empty());
}

} // namespace

namespace {

// Cells spanning many rows and all columns, row after row: each row's cell would start past the
// spans above it, so the grid would widen by the whole width every row. The import keeps every
// row and at most the column limit.
TEST(HtmlInput, StackedRowAndColumnSpansKeepTheTableNarrow)
{
    QByteArray page = "<html><body><table>";
    for (int i = 0; i < 30; ++i)
        page += "<tr><td colspan=64 rowspan=100000>cell" + QByteArray::number(i) + "</td></tr>";
    page += "</table></body></html>";
    notefiles::NoteDocument doc;
    notefiles::readHtml(page, QStringLiteral("/nonexistent"), doc);
    const QStringList tables = grids(doc.toHtml());
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first(), QStringLiteral("30x64"));
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("cell%1").arg(i))) << i;
}

} // namespace

namespace {

// A page through the cut for like paragraphs, or through Qt alone when the cut is refused;
// taken says whether runs were cut and put back.
QString importedAlike(const QString &page, bool &taken)
{
    QTextDocument doc;
    htmlinput::LikeParagraphs alike;
    doc.setHtml(htmlinput::takeLikeParagraphs(page, alike));
    taken = !alike.runs.empty() && htmlinput::putLikeParagraphs(doc, page, alike);
    if (!taken)
        doc.setHtml(page);
    return doc.toHtml();
}

QString repeated(const QString &paragraph, int count, const QString &separator = QStringLiteral("\n"))
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString(paragraph).replace(QLatin1String("%"), QString::number(i)) + separator;
    return out;
}

TEST(HtmlInput, LikeParagraphsAreImportedAsQtImportsThem)
{
    const QString plain = repeated(QStringLiteral("<p>line % of text</p>"), 20);
    enum Taken { No, Yes, Either };
    const struct {
        const char *what;
        QString page;
        Taken taken;
    } cases[] = {
        {"plain", QStringLiteral("<html><body>") + plain + QStringLiteral("</body></html>"), Yes},
        {"after a heading, before a list", QStringLiteral("<h1>T</h1>") + plain + QStringLiteral("<ul><li>x</li></ul>"), Yes},
        {"styled and aligned", repeated(QStringLiteral("<p align=center style=\"color:#123456; margin:3px\">a % b</p>"), 12), Yes},
        {"two runs and a different one between",
         plain + QStringLiteral("<p class=\"x\">other</p>") + repeated(QStringLiteral("<P>w%</P>"), 9), Yes},
        {"spaces between", repeated(QStringLiteral("<p>w%</p>"), 12, QStringLiteral(" ")), Either},
        {"in a table cell and a div",
         QStringLiteral("<table><tr><td>") + plain + QStringLiteral("</td></tr></table><div style=\"font-size:20pt\">") + plain
             + QStringLiteral("</div>"),
         Yes},
        {"element rules", QStringLiteral("<style>p { color: red } .c { font-weight: bold }</style>") + plain, Yes},
        {"separators differ", repeated(QStringLiteral("<p>a%</p>"), 10) + repeated(QStringLiteral("<p>a%</p>"), 10, QString()), Yes},
        // White space Qt keeps between the paragraphs.
        {"white space kept", QStringLiteral("<pre>") + plain + QStringLiteral("</pre>"), Either},
        {"white space kept by the body", QStringLiteral("<body style=\"white-space:pre-wrap\">") + plain, Either},
        {"lines kept by the body", QStringLiteral("<body style=\"white-space:pre-line\">") + plain, Either},
        // Left to Qt, or checked and then left to it.
        {"spaces that do not break", QStringLiteral("<body style=\"white-space:nowrap\">") + plain, No},
        {"a rule for the next sibling", QStringLiteral("<style>p + p { color: red }</style>") + plain, No},
        {"a pseudo-class", QStringLiteral("<style>p:first-child { color: red }</style>") + plain, No},
        {"an anchor name before the first", QStringLiteral("<a name=\"top\"></a>") + plain, No},
        {"entities and markup", repeated(QStringLiteral("<p>a &amp; <b>%</b></p>"), 12), No},
        {"spaces at the ends and inside", repeated(QStringLiteral("<p> a  % </p>"), 12), No},
        {"unclosed paragraphs", repeated(QStringLiteral("<p>a%"), 12), No},
        {"few", repeated(QStringLiteral("<p>a%</p>"), 7), No},
        {"a marker of our own", QString(QChar(0xE002)) + plain, No},
    };
    for (const auto &c : cases) {
        bool taken = false;
        EXPECT_EQ(importedAlike(c.page, taken), imported(c.page)) << c.what;
        if (c.taken != Either) {
            EXPECT_EQ(taken, c.taken == Yes) << c.what;
        }
    }
}

// The file reader takes the same path: a page of many plain paragraphs gives the note Qt's
// import gives, paragraph for paragraph.
TEST(HtmlInput, APageOfPlainParagraphsReadsAsBefore)
{
    const QByteArray page = ("<html><body><h2>Title</h2>" + repeated(QStringLiteral("<p>word % word</p>"), 300) + "</body></html>").toUtf8();
    notefiles::NoteDocument read;
    notefiles::readHtml(page, QStringLiteral("/nonexistent"), read);
    // As the reader sets the page up, all through Qt's import.
    QTextDocument qt;
    QFont font = read.defaultFont();
    font.setFamily(QStringLiteral("Times New Roman"));
    qt.setDefaultFont(font);
    qt.setHtml(QString::fromUtf8(page));
    QTextDocument reference;
    notebody::loadThroughQtImport(qt.toHtml().toUtf8(), reference);
    EXPECT_EQ(read.blockCount(), 301);
    EXPECT_EQ(read.toPlainText(), qt.toPlainText());
    EXPECT_EQ(notebody::store(read), notebody::store(reference));
}

} // namespace
