// Backup and restore from the File menu: the database is closed for the backup and opened again;
// a restored archive becomes a new database, the list's last and active entry; what is no backup
// of ours, or not for this password, is told and changes nothing.
#include "app/ui/mainform.h"
#include "appfixture.h"
#include "core/inifile.h"
#include "storage/backup.h"
#include "storage/session.h"
#include "testsupport.h"
#include "tree/workspace.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Each test queues its answers in prompts before it triggers the action, because the dialogs ask
// for them while trigger() runs. The outcome is checked as soon as trigger() returns, with no
// waiting.
class BackupWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        database = createActiveDatabase(QStringLiteral("home.mdb"));
        // The row goes in through a connection of its own, which is closed again before any test
        // shows the window.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(database));
        c.open();
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 32768, 0, 0, 'Kept folder', '', 0)"));
        c.close();
    }
    bool treeShows(const QString &title) const
    {
        bool found = false;
        // The walk has no early end, so the result is or-ed in; a plain assignment would let a
        // later node with another title undo a match.
        form->workspace().state().tree().forEach([&](TreeNode *n) { found = found || n->record->Title == title; });
        return found;
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives a marker text, so a failed read is not mistaken for
        // an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Without any message this gives an empty string, so a comparison fails with readable output
    // where last() on an empty list would be invalid.
    QString lastMessage() const { return prompts.messages.isEmpty() ? QString() : prompts.messages.last().text; }

    QString database;
};

TEST_F(BackupWindowTest, BackupClosesWritesTheArchiveAndOpensTheDatabaseAgain)
{
    showForm();
    ASSERT_TRUE(form->BackupAction->isEnabled());
    const QString archive = home.filePath(QStringLiteral("nightly.zip"));
    prompts.chooseFile(home.filePath(QStringLiteral("nightly"))); // the extension is added
    form->BackupAction->trigger();
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    // The proposed name is the database's own, home.mdb with its extension exchanged for zip.
    EXPECT_EQ(prompts.fileDialogs.last().value(1), QStringLiteral("home.zip")); // the name proposed
    EXPECT_EQ(lastMessage(), QStringLiteral("The backup is complete."));
    // Extracting the archive again shows that it is complete and opens with this password, which
    // the file's mere existence would not.
    QByteArray copy;
    ASSERT_EQ(backup::extractFromBytes(readFile(archive), QStringLiteral("QORLUMBEX"), 1 << 30, &copy).failure,
              backup::RestoreFailure::None);
    // That the database is open, is the same file and shows its row again are separate checks: a
    // reopened session with an empty tree would pass the first two.
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), database);
    EXPECT_TRUE(treeShows(QStringLiteral("Kept folder")));

    // Over an existing archive only when the user says so.
    const QByteArray before = readFile(archive);
    // This time the name already has its extension and the file exists from the first half, so the
    // No queued next answers the question about replacing it.
    prompts.chooseFile(archive);
    prompts.answer(No);
    form->BackupAction->trigger();
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(form->session().DatabaseOpen());
}

TEST_F(BackupWindowTest, RestoreMakesANewActiveDatabaseFromTheArchive)
{
    showForm();
    // The extension is in capitals on purpose: it must still be cut off, so that Family.ZIP
    // becomes Family.mdb.
    const QString archive = home.filePath(QStringLiteral("Family.ZIP"));
    // backupToArchive returns the error's text, so an empty string means success.
    ASSERT_EQ(backup::backupToArchive(database, archive, QStringLiteral("QORLUMBEX")), QString());
    // The open database changes meanwhile; the restored one is the archive's.
    selectItem(QStringLiteral("Kept folder"));
    // Renaming after the archive was made sets the two databases apart: finding the old title
    // later proves that the tree comes from the archive and not from home.mdb.
    ASSERT_TRUE(form->workspace().rename(form->workspace().state().tree().current(), QStringLiteral("Renamed")));
    prompts.chooseFile(archive);
    form->RestoreAction->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("The restore is complete."));
    const QString target = home.userFolder() + QStringLiteral("Family.mdb");
    ASSERT_TRUE(QFileInfo::exists(target));
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), target);
    EXPECT_TRUE(treeShows(QStringLiteral("Kept folder")));
    const IniFile stored = settingsNow();
    // Entries count from zero: home.mdb stays Database0, the restored file becomes Database1, so
    // the count is 2 and the active index 1.
    EXPECT_EQ(stored.readInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount")), 2);
    EXPECT_EQ(stored.readInteger(QStringLiteral("Databases"), QStringLiteral("ActiveDatabase")), 1);
    EXPECT_EQ(stored.readString(QStringLiteral("Databases"), QStringLiteral("Database1")), target);
    // The list in memory has to agree with the one just read from the settings.
    EXPECT_EQ(form->databaseList().paths.last(), target);

    // Again: beside it, as Family[2].mdb.
    prompts.chooseFile(archive);
    // Family.mdb exists now and is the open database, so a second restore may not write over it
    // and takes the next free name.
    form->RestoreAction->trigger();
    EXPECT_EQ(form->session().openFilePath(), home.userFolder() + QStringLiteral("Family[2].mdb"));
}

TEST_F(BackupWindowTest, WhatCannotBeRestoredIsToldAndTheOpenDatabaseStays)
{
    // The settings name a password other than the one the second archive below is made with, and
    // are written before showForm().
    writeSettings("[Options]\nShowTipsOnStartup=0\nBackupPassword=another\n[Databases]\nDatabaseCount=1\n"
                  "Database0=home.mdb\nActiveDatabase=0\n");
    showForm();
    // Taken after showForm(), so that anything written while the window starts does not count as a
    // change made by the failed restores.
    const QByteArray settingsBefore = settingsBytes();
    const QString text = home.filePath(QStringLiteral("notes.zip"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no archive");
    // Closing writes the buffered bytes out, so the restore finds the text and not an empty file.
    f.close();
    prompts.chooseFile(text);
    form->RestoreAction->trigger();
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().text, QStringLiteral("ZIP-ERR"));
    EXPECT_EQ(prompts.messages.last().caption, QString());

    const QString archive = home.filePath(QStringLiteral("home.zip"));
    ASSERT_EQ(backup::backupToArchive(database, archive, QStringLiteral("QORLUMBEX")), QString());
    prompts.chooseFile(archive);
    form->RestoreAction->trigger();
    // This archive is sound and only its password differs, so the message has to name the password
    // as the reason.
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Cannot restore database!"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(QLatin1String("password"))) << lastMessage().toStdString();

    EXPECT_FALSE(QFileInfo::exists(home.userFolder() + QStringLiteral("notes.mdb")));
    // home.mdb is taken already, so a restore of home.zip that went through would have made
    // home[2].mdb; that is the name to look for.
    EXPECT_FALSE(QFileInfo::exists(home.userFolder() + QStringLiteral("home[2].mdb")));
    // Comparing the bytes covers the database list, its count and the active entry at once.
    EXPECT_EQ(settingsBytes(), settingsBefore);
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), database);
}

} // namespace
