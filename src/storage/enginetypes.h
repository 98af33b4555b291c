#pragma once
// What every part of the engine layer shares: its error, the Jet column types and how a file
// is opened.
#include "core/errors.h"

#include <QString>

namespace kp::engine {

// Raised for every engine failure; the text names what failed. When SQLite reported it, its
// extended result code comes along (0 otherwise), so callers can tell a busy file from a
// damaged one without reading the text.
class EngineError : public Error {
public:
    explicit EngineError(const QString &message, int sqliteCode = 0)
        : Error(message), m_sqliteCode(sqliteCode) {}
    int sqliteCode() const { return m_sqliteCode; }

private:
    int m_sqliteCode = 0;
};

// Why a file could not be opened (or written into), as the user is told.
enum class FileProblem {
    Other,        // see the message
    Missing,      // no such file
    NotAFile,     // a folder or a device
    NotADatabase, // no SQLite header: a text file, a picture, a cut-off file
    NotOurs,      // a database of another program
    Damaged,      // ours, but its pages are broken
    Newer,        // made by a newer version of the program
    Locked,       // another process holds it
    ReadOnly,     // cannot be written
};

// A file refused on opening, or before a bulk write; nothing was written to it. The message
// is "what: detail"; the detail alone says what is wrong with the file.
class FileRefused : public EngineError {
public:
    FileRefused(FileProblem problem, const QString &what, const QString &detail, int sqliteCode = 0)
        : EngineError(what + QStringLiteral(": ") + detail, sqliteCode), m_problem(problem),
          m_detail(detail) {}
    FileProblem problem() const { return m_problem; }
    const QString &detail() const { return m_detail; }

private:
    FileProblem m_problem;
    QString m_detail;
};

// The problem an SQLite result code met while reading a file points to.
FileProblem problemOfSqliteCode(int sqliteCode);
// SQLite's own short text for a result code ("database disk image is malformed").
QString sqliteCodeText(int sqliteCode);

// Column types of the Jet dialect, as declared in `create table`.
enum class ColumnType { Counter, Integer, Text, LongBinary, YesNo, Date, Time, DateTime };

struct ColumnInfo {
    QString name;
    ColumnType type = ColumnType::Integer;
    int width = 0; // characters, for Text columns only
};

QString columnTypeName(ColumnType type); // "counter", "integer", "text", ...

// How a connection opens its file. ReadOnly never writes the file or the journal beside it:
// every statement that would change the database fails with an EngineError.
enum class Access { ReadWrite, ReadOnly };

} // namespace kp::engine
