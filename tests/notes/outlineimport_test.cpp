// TreePad and KeyNote files: the line reader, the two grammars and their bodies, the encodings,
// damaged files; then the import's rows, the placing by depth, what stays after an error and
// the search finding an imported note at once.
#include "core/interfacetexts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "core/stoprequest.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/outlineimport.h"
#include "search/index.h"
#include "search/search.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "storage/session.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace kp;
using namespace kp::test;
using namespace kp::notes::outline;

namespace {

// Exercises the outline reader on files spelled out as byte literals, then the import of such
// files into a real database. The reader tests pass bytes through readAll, which turns each node
// into one string, so a whole file compares as a list. The import tests share a fixture that opens
// a fresh database for each test, builds files with treePad or by hand, runs importNodes and reads
// the rows back through items and count. Both halves ask hasMark before the first node is read.
const QByteArray Header = PlainTextHeader;

// Every node of a file as "name|depth|body", or the error that stopped the reading.
struct Read {
    QStringList nodes;
    QString error;
};

// Nodes are appended as they come, so when next throws, those read before the error stay in the
// result beside its message. A file without its mark yields no nodes and the fixed text "no mark",
// which keeps it apart from a damaged file.
Read readAll(const QByteArray &bytes, Format format)
{
    Read r;
    Reader reader(bytes, format);
    if (!reader.hasMark()) {
        r.error = QStringLiteral("no mark");
        return r;
    }
    Node node;
    try {
        while (reader.next(node))
            r.nodes << QStringLiteral("%1|%2|%3").arg(node.name).arg(node.depth).arg(QString::fromUtf8(node.body));
    } catch (const Error &e) {
        r.error = e.message();
    }
    return r;
}

// Builds the RTF body expected for plain lines. The caller passes text already escaped, with its
// \par marks, and the closing brace ends the document group; an empty argument gives the body of a
// node without lines.
QString plain(const QByteArray &text) { return QString::fromUtf8(Header + text + "}"); }

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts)
        l << QString::fromUtf8(t);
    return l;
}

// One file that must read without an error; nodes holds the expected strings in the form readAll
// builds.
struct GrammarCase {
    const char *what;
    Format format;
    QByteArray file;
    QStringList nodes;
};

TEST(OutlineReader, TreePadNodesTheirTypesAndBodies)
{
    const QString emptyBody = QString::fromLatin1(EmptyTreePadBody);
    // In the first case the line a\b must come out as a\\b and {c} as \{c\}, since bare they would
    // be RTF syntax. With dt=Chart the lines x and y are dropped in favour of the empty body, but
    // the reader must still pass them to find the end mark. In the CR case the two CRs after the
    // depth 0 are the end of that line and one empty text line, hence exactly one \par.
    const GrammarCase cases[] = {
        {"plain text: each line then \\par, the RTF specials as control symbols", Format::TreePad,
         "<Treepad version 2.7>\r\n<node>\r\nA\r\n0\r\na\\b\r\n{c}\r\n<end node> 5P9i0s8y19Z\r\n",
         {QStringLiteral("A|0|") + plain("a\\\\b\\par \\{c\\}\\par ")}},
        {"a text node without lines", Format::TreePad,
         "<Treepad version 2.7>\r\n<node>\r\nA\r\n0\r\n<end node> 5P9i0s8y19Z\r\n", {QStringLiteral("A|0|") + plain("")}},
        {"the type carries over to nodes without a dt line", Format::TreePad,
         "<Treepad version 4.3>\r\ndt=RTF\r\n<node>\r\nA\r\n0\r\n{\\rtf1 a}\r\n<end node> 5P9i0s8y19Z\r\n"
         "<node>\r\nB\r\n1\r\n{\\rtf1 b}\r\n<end node> 5P9i0s8y19Z\r\n"
         "dt=Text\r\n<node>\r\nC\r\n1\r\nc\r\n<end node> 5P9i0s8y19Z\r\n",
         {QStringLiteral("A|0|{\\rtf1 a}\r\n"), QStringLiteral("B|1|{\\rtf1 b}\r\n"),
          QStringLiteral("C|1|") + plain("c\\par ")}},
        {"a type without text gets the empty body; the next node reads normally", Format::TreePad,
         "<Treepad version 4.3>\r\ndt=Chart\r\n<node>\r\nA\r\n0\r\nx\r\ny\r\n<end node> 5P9i0s8y19Z\r\n"
         "dt=Text\r\n<node>\r\nB\r\n0\r\nb\r\n<end node> 5P9i0s8y19Z\r\n",
         {QStringLiteral("A|0|") + emptyBody, QStringLiteral("B|0|") + plain("b\\par ")}},
        {"newer files: the mark in another case, header blocks before the first node", Format::TreePad,
         "<TreePad version 7.7>\r\n<bmarks>\r\n3\r\n</bmarks>\r\n<options>\r\nwrap=1\r\n</options>\r\n"
         "dt=Text\r\n<node>\r\nA\r\n0\r\na\r\n<end node> 5P9i0s8y19Z\r\n",
         {QStringLiteral("A|0|") + plain("a\\par ")}},
        {"lines ending in LF alone, the last end mark without a line end", Format::TreePad,
         "<Treepad version 4.3>\n<node>\nA\n0\na\n<end node> 5P9i0s8y19Z\n<node>\nB\n1\n<end node> 5P9i0s8y19Z",
         {QStringLiteral("A|0|") + plain("a\\par "), QStringLiteral("B|1|") + plain("")}},
        {"lines ending in CR alone, blank lines after the last node", Format::TreePad,
         "<Treepad version 4.3>\r<node>\rA\r0\r\r<end node> 5P9i0s8y19Z\r\r\n \r\n",
         {QStringLiteral("A|0|") + plain("\\par ")}},
        {"a depth with blanks around it", Format::TreePad,
         "<Treepad version 4.3>\r\n<node>\r\nA\r\n 3 \r\n<end node> 5P9i0s8y19Z\r\n", {QStringLiteral("A|3|") + plain("")}},
    };
    for (const GrammarCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readAll(c.file, c.format);
        // Blank lines after the last node, or a last end mark without a line end, count as a
        // normal end of file and leave the error empty.
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.nodes, c.nodes);
    }
}

TEST(OutlineReader, KeyNoteSectionsNamesAndDepths)
{
    const QString empty = QString::fromLatin1(EmptyKeyNoteBody);
    // In the first case Diary has no text mark before the next section starts, yet it becomes a
    // node with the empty body, because the nodes below need it as their parent. In the fourth, B
    // is cut off by the end mark %% and gives nothing, and C behind that mark is not read at all.
    // The last file has LF line ends and no %%, but its text still comes out with CR LF, and the
    // %- that closes A's text opens a section without adding a node.
    const GrammarCase cases[] = {
        {"a 2.0 file: a note's name, then its tree nodes by level", Format::KeyNote,
         "#!GFKNT 2.0\r\n#comment\r\n%+\r\nNN=&Diary\r\nDT=2004-01-01\r\n%-\r\nLV=1\r\nND=Day &one\r\n%:\r\n{\\rtf1 one}\r\n"
         "%-\r\nLV=2\r\nND=A && B&\r\n%:\r\n{\\rtf1 two}\r\nmore\r\n%%\r\n",
         {QStringLiteral("Diary|0|") + empty, QStringLiteral("Day one|1|{\\rtf1 one}\r\n"),
          QStringLiteral("A & B&|2|{\\rtf1 two}\r\nmore\r\n")}},
        {"a 3.0 file: a note's text straight after its name", Format::KeyNote,
         "#!GFKNT 3.0\r\n%+\r\nNN=Work\r\n%:\r\n{\\rtf1 w}\r\n%+\r\nNN=Home\r\n%:\r\nh\r\n%%\r\n",
         {QStringLiteral("Work|0|{\\rtf1 w}\r\n"), QStringLiteral("Home|0|h\r\n")}},
        {"name and depth carry over; a lone % ends a text", Format::KeyNote,
         "#!GFKNT 2.0\r\nLV=1\r\nND=X\r\n%:\r\nx\r\n%\r\n%:\r\ny\r\n%%\r\n",
         {QStringLiteral("X|1|x\r\n"), QStringLiteral("X|1|y\r\n")}},
        {"the end mark before a section's text makes no item", Format::KeyNote,
         "#!GFKNT 2.0\r\n%+\r\nNN=A\r\n%:\r\na\r\n%+\r\nNN=B\r\n%%\r\nNN=C\r\n%:\r\nc\r\n", {QStringLiteral("A|0|a\r\n")}},
        {"a file ending after its last section's text mark", Format::KeyNote,
         "#!GFKNT 2.0\n%+\nNN=A\n%:\na\n%-", {QStringLiteral("A|0|a\r\n")}},
    };
    for (const GrammarCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readAll(c.file, c.format);
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.nodes, c.nodes);
    }
}

TEST(OutlineReader, TheMarkDecidesBeforeAnythingIsRead)
{
    // TreePad's mark is matched in any case and may follow a UTF-8 byte-order mark; KeyNote's must
    // match in case and stand on the very first line, so a comment line before it is enough to
    // refuse the file. An empty file has no mark.
    const struct {
        Format format;
        QByteArray first;
        bool mark;
    } cases[] = {
        {Format::TreePad, "<Treepad version 2.7>\r\n", true},
        {Format::TreePad, "\xEF\xBB\xBF<TREEPAD version 7.7>", true},
        {Format::TreePad, "<Tree pad>\r\n<node>\r\n", false},
        {Format::TreePad, "", false},
        {Format::KeyNote, "#!GFKNT 2.0\r\n", true},
        {Format::KeyNote, "#!gfknt 2.0\r\n", false},
        {Format::KeyNote, "#\r\n#!GFKNT 2.0\r\n", false},
    };
    for (const auto &c : cases) {
        Reader reader(c.first, c.format);
        EXPECT_EQ(reader.hasMark(), c.mark) << c.first.constData();
    }
}

TEST(OutlineReader, AccentedTextKeepsItsCharactersInUtf8AndInWindows1252)
{
    const QString name = QString::fromUtf8("Café Ærø");
    const QByteArray rtfText = "Caf\\u233?";
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"UTF-8", "<Treepad version 4.3>\r\n<node>\r\nCaf\xC3\xA9 \xC3\x86r\xC3\xB8\r\n0\r\nCaf\xC3\xA9\r\n<end node> 5P9i0s8y19Z\r\n"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF<Treepad version 4.3>\r\n<node>\r\nCaf\xC3\xA9 \xC3\x86r\xC3\xB8\r\n0\r\nCaf\xC3\xA9\r\n<end node> 5P9i0s8y19Z\r\n"},
        {"Windows-1252", "<Treepad version 4.3>\r\n<node>\r\nCaf\xE9 \xC6r\xF8\r\n0\r\nCaf\xE9\r\n<end node> 5P9i0s8y19Z\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The three files hold the same text in different bytes, so a single expected string
        // serves them all.
        const Read r = readAll(c.file, Format::TreePad);
        EXPECT_EQ(r.nodes, QStringList{name + QStringLiteral("|0|") + plain(rtfText + "\\par ")});
    }
    // The file as a whole decides: one byte that is no UTF-8 makes every line Windows-1252.
    for (const QByteArray &stray : {QByteArray("\xE9"), QByteArray("\xC3"), QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80")}) {
        // The stray bytes follow the only node's end mark, so they can change that node only
        // through the choice of encoding. They are a lead byte alone, another cut short, an
        // overlong form of the slash and an encoded surrogate; a check that looked only for lead
        // and continuation bytes would accept the last two.
        const Read r = readAll("<Treepad version 4.3>\r\n<node>\r\nCaf\xC3\xA9\r\n0\r\n<end node> 5P9i0s8y19Z\r\n" + stray,
                               Format::TreePad);
        // Read as Windows-1252, the two bytes C3 A9 of the é become two characters, Ã and ©. Only
        // the name is compared, so an error raised by the stray bytes plays no part here.
        EXPECT_EQ(r.nodes.value(0).section(QLatin1Char('|'), 0, 0), QString::fromUtf8("Caf\xC3\x83\xC2\xA9"))
            << stray.toHex().constData();
    }
    // RTF text of a UTF-8 file: its characters become escapes the RTF reader understands.
    const Read rtf = readAll("#!GFKNT 2.0\r\n%+\r\nNN=\xC3\x86\r\n%:\r\n{\\rtf1 \xC3\xA6\xE2\x82\xAC}\r\n%%\r\n", Format::KeyNote);
    // The æ is 230 and the € is 8364 in decimal. Only the text is escaped; the name Æ stays as it
    // is.
    EXPECT_EQ(rtf.nodes, QStringList{QString::fromUtf8("Æ|0|{\\rtf1 \\u230?\\u8364?}\r\n")});
    notefiles::NoteDocument doc;
    // Loading the body shows that the escapes turn back into the characters of the file. section
    // from field 2 on takes everything after the second bar, so a bar within a body would not cut
    // it.
    ASSERT_TRUE(notebody::load(rtf.nodes.value(0).section(QLatin1Char('|'), 2).toUtf8(), doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("æ€"));
}

TEST(OutlineReader, HtmlArticlesAndHiddenRtfTextBecomeWhatTheNoteShows)
{
    const Read r = readAll("<Treepad version 4.3>\r\ndt=HTML\r\n<node>\r\nPage\r\n0\r\n<html><body><p>Hello <b>bold</b>"
                           "</p></body></html>\r\n<end node> 5P9i0s8y19Z\r\n",
                           Format::TreePad);
    ASSERT_EQ(r.nodes.size(), 1) << r.error.toStdString();
    const QByteArray html = r.nodes[0].section(QLatin1Char('|'), 2).toUtf8();
    // An HTML article must leave the reader already converted to the native format, not as markup
    // for the note to interpret.
    EXPECT_EQ(notebody::detect(html), notebody::Format::Native);
    notefiles::NoteDocument page;
    notebody::load(html, page);
    EXPECT_EQ(page.toPlainText(), QStringLiteral("Hello bold"));
    // KeyNote keeps markers of its own as hidden text: the note never shows them.
    const Read k = readAll("#!GFKNT 2.0\r\n%+\r\nNN=K\r\n%:\r\n{\\rtf1 seen{\\v %KNT:42} too}\r\n%%\r\n", Format::KeyNote);
    ASSERT_EQ(k.nodes.size(), 1) << k.error.toStdString();
    notefiles::NoteDocument note;
    notebody::load(k.nodes[0].section(QLatin1Char('|'), 2).toUtf8(), note);
    EXPECT_EQ(note.toPlainText(), QStringLiteral("seen too"));
}

TEST(OutlineReader, ADamagedFileStopsAtTheNodeWithAMessageAfterTheNodesBefore)
{
    const struct {
        const char *what;
        Format format;
        QByteArray file;
        int nodesBefore;
        const char *message;
    } cases[] = {
        {"a depth that is no number", Format::TreePad,
         "<Treepad version 4.3>\r\n<node>\r\nA\r\n0\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nB\r\none\r\n", 1,
         "The depth \"one\" on line 8 is not a whole number."},
        {"a depth too large for a number", Format::TreePad,
         "<Treepad version 4.3>\r\n<node>\r\nA\r\n99999999999\r\n", 0, "not a whole number"},
        {"the end inside a node", Format::TreePad, "<Treepad version 4.3>\r\n<node>\r\nA\r\n0\r\ntext\r\n", 0,
         "The file ends inside a node, before its end mark (after line 5)."},
        {"the end while the next node is sought", Format::TreePad,
         "<Treepad version 4.3>\r\n<node>\r\nA\r\n0\r\n<end node> 5P9i0s8y19Z\r\ndt=Text\r\n", 1, "before the next node"},
        {"a KeyNote level that is no number", Format::KeyNote, "#!GFKNT 2.0\r\n%+\r\nLV=x\r\n", 0, "The depth \"x\""},
        {"the end inside a KeyNote text", Format::KeyNote, "#!GFKNT 2.0\r\n%+\r\nNN=A\r\n%:\r\n{\\rtf1 a}\r\n", 0,
         "inside a section's text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readAll(c.file, c.format);
        EXPECT_EQ(r.nodes.size(), c.nodesBefore);
        // Some cases give only a fragment of the message, so it is searched for rather than
        // compared whole.
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
    }
}

TEST(OutlineReader, AcceleratorMarks)
{
    // A doubled mark stands for one real ampersand, a single one before a character is dropped,
    // and one at the very end has nothing to mark and stays. In &&&x the first two give & and the
    // third is dropped, leaving &x.
    const std::pair<const char *, const char *> cases[] = {
        {"&Work", "Work"}, {"A && B", "A & B"}, {"end&", "end&"}, {"&&&x", "&x"}, {"", ""}, {"&", "&"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(withoutAccelerators(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// ---------------------------------------------------------------------------------------------

class OutlineImport : public ::testing::Test {
protected:
    // The file is created through a TDM of its own and then opened through the session under test.
    // Items and Notes are emptied so that positions start at 0 and the counts cover imported rows
    // only.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Outline.mdb"));
        TDM().CreateDatabase(path);
        session.OpenDatabase(path, engine::Access::ReadWrite);
        ASSERT_TRUE(session.DatabaseOpen());
        dm.Connection.execute(QStringLiteral("DELETE FROM Items"));
        dm.Connection.execute(QStringLiteral("DELETE FROM Notes"));
    }
    // Closes the database while the fixture's members, among them the session and its TDM, still
    // exist.
    void TearDown() override { session.CloseDatabase(); }

    // The argument top is the ID of the item that receives the nodes of the top level; 0 puts them
    // at the root.
    ImportResult import(const QByteArray &bytes, Format format = Format::TreePad, int top = 0)
    {
        Reader reader(bytes, format);
        EXPECT_TRUE(reader.hasMark());
        return importNodes(dm, reader, top);
    }

    // Every item as "title<parent title|position", in ID order, with its note row's check.
    QStringList items()
    {
        // An item whose owner has no row, as at the root, shows the OwnerID itself, giving
        // "A<0|0"; Flags holds the position among siblings. The note is reached through LinkID and
        // must name the item back in its OwnerID. The joins are outer ones, so an item without a
        // note row is still listed: its check is NULL, reads as 0 and fails the expectation below.
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT i.Title, coalesce(p.Title, i.OwnerID), i.Flags, i.Mode, n.OwnerID = i.ID "
                                "FROM Items i LEFT JOIN Items p ON p.ID = i.OwnerID "
                                "LEFT JOIN Notes n ON n.ID = i.LinkID ORDER BY i.ID"));
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next()) {
            EXPECT_EQ(q.value(3).toInt(), 1) << "a note item";
            EXPECT_EQ(q.value(4).toInt(), 1) << "its note row names it";
            rows << QStringLiteral("%1<%2|%3").arg(q.text(0), q.value(1).toString()).arg(q.value(2).toInt());
        }
        return rows;
    }
    qint64 count(const char *sql)
    {
        engine::Query q(dm.Connection);
        q.setSql(QString::fromLatin1(sql));
        q.open();
        return q.value(0).toLongLong();
    }

    // Each node gets one text line made from its name, so the pair A, 1 becomes the lines <node>,
    // A, 1, "A text" and the end mark. The bytes in end follow unchanged, which lets a test append
    // a damaged node.
    static QByteArray treePad(const QList<std::pair<const char *, int>> &nodes, const QByteArray &end = {})
    {
        QByteArray file = "<Treepad version 4.3>\r\n";
        for (const auto &[name, depth] : nodes)
            file += QByteArray("<node>\r\n") + name + "\r\n" + QByteArray::number(depth) + "\r\n" + name
                + " text\r\n<end node> 5P9i0s8y19Z\r\n";
        return file + end;
    }

    // Members are destroyed in reverse order, so the order here matters: installed goes before the
    // prompts it points to, keeper before the session, and the session before the dm and texts it
    // was built on. The temporary home goes last.
    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installed{&prompts};
    TDM dm;
    InterfaceTexts texts;
    DatabaseSession session{dm, texts};
    search::index::IndexKeeper keeper{session};
    QString path;
};

TEST_F(OutlineImport, DepthsPlaceEachNodeUnderTheLastShallowerOne)
{
    // In the second case B at depth 3 finds only A above it and hangs there; C at 1 also goes
    // under A, as its second child. D at 200 goes under B, not under C: of the depths seen so far,
    // 3 is the nearest one below 200, although C was made later. In the third case neither 5 nor
    // -2 has anything shallower before it, so both land at the root.
    const struct {
        const char *what;
        QList<std::pair<const char *, int>> nodes;
        std::vector<const char *> items;
    } cases[] = {
        {"0 1 2 1 0", {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 1}, {"E", 0}},
         {"A<0|0", "B<A|0", "C<B|0", "D<A|1", "E<0|1"}},
        {"a depth with no parent at the one above hangs under the nearest shallower made before",
         {{"A", 0}, {"B", 3}, {"C", 1}, {"D", 200}},
         {"A<0|0", "B<A|0", "C<A|1", "D<B|0"}},
        {"a deep or negative depth first: the top", {{"A", 5}, {"B", -2}}, {"A<0|0", "B<0|1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The note rows of the case before remain, which does no harm, since items starts from
        // Items and reaches a note only through LinkID.
        dm.Connection.execute(QStringLiteral("DELETE FROM Items"));
        const ImportResult r = import(treePad(c.nodes));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.items, c.nodes.size());
        QStringList expected;
        for (const char *item : c.items)
            expected << QString::fromLatin1(item);
        EXPECT_EQ(items(), expected);
    }
}

TEST_F(OutlineImport, TopNodesFollowTheStoredSiblingsOfTheirOwnerAndTheFirstIsReported)
{
    import(treePad({{"Old", 0}, {"Kept", 0}}));
    const ImportResult r = import(treePad({{"New", 0}, {"Child", 1}, {"Next", 0}}));
    // Old and Kept hold positions 0 and 1, so New and Next go on with 2 and 3. Child counts among
    // New's children and takes no place in between.
    EXPECT_EQ(items(), list({"Old<0|0", "Kept<0|1", "New<0|2", "Child<New|0", "Next<0|3"}));
    EXPECT_EQ(r.firstTopId, count("SELECT ID FROM Items WHERE Title = 'New'"));
    // Imports under New, which already has Child at position 0, so Inner must get 1. Its depth 0
    // is relative to the given owner, and firstTopId then names Inner rather than an item at the
    // root.
    const ImportResult under = import(treePad({{"Inner", 0}}), Format::TreePad, int(r.firstTopId));
    EXPECT_EQ(items().last(), QStringLiteral("Inner<New|1"));
    EXPECT_EQ(under.firstTopId, count("SELECT ID FROM Items WHERE Title = 'Inner'"));
    // A file with its mark and no nodes is a success that writes nothing, and firstTopId stays 0.
    const ImportResult none = import(treePad({}));
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.items, 0);
    EXPECT_EQ(none.firstTopId, 0);
}

TEST_F(OutlineImport, AfterADamagedNodeOrAFailedWriteTheNodesBeforeStay)
{
    // More nodes than a batch, so the failure falls in the second one.
    QList<std::pair<const char *, int>> many(NodesPerBatch + 5, {"N", 0});
    // The last node's depth is x, so the reading fails while five nodes of the second batch are
    // already written. They must be committed in spite of the error, which makes NodesPerBatch + 5
    // items.
    const QByteArray damaged = treePad(many, "<node>\r\nBad\r\nx\r\n");
    ImportResult r = import(damaged);
    EXPECT_EQ(r.items, NodesPerBatch + 5);
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a whole number"))) << r.error.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM Items"), NodesPerBatch + 5);

    dm.Connection.execute(QStringLiteral("DELETE FROM Items"));
    dm.Connection.execute(QStringLiteral("DELETE FROM Notes"));
    // RAISE(ABORT) undoes the refused statement alone and leaves the transaction open, so the
    // nodes written earlier in the same batch can still be committed. A temporary trigger belongs
    // to this connection and does not reach the database file.
    dm.Connection.execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Items WHEN NEW.Title = 'Refused' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    // The index counts from 0, so NodesPerBatch + 2 nodes come before the refused one: a full
    // first batch and two of the second.
    many[NodesPerBatch + 2].first = "Refused";
    r = import(treePad(many));
    EXPECT_EQ(r.items, NodesPerBatch + 2);
    EXPECT_TRUE(r.error.contains(QStringLiteral("refused by the test"))) << r.error.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM Items"), NodesPerBatch + 2);
    EXPECT_EQ(count("SELECT count(*) FROM Notes"), NodesPerBatch + 2) << "no note row without its item";
    dm.Connection.execute(QStringLiteral("DROP TRIGGER refuse"));

    // A COMMIT that fails takes its batch, and only it.
    dm.Connection.execute(QStringLiteral("DELETE FROM Items"));
    dm.Connection.execute(QStringLiteral("DELETE FROM Notes"));
    dm.Connection.execute(QStringLiteral("CREATE TEMP TABLE lateParent (ID INTEGER PRIMARY KEY)"));
    // A deferred reference is checked at COMMIT, not at the insert. lateParent stays empty, so a
    // row with the value 1 goes in without complaint and makes the commit fail.
    dm.Connection.execute(QStringLiteral("CREATE TEMP TABLE late (X INTEGER REFERENCES lateParent(ID) DEFERRABLE INITIALLY DEFERRED)"));
    dm.Connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    dm.Connection.execute(QStringLiteral("CREATE TEMP TRIGGER late BEFORE INSERT ON Items WHEN NEW.Title = 'Late' "
                                         "BEGIN INSERT INTO late VALUES (1); END"));
    many[NodesPerBatch + 2].first = "Late";
    r = import(treePad(many));
    // All five nodes of the second batch were inserted before its COMMIT failed, so all five are
    // lost, including the two before Late. The refused insert above kept those two, since there
    // the transaction survived.
    EXPECT_EQ(r.items, NodesPerBatch);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(count("SELECT count(*) FROM Items"), NodesPerBatch);
    EXPECT_EQ(count("SELECT count(*) FROM Notes"), NodesPerBatch);
}

TEST_F(OutlineImport, AStopRequestEndsTheRunBetweenBatches)
{
    requestStop();
    // The request is state outside the fixture; left set, it would cut short later imports in the
    // same process. The guard clears it however the test ends.
    const auto clear = qScopeGuard([] { clearStopRequest(); });
    // Enough nodes for two full batches and one more. The request is set before the run starts,
    // yet the first batch is still written whole, because it is heeded only between batches.
    const ImportResult r = import(treePad(QList<std::pair<const char *, int>>(NodesPerBatch * 2 + 1, {"N", 0})));
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.items, NodesPerBatch);
    EXPECT_EQ(count("SELECT count(*) FROM Items"), NodesPerBatch);
}

TEST_F(OutlineImport, ProgressIsToldBeforeEachNodeAndImportedNotesAreFoundAtOnce)
{
    const QByteArray file = "#!GFKNT 2.0\r\n%+\r\nNN=Recipes\r\n%:\r\n{\\rtf1 Quince jelly{\\v hidden}}\r\n"
                            "%-\r\nLV=1\r\nND=Bread\r\n%:\r\nsourdough\r\n%%\r\n";
    Reader reader(file, Format::KeyNote);
    ASSERT_TRUE(reader.hasMark());
    QList<std::pair<int, qint64>> told;
    // The first argument is the number of nodes finished so far, the second how far the reader has
    // come in the file.
    const ImportResult r = importNodes(dm, reader, 0, [&told](int nodes, qint64 position, qint64 size) {
        EXPECT_LE(position, size);
        told.append({nodes, position});
    });
    EXPECT_EQ(r.items, 2);
    // Two nodes give three calls: one before each, with 0 and 1 nodes done, and one before the
    // attempt that finds the end, with 2. The position has to grow from call to call.
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0].first, 0);
    EXPECT_EQ(told[2].first, 2);
    EXPECT_LT(told[0].second, told[1].second);
    EXPECT_LT(told[1].second, told[2].second);
    EXPECT_EQ(items(), list({"Recipes<0|0", "Bread<Recipes|0"}));
    for (const char *word : {"quince", "sourdough"}) {
        // No step comes between the import and the search, so the notes must be findable as soon
        // as importNodes returns. The lower-case quince also has to match Quince in the text.
        const QList<search::Result> found = search::find(dm, QString::fromLatin1(word));
        ASSERT_EQ(found.size(), 1) << word;
        EXPECT_EQ(found[0].ownerTitle, QString::fromLatin1(word) == QStringLiteral("quince") ? QStringLiteral("Recipes")
                                                                                             : QStringLiteral("Bread"));
    }
    // The word stands in the file only as hidden RTF text, so the search must not find what the
    // note does not show.
    EXPECT_TRUE(search::find(dm, QStringLiteral("hidden")).isEmpty());
}

} // namespace
