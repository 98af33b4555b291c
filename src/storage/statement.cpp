/*
 * Wraps one SQLite statement through its life: prepared by the constructor, given values by
 * bindAll(), bind() or bindIfUsed(), advanced by step() or run(), read column by column, and
 * finalized by finish() or the destructor. Failures become an EngineError that starts with the
 * caller's text and, where SQLite reported them, carries its extended code. bindValue() and
 * value() are the two halves of the type mapping between QVariant and SQLite. Parameters count
 * from 1 but columns from 0. Column values belong to the row of the last step() that returned
 * true.
 */
#include "storage/statement.h"

#include "core/oledate.h"

#include <QDateTime>

#include <sqlite3.h>

#include <utility>

namespace kp::engine {
namespace {

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Both a variant without a value and a null one are bound as NULL before the type is looked at. An
// index outside the statement's parameters comes back from SQLite as an error and is thrown at the
// end.
void bindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &value,
               const QString &what)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // In Qt 6 a variant holding a null QByteArray is not itself null, so the test at the
            // top lets it through and it is told apart here.
            const QByteArray bytes = value.toByteArray();
            // A null array is NULL; an empty one is a zero-length blob.
            rc = bytes.isNull() ? sqlite3_bind_null(stmt, index)
                                : sqlite3_bind_blob64(stmt, index, bytes.constData(),
                                                      sqlite3_uint64(bytes.size()),
                                                      SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            // Dates are stored as floating-point numbers; a plain QDate counts as the start of its
            // day in local time.
            rc = sqlite3_bind_double(stmt, index, oledate::fromDateTime(value.toDateTime()));
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_double(stmt, index,
                                     oledate::fromDateTime(value.toDate().startOfDay()));
            break;
        default: {
            if (!value.canConvert<QString>())
                throw EngineError(what + QStringLiteral(": cannot store a value of type ")
                                  + QString::fromLatin1(value.typeName()));
            // A null QString that gets here becomes empty text, not NULL. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, which is needed because utf8 is gone before the statement
            // runs.
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqliteError(db, what);
}

// True when only white space and comments follow the first statement.
bool onlyCommentsFollow(sqlite3 *db, const char *tail)
{
    if (!tail || !*tail)
        return true;
    // SQLite prepares white space or a comment successfully but yields no statement. So after
    // "SELECT 1; -- done" the tail gives null and passes, while a second SELECT, or text that does
    // not parse, makes this false.
    sqlite3_stmt *extra = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, -1, &extra, nullptr);
    const bool none = rc == SQLITE_OK && extra == nullptr;
    sqlite3_finalize(extra);
    return none;
}

} // namespace

// Reads the connection's latest error, so it has to be called before anything else is run on db.
void throwSqliteError(sqlite3 *db, const QString &what)
{
    throw EngineError(what + QStringLiteral(": ") + sqliteMessage(db),
                      db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

Statement::Statement(sqlite3 *db, const QString &sql, QString what)
    : m_db(db), m_what(std::move(what))
{
    if (!db)
        throw EngineError(m_what + QStringLiteral(": no database is open"));
    // tail will point into these bytes, so they must live until the check for a second statement
    // is over.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
        throwSqliteError(db, m_what); // nothing was prepared
    if (!stmt)
        throw EngineError(m_what + QStringLiteral(": the statement is empty"));
    m_stmt = stmt; // finalized by the destructor from here on, also when the checks below throw
    if (!onlyCommentsFollow(db, tail)) {
        // A constructor that throws does not get its destructor run, so the statement is finalized
        // by hand before each throw from here on.
        finish();
        throw EngineError(m_what + QStringLiteral(": only one statement can be run at a time"));
    }
    // Said here, before anything runs, rather than as SQLite's "attempt to write a readonly
    // database" half-way through a command.
    if (!sqlite3_stmt_readonly(stmt) && sqlite3_db_readonly(db, "main") == 1) {
        finish();
        throw EngineError(m_what + QStringLiteral(": the database is open read-only"));
    }
}

Statement::~Statement() { finish(); }

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_what(std::move(other.m_what)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Without this test, assigning an object to itself would finalize the very statement it is to
    // keep.
    if (this != &other) {
        finish();
        m_db = other.m_db;
        m_what = std::move(other.m_what);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::run(sqlite3 *db, const QString &sql, const QString &what)
{
    Statement s(db, sql, what);
    s.run();
}

void Statement::finish()
{
    // Finalizing null does nothing, so a second finish(), or the destructor after one, is
    // harmless.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

void Statement::reset()
{
    // sqlite3_reset() alone keeps the old bindings; they are cleared so that a value left out next
    // time is NULL and not the previous run's.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bindAll(const QVariantList &values)
{
    // SQLite returns the highest parameter number here, not how many are used: a statement with
    // only ?2 in it expects two values.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != values.size())
        throw EngineError(QStringLiteral("%1: the statement takes %2 values, %3 given")
                              .arg(m_what)
                              .arg(expected)
                              .arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        bindValue(m_db, m_stmt, i + 1, values[i], m_what);
}

void Statement::bind(int index, const QVariant &value) { bindValue(m_db, m_stmt, index, value, m_what); }

void Statement::bindIfUsed(const char *name, qint64 value)
{
    // The name includes its question mark, as in "?2"; the index is 0 when the statement has no
    // such parameter, and the value is then dropped.
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index > 0)
        bind(index, value);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message and code are taken before the reset, which would replace them.
    const QString message = sqliteMessage(m_db);
    const int code = sqlite3_extended_errcode(m_db);
    // Resetting at once keeps a failed statement from staying active on the connection.
    sqlite3_reset(m_stmt);
    throw EngineError(m_what + QStringLiteral(": ") + message, code);
}

void Statement::run()
{
    while (step()) {
    }
}

// An UPDATE or DELETE that matches no row gives 0, which Table::post() uses to notice a vanished
// row. Read it before another statement changes rows on the same connection.
int Statement::changes() const { return sqlite3_changes(m_db); }

qint64 Statement::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::value(int column) const
{
    // The type comes from the value stored in this row, not from the column's declaration, so one
    // column may give different types in different rows.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        // SQLite returns a null pointer for a zero-length blob; the non-null empty array keeps it
        // distinct from NULL, which becomes an invalid variant.
        return QVariant(data ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Statement::text(int column) const
{
    // The text is fetched before its length because fetching may convert the value to UTF-8 and so
    // change the byte count. NULL gives a null string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

} // namespace kp::engine
