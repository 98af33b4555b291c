// The search's comparison, its results and their order, and the index behind it: found the same
// through the index as by reading the tables, rebuilt when the file's index is missing, of
// another generation or out of step, and brought along by a file of the previous layout.
#include "core/interfacetexts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "indexcheck.h"
#include "search/index.h"
#include "search/search.h"
#include "storage/datamodule.h"
#include "storage/migration.h"
#include "storage/session.h"
#include "storage/statement.h"
#include "storage/transaction.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// Both strings are UTF-8 bytes, while positions count the characters of the decoded QString:
// "école" in "ÉCOLE école" is expected at 6, though É takes two bytes and a byte count would give
// 7.
struct MatchCase {
    const char *text;
    const char *needle;
    QList<int> positions; // of every occurrence; empty: no match
};

TEST(SearchMatching, LettersAToZFoldAndEveryOtherCharacterComparesExactly)
{
    // A search goes on behind the end of the last match, so "aaaa" holds "aa" at 0 and 2 but not
    // at 1. Brackets are plain characters and no pattern: "[B]" is found in "a[b]c" at 1. Outside
    // A to Z a letter matches only itself, so É does not match é, nor ß the letters SS.
    const MatchCase cases[] = {
        {"ANN", "ann", {0}},
        {"Ann", "ann", {0}},
        {"Joanna", "ann", {2}},
        {"ÅNN", "ann", {}},
        {"ÅNN", "Ånn", {0}},
        {"ÅNN", "åNN", {}}, // accented letters keep their case
        {"Straße", "STRASSE", {}},
        {"İstanbul", "istanbul", {}},
        {"ÉCOLE école", "école", {6}},
        {"anNaNNa", "ann", {0, 3}}, // each occurrence after the last
        {"aaaa", "aa", {0, 2}},
        {"a[b]c", "[B]", {1}},
        {"", "x", {}},
        {"short", "shorter", {}},
    };
    for (const MatchCase &c : cases) {
        const QString text = QString::fromUtf8(c.text), needle = QString::fromUtf8(c.needle);
        QList<int> positions;
        for (const search::Occurrence &o : search::occurrences(text, needle)) {
            positions.append(o.position);
            EXPECT_EQ(o.length, needle.size()) << c.text << " / " << c.needle;
        }
        EXPECT_EQ(positions, c.positions) << c.text << " / " << c.needle;
        EXPECT_EQ(search::containsFolded(text, needle), !c.positions.isEmpty()) << c.text << " / " << c.needle;
    }
}

TEST(SearchMatching, NoteBodiesAreSearchedInTheirTextNeverInFormattingOrPictures)
{
    // "Jo" stands in a bold group and "ANNA" behind a colour change, so "joanna" turns up only if
    // the text is joined across runs before it is searched. The generator, the font's name and the
    // picture's digits are in the stored bytes but must not reach the text.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                           "{\\*\\generator Annotator;}\\f0 {\\b Jo}\\cf1 ANNA was {\\i h}ere\\par"
                           "{\\pict\\pngblip\\picw1\\pich1 616e6e61}\\trowd\\cellx1000 Cell\\cell\\row}";
    const QString text = search::index::fieldText(search::Source::Notes, rtf);
    EXPECT_TRUE(text.contains(QStringLiteral("joanna was here"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cell"))) << "a table's cells are text";
    // These are in small letters because a note's text comes out folded: "Annotator" or "Arial" as
    // spelt in the RTF could not match, and the check would pass whatever the text held.
    for (const char *code : {"rtf", "generator", "annotator", "arial", "616e", "pngblip", "red255"})
        EXPECT_FALSE(text.contains(QLatin1String(code))) << code;
    // Every other long column is searched in its stored form.
    EXPECT_EQ(search::index::fieldText(search::Source::Contacts, rtf), QString::fromLatin1(rtf));
}

// Each test starts with a newly created file that is still closed. The test calls open() itself,
// so it can choose the access, or change the file with byHand() between two openings.
class SearchIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Search.mdb"));
        TDM().CreateDatabase(path);
    }
    void TearDown() override { session.CloseDatabase(); }

    void open(engine::Access access = engine::Access::ReadWrite)
    {
        session.OpenDatabase(path, access);
        // A failed opening leaves its reason in prompts, so the last message goes into the failure
        // text. The assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(session.DatabaseOpen()) << (prompts.messages.isEmpty() ? std::string()
                                                                            : prompts.messages.last().text.toStdString());
    }
    void execute(const QString &sql, const QVariantList &values = {}) { dm.Connection.execute(sql, values); }

    // An item with its detail row (none for a folder); returns the detail row's ID.
    qint64 addItem(int mode, const QString &title, const char *table = nullptr, const QString &columns = {},
                   const QVariantList &values = {})
    {
        qint64 detail = 0;
        if (table) {
            // Table and column names cannot be bound, so they go into the statement's text. The
            // values are bound, with one "?" for each: two values give "?,?".
            execute(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(QLatin1String(table), columns,
                             QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                    values);
            // Read at once, because the insert into Items below gives the connection a new last
            // row ID.
            detail = sqlite3_last_insert_rowid(dm.Connection.handle());
        }
        execute(QStringLiteral("insert into Items (OwnerID, Mode, Title, LinkID) values (0, ?, ?, ?)"),
                {mode, title, detail});
        const qint64 item = sqlite3_last_insert_rowid(dm.Connection.handle());
        // The item and its detail row point at each other: LinkID holds the detail row's ID,
        // OwnerID the item's. The item's ID is known only after its insert, so this half is
        // written last.
        if (table)
            execute(QStringLiteral("update %1 set OwnerID = ? where ID = ?").arg(QLatin1String(table)), {item, detail});
        return detail;
    }

    // The lines korvelpad-cli search prints.
    QStringList found(const QString &text)
    {
        QStringList lines;
        for (const search::Result &r : search::find(dm, text))
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(r.ownerTitle, r.tableName(), r.columnName())
                         .arg(r.occurrences.value(0).position)
                         .arg(r.occurrences.size());
        return lines;
    }

    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no connection and hides the free function.
    QStringList indexRows() { return test::indexRows(dm.Connection); }
    QStringList rebuiltRows() { return test::rebuiltRows(dm.Connection); }
    // Marks the index as of another generation: the search then reads the tables.
    void markStale()
    {
        // The row with Source -1 holds the index's generation. The indexed texts stay in place, so
        // a result alone does not tell whether they were used.
        engine::Statement::run(dm.Connection.handle(),
                               QStringLiteral("UPDATE MSysSearchState SET Value = 0 WHERE Source = -1"),
                               QStringLiteral("test"));
    }
    // Writes behind the program's back, as another tool would: the program's file closed.
    void byHand(const char *sql)
    {
        // A connection of its own, which the session's keeper does not follow. sqlite3_exec runs
        // the statements between the semicolons in turn and stops at the first that fails.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The order of these members matters: installed points at prompts, session refers to dm and
    // texts, and keeper to session. They are destroyed in reverse, so each goes before what it
    // uses.
    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installed{&prompts};
    TDM dm;
    InterfaceTexts texts;
    DatabaseSession session{dm, texts};
    search::index::IndexKeeper keeper{session};
    QString path;
};

TEST_F(SearchIndex, ResultsComeBySourceRowAndColumnWithTheOwnersTitleAlikeThroughIndexAndTables)
{
    open();
    const int note = 1, contact = 2, bookmark = 4, folder = 0x8000;
    addItem(folder, QStringLiteral("Joanna's folder"));
    addItem(note, QStringLiteral("Plain"), "Notes", QStringLiteral("[Memo]"),
            {QByteArray("Ann met ANN and ann.\nAnn again")});
    addItem(contact, QStringLiteral("Lee, Ann"), "Contacts",
            QStringLiteral("FirstName, LastName, PersonalEmail, Nickname, BusinessCountry"),
            {QStringLiteral("Anne"), QStringLiteral("Lee"), QStringLiteral("lee@ann.example"), QStringLiteral("x"),
             QStringLiteral("Bretagne")});
    addItem(bookmark, QStringLiteral("Site"), "Links", QStringLiteral("Link, [Memo]"),
            {QStringLiteral("http://www.example.com/hANNah"), QByteArray("nothing here")});
    addItem(note, QStringLiteral("Accent"), "Notes", QStringLiteral("[Memo]"), {QByteArray("ÅNN only")});
    execute(QStringLiteral("update Items set Comment = ? where Title = 'Site'"), {QByteArray("Hannah's page")});

    const QStringList expected = {
        "Joanna's folder|Items|Title|2|1",
        "Lee, Ann|Items|Title|5|1",
        "Site|Items|Comment|1|1",
        "Plain|Notes|Memo|0|1", // one line however often it occurs
        "Lee, Ann|Contacts|FirstName|0|1",
        "Lee, Ann|Contacts|PersonalEmail|4|1",
        "Site|Links|Link|24|1",
    };
    EXPECT_TRUE(search::index::isCurrent(dm.Connection));
    EXPECT_EQ(found(QStringLiteral("ann")), expected);
    EXPECT_EQ(found(QStringLiteral("åNN")), QStringList({"Accent|Notes|Memo|0|1"}))
        << "note bodies ignore case beyond a to z";
    // The shorter needle also matches the note's "and", but in a column that already has its line,
    // so seven lines remain.
    EXPECT_EQ(found(QStringLiteral("an")).size(), 7) << "two letters, too short for trigrams";
    EXPECT_EQ(found(QStringLiteral("nowhere")), QStringList());

    // The same read from the tables, as on a file whose index is not current.
    engine::Transaction undone(dm.Connection);
    markStale();
    // Without this the searches below could run through the index again and show nothing about
    // reading the tables.
    ASSERT_FALSE(search::index::isCurrent(dm.Connection));
    EXPECT_EQ(found(QStringLiteral("ann")), expected);
    EXPECT_EQ(found(QStringLiteral("åNN")), QStringList({"Accent|Notes|Memo|0|1"}));
    EXPECT_EQ(found(QStringLiteral("an")).size(), 7);
}

TEST_F(SearchIndex, AnIndexMissingOfAnotherGenerationOrOutOfStepIsRebuiltOnOpening)
{
    open();
    addItem(1, QStringLiteral("First"), "Notes", QStringLiteral("[Memo]"), {QByteArray("alpha text")});
    session.CloseDatabase();

    struct Case {
        const char *what;
        const char *sql;
        QStringList found; // searching "alpha" afterwards
    };
    // The cases run in order on one file, each starting where the last ended. The third turns the
    // note's text into "beta", so the fourth finds only the title, by then 'alphA'. In the first,
    // LinkID 2 counts on the new Notes row getting the ID after the first note's 1.
    const Case cases[] = {
        {"a row added", "INSERT INTO Notes (Memo, OwnerID) VALUES (CAST('alphabet' AS BLOB), 99); "
                        "INSERT INTO Items (ID, OwnerID, Mode, Title, LinkID) VALUES (99, 0, 1, 'Second', 2)",
         {"First|Notes|Memo|0|1", "Second|Notes|Memo|0|1"}},
        {"a row removed", "DELETE FROM Notes WHERE OwnerID = 99; DELETE FROM Items WHERE ID = 99",
         {"First|Notes|Memo|0|1"}},
        {"another generation", "UPDATE Notes SET Memo = CAST('beta' AS BLOB); UPDATE MSysSearchState SET Value = 7 "
                               "WHERE Source = -1",
         {}},
        {"no index at all", "UPDATE Items SET Title = 'alphA'; DELETE FROM MSysSearchText; "
                            "DELETE FROM MSysSearchState; INSERT INTO MSysSearchState VALUES (-1, 0)",
         {"alphA|Items|Title|0|1"}},
    };
    for (const Case &c : cases) {
        byHand(c.sql);
        open();
        EXPECT_TRUE(search::index::isCurrent(dm.Connection)) << c.what;
        // isCurrent() is the index's own word; comparing its rows with rebuilt ones also shows
        // that its contents fit the tables.
        EXPECT_EQ(indexRows(), rebuiltRows()) << c.what;
        EXPECT_EQ(found(QStringLiteral("alpha")), c.found) << c.what;
        session.CloseDatabase();
    }
}

TEST_F(SearchIndex, AFileOfThePreviousLayoutGetsItsIndex)
{
    open();
    addItem(1, QStringLiteral("Kept"), "Notes", QStringLiteral("[Memo]"), {QByteArray("old words")});
    session.CloseDatabase();
    // The items and notes stay as they are; only the index's three tables go and the version is
    // set back to 1, which the writable opening further down has to raise again.
    byHand("DROP TABLE MSysSearchTrigrams; DROP TABLE MSysSearchText; DROP TABLE MSysSearchState; "
           "PRAGMA user_version = 1");

    // Read-only, it is read as it is: nothing is added, the tables are searched.
    const FileState before = fileState(path);
    open(engine::Access::ReadOnly);
    EXPECT_FALSE(search::index::isCurrent(dm.Connection));
    EXPECT_EQ(found(QStringLiteral("words")), QStringList({"Kept|Notes|Memo|0|1"}));
    session.CloseDatabase();
    // Compared after closing, so that a write made on closing would show too.
    EXPECT_EQ(fileState(path), before);

    open();
    EXPECT_EQ(dm.Connection.userVersion(), schema::currentVersion);
    EXPECT_FALSE(dm.Connection.tableNames().contains(QStringLiteral("MSysSearchText")))
        << "our own tables are no user tables";
    EXPECT_TRUE(search::index::isCurrent(dm.Connection));
    // One row for the item's title and one for the note's body; columns left empty, such as the
    // item's comment, have no row.
    EXPECT_EQ(indexRows(), QStringList({"0 1 0 Kept", "1 1 0 old words"}));
    EXPECT_EQ(found(QStringLiteral("words")), QStringList({"Kept|Notes|Memo|0|1"}));
}

TEST_F(SearchIndex, EveryWriteOfTheProgramsConnectionKeepsTheIndexInStep)
{
    open();
    const qint64 note = addItem(1, QStringLiteral("Note"), "Notes", QStringLiteral("[Memo]"), {QByteArray("one")});
    const qint64 contact = addItem(2, QStringLiteral("Card"), "Contacts", QStringLiteral("FirstName"),
                                   {QStringLiteral("Ann")});
    addItem(4, QStringLiteral("Mark"), "Links", QStringLiteral("Link"), {QStringLiteral("http://a.example")});

    struct Case {
        const char *what;
        std::function<void()> write;
    };
    // The writes go through a table object as well as through plain SQL, and run in this order.
    // The update of Links needs no condition, since that table holds one row; its text must then
    // be indexed under the new ID.
    const Case cases[] = {
        {"a note's body through its table",
         [&] {
             ASSERT_TRUE(dm.NotesTable.locate(note));
             dm.NotesTable.edit();
             dm.NotesTable.setValue(QStringLiteral("Memo"), QByteArray("{\\rtf1 {\\b two} words}"));
             dm.NotesTable.post();
         }},
        {"a contact's fields emptied and filled",
         [&] {
             // One statement has to take FirstName's text out of the index and put BusinessZIP's
             // in.
             execute(QStringLiteral("update Contacts set FirstName = '', BusinessZIP = 'Z 1' where ID = ?"), {contact});
         }},
        {"a comment", [&] { execute(QStringLiteral("update Items set Comment = ? where Title = 'Mark'"), {QByteArray("c")}); }},
        {"a title changed where nothing searched changes",
         [&] { execute(QStringLiteral("update Items set State = 3, Title = 'Renamed' where Title = 'Card'")); }},
        {"a detail row's ID moved", [&] { execute(QStringLiteral("update Links set ID = 77")); }},
        {"rows deleted", [&] { execute(QStringLiteral("delete from Notes where ID = ?"), {note}); }},
    };
    // Checked after each write and without opening the file again: an opening would rebuild an
    // index out of step and hide the write that missed it.
    for (const Case &c : cases) {
        c.write();
        EXPECT_TRUE(search::index::isCurrent(dm.Connection)) << c.what;
        EXPECT_EQ(indexRows(), rebuiltRows()) << c.what;
    }
    // The ZIP code was stored while the item was still called "Card"; the result must carry the
    // title it has now.
    EXPECT_EQ(found(QStringLiteral("z 1")), QStringList({"Renamed|Contacts|BusinessZIP|0|1"}));
}

} // namespace
