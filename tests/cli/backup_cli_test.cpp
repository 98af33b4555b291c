// korvelpad-cli backup and restore as cron runs them: the active database of the settings, the
// password from the settings or the environment, and a database another program has open.
#include "core/paths.h"
#include "storage/backup.h"
#include "storage/connection.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Runs the backup and restore commands on a database that a second connection holds open, then
// reads the results back. File bytes are compared around the first backup to show that the source
// is untouched, and the archives are unpacked with the password each run should have used. The
// steps build on each other: the second backup replaces the first archive, and the restores read
// that one with the environment's password still set. A file that cannot be opened reads as
// "<missing>", so it fails a comparison visibly.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opens the file read-only and returns the titles in ID order, so one comparison checks both the
// content and the number of items.
QStringList titles(const QString &path)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open(engine::Access::ReadOnly);
    engine::Query q(c);
    q.setSql(QStringLiteral("select Title from Items order by ID"));
    q.open();
    QStringList all;
    for (; !q.eof(); q.next())
        all << q.value(0).toString();
    return all;
}

TEST(BackupCli, BacksUpTheActiveDatabaseWithTheSettingsOrTheEnvironmentsPassword)
{
    TempHome home;
    const QString db = home.userFolder() + QStringLiteral("diary.mdb");
    TDM().CreateDatabase(db);
    {
        // The block closes the file, so the settings are on disk before the command starts. The
        // bare name diary.mdb stands for the file in the per-user folder.
        QFile settings(paths::settingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Options]\nBackupPassword=from settings\n[Databases]\nDatabaseCount=1\nDatabase0=diary.mdb\n");
    }
    // Another program has it open for changes, with a row only in its journal yet.
    engine::Connection window;
    window.setConnectionString(connectionStringFor(db));
    window.open();
    window.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                  "values (1, 0, 32768, 0, 0, 'Written last', '', 0)"));
    // Taken after the insert and with the connection still open, so a backup that moved the
    // journal's row into the file would show as a change.
    const QByteArray before = readFile(db);

    const QString archive = home.filePath(QStringLiteral("nightly.zip"));
    const CliResult done = runCli({QStringLiteral("backup"), archive});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_EQ(readFile(db), before) << "the database is only read";
    QByteArray copy;
    ASSERT_EQ(backup::extractFromBytes(readFile(archive), QStringLiteral("from settings"), 1 << 30, &copy).failure,
              backup::RestoreFailure::None);

    // The settings still hold the other password, so this run shows that the environment comes
    // first.
    qputenv("KORVELPAD_BACKUP_PASSWORD", "from the environment");
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit the
    // password.
    const auto unset = qScopeGuard([] { qunsetenv("KORVELPAD_BACKUP_PASSWORD"); });
    ASSERT_EQ(runCli({QStringLiteral("backup"), archive}).status, 0);
    EXPECT_EQ(backup::extractFromBytes(readFile(archive), QStringLiteral("from the environment"), 1 << 30, &copy).failure,
              backup::RestoreFailure::None);
    window.close();

    // Restored into the per-user folder under the archive's name, then beside it.
    const CliResult first = runCli({QStringLiteral("restore"), archive});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    const CliResult second = runCli({QStringLiteral("restore"), archive});
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    // The row was only in the journal when the backups ran; finding it here shows that they
    // carried it along.
    EXPECT_EQ(titles(home.userFolder() + QStringLiteral("nightly.mdb")), QStringList{QStringLiteral("Written last")});
    EXPECT_EQ(titles(home.userFolder() + QStringLiteral("nightly[2].mdb")), QStringList{QStringLiteral("Written last")});

    qputenv("KORVELPAD_BACKUP_PASSWORD", "not it");
    const CliResult wrong = runCli({QStringLiteral("restore"), archive});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains(QLatin1String("password"))) << wrong.err.toStdString();
    // The third copy would have taken this name, so a refused restore leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(home.userFolder() + QStringLiteral("nightly[3].mdb")));
}

} // namespace
