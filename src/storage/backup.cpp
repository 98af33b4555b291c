#include "storage/backup.h"
#include "storage/backuparchive.h"

#include "core/errors.h"
#include "core/outputfile.h"
#include "core/userfile.h"
#include "storage/connection.h"
#include "storage/datamodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <zip.h>

#include <unistd.h>

#include <memory>

namespace kp::backup {
namespace {

// A restored database is written to disk, so only a bound against a runaway archive.
constexpr qint64 MostRestoredBytes = 64LL << 30;

QString shown(const QString &path)
{
    return QStringLiteral("\"%1\"").arg(userfile::displayName(path));
}


// Runs one statement on a file through SQLite itself; the first column of its first row.
QString sqliteAnswer(sqlite3 *db, const char *sql, const QString &bound = {})
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    const QByteArray utf8 = bound.toUtf8();
    if (!bound.isNull())
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    QString answer;
    if (rc == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    else if (rc != SQLITE_DONE)
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return answer;
}

// Why the file at path, a copy of our own, is no sound database of ours; empty when it is one.
// The copy is made self-contained first (no WAL mode), so checking it leaves nothing beside it
// and the file stands alone wherever it goes.
QString databaseCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(db, sqlite3_close);
    if (rc != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errstr(rc));
    const QString mode = sqliteAnswer(db, "PRAGMA journal_mode=DELETE");
    if (mode != QLatin1String("delete"))
        return QStringLiteral("it holds no database (%1)").arg(mode);
    const QString check = sqliteAnswer(db, "PRAGMA integrity_check");
    if (check != QLatin1String("ok"))
        return QStringLiteral("the database in it is damaged (%1)").arg(check);
    if (sqliteAnswer(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Items'") != QLatin1String("1"))
        return QStringLiteral("it holds no Korvel Pad database");
    return {};
}

} // namespace

QString proposedArchiveName(const QString &databasePath)
{
    QString name = QFileInfo(databasePath).fileName();
    if (endsWithNoCase(name, QLatin1String(".mdb")))
        name.chop(4);
    return name + QStringLiteral(".zip");
}

QString restoreTarget(const QString &archivePath, const QString &folder)
{
    QString base = QFileInfo(archivePath).fileName();
    if (endsWithNoCase(base, QLatin1String(".zip")))
        base.chop(4);
    const auto taken = [](const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    QString target = folder + base + QStringLiteral(".mdb");
    for (int n = 2; taken(target); ++n)
        target = folder + base + QStringLiteral("[%1].mdb").arg(n);
    return target;
}

QString backupToArchive(const QString &databasePath, const QString &archivePath, const QString &password)
{
    const QString failed = QStringLiteral("Cannot back up %1 into %2: ").arg(shown(databasePath), shown(archivePath));
    QString refused;
    if (!outputfile::allowed(archivePath, &refused, {databasePath}))
        return refused;
    if (!QFileInfo(databasePath).isFile())
        return failed + QStringLiteral("the database file does not exist.");
    // A folder of our own: nobody else can put a file or link where the copy goes.
    QTemporaryDir work;
    if (!work.isValid())
        return failed + QStringLiteral("no temporary folder (%1).").arg(work.errorString());
    const QString copy = work.filePath(QFileInfo(databasePath).fileName());
    // The compacted copy, read as one consistent snapshot: the file itself is never written.
    try {
        engine::Connection source;
        source.setConnectionString(connectionStringFor(databasePath));
        source.open(engine::Access::ReadOnly);
        const QString answer = sqliteAnswer(source.handle(), "VACUUM INTO ?1", copy);
        source.close();
        if (!answer.isEmpty())
            return failed + answer + QLatin1Char('.');
    } catch (const Error &e) {
        return failed + e.message();
    }
    if (const QString why = databaseCheck(copy); !why.isEmpty())
        return failed + why + QLatin1Char('.');

    int code = 0;
    // libzip writes a temporary file beside the archive and renames it over the archive only
    // when complete, so a failure leaves an archive already there as it was.
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = zipError(&error);
        zip_error_fini(&error);
        return failed + why + QLatin1Char('.');
    }
    const auto discard = [&](const QString &why) {
        zip_discard(archive);
        return failed + why + QLatin1Char('.');
    };
    zip_source_t *data = zip_source_file(archive, QFile::encodeName(copy).constData(), 0, 0);
    if (!data)
        return discard(zipError(zip_get_error(archive)));
    const QByteArray entryName = QFileInfo(databasePath).fileName().toUtf8();
    const zip_int64_t index = zip_file_add(archive, entryName.constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        return discard(zipError(zip_get_error(archive)));
    }
    const QByteArray key = password.toUtf8();
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0
        || zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, key.constData()) != 0)
        return discard(zipError(zip_get_error(archive)));
    if (zip_close(archive) != 0)
        return discard(zipError(zip_get_error(archive)));
    return {};
}

RestoreResult restoreArchive(const QString &archivePath, const QString &target, const QString &password)
{
    RestoreResult result;
    const auto fail = [&](RestoreFailure failure, const QString &why) {
        result.failure = failure;
        result.error = QStringLiteral("Cannot restore %1: %2.").arg(shown(archivePath), why);
        return result;
    };
    const QFileInfo info(archivePath);
    if (!info.isFile())
        return fail(RestoreFailure::Failed, info.exists() ? QStringLiteral("it is not a regular file")
                                                          : QStringLiteral("the file does not exist"));
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return fail(RestoreFailure::Failed, QStringLiteral("%1 already exists").arg(shown(target)));
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return fail(RestoreFailure::NotABackup, QStringLiteral("it is not a zip archive"));
    const std::unique_ptr<zip_t, void (*)(zip_t *)> closing(archive, zip_discard);

    // Written beside the target under a name of its own, and named as the target only once
    // complete and checked.
    QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.restoring-XXXXXX"));
    if (!file.open())
        return fail(RestoreFailure::Failed, QStringLiteral("%1 cannot be written (%2)").arg(shown(target), file.errorString()));
    RestoreResult read = readEntry(archive, password, MostRestoredBytes,
                                   [&file](const char *bytes, qint64 n) { return file.write(bytes, n) == n; });
    result.entryName = read.entryName;
    switch (read.failure) {
    case RestoreFailure::None:
        break;
    case RestoreFailure::NotABackup:
        return fail(RestoreFailure::NotABackup, QStringLiteral("it is not a backup archive"));
    case RestoreFailure::WrongPassword:
        return fail(RestoreFailure::WrongPassword, QStringLiteral("the backup password does not open it"));
    case RestoreFailure::Failed:
        return fail(RestoreFailure::Failed, read.error.isEmpty() ? file.errorString() : read.error);
    }
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return fail(RestoreFailure::Failed, file.errorString());
    file.close();
    if (const QString why = databaseCheck(file.fileName()); !why.isEmpty()) {
        // Encrypted data that inflated and matched its checksum under a wrong password is
        // not to be expected; an archive of something else named .mdb is.
        return fail(RestoreFailure::Failed, why);
    }
    // rename never replaces a file that appeared meanwhile.
    if (!file.rename(target))
        return fail(RestoreFailure::Failed, QStringLiteral("%1 cannot be written (%2)").arg(shown(target), file.errorString()));
    file.setAutoRemove(false);
    return result;
}

} // namespace kp::backup
