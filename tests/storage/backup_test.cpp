// Backup archives: the name rules, a round trip that other zip programs read and write, and
// every archive that is not ours, or not for this password, refused without a file made.
#include "core/outputfile.h"
#include "storage/backup.h"
#include "storage/connection.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zip.h>

using namespace kp;
using namespace kp::backup;

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so that a comparison
// tells it from an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// WriteOnly empties an existing file first. The bytes are all handed over once the function
// returns, when f closes the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// An archive written by libzip itself, entries as given (name -> data), optionally encrypted.
void writeZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries, const char *password = nullptr)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    std::vector<QByteArray> keep; // the buffers live until zip_close
    for (const auto &[name, data] : entries) {
        keep.push_back(data);
        // The last argument, 0, leaves the buffer with the caller: libzip does not free it and
        // reads it in zip_close. keep may grow and move its elements, but the bytes they point to
        // stay where they are.
        zip_source_t *s = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = zip_file_add(z, name.constData(), s, 0);
        ASSERT_GE(i, 0);
        if (password) {
            ASSERT_EQ(zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_TRAD_PKWARE, password), 0);
        }
    }
    ASSERT_EQ(zip_close(z), 0);
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = home.filePath(QStringLiteral("home.mdb"));
        TDM().CreateDatabase(database);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(database));
        c.open();
        // ID and Flags both get i. The check mark in the titles makes a round trip show whether
        // text beyond Latin-1 survives.
        for (int i = 1; i <= 50; ++i)
            c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                     "values (?, 0, 32768, 0, ?, ?, '', 0)"),
                      {i, i, QStringLiteral("Folder %1 ✓").arg(i)});
        // Rows deleted leave free pages for the compaction to drop.
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1, 0, ?)"), {QByteArray(200000, 'x')});
        c.execute(QStringLiteral("delete from Notes"));
        // Leaves folders 1 to 40, the 40 titles the tests count.
        c.execute(QStringLiteral("delete from Items where ID > 40"));
        c.close();
        // Only a name: the file must not exist yet, since a restore refuses a target that does.
        restored = home.filePath(QStringLiteral("restored.mdb"));
    }
    static QStringList titles(const QString &path)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        // Opened read-only, because tests compare the file's bytes and names around such reads;
        // the order by ID makes the lists of two files comparable.
        c.open(engine::Access::ReadOnly);
        engine::Query q(c);
        q.setSql(QStringLiteral("select Title from Items order by ID"));
        q.open();
        QStringList all;
        for (; !q.eof(); q.next())
            all << q.value(0).toString();
        return all;
    }
    // Nothing but the files named is in the folder (no target, no half-written leftovers).
    void expectFolderHolds(QStringList names) const
    {
        // Hidden files are listed too, so a temporary file with a leading dot would show. Both
        // lists are sorted the same way, as QDir's order can differ from QStringList's.
        QStringList present = QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        present.sort();
        names.sort();
        EXPECT_EQ(present, names);
    }

    test::TempHome home;
    QString database, restored;
    // The calls of writeZip spell the same password out. Change them together, or a refusal for
    // the wrong password would take the place of the one under test.
    const QString password = QStringLiteral("QORLUMBEX");
};

TEST(BackupNames, ArchiveEntryAndTargetNamesFollowTheRules)
{
    // Only one ending .mdb is dropped, in capitals or not: "x.mdb.mdb" gives "x.mdb.zip", while
    // "notes.data" keeps its ending. The dot in the folder "/a.b/" plays no part.
    const struct {
        const char *database, *archive;
    } proposals[] = {
        {"/data/home.mdb", "home.zip"}, {"/data/work.MDB", "work.zip"}, {"notes.data", "notes.data.zip"},
        {"/a.b/plain", "plain.zip"},    {"x.mdb.mdb", "x.mdb.zip"},
    };
    for (const auto &p : proposals)
        EXPECT_EQ(proposedArchiveName(QLatin1String(p.database)), QLatin1String(p.archive)) << p.database;

    // The end of the name decides, with its dot and in either case. Folders before it are allowed,
    // while a slash at the end marks a folder and no file.
    const struct {
        const char *name;
        bool database;
    } entries[] = {
        {"home.mdb", true}, {"HOME.MdB", true}, {"folder/home.mdb", true}, {"notes.txt", false},
        {"mdb", false},     {"home.mdb/", false}, {"home.mdbx", false},
    };
    for (const auto &e : entries)
        EXPECT_EQ(isDatabaseEntryName(QLatin1String(e.name)), e.database) << e.name;

    test::TempHome home;
    const QString folder = home.path() + QLatin1Char('/');
    EXPECT_EQ(restoreTarget(QStringLiteral("/x/family.ZIP"), folder), folder + QStringLiteral("family.mdb"));
    EXPECT_EQ(restoreTarget(QStringLiteral("/x/archive"), folder), folder + QStringLiteral("archive.mdb"));
    // With "backup.mdb" and "backup[2].mdb" taken, the numbering, which starts at 2, goes on to 3.
    writeFile(folder + QStringLiteral("backup.mdb"), "x");
    writeFile(folder + QStringLiteral("backup[2].mdb"), "x");
    EXPECT_EQ(restoreTarget(QStringLiteral("/x/backup.zip"), folder), folder + QStringLiteral("backup[3].mdb"));
}

TEST_F(BackupTest, ARoundTripKeepsEveryRowAndLeavesTheDatabaseAsItWas)
{
    const QByteArray before = readFile(database);
    const QString archive = home.filePath(QStringLiteral("home.zip"));
    // An empty text means success; anything else says what went wrong.
    ASSERT_EQ(backupToArchive(database, archive, password), QString());
    EXPECT_EQ(readFile(database), before);

    // One entry, named by the database's file name, encrypted.
    QByteArray copy;
    const RestoreResult inMemory = extractFromBytes(readFile(archive), password, 1 << 30, &copy);
    ASSERT_EQ(inMemory.failure, RestoreFailure::None) << inMemory.error.toStdString();
    EXPECT_EQ(inMemory.entryName, QStringLiteral("home.mdb"));
    // An SQLite file opens with these characters, so what comes out is the database itself.
    EXPECT_TRUE(copy.startsWith("SQLite format 3"));
    EXPECT_LT(copy.size(), QFileInfo(database).size()) << "the copy is compacted";

    const RestoreResult result = restoreArchive(archive, restored, password);
    ASSERT_EQ(result.failure, RestoreFailure::None) << result.error.toStdString();
    EXPECT_EQ(titles(restored), titles(database));
    // Two empty lists would be equal too; the count rules that out.
    EXPECT_EQ(titles(restored).size(), 40);
    expectFolderHolds({QStringLiteral("home.mdb"), QStringLiteral("home.zip"), QStringLiteral("restored.mdb")});

    // Backing up again replaces the archive.
    ASSERT_EQ(backupToArchive(database, archive, QStringLiteral("other")), QString());
    // The first password must fail now; had the old archive been kept, it would still open.
    EXPECT_EQ(extractFromBytes(readFile(archive), password, 1 << 30, &copy).failure, RestoreFailure::WrongPassword);
}

TEST_F(BackupTest, InfoZipReadsOurArchivesAndWritesOnesWeRestore)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (zip.isEmpty() || unzip.isEmpty())
        GTEST_SKIP() << "Info-ZIP's zip and unzip are not installed";
    const QString archive = home.filePath(QStringLiteral("home.zip"));
    ASSERT_EQ(backupToArchive(database, archive, password), QString());
    QProcess p;
    // -p writes the entry to standard output, which QProcess keeps apart from the error output, so
    // what is saved below is the database's bytes alone.
    p.start(unzip, {QStringLiteral("-P"), password, QStringLiteral("-p"), archive, QStringLiteral("home.mdb")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString extracted = home.filePath(QStringLiteral("extracted.mdb"));
    writeFile(extracted, p.readAllStandardOutput());
    EXPECT_EQ(titles(extracted), titles(database));

    // An archive zip -P made of the closed database restores.
    const QString theirs = home.filePath(QStringLiteral("theirs.zip"));
    // Run inside the folder, zip stores the entry under the bare name "home.mdb".
    p.setWorkingDirectory(home.path());
    p.start(zip, {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("s3cret"), theirs, QStringLiteral("home.mdb")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    // The same target is used again with the right password below, and a file left over from this
    // attempt would make that restore fail.
    EXPECT_EQ(restoreArchive(theirs, restored, QStringLiteral("wrong")).failure, RestoreFailure::WrongPassword);
    EXPECT_FALSE(QFileInfo::exists(restored));
    const RestoreResult result = restoreArchive(theirs, restored, QStringLiteral("s3cret"));
    ASSERT_EQ(result.failure, RestoreFailure::None) << result.error.toStdString();
    EXPECT_EQ(titles(restored), titles(database));
}

TEST_F(BackupTest, EveryWrongPasswordIsToldAndMakesNoFile)
{
    const QString archive = home.filePath(QStringLiteral("home.zip"));
    ASSERT_EQ(backupToArchive(database, archive, password), QString());
    // The password's check byte lets about one wrong password in 256 through; the data of
    // those fails later, and still nothing is made.
    int passedTheCheckByte = 0;
    // At one in 256, 600 tries let about 2.3 wrong passwords past the check byte on average (600 /
    // 256).
    for (int i = 0; i < 600; ++i) {
        const QString wrong = QStringLiteral("wrong%1").arg(i);
        QByteArray data;
        const RestoreResult r = extractFromBytes(readFile(archive), wrong, 1 << 30, &data);
        ASSERT_EQ(r.failure, RestoreFailure::WrongPassword) << wrong.toStdString();
        // The error's text tells how far a try came: a checksum or decompression error means that
        // the check byte had let it pass. "ompress" fits the word with a large or a small c.
        passedTheCheckByte += r.error.contains(QLatin1String("CRC")) || r.error.contains(QLatin1String("ompress"))
            || r.error.contains(QLatin1String("Zlib"));
    }
    EXPECT_GT(passedTheCheckByte, 0) << "no wrong password got past the check byte: the later check went untried";
    const RestoreResult r = restoreArchive(archive, restored, QStringLiteral("wrong"));
    EXPECT_EQ(r.failure, RestoreFailure::WrongPassword);
    EXPECT_TRUE(r.error.contains(QLatin1String("password"))) << r.error.toStdString();
    expectFolderHolds({QStringLiteral("home.mdb"), QStringLiteral("home.zip")});
}

TEST_F(BackupTest, WhatIsNoBackupArchiveIsRefusedAndNothingIsWritten)
{
    // A real database goes into both entries of "two.zip", so the number of entries is the reason
    // for the refusal, not what they hold.
    const QByteArray db = readFile(database);
    const struct {
        const char *file;
        QList<QPair<QByteArray, QByteArray>> entries;
        RestoreFailure failure;
    } archives[] = {
        {"two.zip", {{"a.mdb", db}, {"b.mdb", db}}, RestoreFailure::NotABackup},
        {"text.zip", {{"notes.txt", "hello"}}, RestoreFailure::NotABackup},
        {"empty.zip", {}, RestoreFailure::NotABackup},
        // Named as a database, holding something else: refused once extracted, before it is
        // named as the target.
        {"fake.zip", {{"home.mdb", "not a database at all"}}, RestoreFailure::Failed},
    };
    for (const auto &a : archives) {
        const QString path = home.filePath(QLatin1String(a.file));
        // The archive without entries is written by hand, since libzip leaves no file for one. It
        // is the end record alone: 4 bytes of signature and 18 zeros, 22 in all.
        if (a.entries.isEmpty())
            writeFile(path, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        else
            writeZip(path, a.entries, "QORLUMBEX");
        EXPECT_EQ(restoreArchive(path, restored, password).failure, a.failure) << a.file;
        EXPECT_FALSE(QFileInfo::exists(restored)) << a.file;
        QFile::remove(path);
    }
    const QString notZip = home.filePath(QStringLiteral("plain.zip"));
    writeFile(notZip, "just text");
    EXPECT_EQ(restoreArchive(notZip, restored, password).failure, RestoreFailure::NotABackup);
    // What cannot be read at all counts as Failed; NotABackup is for a file that was read and
    // turned out to be something else.
    EXPECT_EQ(restoreArchive(home.path(), restored, password).failure, RestoreFailure::Failed); // a folder
    EXPECT_EQ(restoreArchive(home.filePath(QStringLiteral("none.zip")), restored, password).failure, RestoreFailure::Failed);
    QFile::remove(notZip);
    expectFolderHolds({QStringLiteral("home.mdb")});
}

TEST_F(BackupTest, AnEntryNameNeverChoosesWhereTheDatabaseGoes)
{
    // Two levels down, so that "../evil.mdb" would land in "deep" and "../../evil.mdb" in the home
    // folder, where the checks below look for them.
    const QString inner = home.filePath(QStringLiteral("deep/er"));
    QDir().mkpath(inner);
    const QString target = inner + QStringLiteral("/target.mdb");
    const QString backupCopy = home.filePath(QStringLiteral("copy.zip"));
    ASSERT_EQ(backupToArchive(database, backupCopy, password), QString());
    QByteArray data;
    ASSERT_EQ(extractFromBytes(readFile(backupCopy), password, 1 << 30, &data).failure, RestoreFailure::None);
    for (const char *name : {"../../evil.mdb", "/tmp/evil.mdb", "../evil.mdb"}) {
        const QString archive = home.filePath(QStringLiteral("evil.zip"));
        writeZip(archive, {{name, data}}, "QORLUMBEX");
        const RestoreResult r = restoreArchive(archive, target, password);
        // The entry's name is not refused but disregarded: the restore succeeds and goes to the
        // target given.
        ASSERT_EQ(r.failure, RestoreFailure::None) << name << ": " << r.error.toStdString();
        EXPECT_EQ(titles(target).size(), 40);
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("evil.mdb")))) << name;
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("deep/evil.mdb")))) << name;
        // Removed before the next name is tried, since a target that exists is refused.
        ASSERT_TRUE(QFile::remove(target));
    }
    // A target that exists is never written over.
    writeFile(target, "mine");
    EXPECT_EQ(restoreArchive(backupCopy, target, password).failure, RestoreFailure::Failed);
    EXPECT_EQ(readFile(target), QByteArray("mine"));
}

TEST_F(BackupTest, ABackupNeverWritesOverADatabaseAndReportsWhatFailed)
{
    const QByteArray before = readFile(database);
    // The source is a good database here and in the next call, so it is the target that is
    // refused. The bytes are compared as well, because an error could also be reported after the
    // file was already changed.
    EXPECT_FALSE(backupToArchive(database, database, password).isEmpty());
    EXPECT_EQ(readFile(database), before);
    const QString other = home.filePath(QStringLiteral("other.mdb"));
    TDM().CreateDatabase(other);
    const QByteArray otherBefore = readFile(other);
    EXPECT_FALSE(backupToArchive(database, other, password).isEmpty());
    EXPECT_EQ(readFile(other), otherBefore);

    EXPECT_FALSE(backupToArchive(home.filePath(QStringLiteral("none.mdb")), home.filePath(QStringLiteral("n.zip")), password).isEmpty());
    EXPECT_FALSE(backupToArchive(database, home.filePath(QStringLiteral("no/such/folder/a.zip")), password).isEmpty());
    const QString text = home.filePath(QStringLiteral("text.mdb"));
    writeFile(text, "no database");
    EXPECT_FALSE(backupToArchive(text, home.filePath(QStringLiteral("t.zip")), password).isEmpty());
    // Neither an archive nor "none.mdb" may appear; SQLite can create a missing file when it is
    // opened for writing.
    expectFolderHolds({QStringLiteral("home.mdb"), QStringLiteral("other.mdb"), QStringLiteral("text.mdb")});
}

} // namespace
