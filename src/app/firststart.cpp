#include "app/firststart.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "storage/databaselist.h"
#include "storage/datamodule.h"
#include "tree/itemrecord.h"
#include "tree/itemwriter.h"
#include "tree/pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kp {
namespace {

// The temporary name a starting process makes the example under: sample.mdb.part-<pid>.
QString partName(const QString &folder, const QString &name, qint64 pid)
{
    return folder + name + QStringLiteral(".part-") + QString::number(pid);
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Files an interrupted first start left behind: those of processes no longer running.
void removeLeftovers(const QString &folder, const QString &name)
{
    const QString prefix = name + QStringLiteral(".part-");
    const QStringList found = QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &file : found) {
        QString rest = file.mid(prefix.size());
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (rest.endsWith(QLatin1String(suffix)))
                rest.chop(int(qstrlen(suffix)));
        bool ok = false;
        const qint64 pid = rest.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue; // not one of ours
        if (pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder + file);
    }
}

// The rename reaches the disk too.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void createSampleDatabase(const QString &path)
{
    TDM dm;
    dm.CreateDatabase(path);
    dm.Connection.setConnectionString(connectionStringFor(path));
    dm.Connection.open();
    dm.ItemsTable.open();
    const PageRegistry &pages = PageRegistry::standard();
    for (const PageType &page : pages.pages())
        if (page.table && !page.table(dm).isOpen())
            page.table(dm).open();

    // One folder with an example of each kind of item, in menu order.
    const int folder = writeNewItem(dm, {0, mode::Folder, QStringLiteral("Getting started"), 0, 1,
                                         nullptr, {}});
    int position = 0;
    for (const PageType &page : pages.pages())
        if (page.example)
            position = page.example(dm, folder, position);
    dm.Connection.close();
}

bool prepareFirstStart()
{
    const QString folder = paths::userFolder();
    const QString name = QString::fromUtf16(sampleDatabaseName);
    if (DatabaseList::load(IniFile(paths::settingsFile())).activePath() != name)
        return false; // the user's own list names another database
    const QString path = folder + name;
    removeLeftovers(folder, name);
    const QFileInfo info(path);
    // By the file, not by the folder: the folder may well be there without it.
    if (info.exists() && !(info.isFile() && info.size() == 0))
        return false;
    if (!QDir().mkpath(folder))
        return false; // the open will report the missing database

    const QString part = partName(folder, name, QCoreApplication::applicationPid());
    removeDatabaseFiles(part); // a leftover of a process that had our number
    try {
        createSampleDatabase(part);
    } catch (...) {
        removeDatabaseFiles(part);
        throw;
    }
    // rename() replaces an empty sample.mdb in one step, as it replaces nothing otherwise.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeDatabaseFiles(part);
        throw Error(QStringLiteral("Cannot create the example database \"%1\": %2").arg(path, reason));
    }
    syncFolder(folder);
    return true;
}

} // namespace kp
