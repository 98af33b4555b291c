#pragma once
// One program at a time writes a database file: a lock file beside it ("<file>.lock", beside
// the file the path leads to, so another spelling or a link to the same file finds the same
// lock). The lock is the kernel's (flock), so it goes with the process however it ends, a
// crash or a kill included; the file left behind by a crash locks nothing.
// The lock touches only a file it made itself: it never follows a symbolic link at the lock's
// name, and never writes, truncates or removes a file it found there, except a plain file that
// holds nothing but a process number and that nobody holds (one left by a crash), which it
// replaces by its own.
#include <QString>

namespace kp {

class DatabaseFileLock {
public:
    DatabaseFileLock() = default;
    ~DatabaseFileLock() { release(); }
    DatabaseFileLock(DatabaseFileLock &&other) noexcept;
    DatabaseFileLock &operator=(DatabaseFileLock &&other) noexcept;
    DatabaseFileLock(const DatabaseFileLock &) = delete;
    DatabaseFileLock &operator=(const DatabaseFileLock &) = delete;

    // The lock file of a database path: beside the file it finally names.
    static QString lockPathFor(const QString &databasePath);

    // Takes the lock of the database at path. False, with the reason in message(), when another
    // program holds it (busy()), when something else than a lock of ours has its name (a link, a
    // folder, a file of other content: left as it is), or when the lock file cannot be made.
    bool acquire(const QString &databasePath);
    // The last acquire failed because another program holds the lock.
    bool busy() const { return m_busy; }
    // Gives the lock up and removes its file, if the name still leads to the file this lock
    // made. Harmless when none is held.
    void release();
    bool held() const { return m_fd >= 0; }
    // The lock file held (empty when none is).
    QString path() const { return m_path; }
    QString message() const { return m_message; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_message;
    bool m_busy = false;
};

} // namespace kp
