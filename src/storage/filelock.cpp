#include "storage/filelock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {
namespace {

// A lock file holds the number of the process that made it and a line end, nothing else.
constexpr qsizetype LongestContent = 24;
// Rounds of looking when the name changes hands while we look.
constexpr int Attempts = 100;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// True when the name (not what a link there leads to) is the file open as fd.
bool nameLeadsTo(const QByteArray &name, int fd)
{
    struct stat opened = {}, named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The process number a lock file holds, or an empty text when it holds anything else.
QString processNumber(int fd)
{
    char buffer[LongestContent + 1] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0 || got > LongestContent)
        return QString();
    QByteArray content(buffer, int(got));
    if (content.endsWith('\n'))
        content.chop(1);
    if (content.isEmpty() || content.size() > 10)
        return QString();
    for (const char c : std::as_const(content))
        if (c < '0' || c > '9')
            return QString();
    return QString::fromLatin1(content);
}

} // namespace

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
    const auto notOurs = [&](const QString &why) {
        m_message = QStringLiteral("The lock file \"%1\" is not one of Korvel Pad's (%2). It is left as "
                                   "it is; remove it to open the database for changes.")
                        .arg(path, why);
        return false;
    };
    // Whoever gives a lock up or clears one left by a crash removes the file; whoever opened that
    // file meanwhile holds a lock on nothing, so a lock counts only while the name leads to it.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // Made here and now (never one that was there, never through a link), so it is ours to
        // write and, later, to remove.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Another program may be looking at the new, still empty file: it lets go at once.
            if (::flock(fd, LOCK_EX) != 0 || !nameLeadsTo(name, fd)) {
                ::close(fd);
                continue;
            }
            // Who holds it, for the message another program shows.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::write(fd, pid.constData(), size_t(pid.size())) < 0) {
                // The number is only for the message; the lock holds without it.
            }
            m_fd = fd;
            m_path = path;
            return true;
        }
        if (errno != EEXIST) {
            m_message = QStringLiteral("Cannot make the lock file \"%1\": %2").arg(path, systemError(errno));
            return false;
        }
        // Something has the name: another program's lock, one left by a crash, or not a lock.
        // Opened for reading only, without following a link or waiting on a pipe.
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT)
                continue; // gone meanwhile
            if (error == ELOOP)
                return notOurs(QStringLiteral("it is a symbolic link"));
            m_message = QStringLiteral("Cannot read the lock file \"%1\": %2").arg(path, systemError(error));
            return false;
        }
        struct stat st = {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return notOurs(QStringLiteral("it is not a plain file"));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const QString holder = processNumber(fd);
            const bool current = nameLeadsTo(name, fd);
            ::close(fd);
            if (error == EWOULDBLOCK && !current)
                continue; // given up and removed while we looked
            m_busy = error == EWOULDBLOCK;
            // Only a number of the file's content reaches the message, never its raw bytes.
            m_message = m_busy
                ? QStringLiteral("\"%1\" is already open in another Korvel Pad program%2. Close it "
                                 "there first, or switch to that window.")
                      .arg(QFileInfo(databasePath).absoluteFilePath(),
                           holder.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(holder))
                : QStringLiteral("Cannot lock \"%1\": %2").arg(path, systemError(error));
            return false;
        }
        // Nobody holds it. A lock left by a crash holds a process number and nothing else; it is
        // removed (while held, and only while the name still leads to it) and made anew.
        if (processNumber(fd).isEmpty()) {
            const bool empty = st.st_size == 0;
            ::close(fd);
            // An empty one may be another program's lock in the making: look again.
            if (empty && attempt + 1 < Attempts) {
                ::sched_yield();
                continue;
            }
            return notOurs(QStringLiteral("it holds no process number"));
        }
        if (nameLeadsTo(name, fd))
            ::unlink(name.constData());
        ::close(fd);
    }
    m_message = QStringLiteral("Cannot lock \"%1\"").arg(path);
    return false;
}

void DatabaseFileLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody takes a lock on a file that is going away; and only
    // while the name is still the file made here.
    const QByteArray name = QFile::encodeName(m_path);
    if (nameLeadsTo(name, m_fd))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace kp
