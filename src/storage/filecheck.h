#pragma once
// Checks that keep the program from writing where it should not: a file is ours before
// anything is written to it (journal mode included), and sound before a bulk write.
#include "storage/enginetypes.h"

#include <QString>
#include <QStringList>

namespace kp::engine {

class Connection;

// Throws FileRefused(NotADatabase) unless the file starts with SQLite's 100-byte header.
// Reads the file only; run before SQLite sees it, since SQLite takes a file shorter than a page
// for an empty database and would write a header over it.
void requireDatabaseHeader(const QString &path, const QString &what);

// PRAGMA quick_check on the open file: the problems it found (at most `limit`), none when sound.
QStringList quickCheck(Connection &connection, int limit = 5);
// Throws FileRefused(Damaged) naming the first problems when quickCheck finds any. Run before a
// bulk write (imports, compaction, restore), so a damaged file is not written into.
void requireSound(Connection &connection);

} // namespace kp::engine

namespace kp::schema {

// For Connection::open: refuses a file that is not a database of our layout before anything is
// written to it. A file without our Items table (another program's database), or without the
// tables every layout has, is FileRefused(NotOurs); one made by a newer program is
// NewerFileError (migration.h).
void requireOurLayout(engine::Connection &connection);

} // namespace kp::schema
