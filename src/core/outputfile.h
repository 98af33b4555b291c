#pragma once
// Files the program writes on the user's word (an exported note, a report, a saved attachment):
// never one of our own files, and never half-written. A target is refused when it is a database
// file, a database this process has open, or the lock, journal or WAL file of either, whatever
// spelling or link leads to it. The bytes go to a temporary file beside the target that is
// renamed over it only once complete, so a failed write leaves the old file whole.
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace kp::outputfile {

// The databases this process has open, as the target check sees them. Every add is matched by
// one remove (the same path).
void addDatabaseInUse(const QString &path);
void removeDatabaseInUse(const QString &path);

// Why path must not be written, as the end of a sentence naming the file ("is a database
// file"); empty when it may be. extraDatabases: more databases to treat as in use.
QString refusal(const QString &path, const QStringList &extraDatabases = {});
// As refusal, false with the whole message in error ("... nothing was written to it").
bool allowed(const QString &path, QString *error, const QStringList &extraDatabases = {});

// Checks path as refusal does, then lets write fill a temporary file beside it and renames that
// over path. write returns false (setting error itself, or leaving it to the device's error) to
// give up; the target then stays as it was. False with error set when nothing was written.
bool write(const QString &path, const std::function<bool(QIODevice &, QString &)> &write, QString *error,
           const QStringList &extraDatabases = {});
bool write(const QString &path, const QByteArray &bytes, QString *error, const QStringList &extraDatabases = {});

} // namespace kp::outputfile
