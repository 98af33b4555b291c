// The note-file rules (types, names, exact extension comparisons) and the files themselves.
#include "notedocs.h"
#include "notes/notebody.h"
#include "core/errors.h"
#include "notes/notefiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QImage>
#include <QTextCursor>
#include <QUrl>

#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::notefiles;

namespace {

// A file that can't be opened gives the same empty result as an empty file, so callers first
// assert that the write succeeded before comparing contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, so a calling test runs
// on after a failed open. WriteOnly truncates, which lets a test reuse one name for several cases,
// and the QFile closes at the end of the scope, so the bytes are on file when the call returns.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(NoteFileNames, ExtensionIsTakenFromTheFileNameAsWritten)
{
    // The extension starts at the last dot of the file name and includes it. A dot in a folder
    // doesn't count, so "/a.b/Plan" has none, while "Plan." has the extension "." and ".rtf" is
    // all extension.
    const struct { const char *path, *ext; } cases[] = {
        {"Plan.rtf", ".rtf"}, {"Plan.RTF", ".RTF"}, {"Plan", ""}, {"Plan.", "."},
        {"/a.b/Plan", ""}, {"/a.b/Plan.tar.gz", ".gz"}, {".rtf", ".rtf"}};
    for (const auto &c : cases)
        EXPECT_EQ(extensionOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
    // Without an extension the new one is appended, and the folder's dot is left alone.
    EXPECT_EQ(replaceExtension(QStringLiteral("/a.b/Plan"), QStringLiteral(".txt")), QStringLiteral("/a.b/Plan.txt"));
    EXPECT_EQ(replaceExtension(QStringLiteral("/x/Plan.rtf"), QStringLiteral(".")), QStringLiteral("/x/Plan."));
}

TEST(NoteFileNames, SavingRenamesByTheChosenType)
{
    // The web type accepts both ".htm" and ".html" as they stand, but the match is by exact case,
    // so "Plan.HTML" becomes "Plan.html" and "Plan.RTF" becomes "Plan.rtf". AnyType leaves the
    // name as it is.
    const struct { const char *path; int type; const char *saved; } cases[] = {
        {"Plan.rtf", TextType, "Plan.txt"},   {"Plan.htm", WebType, "Plan.htm"},
        {"Plan", WebType, "Plan.html"},       {"Plan.html", WebType, "Plan.html"},
        {"Plan.txt", RtfType, "Plan.rtf"},    {"Plan.RTF", RtfType, "Plan.rtf"},
        {"Plan.doc", AnyType, "Plan.doc"},    {"Plan", RtfType, "Plan.rtf"},
        {"Plan.HTML", WebType, "Plan.html"}};
    for (const auto &c : cases)
        EXPECT_EQ(saveName(QString::fromUtf8(c.path), c.type), QString::fromUtf8(c.saved)) << c.path << " type " << c.type;
}

TEST(NoteFileNames, ReadersAndWritersFollowTheExactExtension)
{
    // The two directions differ for an extension that matches nothing exactly: opening falls back
    // to plain text, saving gives None. So "a.RTF" can be opened as text but has no writer under
    // that name.
    const struct { const char *path; Format open, save; } cases[] = {
        {"a.rtf", Format::Rtf, Format::Rtf},   {"a.RTF", Format::Text, Format::None},
        {"a.txt", Format::Text, Format::Text}, {"a.htm", Format::Html, Format::Html},
        {"a.html", Format::Html, Format::Html}, {"a.Htm", Format::Text, Format::None},
        {"a.doc", Format::Text, Format::None}, {"a", Format::Text, Format::None}};
    for (const auto &c : cases) {
        EXPECT_EQ(openFormat(QString::fromUtf8(c.path)), c.open) << c.path;
        EXPECT_EQ(saveFormat(QString::fromUtf8(c.path)), c.save) << c.path;
    }
}

TEST(NoteFileNames, SwitchingTheDialogsTypeRewritesTheNameBox)
{
    // Switching to AnyType leaves the bare dot, "Plan.", and that dot counts as an extension, so
    // switching on to RTF gives "Plan.rtf" and not "Plan..rtf". An empty box becomes just ".rtf".
    const struct { const char *box; int type; const char *after; } cases[] = {
        {"Plan.rtf", AnyType, "Plan."}, {"Plan.rtf", TextType, "Plan.txt"}, {"Plan", WebType, "Plan.html"},
        {"", RtfType, ".rtf"},          {"Plan.", RtfType, "Plan.rtf"},     {"/d.x/Plan", TextType, "/d.x/Plan.txt"}};
    for (const auto &c : cases)
        EXPECT_EQ(typeSwitchName(QString::fromUtf8(c.box), c.type), QString::fromUtf8(c.after)) << c.box;
    // Ties the order of the filter list to the types: the third entry has to map back to WebType.
    // A filter text that isn't in the list maps to AnyType.
    EXPECT_EQ(typeOfFilter(nameFilters().at(2)), WebType);
    EXPECT_EQ(typeOfFilter(QStringLiteral("something else")), AnyType);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own TempHome.
// Names pass through UTF-8, which the case with an umlaut in its file name depends on.
class NoteFiles : public ::testing::Test {
protected:
    QString file(const char *name) { return home.filePath(QString::fromUtf8(name)); }
    test::TempHome home;
};

TEST_F(NoteFiles, UpperCaseRtfOpensAsPlainTextShowingTheSource)
{
    // Both files get the same bytes, so the case of the extension is the only thing that can make
    // the two readings differ.
    const QByteArray rtf = "{\\rtf1\\ansi Hello {\\b bold}\\par}";
    writeAll(file("Plan.RTF"), rtf);
    writeAll(file("Plan.rtf"), rtf);
    QTextDocument upper, lower;
    readFile(file("Plan.RTF"), upper);
    readFile(file("Plan.rtf"), lower);
    EXPECT_EQ(upper.toPlainText(), QString::fromLatin1(rtf));
    // The closing \par ends the one paragraph and must not leave an empty second one, which would
    // show as a trailing newline here.
    EXPECT_EQ(lower.toPlainText(), QStringLiteral("Hello bold"));
}

TEST_F(NoteFiles, AMissingFileRaisesANamedErrorAndLeavesTheDocument)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kept"));
    // A plain try block instead of EXPECT_THROW, because the message itself is examined: it has to
    // name the file. An exception of another type isn't caught here and fails the test.
    try {
        readFile(file("missing.rtf"), doc);
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.rtf"))) << e.message().toStdString();
    }
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept"));
}

TEST_F(NoteFiles, HtmlLinksAreKeptEncoded)
{
    writeAll(file("links.html"), "<p><a href=\"my page.html\">go</a></p>");
    QTextDocument doc;
    readFile(file("links.html"), doc);
    // The link is the first run of text in the first block, so the first fragment carries its
    // format.
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.anchorHref(), QStringLiteral("my%20page.html"));
}

TEST_F(NoteFiles, EveryWriterReadsBackAndUnknownExtensionsWriteNothing)
{
    QTextDocument doc;
    test::buildRichDocument(doc);
    ASSERT_TRUE(writeFile(doc, file("n.rtf")));
    ASSERT_TRUE(writeFile(doc, file("n.txt")));
    // An extension without a writer is reported by a false return, not by an exception. The check
    // for existence after it makes sure that no empty file was created on the way.
    EXPECT_FALSE(writeFile(doc, file("Plan.doc")));
    EXPECT_FALSE(QFile::exists(file("Plan.doc")));
    EXPECT_FALSE(writeFile(doc, file("Plan.RTF")));
    EXPECT_FALSE(QFile::exists(file("Plan.RTF")));

    QTextDocument fromRtf, fromText;
    readFile(file("n.rtf"), fromRtf);
    readFile(file("n.txt"), fromText);
    // RTF is compared by the text of its blocks, table cells included, so this says nothing about
    // formatting. The text file is compared with toPlainText() directly.
    EXPECT_EQ(test::plainText(fromRtf), test::plainText(doc));
    EXPECT_EQ(QString::fromUtf8(readAll(file("n.txt"))), doc.toPlainText());
}

TEST_F(NoteFiles, HtmlExportWritesPicturesBesideThePageAndTitlesItWithThePath)
{
    QTextDocument doc;
    test::buildRichDocument(doc);
    const QString page = file("out/Plan.html");
    QDir().mkpath(file("out"));
    ASSERT_TRUE(writeFile(doc, page));
    const QString html = QString::fromUtf8(readAll(page));
    // The title is the whole path as passed to writeFile, not just the file name. The comparison
    // uses the raw path, so it holds only while that path has no character HTML would escape, such
    // as an ampersand.
    EXPECT_TRUE(html.contains(QStringLiteral("<title>%1</title>").arg(page))) << html.left(400).toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("data:")));
    // Picture files start with the page's full name, extension included. The rich document holds a
    // PNG and a JPEG picture, and both have to turn up as .png files, hence two.
    const QStringList pictures = QDir(file("out")).entryList({QStringLiteral("Plan.html*.png")});
    ASSERT_EQ(pictures.size(), 2) << pictures.join(',').toStdString();
    for (const QString &p : pictures) {
        // The page refers to its pictures by bare file name, without a folder, so page and
        // pictures can be moved together.
        EXPECT_TRUE(html.contains(QStringLiteral("src=\"%1\"").arg(p))) << p.toStdString();
        EXPECT_FALSE(QImage(file("out/") + p).isNull());
    }
    QTextDocument back;
    readFile(page, back);
    EXPECT_TRUE(back.toPlainText().contains(QStringLiteral("merged across")));
}

// A solid square without transparency; tests pick different colours so that the encoded bytes
// differ from picture to picture.
QByteArray pngOf(QRgb colour, int size = 3)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return notebody::pngBytes(image);
}

// What is no note of its file's type is refused with the file's name, and the document stays.
TEST_F(NoteFiles, FilesThatAreNoNoteAreRefused)
{
    const QByteArray png = pngOf(qRgb(255, 0, 0));
    // The lengths are given where the bytes include a NUL or control characters: "text\0more" is 4
    // + 1 + 4 = 9 bytes and would otherwise stop at the NUL. The literal with the umlaut is split
    // because a hex escape takes every hex digit that follows, so "\x9f" would swallow the "e". A
    // byte order mark and blanks before the RTF header, a form feed and a closing 0x1A are all
    // accepted.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *says; // empty: read
    } cases[] = {
        {"picture.rtf", png, "is not an RTF document"},
        {"picture.txt", png, "is not a text file"},
        {"picture.html", png, "is not a text file"},
        {"picture.png", png, "is not a text file"},
        {"nul.txt", QByteArray("text\0more", 9), "is not a text file"},
        {"binary.txt", QByteArray("\x01\x02\x03 some text", 13), "is not a text file"},
        {"words.rtf", "just words", "is not an RTF document"},
        {"bom.rtf", "\xEF\xBB\xBF \r\n{\\rtf1 fine}", ""},
        {"old.txt", "page one\fpage two\x1A", ""},
        {"Zürich.txt", "Gr\xc3\xbc\xc3\x9f" "e", ""},
    };
    for (const auto &c : cases) {
        writeAll(file(c.name), c.bytes);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("kept"));
        const QString message = test::errorOf([&] { readFile(file(c.name), doc); });
        // An empty expectation means the file is read. The loop then skips the check for "kept",
        // since a successful reading replaces that text.
        if (*c.says == 0) {
            EXPECT_TRUE(message.isEmpty()) << c.name << ": " << message.toStdString();
            continue;
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says)) && message.contains(QString::fromUtf8(c.name)))
            << c.name << ": " << message.toStdString();
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept")) << c.name;
    }
}

// A file whose reading would take more than the memory a note may take is refused before
// anything is built, with the file's name; the document stays. A file of the same size that
// costs little per byte is read.
TEST_F(NoteFiles, FilesTooLargeToHoldAreRefusedUnread)
{
    // The first two files have the same 2,200,000 bytes, but newlines make a paragraph each while
    // the letters make a single one, so size alone can't decide. The RTF case holds 2,100,000
    // paragraphs, the table 110,000 rows of one unclosed cell.
    const struct {
        const char *name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"lines.txt", QByteArray(2'200'000, '\n'), true},
        {"words.txt", QByteArray(2'200'000, 'w'), false},
        {"paragraphs.rtf", "{\\rtf1 " + QByteArray("\\par ").repeated(2'100'000) + "}", true},
        {"elements.html", "<html><body>" + QByteArray("<b>x</b>").repeated(450'000) + "</body></html>", true},
        {"table.html", "<table>" + QByteArray("<tr><td>x").repeated(110'000) + "</table>", true},
    };
    for (const auto &c : cases) {
        writeAll(file(c.name), c.bytes);
        const Format format = openFormat(file(c.name));
        // The estimate works on the bytes alone, so the accepted case is settled without building
        // its document. An estimate equal to the ceiling still passes.
        EXPECT_EQ(memoryEstimate(c.bytes, format) > MemoryCeiling, c.refused) << c.name;
        if (!c.refused)
            continue;
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("kept"));
        const QString message = test::errorOf([&] { readFile(file(c.name), doc); });
        EXPECT_TRUE(message.contains(QStringLiteral("is too large to open as a note")) && message.contains(QString::fromUtf8(c.name)))
            << c.name << ": " << message.toStdString();
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept")) << c.name;
        // Reading straight to a stored body must refuse the same files with the same words as
        // reading into a document.
        EXPECT_EQ(test::errorOf([&] { readBody(file(c.name)); }), message) << c.name;
    }
    // Plain paragraphs alike cost Qt's import next to nothing: a page of half a million is
    // within the ceiling, though as many elements of other kinds are not.
    const QByteArray alike = "<html><body>" + QByteArray("<p>word word</p>\n").repeated(500'000) + "</body></html>";
    EXPECT_LE(memoryEstimate(alike, Format::Html), MemoryCeiling);
    // QByteArray::replace changes the array in place, so it works on a copy. Wrapping each
    // paragraph's text in a b element adds half a million inline elements, which takes the same
    // page over the ceiling.
    EXPECT_GT(memoryEstimate(QByteArray(alike).replace("<p>", "<p><b>").replace("</p>", "</b></p>"), Format::Html), MemoryCeiling);
}

// Pictures are numbered from 0 in document order. The counter sits behind the && and so moves on
// only at picture fragments: for picture 2 the first two are counted and passed over. True means
// the picture's name is a PNG data: URL, so its bytes are in the document itself.
bool inlined(const QTextDocument &doc, int picture)
{
    int seen = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() && seen++ == picture)
                return it.fragment().charFormat().toImageFormat().name().startsWith(QLatin1String("data:image/png"));
    // ADD_FAILURE records the failure without returning, so unlike FAIL it can be used in a
    // function that returns a value.
    ADD_FAILURE() << "no picture " << picture;
    return false;
}

// Numbers the pictures as inlined() does. Without such a picture it gives a null string, which
// then fails the caller's comparison with the expected address.
QString address(const QTextDocument &doc, int picture)
{
    int seen = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() && seen++ == picture)
                return it.fragment().charFormat().toImageFormat().name();
    return {};
}

// Pictures come only from data: URLs and from regular files in the page's own folder; every
// other address stays a broken picture that keeps it.
TEST_F(NoteFiles, HtmlPicturesAreReadOnlyFromThePagesFolder)
{
    QDir().mkpath(file("page/sub"));
    writeAll(file("page/in.png"), pngOf(qRgb(255, 0, 0)));
    writeAll(file("page/sub/deeper.png"), pngOf(qRgb(0, 255, 0)));
    writeAll(file("outside.png"), pngOf(qRgb(0, 0, 255)));
    writeAll(file("page/notapicture.png"), "plain words");
    // The links and the pipe are asserted because a failed one would just be a missing picture,
    // and its case would then pass without having tested anything.
    ASSERT_TRUE(QFile::link(file("outside.png"), file("page/link.png")));
    ASSERT_TRUE(QFile::link(file("page/in.png"), file("page/inlink.png")));
    // Opening a pipe for reading blocks until someone writes to it, so a reader that opened before
    // checking for a regular file would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("page/fifo.png")).constData(), 0600), 0);
    const QByteArray data = "data:image/png;base64," + pngOf(qRgb(9, 9, 9)).toBase64();
    // The position in this table is also the picture's number in the page. "sub/../../outside.png"
    // starts inside the folder and climbs out of it, and the file: address is refused even though
    // it names a picture in the folder.
    const struct {
        QByteArray src;
        bool read;
    } cases[] = {
        {"in.png", true},
        {"sub/deeper.png", true},
        {"./in.png", true},
        {"inlink.png", true}, // a link that stays inside
        {data, true},
        {"../outside.png", false},
        {"sub/../../outside.png", false},
        {"link.png", false}, // a link leading out
        {QFile::encodeName(file("outside.png")), false},
        {"file://" + QFile::encodeName(file("page/in.png")), false},
        {"/dev/zero", false},
        {"fifo.png", false},
        {"notapicture.png", false},
        {"missing.png", false},
        {"http://example.com/in.png", false},
    };
    QByteArray html = "<html><body><p>";
    for (const auto &c : cases)
        html += "<img src=\"" + c.src + "\">";
    writeAll(file("page/page.html"), html + "</p></body></html>");

    QTextDocument doc;
    readFile(file("page/page.html"), doc);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(inlined(doc, i), cases[i].read) << cases[i].src.constData();
        // A refused picture must keep its address as written in the page. For the file: address
        // only the refusal is checked.
        if (!cases[i].read && !cases[i].src.startsWith("file:")) {
            EXPECT_EQ(address(doc, i), QString::fromUtf8(cases[i].src)) << "the address is kept";
        }
    }
}

// A stored body naming a picture by a file's path never reads that file, whatever document
// shows it.
TEST_F(NoteFiles, NotesNeverLoadPicturesFromFilesTheyName)
{
    writeAll(file("secret.png"), pngOf(qRgb(1, 2, 3)));
    NoteDocument source; // loads no file itself
    QTextCursor(&source).insertHtml(QStringLiteral("<img src=\"%1\">").arg(file("secret.png")));
    const QByteArray body = notebody::store(source);
    // Guards the checks below: if the stored body had lost the path, they would pass without a
    // picture to look for.
    ASSERT_TRUE(body.contains(QFile::encodeName(file("secret.png"))));

    QTextDocument plain;
    notebody::load(body, plain);
    EXPECT_TRUE(notebody::resourcePicture(plain, file("secret.png")).isNull());
    NoteDocument note;
    notebody::load(body, note);
    EXPECT_TRUE(notebody::resourcePicture(note, file("secret.png")).isNull());
    // Asks the document itself, past notebody, because QTextDocument fetches missing resources on
    // demand through resource().
    EXPECT_TRUE(note.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file("secret.png"))).isNull());
}

// How deep tables, lists and blocks nest in the document that was read.
int tableDepth(QTextFrame *frame)
{
    int deepest = 0;
    // Frames that aren't tables are searched but add nothing. A table within a table gives 1 for
    // the inner one and 2 for the outer one.
    for (QTextFrame *child : frame->childFrames())
        deepest = qMax(deepest, tableDepth(child) + (qobject_cast<QTextTable *>(child) ? 1 : 0));
    return deepest;
}

// Qt doesn't nest list objects; a list's depth is held as the indent in its format, so the largest
// indent is the deepest level. Blocks outside lists have no list and are skipped.
int listDepth(const QTextDocument &doc)
{
    int deepest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.textList())
            deepest = qMax(deepest, b.textList()->format().indent());
    }
    return deepest;
}

// Deep nesting costs Qt's import time by the square of its depth: beyond a limit the nesting
// tags are dropped, and every level's text is kept, in order and apart.
TEST_F(NoteFiles, DeepHtmlNestingKeepsEveryLevelsText)
{
    struct Case
    {
        const char *open;
        const char *close;
        int limit; // the deepest nesting the document may keep; 0: not measured
        int (*depth)(const QTextDocument &);
    };
    // QString::arg fills both places of %1 with the same level number, so level 5 holds w5 and c5.
    // Each level opens inside the last cell or item of the one before, which fixes the expected
    // order as w0 c0 w1 c1 and so on.
    const Case cases[] = {
        {"<div>w%1 ", "</div>", 0, nullptr},
        {"<table><tr><td>w%1 <td>c%1", "</td></tr></table>", 32,
         [](const QTextDocument &d) { return tableDepth(d.rootFrame()); }},
        {"<table><tr><td>w%1 <td>c%1", "", 32, // never closed
         [](const QTextDocument &d) { return tableDepth(d.rootFrame()); }},
        {"<ul><li>w%1<li>c%1", "</li></ul>", 32, listDepth},
        {"<ol><li>w%1 <ul><li>c%1", "</li></ul></li></ol>", 32, listDepth},
    };
    // Well past the limit of 32, so most levels lose their tags and only their text can show that
    // they were there.
    const int levels = 300;
    for (const Case &c : cases) {
        QString html = QStringLiteral("<html><body>");
        for (int i = 0; i < levels; ++i)
            html += QString::fromLatin1(c.open).arg(i);
        for (int i = 0; i < levels; ++i)
            html += QString::fromLatin1(c.close);
        html += QStringLiteral("</body></html>");
        writeAll(file("deep.html"), html.toUtf8());
        NoteDocument doc;
        readFile(file("deep.html"), doc);
        // Paragraph and cell breaks all become single blanks here. Two levels run together would
        // give one word such as "w7w8", which matches nothing expected.
        const QStringList words = doc.toPlainText().simplified().split(QLatin1Char(' '));
        QStringList expected;
        for (int i = 0; i < levels; ++i) {
            expected << QStringLiteral("w%1").arg(i);
            if (QByteArray(c.open).contains("c%1"))
                expected << QStringLiteral("c%1").arg(i);
        }
        QStringList found = words;
        // Drops words that are neither w nor c entries, but a run-together word still begins with
        // one of these letters and stays to fail the comparison.
        found.removeIf([](const QString &w) { return !w.startsWith(QLatin1Char('w')) && !w.startsWith(QLatin1Char('c')); });
        EXPECT_EQ(found, expected) << c.open;
        if (c.depth) {
            EXPECT_LE(c.depth(doc), c.limit) << c.open;
        }
    }
}

// Qt keeps a table as a full grid: a row of a thousand cells, or one cell spanning thousands of
// columns, in a long table would make every row that wide. Columns stop at 64, the cells past
// them join the row's last cell a line each, and no text is lost.
TEST_F(NoteFiles, HtmlTablesWiderThanTheLimitKeepEveryCell)
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < 300; ++r) {
        html += QStringLiteral("<tr>");
        if (r == 10)
            html += QStringLiteral("<td colspan=\"20000\" bgcolor=red>wide</td>");
        // Row 150 alone has 1000 cells; row 10 has its wide cell and then the usual two.
        const int cells = r == 150 ? 1000 : 2;
        for (int c = 0; c < cells; ++c)
            html += QStringLiteral("<td>r%1c%2</td>").arg(r).arg(c);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p>after</p>");
    // Rows without a table, as Qt's parser takes them: a table all the same.
    html += QStringLiteral("<tr><td colspan=20000>loose</td><td>cell</td></tr>").repeated(3);
    // After an unclosed style element or comment Qt's parser still reads tags.
    html += QStringLiteral("<style>p { margin: 0 }<tr><td colspan=20000>loose</td></tr>");
    html += QStringLiteral("<!-- <tr><td colspan=20000>loose</td></tr>");
    html += QStringLiteral("<tr><td colspan=20000"); // a tag cut off by the end of the file
    writeAll(file("wide.html"), html.toUtf8());
    NoteDocument doc;
    readFile(file("wide.html"), doc);
    QTextTable *table = nullptr;
    // Keeps the first table among the root's children, which is the large one; the tables made of
    // loose rows come after it.
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 300);
    EXPECT_EQ(table->columns(), 64);
    // selectedText() gives line breaks within a paragraph as U+2028, so the cells merged into one
    // show up as separate lines.
    const auto text = [table](int r, int c) {
        const QTextTableCell cell = table->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    // The span of 20000 is cut to 64 and fills the row, so the two cells after it have no column
    // left and join it, a line each.
    EXPECT_EQ(text(10, 0), QStringLiteral("wide\u2028r10c0\u2028r10c1"));
    EXPECT_EQ(table->cellAt(10, 0).columnSpan(), 64);
    EXPECT_EQ(text(150, 62), QStringLiteral("r150c62"));
    // Columns 0 to 62 keep a cell each. The last one, 63, takes r150c63 to r150c999, which is 937
    // lines in their old order.
    QStringList last;
    for (int c = 63; c < 1000; ++c)
        last << QStringLiteral("r150c%1").arg(c);
    EXPECT_EQ(text(150, 63).split(QChar::LineSeparator), last);
    EXPECT_EQ(text(299, 1), QStringLiteral("r299c1"));
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("after")));
    // The limit holds for tables made from loose rows as well, not just for the one written as a
    // table.
    for (QTextFrame *f : doc.rootFrame()->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(f)) {
            EXPECT_LE(t->columns(), 64);
        }
    }
    // Only a lower bound, from the three repeated rows; how much of the text after the unclosed
    // style and comment shows is left open.
    EXPECT_GE(doc.toPlainText().count(QStringLiteral("loose")), 3);
}

// A text file stored without a document gives the very body the document would.
TEST_F(NoteFiles, TextFilesAreStoredAsTheirDocumentWouldBe)
{
    // The texts mix line endings, trailing blank lines, Unicode separators, a byte order mark at
    // the start and within, and a byte that isn't valid UTF-8. Others only look like RTF or like a
    // stored body and must still be kept as text. Some literals are split so that a hex escape
    // doesn't take in the "b" that follows.
    const QByteArray texts[] = {
        "",
        "one line",
        "a\r\nb\rc\n\r\n\n",
        "tab\there\n\n\n",
        "Z\xc3\xbcrich \xe2\x80\xa9 paragraph separator",
        "no\xc2\xa0" "break",
        "line\xe2\x80\xa8separator",
        "\xef\xbb\xbf" "byte order mark first",
        "inner \xef\xbb\xbf mark",
        "Z\xfcrich in Windows-1252",
        "   {\\rtf1 looks like RTF",
        "<!DOCTYPE HTML> looks like ours",
        "\n\n<!DOCTYPE HTML> after lines",
    };
    for (const QByteArray &text : texts) {
        writeAll(file("t.txt"), text);
        QTextDocument doc;
        readFile(file("t.txt"), doc);
        // Compares the bodies byte for byte, so the direct way has to follow each change in how a
        // document is read or stored.
        EXPECT_EQ(readBody(file("t.txt")), notebody::store(doc)) << text.toStdString();
    }
    // The direct way must also refuse what isn't text, although it builds no document that could
    // reject it.
    writeAll(file("no.txt"), QByteArray("a\0b", 3));
    EXPECT_THROW(readBody(file("no.txt")), Error);
}

} // namespace
