/*
 * Turns the engine's column types and SQLite's result codes into the names, file problems and
 * texts that callers can report.
 */
#include "storage/enginetypes.h"

#include <sqlite3.h>

namespace kp::engine {

QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Counter:
        return QStringLiteral("counter");
    case ColumnType::Integer:
        return QStringLiteral("integer");
    case ColumnType::Text:
        return QStringLiteral("text");
    case ColumnType::LongBinary:
        return QStringLiteral("longbinary");
    case ColumnType::YesNo:
        return QStringLiteral("yesno");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::Time:
        return QStringLiteral("time");
    case ColumnType::DateTime:
        return QStringLiteral("datetime");
    }
    // Reached only by a value outside the enumerators; it yields a null string.
    return QString();
}

FileProblem problemOfSqliteCode(int sqliteCode)
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
    // SQLITE_BUSY, and so counts as Locked.
    switch (sqliteCode & 0xFF) {
    case SQLITE_NOTADB:
        return FileProblem::NotADatabase;
    case SQLITE_CORRUPT:
        return FileProblem::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileProblem::Locked;
    case SQLITE_READONLY:
        return FileProblem::ReadOnly;
    // SQLITE_OK lands here too, so call this only after a failure.
    default:
        return FileProblem::Other;
    }
}

QString sqliteCodeText(int sqliteCode) { return QString::fromUtf8(sqlite3_errstr(sqliteCode)); }

} // namespace kp::engine
