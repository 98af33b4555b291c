// Files that are not ours are refused before anything is written to them, with the reason, and
// a damaged file is refused before a bulk write.
#include "core/interfacetexts.h"
#include "core/paths.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/filecheck.h"
#include "storage/migration.h"
#include "storage/session.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// Runs a database session against files made in a temporary home and checks whether it opens, what
// message it prompts and whether the file stays as it was. Free helpers make foreign files from
// raw bytes or through plain SQLite, while the fixture makes files of the program's own layout and
// can break one page of them. A fileState snapshot has to come after a file is made and damaged
// but before the session touches it. Prompts pile up in one shared list, so tests that open in a
// loop clear it first.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A database made by another program, straight through SQLite.
void foreignDatabase(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // EXPECT rather than ASSERT, so that a failing statement still reaches the free and the close
    // below.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The root page of a table, and the database's page size.
struct PageInfo {
    int pageSize = 0;
    int rootPage = 0;
};
// Asks SQLite for both numbers, so that damage done by byte offset fits whatever page size the
// file was made with.
PageInfo pagesOf(const QString &path, const char *table)
{
    PageInfo info;
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open(engine::Access::ReadOnly);
    engine::Query q(c);
    q.setSql(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
    q.open({QString::fromLatin1(table)});
    info.rootPage = int(q.integer(0));
    q.setSql(QStringLiteral("PRAGMA page_size"));
    q.open();
    info.pageSize = int(q.integer(0));
    return info;
}

class FileCheckTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early, and again after tests that have already closed
    // the session themselves.
    void TearDown() override { session.CloseDatabase(); }

    // Our own file with notes enough for Notes to span many pages, closed.
    QString ourFileWithNotes(const QString &name)
    {
        const QString path = home.userFolder() + name;
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (Title, OwnerID, Mode, State, Flags, LinkID) "
                                 "values ('Diary', 0, 32769, 0, 0, 0)"));
        // 300 memos of 1000 bytes are 300,000 bytes, more than even the largest SQLite page of
        // 65,536, so the root of Notes must be an interior page with children.
        for (int i = 0; i < 300; ++i)
            c.execute(QStringLiteral("insert into Notes ([Memo], OwnerID) values (?, 0)"),
                      {QByteArray(1000, char('a' + i % 26))});
        c.close();
        return path;
    }
    // Breaks the header of one leaf page of Notes: the Items pages, and so the tree, stay sound.
    static void damageNotes(const QString &path)
    {
        const PageInfo info = pagesOf(path, "Notes");
        // With a page size of 0 both seeks below would land on offset 0, and the write would hit
        // the database header instead of a Notes page.
        ASSERT_GT(info.pageSize, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages count from 1: root page 5 with 4096-byte pages starts at byte 16384. Page 1 is the
        // root of sqlite_master, so the file header never gets in the way here.
        ASSERT_TRUE(f.seek(qint64(info.rootPage - 1) * info.pageSize));
        // An interior page's header is 12 bytes: the type in byte 0 and the right-most child's
        // page number, big-endian, in bytes 8 to 11.
        const QByteArray root = f.read(12);
        ASSERT_EQ(quint8(root.at(0)), 0x05) << "Notes spans several pages";
        const quint32 leaf = qFromBigEndian<quint32>(root.constData() + 8); // the right-most child
        ASSERT_TRUE(f.seek(qint64(leaf - 1) * info.pageSize));
        // Eight bytes are the whole header of a leaf page, and 0x77 is no valid page type. The
        // cells and the file's length stay as they were.
        f.write(QByteArray(8, char(0x77)));
    }

    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    TDM dm;
    InterfaceTexts texts;
    // Built from dm and texts, so it is declared after them and destroyed before them.
    DatabaseSession session{dm, texts};
};

TEST_F(FileCheckTest, FilesThatAreNotOursAreRefusedWithTheReasonAndLeftByteForByte)
{
    const QString folder = home.userFolder();
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        QString reason;
    };
    // 200 lines of 76 bytes make 15,200 bytes, so this text is refused for its content and not for
    // being short. The case below captures it by reference.
    QByteArray longText;
    for (int i = 0; i < 200; ++i)
        longText += "A line of a letter that is long enough to fill several pages of a database.\n";
    // The cases run from no database at all to nearly ours. The explicit lengths keep zero bytes
    // that a plain literal would drop: the SQLite signature is 16 bytes with its closing zero, and
    // 16 + 40 = 56 bytes is still short of the 100-byte header.
    const Case cases[] = {
        {"one byte", [](const QString &p) { writeFile(p, "x"); }, QStringLiteral("it is not a database")},
        {"a letter", [](const QString &p) { writeFile(p, "Dear diary,\nnot a database at all.\n"); },
         QStringLiteral("it is not a database")},
        {"a long text", [&](const QString &p) { writeFile(p, longText); }, QStringLiteral("it is not a database")},
        {"a picture", [](const QString &p) { writeFile(p, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(600, '\0')); },
         QStringLiteral("it is not a database")},
        {"a header cut short", [](const QString &p) { writeFile(p, QByteArray("SQLite format 3\0", 16) + QByteArray(40, '\1')); },
         QStringLiteral("it is not a database")},
        {"an empty SQLite file of another program",
         [](const QString &p) { foreignDatabase(p, "PRAGMA user_version = 7; CREATE TABLE t (x)"); },
         QStringLiteral("it is not a Korvel Pad database (it has no Items table)")},
        {"another program's Items table, write-ahead logged",
         [](const QString &p) {
             // WAL mode is recorded in the file and outlasts this connection, so merely reading
             // such a file can make SQLite create side files. Many columns are absent, but the
             // reason names just Password.
             foreignDatabase(p, "PRAGMA journal_mode = WAL; CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT);"
                                "INSERT INTO Items (Name) VALUES ('spanner')");
         },
         QStringLiteral("it is not a Korvel Pad database (its Items table has no column Password)")},
        {"ours with tables missing",
         [](const QString &p) {
             foreignDatabase(p, "CREATE TABLE Items (ID INTEGER PRIMARY KEY, Password, Title, CreationDate, "
                                "ModificationDate, Comment, Mode, State, Flags, FileName, File, OwnerID, LinkID);"
                                "CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Memo, OwnerID)");
         },
         QStringLiteral("it is not a Korvel Pad database (the tables Contacts, Alarms, Links are missing)")},
        {"an Items table without a column of the layout",
         [](const QString &p) {
             // Contacts, Alarms and Links are missing here too, yet the reason names the column: a
             // gap in Items is reported ahead of missing tables.
             foreignDatabase(p, "CREATE TABLE Items (ID INTEGER PRIMARY KEY, Password, Title, CreationDate, "
                                "ModificationDate, Comment, Mode, State, Flags, File, OwnerID, LinkID)");
         },
         QStringLiteral("it is not a Korvel Pad database (its Items table has no column FileName)")},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("case%1.mdb").arg(++n);
        const QString path = folder + name;
        c.make(path);
        // Taken once for both kinds of access, so the read-only pass also compares with the file
        // as it was first made.
        const FileState before = fileState(path);
        for (const engine::Access access : {engine::Access::ReadWrite, engine::Access::ReadOnly}) {
            prompts.messages.clear();
            session.OpenDatabase(name, access);
            EXPECT_FALSE(session.DatabaseOpen()) << c.name;
            EXPECT_FALSE(dm.Connection.isOpen()) << c.name;
            // ASSERT, because the next check indexes the first message.
            ASSERT_EQ(prompts.messages.size(), 1) << c.name;
            // Just the first line is compared, as a message may go on with a hint about where a
            // bare name is looked for. The two-argument arg() fills both places at once, so a
            // percent sign in the path is not taken for a placeholder.
            EXPECT_EQ(prompts.messages[0].text.section(QLatin1Char('\n'), 0, 0),
                      QStringLiteral("Cannot connect to \"%1\": %2.").arg(path, c.reason))
                << c.name;
            EXPECT_EQ(fileState(path), before) << c.name << ": left as it was";
        }
    }
}

TEST_F(FileCheckTest, TheMessageSaysWhyAndForABareNameWhereItLooked)
{
    const QString folder = home.userFolder();
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    // Makes a folder with a database's name and, on the way, its parent, so that the missing file
    // below is missing from a folder that exists.
    QDir().mkpath(elsewhere + QStringLiteral("/folder.mdb"));
    struct Case {
        QString path;
        QString text;
    };
    // The bare name alone gets the second sentence. One arg() fills both of its %1 places.
    const Case cases[] = {
        {QStringLiteral("missing.mdb"),
         QStringLiteral("Cannot connect to \"%1missing.mdb\": there is no such file.\n"
                        "A database named without a folder is looked for in \"%1\" (one named on the "
                        "command line, in the current folder first).")
             .arg(folder)},
        {elsewhere + QStringLiteral("/missing.mdb"),
         QStringLiteral("Cannot connect to \"%1/missing.mdb\": there is no such file.").arg(elsewhere)},
        {elsewhere + QStringLiteral("/folder.mdb"),
         QStringLiteral("Cannot connect to \"%1/folder.mdb\": it is a folder or a device, not a file.")
             .arg(elsewhere)},
    };
    for (const Case &c : cases) {
        prompts.messages.clear();
        session.OpenDatabase(c.path);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].text, c.text);
    }
    // SQLite can create a file on opening it, so this shows that the refused open left none
    // behind.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("missing.mdb")));
}

TEST_F(FileCheckTest, ADamagedFileOpensButIsRefusedBeforeABulkWrite)
{
    const QString path = ourFileWithNotes(QStringLiteral("notes.mdb"));
    {
        // The block ends this connection before the bytes change beneath it, and the clean result
        // ties the later finding to damageNotes.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        EXPECT_TRUE(engine::quickCheck(c).isEmpty()) << "sound before";
    }
    damageNotes(path);
    const FileState before = fileState(path);

    session.OpenDatabase(QStringLiteral("notes.mdb"));
    ASSERT_TRUE(session.DatabaseOpen()) << "the tree's pages are sound";
    // The same connection that opened without complaint reports the damage once the whole file is
    // checked.
    EXPECT_FALSE(engine::quickCheck(dm.Connection).isEmpty());
    // Caught by hand because the problem and the message are examined too; EXPECT_THROW would
    // check the type alone.
    try {
        session.checkBeforeBulkWrite();
        ADD_FAILURE() << "a damaged file passed the check";
    } catch (const engine::FileRefused &e) {
        EXPECT_EQ(e.problem(), engine::FileProblem::Damaged);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write into \"%1\": the file is damaged: ").arg(path)))
            << e.message().toStdString();
    }
    // Closed before comparing, so that anything written on closing would show as well.
    session.CloseDatabase();
    EXPECT_EQ(fileState(path), before);
}

TEST_F(FileCheckTest, ADamagedFileOfAnOlderLayoutIsNotConverted)
{
    const QString path = ourFileWithNotes(QStringLiteral("old.mdb"));
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Losing a table and going back to version 0 makes the file pass for an older layout. This
        // goes through SQLite, so it comes before the damage.
        c.execute(QStringLiteral("drop table Plans"));
        c.setUserVersion(0);
    }
    damageNotes(path);
    const FileState before = fileState(path);
    // Counts the calls to the conversion stage; a count of 0 shows that the refusal came before
    // it.
    struct Converting : SessionStages {
        int runs = 0;
        void upgradeOlderLayout(TDM &) override { ++runs; }
    } hooks;
    {
        // Scoped inside the life of hooks, so the subscription ends before the object it refers
        // to.
        const SessionSubscription subscription = session.subscribe(hooks);
        session.OpenDatabase(QStringLiteral("old.mdb"));
    }
    // The same damage let a file of the current layout open in the test before; here the open
    // itself is refused.
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_EQ(hooks.runs, 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("Cannot connect to \"%1\": the file is damaged (").arg(path)))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(fileState(path), before);
}

TEST_F(FileCheckTest, ASoundFileOfOursOpensAndPassesTheCheck)
{
    const QString path = ourFileWithNotes(QStringLiteral("fine.mdb"));
    session.OpenDatabase(path);
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_NO_THROW(session.checkBeforeBulkWrite());
    EXPECT_TRUE(prompts.messages.isEmpty());
    session.CloseDatabase();
    // With no database open the check throws instead of passing silently.
    EXPECT_THROW(session.checkBeforeBulkWrite(), engine::EngineError) << "nothing open";
}

} // namespace
