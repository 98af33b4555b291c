#include "storage/compaction.h"

#include "storage/connection.h"
#include "storage/datamodule.h"
#include "storage/filecheck.h"
#include "storage/session.h"
#include "storage/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kp {
namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void vacuumInto(engine::Connection &source, const QString &target)
{
    // VACUUM INTO takes an empty file; the name is bound, never pasted into the statement.
    engine::Statement s(source.handle(), QStringLiteral("VACUUM INTO ?1"),
                        QStringLiteral("Cannot write the compacted copy \"%1\"").arg(target));
    s.bind(1, target);
    s.run();
}

// The copy must be on the disk before its name replaces the file's.
void syncFile(const QString &path, const QString &what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw Error(what + QStringLiteral(": ") + systemError(error));
    }
    ::close(fd);
}

void checkCopy(const QString &path, const FileInventory &expected)
{
    const QString what = QStringLiteral("The compacted copy \"%1\" failed its check").arg(path);
    engine::Connection copy;
    copy.setConnectionString(connectionStringFor(path));
    try {
        copy.open(engine::Access::ReadOnly);
    } catch (const engine::EngineError &e) {
        throw Error(what + QStringLiteral(": ") + e.message());
    }
    // The whole file is read once: mapped, its pages are not copied into the page cache.
    engine::Statement::run(copy.handle(), QStringLiteral("PRAGMA mmap_size = 1073741824"), what);
    QStringList problems;
    {
        engine::Statement s(copy.handle(), QStringLiteral("PRAGMA integrity_check(5)"), what);
        while (s.step())
            if (s.text(0) != QLatin1String("ok"))
                problems << s.text(0);
    }
    if (!problems.isEmpty())
        throw Error(what + QStringLiteral(": ") + problems.join(QStringLiteral("; ")));
    const FileInventory found = inventoryOf(copy);
    if (found.objects != expected.objects)
        throw Error(what + QStringLiteral(": its tables differ from the database's"));
    if (found.rowCounts != expected.rowCounts)
        throw Error(what + QStringLiteral(": its row counts differ from the database's"));
}

void renameOver(const QString &copy, const QString &file)
{
    // rename(2) replaces the name in one step: the old file stays whole until the new one is
    // in its place.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) != 0)
        throw Error(QStringLiteral("Cannot put the compacted copy in place of \"%1\": %2").arg(file, systemError(errno)));
    // The new name on the disk too (a failure here loses nothing: the name is already new).
    const int dir = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

qint64 sizeOf(const QString &path) { return QFileInfo(path).size(); }

} // namespace

FileInventory inventoryOf(engine::Connection &connection)
{
    const QString what = QStringLiteral("Cannot list what \"%1\" holds").arg(connection.dataSource());
    FileInventory inventory;
    QStringList tables;
    {
        engine::Statement s(connection.handle(),
                            QStringLiteral("SELECT type, name, coalesce(sql, '') LIKE 'CREATE VIRTUAL%' "
                                           "FROM sqlite_master ORDER BY name, type"),
                            what);
        while (s.step()) {
            inventory.objects << s.text(0) + QLatin1Char(' ') + s.text(1);
            // A virtual table's rows are those of its own tables, counted as they are.
            if (s.text(0) == QLatin1String("table") && s.integer(2) == 0)
                tables << s.text(1);
        }
    }
    for (const QString &table : std::as_const(tables)) {
        engine::Statement s(connection.handle(),
                            QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\""))),
                            what);
        s.step();
        inventory.rowCounts << table + QLatin1Char(' ') + QString::number(s.integer(0));
    }
    return inventory;
}

CompactionSteps CompactionSteps::standard() { return {&vacuumInto, &checkCopy, &renameOver}; }

CompactionSizes compactDatabaseFile(const QString &path, const CompactionSteps &steps)
{
    // The file a link leads to is the one replaced; the link stays a link.
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    CompactionSizes sizes;
    sizes.before = sizeOf(file);

    // Beside the file, so the rename never crosses file systems.
    QTemporaryFile temporary(file + QStringLiteral(".XXXXXX.compacting"));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        throw Error(QStringLiteral("Cannot make a temporary file beside \"%1\": %2").arg(file, temporary.errorString()));
    const QString copyPath = temporary.fileName();
    temporary.close();
    bool replaced = false;
    struct Cleanup {
        const QString &path;
        const bool &replaced;
        ~Cleanup()
        {
            if (!replaced)
                QFile::remove(path);
        }
    } cleanup{copyPath, replaced};

    FileInventory expected;
    {
        engine::Connection source;
        source.setConnectionString(connectionStringFor(file));
        source.open(engine::Access::ReadWrite, schema::requireOurLayout);
        engine::Statement::run(source.handle(), QStringLiteral("PRAGMA mmap_size = 1073741824"),
                               QStringLiteral("Cannot read \"%1\"").arg(file));
        engine::requireSound(source); // a damaged file is not rewritten
        expected = inventoryOf(source);
        steps.copy(source, copyPath);
        source.close();
    }
    // A journal with content beside the file belongs to the old file: another program still
    // reads it and kept the journal from being folded in. The new file must not meet it.
    if (sizeOf(file + QStringLiteral("-wal")) > 0)
        throw Error(QStringLiteral("\"%1\" is being read by another program; close it there and try again").arg(file));
    syncFile(copyPath, QStringLiteral("Cannot write the compacted copy \"%1\"").arg(copyPath));
    steps.check(copyPath, expected);
    QFile::setPermissions(copyPath, QFile::permissions(file));
    sizes.after = sizeOf(copyPath);
    steps.replace(copyPath, file);
    replaced = true;
    return sizes;
}

bool compactOpenDatabase(DatabaseSession &session, const CompactionHooks &hooks, const CompactionSteps &steps)
{
    if (!session.DatabaseOpen())
        return false;
    const QString path = session.openFilePath();
    const engine::Access access = session.isReadOnly() ? engine::Access::ReadOnly : engine::Access::ReadWrite;
    QString failure;
    if (access == engine::Access::ReadOnly) {
        failure = QStringLiteral("\"%1\" is open read-only").arg(path);
    } else {
        session.CloseDatabaseKeepingLock();
        if (hooks.closed)
            hooks.closed();
        try {
            compactDatabaseFile(path, steps);
        } catch (const Error &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    if (hooks.beforeReopening)
        hooks.beforeReopening(failure);
    if (access == engine::Access::ReadWrite)
        session.OpenDatabase(path);
    return failure.isEmpty();
}

} // namespace kp
