// The engine layer: the Jet dialect over SQLite, connections, tables with a current row, queries.
#include "storage/engine.h"
#include "storage/schema.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <ostream>


namespace kp::engine {
namespace {

// The path goes last, so a plain string ends with it, and tests that need a further option append
// it after a semicolon.
const QString kProvider = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=");

// The path is added without quotes, even when it holds spaces as the fixture's "test base.mdb"
// does, so these tests lean on the parser reading a bare path up to the next option.
QString connectionString(const QString &path) { return kProvider + path; }

// One table with counter, text, datetime, longbinary, integer and yesno columns, so a single
// definition serves the value, width and blob tests. Title and Password differ in width (255 and
// 32), which the width test uses to tell a per-column limit from a fixed one.
const char *kItems =
    "create table Items (ID counter, [Password] text(32), Title text(255), CreationDate datetime, "
    "ModificationDate datetime, Comment longbinary, Mode integer, Flag yesno, OwnerID integer)";

// A fresh database file in a private folder, opened.
class EngineTest : public ::testing::Test {
protected:
    // The file has to be created first, because opening a path that does not exist is an error in
    // this engine. The encryption option is given at creation and left out of the string used for
    // opening.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("test base.mdb"));
        Connection::createDatabase(connectionString(path) + QStringLiteral("; Jet OLEDB:Encrypt Database=True"));
        conn.setConnectionString(connectionString(path));
        conn.open();
    }

    // Rows are numbered from 1, and in the new table the counter gives them the same numbers:
    // makeItems(3) leaves IDs 1, 2, 3 with titles "Item 1" to "Item 3" and modes 10, 20, 30. The
    // other columns stay null. Tests rely on ID and title matching. With 0 the table is made but
    // left empty.
    void makeItems(int rows = 0)
    {
        conn.execute(QString::fromLatin1(kItems));
        for (int i = 1; i <= rows; ++i)
            conn.execute(QStringLiteral("insert into Items (Title, Mode) values (?, ?)"),
                         {QStringLiteral("Item %1").arg(i), i * 10});
    }

    // Reads the first column of the first row through a query of its own, so the answer comes from
    // the database and not from the buffer of a table under test. That is how tests tell a posted
    // value from a pending one. No row gives an invalid QVariant, which converts to 0 or an empty
    // string, so absence is checked with count(*) instead.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        Query q(conn);
        q.setSql(sql);
        q.open(values);
        return q.eof() ? QVariant() : q.value(0);
    }

    // Members are destroyed in reverse order, so the connection goes before the folder object that
    // holds its file. Keep home declared ahead of conn.
    test::TempHome home;
    QString path;
    Connection conn;
};

// Flattens a column list into one string that can be compared whole, so a wrong name, type, width
// or order shows up in a single failure message. Each column ends in "; ", the last one too, so
// expected strings need that trailing separator: "ID counter; Name text(20); ".
std::string describe(const QVector<ColumnInfo> &columns)
{
    std::string out;
    for (const ColumnInfo &c : columns) {
        out += c.name.toStdString() + ' ' + columnTypeName(c.type).toStdString();
        // Width is printed for text columns alone; the other types appear by name only.
        if (c.type == ColumnType::Text)
            out += '(' + std::to_string(c.width) + ')';
        out += "; ";
    }
    return out;
}

using test::errorOf;

// ---------------------------------------------------------------------------------------------
// Connection strings and files

TEST(EngineConnectionString, DataSourceIsFoundByKeyAndRunsToTheNextOption)
{
    // The cases fix the parsing rules: the key matches in any letter case and with odd spacing,
    // quotes around the path are dropped, and a missing key gives an empty path. A semicolon ends
    // the path when an option or nothing follows it, but in "/p/odd;name.mdb" the rest has no
    // "key=" form, so it stays part of the name.
    struct Case {
        const char *text;
        const char *path;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/home/u/my base.mdb", "/home/u/my base.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/a b/c.mdb; Jet OLEDB:Encrypt Database=True",
         "/a b/c.mdb"},
        {"provider=x;data source = /tmp/y.mdb;", "/tmp/y.mdb"},
        {"DATA SOURCE=/p/q.mdb;Jet OLEDB:Encrypt Database=False", "/p/q.mdb"},
        {"Provider=x; Data  Source=/p/odd;name.mdb", "/p/odd;name.mdb"},
        {"Data Source=\"/quoted path/z.mdb\"; Mode=Share Deny None", "/quoted path/z.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0", ""},
    };
    // Parsing is checked on connections that are never opened, so none of these paths has to
    // exist.
    for (const Case &c : cases) {
        Connection conn;
        conn.setConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(conn.dataSource(), QString::fromUtf8(c.path)) << c.text;
    }
}

TEST(EngineCreate, NewFileOpensEmptyAndExistingOrUnwritableTargetsFail)
{
    test::TempHome home;
    const QString path = home.filePath(QStringLiteral("new.mdb"));
    Connection::createDatabase(connectionString(path) + QStringLiteral("; Jet OLEDB:Encrypt Database=True"));
    ASSERT_TRUE(QFileInfo(path).isFile());
    // Creation must leave a single finished file behind, with no write-ahead log beside it that
    // would have to travel along.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    {
        Connection conn;
        conn.setConnectionString(connectionString(path));
        conn.open();
        EXPECT_TRUE(conn.tableNames().isEmpty());
    }

    // The lambda is called at once so that its QFile is closed again before creation is tried on
    // the same path. The bytes it returns are the yardstick for the check that a refused creation
    // left the existing file untouched.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString existing = errorOf([&] { Connection::createDatabase(connectionString(path)); });
    EXPECT_TRUE(existing.contains(path)) << existing.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // The parent folder is missing. Creation must fail without making the folder or leaving a
    // partial file.
    const QString nowhere = home.filePath(QStringLiteral("no such folder/x.mdb"));
    EXPECT_THROW(Connection::createDatabase(connectionString(nowhere)), EngineError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// SQLite by itself reads little or nothing when a file is opened and reports damage at the first
// real access. These cases demand that open() finds the problem itself, names the path and leaves
// the connection closed.
TEST(EngineOpen, FilesThatAreNotGoodDatabasesFailAndLeaveNothingOpen)
{
    test::TempHome home;
    // A real database with enough pages that cutting it short loses data the header promises.
    const QString good = home.filePath(QStringLiteral("good.mdb"));
    Connection::createDatabase(connectionString(good));
    {
        Connection conn;
        conn.setConnectionString(connectionString(good));
        conn.open();
        conn.execute(QString::fromLatin1(kItems));
        // Forty blobs of 5000 bytes come to 200,000 bytes, which carries the file well past the
        // 100,000 asserted below. The block then ends so that the connection closes and the data
        // is in the main file before its bytes are read.
        for (int i = 0; i < 40; ++i)
            conn.execute(QStringLiteral("insert into Items (Comment) values (?)"),
                         {QByteArray(5000, char('a' + i % 26))});
    }
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    ASSERT_GT(goodBytes.size(), 100000);

    // The QFile is local, so it is flushed and closed on return and the damaged file is complete
    // before a connection tries it.
    auto write = [&](const char *name, const QByteArray &bytes) {
        const QString p = home.filePath(QString::fromLatin1(name));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    };
    // The bytes come from a formula, so each run tests the same file. The first is 13 and the
    // second (7919 + 13) & 0xff = 252, which does not match the text an SQLite file begins with.
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage.append(char((i * 7919 + 13) & 0xff));
    const QString folder = home.filePath(QStringLiteral("folder.mdb"));
    QDir().mkpath(folder);

    // Each entry fails for its own reason. SQLite can create a missing file and takes an empty one
    // for a new database, so those two need a refusal by the engine. The half file keeps a valid
    // header but lacks pages, the 50-byte stub is shorter than SQLite's 100-byte header, and the
    // last path is a folder.
    const QString paths[] = {
        home.filePath(QStringLiteral("missing.mdb")),
        write("text.mdb", "This is a plain text file, not a database.\n"),
        write("empty.mdb", QByteArray()),
        write("garbage.mdb", garbage),
        write("half.mdb", goodBytes.left(goodBytes.size() / 2)),
        write("stub.mdb", goodBytes.left(50)),
        folder,
    };
    for (const QString &p : paths) {
        Connection conn;
        conn.setConnectionString(connectionString(p));
        const QString message = errorOf([&] { conn.open(); });
        // errorOf's text serves as proof of failure here: an empty message is taken to mean that
        // open() succeeded.
        EXPECT_FALSE(message.isEmpty()) << p.toStdString() << " opened";
        EXPECT_TRUE(message.contains(p)) << message.toStdString();
        EXPECT_FALSE(conn.isOpen()) << p.toStdString();
        // After a failed open the connection has to act like one that was never opened: calls that
        // need the database throw, and close() can still be called.
        EXPECT_THROW(conn.tableNames(), EngineError);
        EXPECT_THROW(conn.execute(QStringLiteral("create table T (ID counter)")), EngineError);
        conn.close(); // harmless
    }
}

TEST_F(EngineTest, CloseFoldsTheJournalIntoOneFileThatReopensWithItsData)
{
    makeItems(3);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1); // NORMAL
    // The log file exists while the connection is open and has written. Without this check, its
    // absence after closing would prove nothing.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    Table items(conn, QStringLiteral("Items"));
    items.open();

    // The table is still open at this point. Closing the connection has to close it as well, since
    // a statement left alive would keep SQLite from finishing the close and folding the log in.
    conn.close();
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(items.isOpen());
    EXPECT_EQ(items.state(), DataSetState::Inactive);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));

    // Only the main file travels: a copy of it alone holds everything.
    const QString copy = home.filePath(QStringLiteral("copy.mdb"));
    ASSERT_TRUE(QFile::copy(path, copy));
    // A second connection reads the copy, where no log file was copied along. Three rows with
    // "Item 1" first show that the rows written earlier had reached the main file.
    Connection other;
    other.setConnectionString(connectionString(copy));
    other.open();
    Table copied(other, QStringLiteral("Items"));
    copied.open();
    EXPECT_EQ(copied.recordCount(), 3);
    EXPECT_EQ(copied.text(QStringLiteral("Title")), QStringLiteral("Item 1"));

    // The same Connection and Table objects work again after a close, without setting the path or
    // table name anew. The connection must be opened before the table.
    conn.open();
    items.open();
    EXPECT_EQ(items.recordCount(), 3);
}

TEST(EngineLifetime, TableOutlivingItsConnectionIsClosedNotDangling)
{
    test::TempHome home;
    const QString path = home.filePath(QStringLiteral("a.mdb"));
    Connection::createDatabase(connectionString(path));
    // The connection lives in a unique_ptr so that the test can destroy it early. As a plain local
    // declared first it would outlive the table and the query, and the order under test would
    // never happen.
    auto conn = std::make_unique<Connection>();
    conn->setConnectionString(connectionString(path));
    conn->open();
    conn->execute(QString::fromLatin1(kItems));
    Table items(*conn, QStringLiteral("Items"));
    Query query(*conn);
    items.open();
    query.setSql(QStringLiteral("select * from Items"));
    query.open();
    // Destroying the connection must close its dependents and make them forget it. Otherwise the
    // isOpen() calls below, and the destructors at the end of the scope, would work with a dead
    // object.
    conn.reset();
    EXPECT_FALSE(items.isOpen());
    EXPECT_FALSE(query.isOpen());
} // items and query are destroyed here without touching the gone connection

// ---------------------------------------------------------------------------------------------
// The dialect

TEST_F(EngineTest, DialectStatementsGiveJetColumnsBack)
{
    // Base is needed by the last case, which alters an existing table. The other cases create
    // their own.
    conn.execute(QStringLiteral("create table Base (ID counter, Name text(20))"));
    // The columns are read back from the database rather than from the statement, so the Jet types
    // must survive translation and storage. The cases also settle details: text without a width
    // becomes text(255), bracketed names may hold a space, line breaks and a closing semicolon are
    // accepted, and "column" is optional within an add list.
    struct Case {
        const char *statement;
        const char *table;
        const char *columns;
    } cases[] = {
        {"create table T1 (ID counter, [Password] text(32), Title text(255), CreationDate datetime, "
         "Comment longbinary, Mode integer, X yesno, D date, T time)",
         "T1",
         "ID counter; Password text(32); Title text(255); CreationDate datetime; "
         "Comment longbinary; Mode integer; X yesno; D date; T time; "},
        {"CREATE TABLE [Odd Name] ([Key] TEXT, [On] YesNo, [Position] Text(7))", "Odd Name",
         "Key text(255); On yesno; Position text(7); "},
        {"  create   table\nT2 ( [ID] COUNTER , Memo LONGBINARY ) ; ", "T2",
         "ID counter; Memo longbinary; "},
        {"create table T3 (A integer, ID counter)", "T3", "A integer; ID counter; "},
        {"alter table Base add [A] text(32), B integer, column C longbinary, D datetime", "Base",
         "ID counter; Name text(20); A text(32); B integer; C longbinary; D datetime; "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_NO_THROW(conn.execute(QString::fromUtf8(c.statement)));
        EXPECT_EQ(describe(conn.columns(QString::fromUtf8(c.table))), c.columns);
    }
}

TEST_F(EngineTest, DialectRefusesWhatItCannotTranslateNamingTheStatement)
{
    conn.execute(QStringLiteral("create table Base (ID counter, Name text(20))"));
    // Each statement breaks one rule. Text widths run from 1 to 255, so 0 and 256 fail on either
    // side. A table takes one counter, a column needs a type, and leftovers such as "trailing",
    // "with something" or a dangling comma are errors instead of being skipped. The empty
    // statement is refused as well.
    const char *statements[] = {
        "create table Bad1 (A varchar(10))",
        "create table Bad2 (A text(0))",
        "create table Bad3 (A text(256))",
        "create table Bad4 (A text(32)",
        "create table Bad5 (A counter, B counter)",
        "create table Bad6 (A)",
        "create table Bad7 (A integer) trailing",
        "create table Bad8 ([A integer)",
        "create index I on Missing (ID)",
        "create index I on Base (Nope)",
        "create index I on Base (Name) with something",
        "alter table Base add C counter",
        "alter table Base add E integer,",
        "frobnicate the database",
        "",
    };
    // The list is taken before the loop so that a table created by a statement which then failed
    // would show up as a difference afterwards.
    const QStringList tablesBefore = conn.tableNames();
    for (const char *s : statements) {
        const QString statement = QString::fromUtf8(s);
        const QString message = errorOf([&] { conn.execute(statement); });
        EXPECT_FALSE(message.isEmpty()) << s << " was accepted";
        // The message must quote the statement in full between double quotes. For the empty
        // statement that means it contains a bare pair of quotes.
        EXPECT_TRUE(message.contains(QLatin1Char('"') + statement + QLatin1Char('"')))
            << message.toStdString();
    }
    EXPECT_EQ(conn.tableNames(), tablesBefore);
    EXPECT_EQ(describe(conn.columns(QStringLiteral("Base"))), "ID counter; Name text(20); ");
}

// SQLite adds one column per ALTER TABLE, so a Jet list of columns has to be carried out as
// several steps. This test requires those steps to succeed or fail together.
TEST_F(EngineTest, AlterTableAddsAllColumnsOrNone)
{
    conn.execute(QStringLiteral("create table Base (ID counter, Name text(20))"));
    conn.execute(QStringLiteral("insert into Base (Name) values ('kept')"));
    // The second column clashes, so the first must not stay either.
    EXPECT_THROW(conn.execute(QStringLiteral("alter table Base add Fresh integer, Name integer")),
                 EngineError);
    EXPECT_EQ(describe(conn.columns(QStringLiteral("Base"))), "ID counter; Name text(20); ");
    EXPECT_EQ(scalar(QStringLiteral("select Name from Base")).toString(), QStringLiteral("kept"));
    // The cached view a table opens with sees a successful change.
    conn.cachedColumns(QStringLiteral("Base"));
    // The call before this one fills the cache, so the change must refresh or discard the entry.
    // Three columns are then expected: ID, Name and Fresh. The lookup as "base" shows that letter
    // case does not matter for the cache.
    conn.execute(QStringLiteral("alter table Base add Fresh integer"));
    EXPECT_EQ(conn.cachedColumns(QStringLiteral("base")).size(), 3);
}

TEST_F(EngineTest, IndexNamesArePerTableAndPrimaryIndexOnCounterIsTheKey)
{
    for (const QString &table : schema::tableNames())
        conn.execute(schema::createTableStatement(table));
    // The schema's tables each get their primary index. In plain SQLite an index name may occur
    // once per database, so names that repeat from table to table have to be made distinct by the
    // engine.
    for (const QString &table : schema::tableNames())
        ASSERT_NO_THROW(conn.execute(schema::primaryIndexStatement(table))) << table.toStdString();
    // The index statements must not disturb the tables: the names and their order stay as the
    // schema gives them, and ID still reads back as a counter.
    EXPECT_EQ(conn.tableNames(), schema::tableNames());
    EXPECT_EQ(conn.columns(QStringLiteral("Items")).first().type, ColumnType::Counter);

    // The same index name on two tables, as Jet allows.
    conn.execute(QStringLiteral("create index ByOwner on Notes (OwnerID)"));
    conn.execute(QStringLiteral("create index ByOwner on Links (OwnerID)"));
    // SQLite stores null as the sql of indexes it makes by itself, so the condition skips those.
    // The result is 2, one ByOwner per table, although both tables also had a primary index
    // statement run on them. That statement therefore adds no separate index when it names the
    // counter.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' "
                                    "and sql is not null and tbl_name in ('Notes', 'Links')"))
                  .toInt(),
              2);

    // A primary index on another column makes it unique.
    conn.execute(QStringLiteral("create table Codes (ID counter, Code text(10))"));
    conn.execute(QStringLiteral("create index PrimaryIndex on Codes (Code) with primary"));
    conn.execute(QStringLiteral("insert into Codes (Code) values ('A')"));
    EXPECT_THROW(conn.execute(QStringLiteral("insert into Codes (Code) values ('A')")), EngineError);
}

TEST_F(EngineTest, ExecuteBindsValuesAndRefusesMismatchesAndSecondStatements)
{
    makeItems();
    // If values were pasted into the statement text, this one would end the string and drop the
    // table. Bound as a value, it comes back unchanged as a title.
    const QString sneaky = QStringLiteral("x'); drop table Items; --");
    conn.execute(QStringLiteral("insert into Items (Title, Mode) values (?, ?)"), {sneaky, 7});
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where Mode = ?"), {7}).toString(), sneaky);
    // The number of values has to match the placeholders exactly: too few and too many both fail,
    // and a create table statement accepts none.
    EXPECT_THROW(conn.execute(QStringLiteral("insert into Items (Title) values (?)")), EngineError);
    EXPECT_THROW(conn.execute(QStringLiteral("insert into Items (Title) values (?)"), {1, 2}), EngineError);
    // Two statements in one call are refused before the first one runs. The count of 1 at the end
    // depends on that, since a delete already carried out would leave 0.
    EXPECT_THROW(conn.execute(QStringLiteral("delete from Items; delete from Notes")), EngineError);
    EXPECT_THROW(conn.execute(QStringLiteral("create table X (A integer)"), {1}), EngineError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items")).toInt(), 1);
}

// Names beginning with MSys are system tables in any letter case and stay hidden, as does SQLite's
// own sqlite_sequence. The rest come in creation order, Zeta, Alpha, Mid, where sorting by name
// would put Alpha first.
TEST_F(EngineTest, TableNamesKeepCreationOrderWithoutSystemTables)
{
    conn.execute(QStringLiteral("create table Zeta (ID counter)"));
    conn.execute(QStringLiteral("create table MSysSearch (ID counter, Words text)"));
    conn.execute(QStringLiteral("create table Alpha (ID counter)"));
    conn.execute(QStringLiteral("create table msysLower (ID counter)"));
    conn.execute(QStringLiteral("create table Mid (ID counter)"));
    conn.execute(QStringLiteral("insert into Zeta default values")); // fills sqlite_sequence
    EXPECT_EQ(conn.tableNames(),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Mid")}));
}

// ---------------------------------------------------------------------------------------------
// Tables: reading and writing

TEST_F(EngineTest, ValuesReadAsTheirJetTypesWithNullsAsZeroAndEmpty)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    items.open();
    items.insert();
    items.post(); // every column but ID null
    // Typed getters turn null into a neutral value: 0, an empty string, false, 0.0 or an empty
    // blob. Code that must tell a stored zero from no value has to ask isNull().
    EXPECT_EQ(items.integer(QStringLiteral("Mode")), 0);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QString());
    EXPECT_FALSE(items.boolean(QStringLiteral("Flag")));
    EXPECT_EQ(items.dateTime(QStringLiteral("CreationDate")), 0.0);
    EXPECT_TRUE(items.blob(QStringLiteral("Comment")).isEmpty());
    EXPECT_TRUE(items.isNull(QStringLiteral("Mode")));
    EXPECT_TRUE(items.isNull(QStringLiteral("Comment")));
    EXPECT_FALSE(items.isNull(QStringLiteral("ID")));

    // Column names are matched without regard to case, here as "mode" and "TITLE". The integer is
    // beyond 32 bits, and the title mixes characters of two, three and four UTF-8 bytes.
    items.edit();
    items.setInteger(QStringLiteral("mode"), 1234567890123LL);
    items.setText(QStringLiteral("TITLE"), QStringLiteral("Grüße, 世界 🌍"));
    items.setBoolean(QStringLiteral("Flag"), true);
    items.setDateTime(QStringLiteral("CreationDate"), 45123.7512345);
    // The length is passed explicitly because the data holds a zero byte. Built from the literal
    // alone, the array would stop after "a" and the test would miss a cut at the zero.
    items.setBlob(QStringLiteral("Comment"), QByteArray("a\0b\xff", 4));
    items.post();
    // Closing and opening again makes the table read the row from the database, so the checks
    // below do not merely see the values held since the edit.
    items.close();
    items.open();
    EXPECT_EQ(items.integer(QStringLiteral("Mode")), 1234567890123LL);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Grüße, 世界 🌍"));
    EXPECT_TRUE(items.boolean(QStringLiteral("Flag")));
    EXPECT_EQ(scalar(QStringLiteral("select Flag from Items")).toInt(), 1);
    EXPECT_DOUBLE_EQ(items.dateTime(QStringLiteral("CreationDate")), 45123.7512345);
    EXPECT_EQ(items.blob(QStringLiteral("Comment")), QByteArray("a\0b\xff", 4));
    EXPECT_FALSE(items.isNull(QStringLiteral("Comment")));

    // The message for an unknown column has to name both the table and the column, since a caller
    // may have several tables open.
    const QString unknown = errorOf([&] { items.integer(QStringLiteral("Nope")); });
    EXPECT_TRUE(unknown.contains(QStringLiteral("Items")) && unknown.contains(QStringLiteral("Nope")))
        << unknown.toStdString();
}

TEST_F(EngineTest, TextWidthsAreCountedInCharactersAndOverlongValuesAreRefused)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    items.open();
    const QString emoji = QStringLiteral("🌍"); // two UTF-16 units, one character
    // The cases separate three ways of counting. 255 emoji are 510 UTF-16 units and 1020 UTF-8
    // bytes yet fit, while 256 do not, so neither units nor bytes are what is limited. Password,
    // at 32 and 33, shows that the limit comes from the column.
    struct Case {
        QString column;
        QString value;
        bool fits;
    } cases[] = {
        {QStringLiteral("Title"), QString(255, QLatin1Char('x')), true},
        {QStringLiteral("Title"), QString(256, QLatin1Char('x')), false},
        {QStringLiteral("Title"), QString(255, QChar(0xe9)), true},
        {QStringLiteral("Title"), emoji.repeated(255), true},
        {QStringLiteral("Title"), emoji.repeated(256), false},
        {QStringLiteral("Password"), QString(32, QLatin1Char('p')), true},
        {QStringLiteral("Password"), QString(33, QLatin1Char('p')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column.toStdString() + " of " + std::to_string(c.value.size()) + " units");
        const int before = items.recordCount();
        items.insert();
        items.setText(c.column, c.value);
        const QString message = errorOf([&] { items.post(); });
        if (c.fits) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(items.recordCount(), before + 1);
            EXPECT_EQ(items.text(c.column), c.value);
            continue;
        }
        const int width = c.column == QLatin1String("Title") ? 255 : 32;
        // The whole message is compared, so its wording is part of what callers can count on.
        // Change both together.
        EXPECT_EQ(message, QStringLiteral("Value too long for column Items.%1 (at most %2 characters)")
                               .arg(c.column)
                               .arg(width));
        // Nothing stored; still inserting with the value, so the caller can fix it.
        EXPECT_EQ(items.recordCount(), before);
        EXPECT_EQ(items.state(), DataSetState::Insert);
        EXPECT_EQ(items.text(c.column), c.value);
        // A refused post leaves the insert alive, so replacing the value and posting again must
        // succeed. The case therefore ends with one more row, like the cases that fit.
        items.setText(c.column, QStringLiteral("short"));
        items.post();
        EXPECT_EQ(items.recordCount(), before + 1);
    }

    // Editing is held to the same widths and a refused edit changes nothing in the file.
    items.last();
    const qint64 id = items.integer(QStringLiteral("ID"));
    const QString stored = items.text(QStringLiteral("Title"));
    // The refused edit stays open until cancel(), which brings back the stored title. The query
    // then confirms that the file was not changed either.
    items.edit();
    items.setText(QStringLiteral("Title"), QString(300, QLatin1Char('y')));
    EXPECT_THROW(items.post(), EngineError);
    EXPECT_EQ(items.state(), DataSetState::Edit);
    items.cancel();
    EXPECT_EQ(items.text(QStringLiteral("Title")), stored);
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = ?"), {id}).toString(), stored);

    // Statements that write directly meet the same limit.
    const QString direct = errorOf([&] {
        // This insert does not pass through Table, so a check made in post() alone would miss it.
        // The limit has to hold for execute() as well.
        conn.execute(QStringLiteral("insert into Items (Title) values (?)"), {QString(256, QLatin1Char('z'))});
    });
    EXPECT_TRUE(direct.contains(QStringLiteral("Items.Title (at most 255 characters)"))) << direct.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items where Title like 'zzz%'")).toInt(), 0);
}

TEST_F(EngineTest, HooksFillNewRowsBeforePostAndRunOncePerPost)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    int inserts = 0;
    int posts = 0;
    // The hook runs once the table is already in insert state, so it may set columns like any
    // caller, and before append() returns, so the defaults can be read and overwritten before
    // posting.
    items.afterInsert.add([&](Table &t) {
        ++inserts;
        EXPECT_EQ(t.state(), DataSetState::Insert);
        t.setDateTime(QStringLiteral("CreationDate"), 45000.5);
        t.setDateTime(QStringLiteral("ModificationDate"), 45000.5);
    });
    // This one runs after the row is written and the table is back in browse state. A hook that
    // wants to change the row again would have to start a new edit.
    items.afterPost.add([&](Table &t) {
        ++posts;
        EXPECT_EQ(t.state(), DataSetState::Browse);
    });
    items.open();

    items.append();
    EXPECT_EQ(inserts, 1);
    EXPECT_DOUBLE_EQ(items.dateTime(QStringLiteral("CreationDate")), 45000.5); // before posting
    items.setText(QStringLiteral("Title"), QStringLiteral("first"));
    EXPECT_EQ(posts, 0);
    items.post();
    EXPECT_EQ(posts, 1);
    // The default reached the database although the caller set nothing but the title, so values
    // set by a hook are posted with the row.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select ModificationDate from Items")).toDouble(), 45000.5);

    items.edit();
    items.setText(QStringLiteral("Title"), QString(256, QLatin1Char('x')));
    EXPECT_THROW(items.post(), EngineError);
    EXPECT_EQ(posts, 1); // a refused post is no post
    items.setText(QStringLiteral("Title"), QStringLiteral("second"));
    items.post();
    EXPECT_EQ(posts, 2);

    // Starting a row runs the insert hooks even if the row is then cancelled, which brings inserts
    // to 2. Cancelling is not a post, so posts stays at 2.
    items.insert();
    items.cancel();
    EXPECT_EQ(inserts, 2);
    EXPECT_EQ(posts, 2);
}

TEST_F(EngineTest, EverySubscriberOfAHookRunsInTheOrderAddedUntilRemoved)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    QStringList calls;
    // Declared before the hooks because the second one captures it by reference. It gets its real
    // value when the third hook is added, which is before any post runs them.
    Hooks<Table &>::Id third = 0;
    const auto first = items.afterPost.add([&](Table &t) { calls << QStringLiteral("first ") + t.text(QStringLiteral("Title")); });
    const auto second = items.afterPost.add([&](Table &t) {
        calls << QStringLiteral("second ") + t.text(QStringLiteral("Title"));
        if (t.text(QStringLiteral("Title")) == QLatin1String("b"))
            items.afterPost.remove(third); // one removed while the hooks run is not called any more
    });
    third = items.afterPost.add([&](Table &) { calls << QStringLiteral("third"); });
    EXPECT_NE(first, second);
    items.open();
    for (const char *title : {"a", "b", "c"}) {
        RowEdit row(items, RowEdit::Insert);
        row.set(QStringLiteral("Title"), QString::fromLatin1(title));
        row.post();
    }
    // For "a" the three hooks run in the order added. For "b" the second removes the third, which
    // is skipped in that same run. For "c" two remain. A run must therefore cope with its own list
    // shrinking.
    EXPECT_EQ(calls, QStringList({"first a", "second a", "third", "first b", "second b", "first c", "second c"}));

    calls.clear();
    // remove() reports whether the id was still registered: true once, false when repeated. The
    // third id also gives false, since the second hook took it out during the run for "b".
    EXPECT_TRUE(items.afterPost.remove(first));
    EXPECT_FALSE(items.afterPost.remove(first)) << "already gone";
    EXPECT_FALSE(items.afterPost.remove(third));
    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("d"));
    items.post();
    EXPECT_EQ(calls, QStringList({"second d"}));
    EXPECT_TRUE(items.afterPost.remove(second));
    EXPECT_TRUE(items.afterPost.empty());
}

TEST_F(EngineTest, AnInsertHookThatFailsLeavesNoNewRowPending)
{
    makeItems(2);
    Table items(conn, QStringLiteral("Items"));
    items.afterInsert.add([](Table &t) { t.setText(QStringLiteral("Title"), QStringLiteral("default")); });
    // The second hook throws after the first has already set a title, so the failure hits a row
    // that is half prepared.
    items.afterInsert.add([](Table &) { throw EngineError(QStringLiteral("the clock is broken")); });
    items.open();
    items.last();
    // The same failure is tried outside and inside a transaction. The Transaction is never
    // committed, so it ends with its loop pass and must not disturb the table either.
    for (const bool inTransaction : {false, true}) {
        std::unique_ptr<Transaction> transaction;
        if (inTransaction)
            transaction = std::make_unique<Transaction>(conn);
        // When a constructor throws, C++ does not run that object's destructor, so RowEdit's usual
        // cancel on leaving the scope cannot help here. The new row has to be dropped before the
        // exception reaches the caller, whose error text must be the hook's own.
        EXPECT_EQ(errorOf([&] { RowEdit row(items, RowEdit::Insert); }), QStringLiteral("the clock is broken"));
        EXPECT_FALSE(items.isEditing()) << inTransaction;
        EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 2")) << "back on its row";
        items.first(); // a navigation has nothing left to post
        EXPECT_EQ(items.recordCount(), 2);
        items.last();
    }
}

TEST_F(EngineTest, CountersNumberNewRowsKeepGivenValuesAndNeverReuseNumbers)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    items.open();
    // Kept from three empty inserts, each read back after its post, when the table stands on the
    // new row and the assigned number is known.
    qint64 ids[3];
    for (qint64 &id : ids) {
        items.insert();
        items.post();
        id = items.integer(QStringLiteral("ID"));
    }
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[1] + 1);

    // The table still stands on the third row. Its number must not come back: after 1, 2, 3 the
    // next row is 4, not 3 again. References to a deleted row can thus never point at a newer one.
    items.remove(); // the highest
    items.insert();
    items.post();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), ids[2] + 1);

    // A number given by the caller is kept, and counting goes on from it, so the next row gets
    // 1001 even though many lower numbers are free.
    items.insert();
    items.setInteger(QStringLiteral("ID"), 1000);
    items.setText(QStringLiteral("Title"), QStringLiteral("thousand"));
    items.post();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 1000);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("thousand"));
    items.insert();
    items.post();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 1001);

    // A given value that is taken fails and stores nothing.
    items.insert();
    items.setInteger(QStringLiteral("ID"), 1000);
    EXPECT_THROW(items.post(), EngineError);
    // As with an overlong text, a rejected number leaves the insert pending, and the caller has to
    // cancel or correct it. Five rows remain in the example: 1, 2, 4, 1000 and 1001.
    EXPECT_EQ(items.state(), DataSetState::Insert);
    items.cancel();
    EXPECT_EQ(items.recordCount(), 5);
}

// ---------------------------------------------------------------------------------------------
// Tables: moving and editing

TEST_F(EngineTest, NavigationWalksRowsInIdOrderAndLocateLeavesTheRowOnAMiss)
{
    makeItems(4);
    // The gap at 2 shows that moving goes by existing rows and not by adding 1 to the ID. It also
    // gives locate() a missing number in the middle, next to 99 beyond the end.
    conn.execute(QStringLiteral("delete from Items where ID = 2"));
    Table items(conn, QStringLiteral("Items"));
    items.open();
    EXPECT_EQ(items.recordCount(), 3);
    EXPECT_FALSE(items.eof());
    QList<qint64> seen;
    // eof() turns true when next() is called on the last row, not on arriving there, so this loop
    // visits 4 before it ends. The table stays on row 4 and its values remain readable. Backwards,
    // bof() works the same way at row 1.
    for (items.first(); !items.eof(); items.next())
        seen.append(items.integer(QStringLiteral("ID")));
    EXPECT_EQ(seen, (QList<qint64>{1, 3, 4}));
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 4); // past the end it stays on the last row
    items.next();
    EXPECT_TRUE(items.eof());

    QList<qint64> back;
    for (items.last(); !items.bof(); items.prior())
        back.append(items.integer(QStringLiteral("ID")));
    EXPECT_EQ(back, (QList<qint64>{4, 3, 1}));

    EXPECT_TRUE(items.locate(3));
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 3"));
    EXPECT_FALSE(items.eof());
    // A miss returns false and leaves the current row and its values as they were, so a caller may
    // try a number without saving its place first.
    EXPECT_FALSE(items.locate(2));
    EXPECT_FALSE(items.locate(99));
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 3"));
    items.next();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 4);

    // Opening an open table keeps its place.
    items.open();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 4);
    items.close();
    items.open();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 1);
}

TEST_F(EngineTest, EmptyTableIsAtBothEndsAndRefusesRowOperations)
{
    makeItems();
    Table items(conn, QStringLiteral("Items"));
    items.open();
    // With no rows both end flags are set at once, so loops in either direction end before their
    // first pass.
    EXPECT_TRUE(items.eof());
    EXPECT_TRUE(items.bof());
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(items.recordCount(), 0);
    EXPECT_FALSE(items.locate(1));
    EXPECT_THROW(items.edit(), EngineError);
    EXPECT_THROW(items.remove(), EngineError);
    EXPECT_EQ(items.state(), DataSetState::Browse);

    // A table that is missing from the database is reported by open(), not by the constructor, and
    // the object stays closed.
    Table missing(conn, QStringLiteral("Nothing"));
    EXPECT_THROW(missing.open(), EngineError);
    EXPECT_FALSE(missing.isOpen());
    Table closed(conn, QStringLiteral("Items"));
    // A closed table throws on reading, moving and counting. Returning empty values would look
    // like a row full of nulls.
    EXPECT_THROW(closed.text(QStringLiteral("Title")), EngineError);
    EXPECT_THROW(closed.first(), EngineError);
    EXPECT_THROW(closed.recordCount(), EngineError);
}

TEST_F(EngineTest, FilterOnIdLimitsTheTableToThatRow)
{
    makeItems(5);
    Table items(conn, QStringLiteral("Items"));
    items.open();
    // Starting on row 2 means that switching the filter on has to move the table, since that row
    // is not part of the filtered set.
    items.locate(2);
    for (const char *filter : {"ID=4", " id = 4 ", "[ID]=4"}) {
        SCOPED_TRACE(filter);
        items.setFilter(QString::fromLatin1(filter));
        items.setFiltered(true);
        EXPECT_EQ(items.recordCount(), 1);
        EXPECT_EQ(items.integer(QStringLiteral("ID")), 4);
        items.next();
        EXPECT_TRUE(items.eof());
        // Row 2 exists but lies outside the filter, so it counts as a miss and row 4 stays
        // current.
        EXPECT_FALSE(items.locate(2));
        EXPECT_EQ(items.integer(QStringLiteral("ID")), 4);
        items.first();
        EXPECT_EQ(items.integer(QStringLiteral("ID")), 4);
        items.setFiltered(false);
        EXPECT_EQ(items.recordCount(), 5);
    }

    items.setFilter(QStringLiteral("ID=77"));
    items.setFiltered(true);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_TRUE(items.eof());

    // A filter has to be ID, an equals sign and a number. OwnerID=3 is there because a loose
    // search for "ID=3" would find it inside that text. A refused filter leaves the previous one
    // in force.
    for (const char *bad : {"Title='x'", "ID>3", "ID=abc", "OwnerID=3"}) {
        EXPECT_THROW(items.setFilter(QString::fromLatin1(bad)), EngineError) << bad;
        EXPECT_EQ(items.filter(), QStringLiteral("ID=77"));
    }

    // Set while closed, it applies from the opening on.
    items.close();
    // Filtering was switched on earlier and survives the close, so the new text alone is enough
    // for open() to start on row 3 with a count of 1.
    items.setFilter(QStringLiteral("ID=3"));
    items.open();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    EXPECT_EQ(items.recordCount(), 1);
}

TEST_F(EngineTest, EditingStatesMoveBetweenBrowseEditAndInsert)
{
    makeItems(2);
    Table items(conn, QStringLiteral("Items"));
    EXPECT_EQ(items.state(), DataSetState::Inactive);
    items.open();
    EXPECT_EQ(items.state(), DataSetState::Browse);

    // Setting a value needs edit() or insert() first. The exact text is checked, with the table's
    // name in it.
    const QString browse = errorOf([&] { items.setText(QStringLiteral("Title"), QStringLiteral("x")); });
    EXPECT_EQ(browse, QStringLiteral("Table Items is not in edit or insert mode"));
    EXPECT_THROW(items.post(), EngineError);

    items.edit();
    EXPECT_EQ(items.state(), DataSetState::Edit);
    EXPECT_TRUE(items.isEditing());
    items.setText(QStringLiteral("Title"), QStringLiteral("changed"));
    // While editing, getters return the pending value. After cancel() they return the stored one
    // again.
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("changed"));
    items.cancel();
    EXPECT_EQ(items.state(), DataSetState::Browse);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 1"));

    // The move to row 2 comes first so that cancelling the insert has a place to return to that
    // differs from the first row.
    items.next();
    items.insert();
    EXPECT_EQ(items.state(), DataSetState::Insert);
    EXPECT_TRUE(items.isNull(QStringLiteral("Title")));
    items.setText(QStringLiteral("Title"), QStringLiteral("new"));
    items.cancel();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 2); // back on the row it left
    EXPECT_EQ(items.recordCount(), 2);

    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("edited"));
    items.post();
    EXPECT_EQ(items.state(), DataSetState::Browse);
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 2")).toString(), QStringLiteral("edited"));

    // Moving away from a row being edited is refused (see below); the owner posts or cancels.
    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("moved away"));
    // The refusal keeps the edit as it was, so the post that follows still writes the typed title.
    EXPECT_THROW(items.first(), EngineError);
    EXPECT_EQ(items.state(), DataSetState::Edit);
    items.post();
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 2")).toString(), QStringLiteral("moved away"));
    items.insert();
    items.cancel();
    items.last();
    EXPECT_EQ(items.recordCount(), 2);

    // Closing drops an unposted edit.
    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("dropped"));
    items.close();
    EXPECT_EQ(items.state(), DataSetState::Inactive);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items where Title = 'dropped'")).toInt(), 0);
}

// A failed write must leave nothing pending that a later navigation could post.
TEST_F(EngineTest, RowEditCancelsOnAnyFailureAndPostsOnlyWhenAsked)
{
    makeItems(2);
    // The trigger makes SQLite reject one particular title, which stands in for a write that fails
    // after the engine's own checks have passed.
    conn.execute(QStringLiteral("create trigger refuse_bad before update on Items "
                                "when new.Title = 'bad' begin select raise(abort, 'disk full'); end"));
    Table items(conn, QStringLiteral("Items"));
    items.open();

    {
        // The guard starts the edit when it is constructed. After the failed post, nothing in the
        // block cancels by hand, yet the table must be browsing the stored row once the scope has
        // ended.
        RowEdit edit(items);
        edit.set(QStringLiteral("Title"), QStringLiteral("bad"));
        EXPECT_THROW(edit.post(), EngineError);
    }
    EXPECT_EQ(items.state(), DataSetState::Browse);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 1"));
    items.next(); // would have posted a pending edit
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items where Title = 'bad'")).toInt(), 0);

    // Leaving the scope by any exception, not only the engine's, cancels.
    EXPECT_THROW(
        {
            RowEdit edit(items);
            edit.set(QStringLiteral("Title"), QStringLiteral("half done"));
            throw std::runtime_error("elsewhere");
        },
        std::runtime_error);
    EXPECT_FALSE(items.isEditing());

    {
        // In insert mode the guard starts a new row instead. After a successful post its end must
        // not undo anything: the table stays on the added row, the third.
        RowEdit edit(items, RowEdit::Insert);
        edit.set(QStringLiteral("Title"), QStringLiteral("added"));
        edit.post();
    }
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("added"));
    EXPECT_EQ(items.recordCount(), 3);
}

// Moving, filtering, inserting or starting a guarded change while a row is being edited is the
// caller's mistake: it fails and neither posts the edit nor drops it.
TEST_F(EngineTest, NothingPostsOrTakesOverAnEditBehindItsOwnersBack)
{
    makeItems(3);
    // Each action is wrapped in a function taking the table, so one loop can try it against both a
    // changed row and a new one.
    struct Case {
        const char *what;
        std::function<void(Table &)> act;
    };
    const Case cases[] = {
        {"first", [](Table &t) { t.first(); }},
        {"next", [](Table &t) { t.next(); }},
        {"prior", [](Table &t) { t.prior(); }},
        {"last", [](Table &t) { t.last(); }},
        {"locate another row", [](Table &t) { t.locate(3); }},
        {"locate a missing row", [](Table &t) { t.locate(99); }},
        {"locate its own row", [](Table &t) { t.locate(2); }},
        {"insert", [](Table &t) { t.insert(); }},
        {"append", [](Table &t) { t.append(); }},
        {"filter", [](Table &t) {
             t.setFilter(QStringLiteral("ID=1"));
             t.setFiltered(true);
         }},
        {"guarded change", [](Table &t) { RowEdit edit(t); }},
        {"guarded insert", [](Table &t) { RowEdit edit(t, RowEdit::Insert); }},
    };
    for (const bool newRow : {false, true}) {
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + (newRow ? " (new row)" : " (row 2)");
            // A new table object per case keeps a filter or state left by one action from reaching
            // the next.
            Table items(conn, QStringLiteral("Items"));
            items.open();
            ASSERT_TRUE(items.locate(2));
            if (newRow)
                items.insert();
            else
                items.edit();
            items.setText(QStringLiteral("Title"), QStringLiteral("typed"));
            const DataSetState state = items.state();
            // State and text could look the same if the edit had been dropped and begun afresh, so
            // the serial is compared as well.
            const quint64 serial = items.editSerial();

            EXPECT_THROW(c.act(items), EngineError) << what;
            EXPECT_EQ(items.state(), state) << what;
            EXPECT_EQ(items.editSerial(), serial) << what;
            EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("typed")) << what;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items where Title = 'typed'")).toInt(), 0)
                << what << ": nothing was posted";
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items")).toInt(), 3) << what;

            // The owner still decides.
            items.post();
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items where Title = 'typed'")).toInt(), 1) << what;
            // Puts the table back to three rows for the next case. An added row has an ID above 3
            // and is deleted; a changed row 2 gets its title back. The step that does not apply to
            // a case has no effect.
            conn.execute(QStringLiteral("delete from Items where ID > 3"));
            conn.execute(QStringLiteral("update Items set Title = 'Item 2' where ID = 2"));
        }
    }
}

// What Transaction promises: an edit pending from before it (a page's typing) is still pending
// after the transaction failed, whatever its work tried on that table.
TEST_F(EngineTest, AnEditPendingBeforeAFailedTransactionStaysPending)
{
    makeItems(3);
    conn.execute(QStringLiteral("create trigger refuse_bad before update on Items "
                                "when new.Title = 'bad' begin select raise(abort, 'disk full'); end"));
    // Two cursors on the same table: page holds the user's unfinished edit on row 2 while command
    // does the work inside the transaction, on row 1.
    Table page(conn, QStringLiteral("Items"));
    Table command(conn, QStringLiteral("Items"));
    page.open();
    command.open();
    ASSERT_TRUE(page.locate(2));
    page.edit();
    page.setText(QStringLiteral("Title"), QStringLiteral("typed"));

    struct Case {
        const char *what;
        std::function<void()> fail;
    };
    // The first case fails in the database through the trigger. The other three fail because page
    // is already being edited, so the guard on page throws while it is being constructed and its
    // "bad" title is never set.
    const Case cases[] = {
        {"another cursor's write fails", [&] {
             RowEdit edit(command);
             edit.set(QStringLiteral("Title"), QStringLiteral("bad"));
             edit.post();
         }},
        {"the edited table is moved", [&] { page.locate(3); }},
        {"the edited table is written through a guard", [&] {
             RowEdit edit(page);
             edit.set(QStringLiteral("Title"), QStringLiteral("bad"));
             edit.post();
         }},
        {"a row is inserted into the edited table", [&] { page.insert(); }},
    };
    for (const Case &c : cases) {
        {
            // Nothing commits this transaction, so it rolls back at the end of the block. The
            // first write succeeds on purpose: there has to be something to undo when the second
            // action fails.
            Transaction transaction(conn);
            ASSERT_TRUE(command.locate(1));
            RowEdit first(command);
            first.set(QStringLiteral("Title"), QStringLiteral("written first"));
            first.post();
            EXPECT_THROW(c.fail(), EngineError) << c.what;
        }
        // Rolling back makes tables read their rows again, but page must be left out of that: it
        // keeps its state, its row and its typed text through the four failures in turn.
        EXPECT_TRUE(page.isEditing()) << c.what;
        EXPECT_EQ(page.integer(QStringLiteral("ID")), 2) << c.what;
        EXPECT_EQ(page.text(QStringLiteral("Title")), QStringLiteral("typed")) << c.what;
        EXPECT_FALSE(command.isEditing()) << c.what;
        EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 1")).toString(), QStringLiteral("Item 1"))
            << c.what << ": the transaction's work is undone";
        EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 2")).toString(), QStringLiteral("Item 2"))
            << c.what << ": the pending edit was not posted";
    }
    // After the rollbacks the pending edit is still a working one and can be posted to row 2.
    page.post();
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 2")).toString(), QStringLiteral("typed"));
}

TEST_F(EngineTest, RolledBackTransactionCancelsTheEditsBegunInsideAndRereadsRows)
{
    makeItems(3);
    Table items(conn, QStringLiteral("Items"));
    Table other(conn, QStringLiteral("Items"));
    items.open();
    other.open();
    // This table begins its edit, on row 3, before the transaction exists, while items begins its
    // edit inside. The rollback has to tell the two apart.
    other.last();
    other.edit(); // pending from before, as a page's typing is
    other.setText(QStringLiteral("Title"), QStringLiteral("typed"));

    {
        Transaction transaction(conn);
        items.insert();
        items.setText(QStringLiteral("Title"), QStringLiteral("inserted"));
        items.post(); // written, then rolled back with the transaction
        const qint64 inserted = items.integer(QStringLiteral("ID"));
        EXPECT_EQ(inserted, 4);
        // At the end of the block items has one row written, number 4, and an edit of row 1 still
        // pending. The rollback must undo the first and cancel the second, so that no half-done
        // change waits for a later post.
        items.first();
        items.edit();
        items.setText(QStringLiteral("Title"), QStringLiteral("left pending"));
        // No commit: the command failed.
    }
    EXPECT_FALSE(items.isEditing());
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 1);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("Item 1"));
    // A move would throw if an edit were still open. Landing on 3 shows that the table no longer
    // counts on row 4.
    items.last(); // nothing to post, and the rolled-back row is gone
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items")).toInt(), 3);

    EXPECT_TRUE(other.isEditing());
    EXPECT_EQ(other.text(QStringLiteral("Title")), QStringLiteral("typed"));
    other.post();
    EXPECT_EQ(scalar(QStringLiteral("select Title from Items where ID = 3")).toString(), QStringLiteral("typed"));

    // A table standing on a row inserted in the rolled-back work lands on a row that exists.
    {
        Transaction transaction(conn);
        items.insert();
        items.setText(QStringLiteral("Title"), QStringLiteral("gone"));
        items.post();
    }
    // The row the table stood on has vanished with the rollback, so it goes to the first row, not
    // back to row 3 where it was before the insert.
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items")).toInt(), 3);
}

TEST_F(EngineTest, RemoveMakesTheNextRowCurrentOrThePreviousAtTheEnd)
{
    makeItems(4);
    Table items(conn, QStringLiteral("Items"));
    items.open();
    // With rows 1 to 4, removing 2 moves on to 3. Removing 4 finds nothing after it and steps back
    // to 3, and removing 1 leads to 3 again. Removing that last one leaves the table empty and at
    // both ends.
    items.locate(2);
    items.remove();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    EXPECT_FALSE(items.eof());
    items.last();
    items.remove();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    EXPECT_FALSE(items.eof());
    items.first();
    items.remove();
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 3);
    items.remove();
    EXPECT_TRUE(items.eof());
    EXPECT_TRUE(items.bof());
    EXPECT_EQ(items.recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Items")).toInt(), 0);
    EXPECT_THROW(items.remove(), EngineError);

    // Removing while inserting drops only the unsaved row.
    items.insert();
    items.post();
    items.insert();
    items.remove();
    EXPECT_EQ(items.recordCount(), 1);
    EXPECT_EQ(items.state(), DataSetState::Browse);
}

// ---------------------------------------------------------------------------------------------
// Blobs

TEST_F(EngineTest, BlobsAreReadOnlyWhenAskedForAndOnlyChangedColumnsAreWritten)
{
    makeItems(2);
    conn.execute(QStringLiteral("update Items set Comment = ? where ID = 1"), {QByteArray("old")});
    Table items(conn, QStringLiteral("Items"));
    items.open();
    // Whether the blob is null is known without reading its contents, so asking costs little even
    // when the blob is large.
    EXPECT_FALSE(items.isNull(QStringLiteral("Comment")));

    // Changed behind the table's back after the row became current: a blob read afterwards
    // sees the change, so it was not read with the row.
    conn.execute(QStringLiteral("update Items set Comment = ? where ID = 1"), {QByteArray("new")});
    EXPECT_EQ(items.blob(QStringLiteral("Comment")), QByteArray("new"));

    // Posting a title must not write back a blob the table holds or never read.
    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("retitled"));
    conn.execute(QStringLiteral("update Items set Comment = ?, Mode = 99 where ID = 1"),
                 {QByteArray("newer")});
    items.post();
    EXPECT_EQ(scalar(QStringLiteral("select Comment from Items where ID = 1")).toByteArray(), QByteArray("newer"));
    EXPECT_EQ(scalar(QStringLiteral("select Mode from Items where ID = 1")).toInt(), 99);
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("retitled"));
    EXPECT_EQ(items.integer(QStringLiteral("Mode")), 99); // the row is read again after posting

    items.next();
    EXPECT_TRUE(items.isNull(QStringLiteral("Comment")));
    EXPECT_TRUE(items.blob(QStringLiteral("Comment")).isEmpty());
}

TEST_F(EngineTest, BlobsRoundTripThroughFilesByteForByte)
{
    makeItems(1);
    // Three rounds of the 256 byte values and then 1000 zeros make 1768 bytes. Zeros inside and at
    // the end catch code that treats the data as text or trims it.
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    bytes.append(QByteArray(1000, '\0'));
    const QString source = home.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    Table items(conn, QStringLiteral("Items"));
    items.open();
    // Loading from a file sets a column, so it needs edit or insert mode just as the other setters
    // do.
    EXPECT_THROW(items.loadBlobFromFile(QStringLiteral("Comment"), source), EngineError); // browsing
    items.edit();
    items.loadBlobFromFile(QStringLiteral("Comment"), source);
    items.post();
    // The connection is closed and opened to be sure that the blob comes from the file on disk.
    // Closing it closes the table too, which is why items is opened again.
    conn.close();
    conn.open();
    items.open();

    const QString target = home.filePath(QStringLiteral("target.bin"));
    items.saveBlobToFile(QStringLiteral("Comment"), target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // A file that cannot be read or written changes nothing.
    items.edit();
    EXPECT_THROW(items.loadBlobFromFile(QStringLiteral("Comment"), home.filePath(QStringLiteral("none.bin"))),
                 EngineError);
    // The failed load must not clear or shorten the value that the edit holds.
    EXPECT_EQ(items.blob(QStringLiteral("Comment")), bytes);
    items.cancel();
    // The target is an existing folder. Saving must fail and leave it a folder, and in the case
    // below it must not create the missing parent.
    const QString folder = home.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    EXPECT_THROW(items.saveBlobToFile(QStringLiteral("Comment"), folder), EngineError);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString nowhere = home.filePath(QStringLiteral("no folder/out.bin"));
    EXPECT_THROW(items.saveBlobToFile(QStringLiteral("Comment"), nowhere), EngineError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// ---------------------------------------------------------------------------------------------
// Queries

TEST_F(EngineTest, QueryWalksRowsByNameAndIndexWithBoundValues)
{
    makeItems(5);
    conn.execute(QStringLiteral("insert into Items (Title, Mode) values (null, null)"));
    Query q(conn);
    // Values bind in the order of the question marks, so 30 is excluded and 10 is the lower bound.
    // From modes 10 to 50 that leaves 20, 40 and 50, and the row with a null mode joins through
    // the last condition. Newest first, the IDs are 6, 5, 4, 2.
    q.setSql(QStringLiteral("SELECT ID, Title, Mode FROM Items WHERE (Mode <> ? AND Mode > ?) or Mode is null "
                            "ORDER BY ID DESC"));
    q.open({30, 10});
    // The count is available before the rows are walked and does not use them up, since the loop
    // below still sees the four.
    EXPECT_EQ(q.recordCount(), 4);
    QStringList titles;
    QList<qint64> modes;
    for (; !q.eof(); q.next()) {
        titles.append(q.text(QStringLiteral("title")));
        modes.append(q.integer(2));
    }
    // The null title reads as an empty string and the null mode as 0, the same rule as for tables.
    EXPECT_EQ(titles, (QStringList{QString(), QStringLiteral("Item 5"), QStringLiteral("Item 4"),
                                   QStringLiteral("Item 2")}));
    EXPECT_EQ(modes, (QList<qint64>{0, 50, 40, 20}));
    // Unlike a table, which stays on its last row, a query past the end has no current row to read
    // from.
    EXPECT_THROW(q.value(0), EngineError); // past the end
    EXPECT_EQ(q.columnIndex(QStringLiteral("MODE")), 2);
    // Asking for the position of an unknown column gives -1, while reading a value by an unknown
    // name throws.
    EXPECT_EQ(q.columnIndex(QStringLiteral("nothing")), -1);

    q.open({30, 10}); // opening again runs it afresh
    EXPECT_EQ(q.integer(QStringLiteral("ID")), 6);
    EXPECT_THROW(q.text(QStringLiteral("nothing")), EngineError);

    // New text may be set on a query that is open. It is the following open() that reports a bad
    // statement, and the query ends up closed instead of keeping its former rows.
    q.setSql(QStringLiteral("select * from Nowhere"));
    const QString message = errorOf([&] { q.open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Nowhere"))) << message.toStdString();
    EXPECT_FALSE(q.isOpen());
}

// ---------------------------------------------------------------------------------------------
// Work done per call on a large table

class LargeTableTest : public EngineTest {
protected:
    // Builds 100,000 rows with a single statement, which is far quicker than one insert per row.
    // IDs equal x, so row 73123 has the title "row 73123". The trace is set last so that this
    // costly fill does not count in the measurements.
    void SetUp() override
    {
        EngineTest::SetUp();
        makeItems();
        conn.execute(QStringLiteral(
            "insert into Items (Title, Comment, Mode) "
            "with recursive n(x) as (select 1 union all select x + 1 from n where x < 100000) "
            "select 'row ' || x, zeroblob(64), x from n"));
        sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_PROFILE, &LargeTableTest::onStatement, this);
    }
    // Removes the callback while the fixture is still whole. The connection belongs to the base
    // class and outlives the counters declared here, so a statement ending during its close could
    // otherwise write to members that are gone.
    void TearDown() override { sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr); }

    // SQLite calls this when a statement finishes, with the pointer registered above as the second
    // argument and the statement as the third. The final 0 leaves the step counter unreset, so a
    // statement that is run again reports its steps added up, which only makes the limits
    // stricter.
    static int onStatement(unsigned, void *self, void *stmt, void *)
    {
        auto *test = static_cast<LargeTableTest *>(self);
        const int steps = sqlite3_stmt_status(static_cast<sqlite3_stmt *>(stmt), SQLITE_STMTSTATUS_VM_STEP, 0);
        test->maxSteps = std::max(test->maxSteps, steps);
        ++test->statements;
        return 0;
    }
    // Virtual-machine steps of the costliest statement since the last call.
    int takeMaxSteps()
    {
        // Clears the maximum on reading, so that each check covers just the calls made since the
        // one before.
        const int steps = maxSteps;
        maxSteps = 0;
        return steps;
    }

    int maxSteps = 0;
    int statements = 0;
};

TEST_F(LargeTableTest, OpeningMovingAndLocatingDoNotScanTheTable)
{
    // A scan of 100 000 rows takes hundreds of thousands of steps; a keyed lookup a few dozen.
    const int limit = 1000;
    Table items(conn, QStringLiteral("Items"));
    // Drops what was recorded before the part being measured.
    takeMaxSteps();
    items.open();
    EXPECT_LT(takeMaxSteps(), limit) << "open";
    // Shows that the callback really runs. If it did not, the maximum would stay 0 and the limit
    // checks would pass without measuring anything.
    EXPECT_GT(statements, 0);
    EXPECT_TRUE(items.locate(73123));
    EXPECT_LT(takeMaxSteps(), limit) << "locate";
    EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("row 73123"));
    EXPECT_FALSE(items.locate(200000));
    EXPECT_LT(takeMaxSteps(), limit) << "failed locate";
    // Several moves share one check. Since the maximum is kept per statement and not a sum, one
    // scan among them is enough to fail it.
    items.next();
    items.prior();
    items.last();
    EXPECT_LT(takeMaxSteps(), limit) << "moving";
    EXPECT_EQ(items.integer(QStringLiteral("ID")), 100000);
    items.edit();
    items.setText(QStringLiteral("Title"), QStringLiteral("last"));
    items.post();
    items.remove();
    EXPECT_LT(takeMaxSteps(), limit) << "editing";
    items.setFilter(QStringLiteral("ID=500"));
    items.setFiltered(true);
    // Counting under a filter falls within the measurement, so it has to use the key as well. The
    // count of the unfiltered table is not measured here.
    EXPECT_EQ(items.recordCount(), 1);
    EXPECT_LT(takeMaxSteps(), limit) << "filtered";
}

TEST_F(LargeTableTest, QueryStepsRowsAsTheyAreWalked)
{
    Query q(conn);
    // Ordering by the key lets SQLite deliver rows straight from the table. A different order
    // could force it to sort the rows before returning the first.
    q.setSql(QStringLiteral("select ID, Title from Items order by ID"));
    q.open();
    q.next();
    // The statement is still running: it has done only the work for two rows so far.
    sqlite3_stmt *running = sqlite3_next_stmt(conn.handle(), nullptr);
    // The profile callback reports finished statements, so it cannot see this one. The test
    // instead asks SQLite for a prepared statement of the connection and reads its counter
    // directly. A query that fetched its rows in advance would have either no statement left or a
    // counter far above 1000.
    ASSERT_NE(running, nullptr);
    EXPECT_LT(sqlite3_stmt_status(running, SQLITE_STMTSTATUS_VM_STEP, 0), 1000);
    EXPECT_EQ(q.integer(0), 2);
    // Checked after the steps, so that whatever counting 100,000 rows costs cannot blur the
    // measurement above.
    EXPECT_EQ(q.recordCount(), 100000);
}

} // namespace
} // namespace kp::engine
