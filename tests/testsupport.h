#pragma once
// Test helpers: a private per-test home (XDG folders point into it), fixture paths.
#include "core/errors.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace kp::test {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME into a fresh temporary folder for its lifetime,
// so the per-user folder and settings file of the code under test are private to the test.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The per-user folder as the program computes it (with a final slash), created.
    QString userFolder() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    bool m_hadData;
    bool m_hadConfig;
};

QString fixture(const QString &name);
QString binary(const QString &name);

// What a run of korvelpad-cli gave: exit status (-1 when it crashed), standard output and error.
struct CliResult {
    int status = -1;
    QString out;
    QString err;
};
// Runs the real korvelpad-cli with these arguments and waits for it.
CliResult runCli(const QStringList &args);

// The message of the kp::Error that f throws; empty when it throws none.
template <typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// A file's bytes and the names of every file in its folder: equal before and after something
// that must only read the file (no change, no journal or copy left beside it).
struct FileState {
    QByteArray bytes;
    QStringList folder;
    bool operator==(const FileState &o) const { return bytes == o.bytes && folder == o.folder; }
};
FileState fileState(const QString &path);

// Makes a database file of the older layout at path: Items, Notes, Contacts (without the
// columns from NamePrefix to Anniversary), Alarms and Links, all empty; no Plans, version 0.
void createOlderLayoutFile(const QString &path);
void PrintTo(const FileState &state, std::ostream *os);

} // namespace kp::test
