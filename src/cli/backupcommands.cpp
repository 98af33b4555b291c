/*
 * Implements the command line's backup and restore subcommands on top of the storage code. Each
 * run checks its argument count, settles the paths, gets the password from backupPassword and
 * hands over to kp::backup. A failure is written as an error line and returned as Failure, while
 * success prints one line naming both files. addBackupCommands is the way in; both classes are
 * private to this code.
 */
#include "cli/backupcommands.h"

#include "cli/headless.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/userfile.h"
#include "storage/backup.h"

#include <QDir>
#include <QFileInfo>

namespace kp::cli {
namespace {

// The environment's password (for cron, kept out of the settings file) before the setting's.
QString backupPassword(QTextStream &err)
{
    const QByteArray given = qgetenv("KORVELPAD_BACKUP_PASSWORD");
    // A variable set to nothing counts as not given, so the settings are read then. With a value
    // present the settings file is not opened at all.
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    Settings settings;
    settings.read(settingsFile(err));
    return settings.backupPassword;
}

// Opens the database once to check it, closes it, and only then archives the file by its path.
class BackupCommand : public Command {
public:
    QString name() const override { return QStringLiteral("backup"); }
    QString summary() const override
    {
        return QStringLiteral("Writes a compacted copy of the database into a password-protected zip archive.");
    }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addPositionalArgument(QStringLiteral("ARCHIVE"), QStringLiteral("The zip archive to write (replaced when it exists)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        // Throws UsageError unless there is exactly one argument, before any database is opened.
        const QString archive = QFileInfo(positional(args, 1, 1).first()).absoluteFilePath();
        QString database;
        {
            // Looked at as the program opens it (ours, not newer, not damaged), read-only.
            Headless h(io.err);
            if (!h.open(args.value(QStringLiteral("db")), engine::Access::ReadOnly))
                return Failure;
            // The path comes from the session because --db may be empty; it is copied out before
            // closing, as h ends with this block while the backup still needs it.
            database = h.session.openFilePath();
            h.session.CloseDatabase();
        }
        // An empty string means success; any other text is the message to print.
        const QString error = backup::backupToArchive(database, archive, backupPassword(io.err));
        if (!error.isEmpty()) {
            io.error() << error << Qt::endl;
            return Failure;
        }
        io.out << "Backed up " << userfile::displayName(database) << " into " << userfile::displayName(archive) << Qt::endl;
        return Success;
    }
};

// Makes a database file from an archive, at the path given by --to or at one picked by
// backup::restoreTarget.
class RestoreCommand : public Command {
public:
    QString name() const override { return QStringLiteral("restore"); }
    QString summary() const override
    {
        return QStringLiteral("Makes a new database from a backup archive (in the per-user folder unless --to names one).");
    }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption({QStringLiteral("to"),
                     QStringLiteral("The database file to make (a bare name is in the per-user folder); it must not exist."),
                     QStringLiteral("PATH")});
        p.addPositionalArgument(QStringLiteral("ARCHIVE"), QStringLiteral("The backup archive."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString archive = positional(args, 1, 1).first();
        const QString given = args.value(QStringLiteral("to"));
        // As create: a bare name is in the per-user folder, which may not exist yet.
        if (!paths::hasDirectoryPart(given))
            QDir().mkpath(paths::userFolder());
        // A given name is completed before it is made absolute. The other way round, a bare name
        // would be tied to the current directory and not to the per-user folder.
        const QString target = given.isEmpty() ? backup::restoreTarget(archive, paths::userFolder())
                                               : QFileInfo(paths::completeDatabasePath(given)).absoluteFilePath();
        const backup::RestoreResult result = backup::restoreArchive(archive, target, backupPassword(io.err));
        if (result.failure != backup::RestoreFailure::None) {
            io.error() << result.error << Qt::endl;
            return Failure;
        }
        io.out << "Restored " << userfile::displayName(archive) << " to " << userfile::displayName(target) << Qt::endl;
        return Success;
    }
};

} // namespace

// Adds to the end of the list and leaves the commands already there in place; the list owns the
// new ones.
void addBackupCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<BackupCommand>());
    list.push_back(std::make_unique<RestoreCommand>());
}

} // namespace kp::cli
