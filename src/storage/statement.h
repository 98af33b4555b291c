#pragma once
// One prepared SQLite statement, owned: finalized when it goes or when finish() is called.
// Every statement the engine runs is one of these, so none outlives the connection it was
// prepared on unnoticed. Internal to the engine; callers use Connection::execute, Command,
// Query and Table.
#include "storage/enginetypes.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace kp::engine {

// Throws EngineError "what: <SQLite's message for db>".
[[noreturn]] void throwSqliteError(sqlite3 *db, const QString &what);

class Statement {
public:
    Statement() = default; // holds nothing until assigned a prepared one
    // Prepares exactly one statement of SQLite's own dialect; `what` starts every error
    // message. A statement that would change the file fails here when db is read-only.
    Statement(sqlite3 *db, const QString &sql, QString what);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Prepares and runs sql to its end.
    static void run(sqlite3 *db, const QString &sql, const QString &what);

    bool isPrepared() const { return m_stmt != nullptr; }
    const QString &what() const { return m_what; }
    // Finalizes now; the object then holds nothing.
    void finish();
    // Back to the start, with no values bound, to run again.
    void reset();

    // Binds values to ?1, ?2, ...; their number must match the statement's.
    void bindAll(const QVariantList &values);
    void bind(int index, const QVariant &value);
    // Binds a numbered parameter only when the statement uses it.
    void bindIfUsed(const char *name, qint64 value);

    // True while there is a row.
    bool step();
    void run();
    // Rows changed by the last insert, update or delete on this statement's connection.
    int changes() const;
    qint64 lastInsertRowId() const;

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;

    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    QString m_what;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace kp::engine
