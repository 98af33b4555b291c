#include "core/outputfile.h"

#include "core/userfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

namespace kp::outputfile {
namespace {

QMutex inUseMutex;
QStringList &inUse()
{
    static QStringList list;
    return list;
}

// What SQLite keeps beside a database, and our lock file.
constexpr const char *companionSuffixes[] = {"-wal", "-shm", "-journal", ".lock"};

// The path the system will reach: the file a link leads to, or for a new file its name in the
// folder a link leads to.
QString resolved(const QString &path)
{
    QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to a file not there yet: writing through it makes the file it names.
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;
    bool operator==(const Identity &o) const { return exists && o.exists && device == o.device && inode == o.inode; }
};

Identity identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(userfile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

// A regular file starting with SQLite's header. Devices and pipes are never opened here.
bool isDatabaseFile(const QString &path)
{
    if (!identityOf(path).regular)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static constexpr char magic[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    return file.read(16) == QByteArray(magic, sizeof magic);
}

} // namespace

void addDatabaseInUse(const QString &path)
{
    const QMutexLocker lock(&inUseMutex);
    inUse().append(path);
}

void removeDatabaseInUse(const QString &path)
{
    const QMutexLocker lock(&inUseMutex);
    inUse().removeOne(path);
}

QString refusal(const QString &path, const QStringList &extraDatabases)
{
    const QString target = resolved(path);
    const Identity targetId = identityOf(target);
    if (targetId.regular && isDatabaseFile(target))
        return QStringLiteral("is a database file");
    for (const char *suffix : companionSuffixes) {
        const QLatin1String s(suffix);
        if (target.endsWith(s) && isDatabaseFile(target.chopped(s.size())))
            return QStringLiteral("belongs to the database \"%1\"").arg(userfile::displayName(target.chopped(s.size())));
    }
    QStringList databases;
    {
        const QMutexLocker lock(&inUseMutex);
        databases = inUse();
    }
    databases += extraDatabases;
    for (const QString &db : std::as_const(databases)) {
        if (db.isEmpty())
            continue;
        // The database as given and as resolved: SQLite names its companions after the former,
        // our lock file after the latter.
        const QString given = QFileInfo(db).absoluteFilePath();
        const QString real = resolved(db);
        for (const QString &base : {given, real}) {
            if (base == target || (targetId.exists && identityOf(base) == targetId))
                return QStringLiteral("is the database in use");
            for (const char *suffix : companionSuffixes) {
                const QString companion = base + QLatin1String(suffix);
                if (companion == target || (targetId.exists && identityOf(companion) == targetId))
                    return QStringLiteral("belongs to the database \"%1\"").arg(userfile::displayName(real));
            }
        }
    }
    return {};
}

bool allowed(const QString &path, QString *error, const QStringList &extraDatabases)
{
    const QString why = refusal(path, extraDatabases);
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("\"%1\" %2; nothing was written to it").arg(userfile::displayName(path), why);
    return false;
}

bool write(const QString &path, const std::function<bool(QIODevice &, QString &)> &fill, QString *error,
           const QStringList &extraDatabases)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!allowed(path, error, extraDatabases))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write \"%1\": %2").arg(userfile::displayName(path), file.errorString()));
    QString why;
    // Flushed here: QSaveFile::commit() (Qt 6.4) renames even when flushing its buffer failed.
    if (!fill(file, why) || !file.flush() || file.error() != QFileDevice::NoError) {
        if (why.isEmpty())
            why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write \"%1\": %2").arg(userfile::displayName(path), why));
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write \"%1\": %2").arg(userfile::displayName(path), file.errorString()));
    return true;
}

bool write(const QString &path, const QByteArray &bytes, QString *error, const QStringList &extraDatabases)
{
    return write(
        path,
        [&bytes](QIODevice &device, QString &) { return device.write(bytes) == bytes.size(); }, error,
        extraDatabases);
}

} // namespace kp::outputfile
