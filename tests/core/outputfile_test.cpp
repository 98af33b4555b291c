// Files written on the user's word: never one of our databases or their companions, whatever
// spelling or link names them, and never half-written.
#include "core/outputfile.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kp;

namespace {

// Gives each test its own temporary folder holding two files: one that starts like a database and
// one plain report. The folder goes away with the fixture.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = path("Notes.mdb");
        write("Notes.mdb", sqliteHeader() + QByteArray(200, 'x'));
        write("report.pdf", "old report");
    }
    // The explicit length keeps the closing zero byte, which is part of the header; without it
    // QByteArray would stop at that byte and hold 15.
    static QByteArray sqliteHeader() { return QByteArray("SQLite format 3\0", 16); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const QString &file) const
    {
        QFile f(file);
        // The marker tells an absent file from an empty one, which would read as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
    QString database;
};

TEST_F(OutputFileTest, RefusesDatabasesTheirCompanionsAndEveryWayToThem)
{
    // A database in use that has no header yet (as one being created), and its companions.
    write("New.db", "");
    write("Notes.mdb-wal", "wal");
    write("Notes.mdb.lock", "");
    ASSERT_EQ(::symlink(database.toLocal8Bit().constData(), path("link.pdf").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::link(database.toLocal8Bit().constData(), path("hard.pdf").toLocal8Bit().constData()), 0);
    // New.db is empty, so neither its content nor the name newhard.pdf gives this link away; it
    // has to be recognised as the same file on disk.
    ASSERT_EQ(::link(path("New.db").toLocal8Bit().constData(), path("newhard.pdf").toLocal8Bit().constData()), 0);
    // New.db.lock does not exist, so this link dangles, and the refusal must come from the name it
    // points to.
    ASSERT_EQ(::symlink(path("New.db.lock").toLocal8Bit().constData(), path("lock.pdf").toLocal8Bit().constData()), 0);
    // The folder has to exist for the system to resolve the "sub/.." spellings below.
    QDir().mkpath(path("sub"));
    outputfile::addDatabaseInUse(path("New.db"));
    // The text is how the refusal must begin; an empty one means the write must be allowed.
    const struct {
        QString target;
        const char *says;
    } cases[] = {
        {database, "is a database file"},
        {path("sub/../Notes.mdb"), "is a database file"},
        {path("link.pdf"), "is a database file"},
        {path("hard.pdf"), "is a database file"},
        {path("Notes.mdb-wal"), "belongs to the database"},
        {path("Notes.mdb-journal"), "belongs to the database"}, // not there now, SQLite's all the same
        {path("Notes.mdb-shm"), "belongs to the database"},
        {path("Notes.mdb.lock"), "belongs to the database"},
        {path("New.db"), "is the database in use"},
        {path("sub/../New.db"), "is the database in use"},
        {path("newhard.pdf"), "is the database in use"},
        {path("New.db-journal"), "belongs to the database"},
        {path("lock.pdf"), "belongs to the database"},
        {path("report.pdf"), ""},
        {path("fresh.pdf"), ""},
        {path("Notes.pdf"), ""},
    };
    for (const auto &c : cases) {
        const QString why = outputfile::refusal(c.target);
        // Every string starts with the empty string, so allowed targets need their own check that
        // no reason came back.
        EXPECT_TRUE(QString::fromUtf8(c.says).isEmpty() ? why.isEmpty() : why.startsWith(QString::fromUtf8(c.says)))
            << c.target.toStdString() << ": " << why.toStdString();
        // For a target that is not there, such as Notes.mdb-journal, this holds the missing
        // marker, so the comparison after the write also proves that a refused write creates no
        // file.
        const QByteArray before = bytes(c.target);
        QString error;
        const bool written = outputfile::write(c.target, QByteArray("new"), &error);
        EXPECT_EQ(written, why.isEmpty()) << c.target.toStdString();
        EXPECT_EQ(bytes(c.target), written ? QByteArray("new") : before) << c.target.toStdString();
        if (!written) {
            EXPECT_TRUE(error.contains(QStringLiteral("nothing was written"))) << error.toStdString();
        }
    }
    // Only the registration protected New.db: it has no header, so once removed from the list it
    // may be overwritten like any other file.
    outputfile::removeDatabaseInUse(path("New.db"));
    EXPECT_TRUE(outputfile::refusal(path("New.db")).isEmpty()) << "closed, it is a plain empty file";
    // A database given by the caller counts as in use.
    EXPECT_EQ(outputfile::refusal(path("New.db"), {path("New.db")}), QStringLiteral("is the database in use"));
}

TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileWhole)
{
    QString error;
    // The callback writes ten bytes before it reports failure, so the old report survives only if
    // the output goes to the target's place after the callback succeeds. The reason it sets must
    // reach the caller's error text.
    EXPECT_FALSE(outputfile::write(
        path("report.pdf"),
        [](QIODevice &device, QString &why) {
            device.write("half a rep");
            why = QStringLiteral("the painter gave up");
            return false;
        },
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("the painter gave up"))) << error.toStdString();
    EXPECT_EQ(bytes(path("report.pdf")), QByteArray("old report"));
    // The two are Notes.mdb and report.pdf from SetUp, so a file added there changes this count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    // A missing parent folder makes the write fail with a message.
    EXPECT_FALSE(outputfile::write(path("no/such/folder/x.pdf"), QByteArray("x"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write"))) << error.toStdString();
}

} // namespace
