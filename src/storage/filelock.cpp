#include "storage/filelock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {

DatabaseFileLock::DatabaseFileLock(DatabaseFileLock &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_message(std::move(other.m_message)),
      m_busy(other.m_busy)
{
    other.m_fd = -1;
}

DatabaseFileLock &DatabaseFileLock::operator=(DatabaseFileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_message = std::move(other.m_message);
        m_busy = other.m_busy;
        other.m_fd = -1;
    }
    return *this;
}

QString DatabaseFileLock::lockPathFor(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QString canonical = info.canonicalFilePath(); // links and ".." resolved; empty if missing
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

bool DatabaseFileLock::acquire(const QString &databasePath)
{
    release();
    m_message.clear();
    m_busy = false;
    const QString path = lockPathFor(databasePath);
    const QByteArray name = QFile::encodeName(path);
    // A holder that gives the lock up removes the file; whoever opened that file meanwhile
    // holds a lock on nothing, so the lock counts only while the name still leads to it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_message = QStringLiteral("Cannot make the lock file \"%1\": %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            char buffer[32] = {};
            const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
            ::close(fd);
            m_busy = error == EWOULDBLOCK;
            const QString holder = got > 0 ? QString::fromLatin1(buffer, int(got)).trimmed() : QString();
            m_message = error == EWOULDBLOCK
                ? QStringLiteral("\"%1\" is already open in another Korvel Pad program%2. Close it "
                                 "there first, or switch to that window.")
                      .arg(QFileInfo(databasePath).absoluteFilePath(),
                           holder.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(holder))
                : QStringLiteral("Cannot lock \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        struct stat opened = {}, named = {};
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            // Who holds it, for the message another program shows.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
                // The number is only for the message; the lock holds without it.
            }
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd); // removed or replaced while we waited for it: try the file there now
    }
    m_message = QStringLiteral("Cannot lock \"%1\"").arg(path);
    return false;
}

void DatabaseFileLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody takes a lock on a file that is going away.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace kp
