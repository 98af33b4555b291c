#pragma once
// Backup archives: a zip archive whose one entry, named by the database's file name, is a
// compacted, consistent, unencrypted copy of the database, encrypted with the traditional zip
// encryption under the backup password, so that any unzip program opens it; and restoring such
// an archive (or one that zip -P wrote) into a new file.
#include <QString>

namespace kp::backup {

// The archive name proposed for a database: its file name with a final ".mdb" (any case)
// replaced by ".zip" (home.mdb -> home.zip; notes.data -> notes.data.zip).
QString proposedArchiveName(const QString &databasePath);
// Whether an entry name (its part after the last slash) names a database: longer than three
// characters and ending in ".mdb" in any case.
bool isDatabaseEntryName(const QString &entryName);
// Where an archive is restored in folder (with a final slash): the archive's name without a
// final ".zip" (any case) and with ".mdb", or, while such a file exists, with "[2]", "[3]", ...
// before ".mdb".
QString restoreTarget(const QString &archivePath, const QString &folder);

// Writes the archive at archivePath (replacing one there once it is complete) from the
// database file at databasePath, which is only read. Empty on success, else why not.
QString backupToArchive(const QString &databasePath, const QString &archivePath, const QString &password);

enum class RestoreFailure {
    None,
    NotABackup,    // not a zip archive of exactly one database entry: "ZIP-ERR"
    WrongPassword, // the password does not open the entry
    Failed,        // a damaged archive, a copy that is no database, a target that cannot be written
};
struct RestoreResult {
    RestoreFailure failure = RestoreFailure::None;
    QString error; // why, naming the file
    QString entryName;
};
// Extracts the archive's one database entry into a new file at target, which must not exist;
// the file appears there only complete and checked to be a sound database. The entry's name
// never chooses where anything is written.
RestoreResult restoreArchive(const QString &archivePath, const QString &target, const QString &password);

// The archive check and extraction over bytes in memory (the fuzz harness's way in): the
// entry's data decrypted and inflated, at most maxBytes of them. NotABackup, WrongPassword or
// Failed as above; the data in *data on success.
RestoreResult extractFromBytes(const QByteArray &archive, const QString &password, qint64 maxBytes, QByteArray *data);

} // namespace kp::backup
