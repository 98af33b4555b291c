/*
 * Runs the program's tables, queries and commands on SQLite. Connection opens the file and has
 * jetsql translate the statements given to execute(). Table keeps no statement open between calls:
 * it remembers a rowid, reads one row at a time with a fresh SELECT, buffers changes and writes
 * them in post(). Query holds its statement while open, so it must be closed before the handle is.
 * Transaction is a savepoint, and after undoing it the open tables reread their rows, with edit
 * serials deciding which pending edits are dropped.
 */
#include "storage/engine.h"

#include "core/oledate.h"
#include "storage/jetsql.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>

namespace kp::engine {
namespace {

using jetsql::quoteIdentifier;

// SQLite leaves a null handle when it cannot allocate one, hence the fixed text.
QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Call this before any other use of the handle, because sqlite3_errmsg describes the most recent
// call.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw EngineError(what + QStringLiteral(": ") + sqliteMessage(db));
}

// The index counts from 1. The type of the variant, not that of the column, decides what is
// stored: whole numbers and booleans as integers, dates as OLE date doubles, blobs as bytes, and
// other types as text if they convert to it.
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
            // In Qt 6 a variant holding a null array does not count as null itself, so the check
            // above lets it through and it is tested again here.
            const QByteArray bytes = value.toByteArray();
            // A null array is NULL; an empty one is a zero-length blob.
            rc = bytes.isNull() ? sqlite3_bind_null(stmt, index)
                                : sqlite3_bind_blob64(stmt, index, bytes.constData(),
                                                      sqlite3_uint64(bytes.size()),
                                                      SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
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
            // This buffer is gone before the statement is run, so SQLITE_TRANSIENT makes SQLite
            // take a copy.
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db, what);
}

// Goes by the type of the stored value, which in SQLite can differ from row to row of one column.
// The typed getters therefore convert what they receive.
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // Fetched before the byte count, so that the count is the length of the UTF-8 form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        // SQLite gives a null pointer for a zero-length blob. A non-null empty array keeps it
        // apart from NULL, and bindValue() writes it back as an empty blob.
        return QVariant(data ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

// True when only white space and comments follow the first statement.
bool onlyCommentsFollow(sqlite3 *db, const char *tail)
{
    if (!tail || !*tail)
        return true;
    sqlite3_stmt *extra = nullptr;
    // Preparing blank text or comments succeeds without giving a statement. A tail that does not
    // parse counts as further text, so it is refused as well.
    const int rc = sqlite3_prepare_v2(db, tail, -1, &extra, nullptr);
    const bool none = rc == SQLITE_OK && extra == nullptr;
    sqlite3_finalize(extra);
    return none;
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // When prepare() throws, the destructor does not run, so prepare() must leave nothing behind
    // itself.
    Statement(sqlite3 *db, const QString &sql, QString what) : m_db(db), m_what(std::move(what))
    {
        m_stmt = prepare(db, sql, m_what);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The caller owns the returned statement and must finalize it. Command and Query use this
    // directly because their statements outlive a single call.
    static sqlite3_stmt *prepare(sqlite3 *db, const QString &sql, const QString &what)
    {
        if (!db)
            throw EngineError(what + QStringLiteral(": no database is open"));
        // tail points into this buffer, so it has to live until the tail has been examined.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
            fail(db, what); // nothing was prepared
        if (!stmt)
            throw EngineError(what + QStringLiteral(": the statement is empty"));
        if (!onlyCommentsFollow(db, tail)) {
            // No object owns the statement yet, so it would leak if the exception left without
            // this.
            sqlite3_finalize(stmt);
            throw EngineError(what + QStringLiteral(": only one statement can be run at a time"));
        }
        return stmt;
    }

    static void bindAll(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &values,
                        const QString &what)
    {
        // SQLite treats an unbound parameter as NULL without complaint. Comparing the counts turns
        // "VALUES (?, ?)" with one value into an error instead of a row with a hole in it.
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != values.size())
            throw EngineError(QStringLiteral("%1: the statement takes %2 values, %3 given")
                                  .arg(what)
                                  .arg(expected)
                                  .arg(values.size()));
        for (int i = 0; i < values.size(); ++i)
            bindValue(db, stmt, i + 1, values[i], what);
    }

    void bindAll(const QVariantList &values) { bindAll(m_db, m_stmt, values, m_what); }
    void bind(int index, const QVariant &value) { bindValue(m_db, m_stmt, index, value, m_what); }
    // Binds a numbered parameter only when the statement uses it.
    void bindIfUsed(const char *name, qint64 value)
    {
        // The index is 0 when the statement has no such parameter. moveTo() relies on this, since
        // its conditions may leave out ?1, ?2 or both.
        const int index = sqlite3_bind_parameter_index(m_stmt, name);
        if (index > 0)
            bind(index, value);
    }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Every result other than a row or the end is an error, including a lock that outlasted
        // the busy timeout.
        fail(m_db, m_what);
    }
    void run()
    {
        while (step()) {
        }
    }

    QVariant value(int column) const { return columnValue(m_stmt, column); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3 *m_db;
    QString m_what;
    sqlite3_stmt *m_stmt = nullptr;
};

void runSql(sqlite3 *db, const QString &sql, const QString &what)
{
    Statement s(db, sql, what);
    s.run();
}

// The value of the "Data Source" key; the path runs to the next "; Key=" option.
QString parseDataSource(const QString &connectionString)
{
    // The key must stand at the start or after a semicolon, so the same words within another
    // option's value are not taken for it.
    static const QRegularExpression key(
        QStringLiteral("(?:^|;)\\s*data\\s+source\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    // A semicolon ends the path only when a name and an equals sign follow. "Data
    // Source=C:/a;b.mdb; Mode=Read" gives "C:/a;b.mdb", because ";b.mdb" runs into another
    // semicolon before any equals sign.
    static const QRegularExpression nextOption(QStringLiteral(";\\s*[^;=\\s][^;=]*="));
    const QRegularExpressionMatch m = key.match(connectionString);
    if (!m.hasMatch())
        return QString();
    const qsizetype start = m.capturedEnd();
    const QRegularExpressionMatch next = nextOption.match(connectionString, start);
    // With no further option the length is -1, which takes the rest of the string.
    QString path = connectionString.mid(start, next.hasMatch() ? next.capturedStart() - start : -1)
                       .trimmed();
    while (path.endsWith(QLatin1Char(';')))
        path = path.chopped(1).trimmed();
    // One pair of enclosing quotes is removed after trimming, so spaces inside the quotes stay
    // part of the path.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

// This SQLite reads names beginning with "file:" as URIs; an absolute path never does.
QByteArray sqliteFileName(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// Counts characters rather than UTF-16 units: a character outside the basic plane is a surrogate
// pair, and only its first half is counted. A letter followed by an emoji is 3 units and counts as
// 2.
qsizetype codePoints(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

} // namespace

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
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection() : m_alive(std::make_shared<int>(0)) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString &connectionString)
{
    // Setting the same string again is allowed while the database is open.
    if (isOpen() && connectionString != m_connectionString)
        throw EngineError(QStringLiteral("Cannot change the connection string of an open database"));
    m_connectionString = connectionString;
}

QString Connection::dataSource() const { return parseDataSource(m_connectionString); }

// The file is examined before SQLite sees it, so that the common failures get a plain message.
// m_db is assigned only after all steps have succeeded, so a throw on the way leaves the
// connection closed.
void Connection::open()
{
    if (isOpen())
        return;
    const QString path = dataSource();
    if (path.isEmpty())
        throw EngineError(QStringLiteral("Cannot open a database: the connection string names no file"));
    const QString what = QStringLiteral("Cannot open database ") + path;
    const QFileInfo info(path);
    if (!info.exists())
        throw EngineError(what + QStringLiteral(": the file does not exist"));
    if (!info.isFile())
        throw EngineError(what + QStringLiteral(": not a file"));
    // SQLite would take an empty file for an empty database; ours always have a header.
    if (info.size() == 0)
        throw EngineError(what + QStringLiteral(": file is not a database"));

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(sqliteFileName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   nullptr);
    // Set up before the result is checked, because a failed open usually still gives a handle that
    // has to be closed.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        fail(db, what);
    // Waits up to three seconds for another user's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 3000);
    // SQLite silently falls back to read-only access when it may not write to the file, so a
    // successful open proves nothing yet.
    if (sqlite3_db_readonly(db, "main") == 1)
        throw EngineError(what + QStringLiteral(": the file is read-only"));
    // Reading the schema is what reveals a file that is no database or is damaged.
    runSql(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), what);
    // Comes after the schema has been read, so a file that is no database is refused before its
    // journal mode is touched.
    runSql(db, QStringLiteral("PRAGMA journal_mode=WAL"), what);
    // With a WAL journal this avoids a disk sync at each commit. A power failure can lose the
    // latest commits but does not damage the database.
    runSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"), what);
    m_db = guard.release();
    m_columnCache.clear();
}

void Connection::close()
{
    // Loops over a copy, so that a set detaching itself meanwhile cannot disturb the iteration.
    const QVector<RecordSet *> sets = m_sets;
    // This must come before the handle is closed, because sqlite3_close refuses while a statement
    // is unfinalized. Edits still pending in a table are dropped here, not posted.
    for (RecordSet *set : sets)
        set->close();
    if (!m_db)
        return;
    // Fold the journal back so the closed file stands alone; failures here are not fatal.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // If some statement is still alive, sqlite3_close fails and leaves the handle open.
    // sqlite3_close_v2 then puts off the real closing until the last statement is finalized.
    if (sqlite3_close(m_db) != SQLITE_OK)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_columnCache.clear();
}

void Connection::createDatabase(const QString &connectionString)
{
    const QString path = parseDataSource(connectionString);
    if (path.isEmpty())
        throw EngineError(QStringLiteral("Cannot create a database: the connection string names no file"));
    const QString what = QStringLiteral("Cannot create database ") + path;
    // exists() follows links and is false for one whose target is missing. SQLite would create
    // that target, so links are tested separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw EngineError(what + QStringLiteral(": the file already exists"));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(sqliteFileName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        fail(db, what);
    // Switching to WAL writes the file's header, so the new file is a database at once.
    runSql(db, QStringLiteral("PRAGMA journal_mode=WAL"), what);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Connection::throwError(const QString &what) const { fail(m_db, what); }

QStringList Connection::tableNames() const
{
    Statement s(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
                QStringLiteral("Cannot list the tables"));
    QStringList names;
    while (s.step()) {
        const QString name = s.text(0);
        // Prefixes are compared without regard to case, so "MSysFoo" and "msysfoo" are both left
        // out.
        if (name.startsWith(QLatin1String("msys"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        names.append(name);
    }
    return names;
}

QVector<ColumnInfo> Connection::readColumns(const QString &table) const
{
    Statement s(m_db,
                QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"),
                QStringLiteral("Cannot read the columns of table ") + table);
    s.bind(1, table);
    struct Raw {
        QString name, type;
        int pk;
    };
    // The rows are collected first, because whether a key column stands alone is known only after
    // the last one. With a key of two columns keyColumns is 2, and neither is taken for a counter.
    QVector<Raw> raw;
    int keyColumns = 0;
    while (s.step()) {
        raw.append({s.text(0), s.text(1), int(s.integer(2))});
        if (raw.last().pk > 0)
            ++keyColumns;
    }
    QVector<ColumnInfo> columns;
    for (const Raw &r : raw) {
        // Only a lone INTEGER PRIMARY KEY is the rowid, which is what a counter is.
        const bool rowidAlias = r.pk > 0 && keyColumns == 1
            && r.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        columns.append(jetsql::columnFromDeclaration(r.name, r.type, rowidAlias));
    }
    return columns;
}

QVector<ColumnInfo> Connection::columns(const QString &table) const
{
    QVector<ColumnInfo> result = readColumns(table);
    if (result.isEmpty())
        throw EngineError(QStringLiteral("There is no table ") + table);
    return result;
}

const QVector<ColumnInfo> &Connection::cachedColumns(const QString &table)
{
    // Lower-casing makes differently written names share one entry. The returned reference lasts
    // until the cache is cleared by open(), close() or a statement that changes the schema. For an
    // unknown table columns() throws and nothing is cached.
    const QString key = table.toLower();
    auto it = m_columnCache.find(key);
    if (it == m_columnCache.end())
        it = m_columnCache.emplace(key, columns(table)).first;
    return it->second;
}

void Connection::execute(const QString &sql, const QVariantList &values)
{
    if (!m_db)
        throw EngineError(QStringLiteral("Cannot execute \"") + sql
                          + QStringLiteral("\": no database is open"));
    // The translator asks for columns through readColumns(), which reads the file and not the
    // cache, and which answers with an empty list when there is no such table.
    const jetsql::Translation t =
        jetsql::translate(sql, [this](const QString &table) { return readColumns(table); });
    // Cleared even if the statement then fails, which costs no more than a new read. A table
    // already open keeps the column list it took when it was opened.
    if (t.changesSchema)
        m_columnCache.clear();
    const QString what = QStringLiteral("Cannot execute \"") + sql + QLatin1Char('"');
    // Values can be bound only when the statement goes to SQLite as written. One that was
    // rewritten refuses them.
    if (!t.passThrough && !values.isEmpty())
        throw EngineError(what + QStringLiteral(": the statement takes no values"));

    if (t.statements.isEmpty())
        return;
    if (t.statements.size() == 1) {
        Statement s(m_db, t.statements.first(), what);
        if (t.passThrough)
            s.bindAll(values);
        s.run();
        return;
    }
    // Several statements stand for one: all of them or none.
    runSql(m_db, QStringLiteral("SAVEPOINT jet_statement"), what);
    try {
        for (const QString &statement : t.statements)
            runSql(m_db, statement, what);
    } catch (...) {
        // ROLLBACK TO undoes the work but keeps the savepoint, so RELEASE has to follow.
        // sqlite3_exec is used because it reports errors by its result, which lets the first
        // exception go on unchanged.
        sqlite3_exec(m_db, "ROLLBACK TO jet_statement; RELEASE jet_statement", nullptr, nullptr,
                     nullptr);
        throw;
    }
    runSql(m_db, QStringLiteral("RELEASE jet_statement"), what);
}

// ---------------------------------------------------------------------------------------------
// Command

Command::Command(Connection &connection, const QString &sql)
    : m_connection(connection), m_what(QStringLiteral("Cannot execute \"") + sql + QLatin1Char('"'))
{
    // The text goes to SQLite untranslated, unlike in Connection::execute(). It is prepared once
    // here, and run() then only binds new values.
    m_stmt = Statement::prepare(connection.handle(), sql, m_what);
}

Command::~Command() { sqlite3_finalize(m_stmt); }

int Command::run(const QVariantList &values)
{
    sqlite3 *db = m_connection.handle();
    if (!db)
        throw EngineError(m_what + QStringLiteral(": no database is open"));
    // SQLite refuses to bind to a statement that has been stepped and not reset. Clearing the
    // bindings also removes what an earlier run left.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    Statement::bindAll(db, m_stmt, values, m_what);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The reset gives the error of the failed step again, so fail() still finds the right
        // message.
        sqlite3_reset(m_stmt);
        fail(db, m_what);
    }
    // SQLite changes this count only for INSERT, UPDATE and DELETE. After another kind of
    // statement it is still the number from an earlier one.
    const int changed = sqlite3_changes(db);
    sqlite3_reset(m_stmt);
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection &connection)
    : m_connection(connection), m_editSerial(connection.editSerial())
{
    // Each transaction gets a name of its own, so that a nested one rolls back to its own
    // savepoint: the first is kp_tx_1, one begun inside it kp_tx_2.
    static int serial = 0;
    m_name = QStringLiteral("kp_tx_%1").arg(++serial);
    if (!m_connection.handle())
        throw EngineError(QStringLiteral("Cannot begin a transaction: no database is open"));
    // Outside a transaction SAVEPOINT begins one, and inside it adds a level. The same code
    // therefore serves outer and nested transactions.
    runSql(m_connection.handle(), QStringLiteral("SAVEPOINT ") + m_name,
           QStringLiteral("Cannot begin a transaction"));
}

Transaction::~Transaction()
{
    // When the connection was closed in the meantime, there is no savepoint left to undo.
    if (m_done || !m_connection.handle())
        return;
    // Undoing alone would leave the savepoint, and with it the transaction, open. Errors are
    // ignored because a destructor must not throw.
    const QByteArray sql = ("ROLLBACK TO " + m_name + "; RELEASE " + m_name).toUtf8();
    sqlite3_exec(m_connection.handle(), sql.constData(), nullptr, nullptr, nullptr);
    m_connection.afterRollback(m_editSerial);
}

void Connection::afterRollback(quint64 since)
{
    const QVector<RecordSet *> sets = m_sets;
    for (RecordSet *set : sets) {
        // Only tables keep a row buffer that has to be reread; other record sets are passed over.
        auto *table = dynamic_cast<Table *>(set);
        if (!table || !table->isOpen())
            continue;
        // Runs in destructors while an exception is on its way: nothing may escape.
        try {
            // With serial 7 at the start of the transaction, an edit numbered 8 began inside it
            // and is cancelled, while one numbered 7 or lower was pending before and goes on.
            if (table->isEditing() && table->editSerial() > since)
                table->cancel();
            // A table still in an older edit is left alone, since rereading its row would lose the
            // values not yet posted.
            if (!table->isEditing())
                table->refresh();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    // If this fails, m_done stays false and the destructor undoes the work. Releasing an inner
    // savepoint only hands its changes to the outer one, which can still undo them.
    runSql(m_connection.handle(), QStringLiteral("RELEASE ") + m_name,
           QStringLiteral("Cannot write the changes"));
    m_done = true;
}

void Connection::attach(RecordSet *set)
{
    if (!m_sets.contains(set))
        m_sets.append(set);
}

void Connection::detach(RecordSet *set) { m_sets.removeAll(set); }

// ---------------------------------------------------------------------------------------------
// RecordSet

RecordSet::RecordSet(Connection &connection)
    : m_connection(connection), m_connectionAlive(connection.m_alive)
{
    m_connection.attach(this);
}

RecordSet::~RecordSet()
{
    // The connection is held by reference, which must not be used once the connection is gone. The
    // weak pointer expires with it and tells the two cases apart.
    if (!m_connectionAlive.expired())
        m_connection.detach(this);
}

// ---------------------------------------------------------------------------------------------
// Table

Table::Table(Connection &connection, const QString &tableName)
    : RecordSet(connection), m_tableName(tableName)
{
}

// Called here and again by no base class, because virtual calls made from the base destructor
// would no longer reach this close().
Table::~Table() { close(); }

void Table::open()
{
    if (isOpen())
        return;
    if (!m_connection.isOpen())
        throw EngineError(QStringLiteral("Cannot open table ") + m_tableName
                          + QStringLiteral(": no database is open"));
    m_columns = m_connection.cachedColumns(m_tableName);
    m_columnIndex.clear();
    // The rowid is result column 0, so the column at index i of m_columns is found at i + 1.
    QStringList select{QStringLiteral("rowid")};
    for (int i = 0; i < m_columns.size(); ++i) {
        const ColumnInfo &c = m_columns[i];
        m_columnIndex.insert(c.name.toLower(), i);
        // A blob is not read with its row; typeof() tells whether it is null without reading it.
        select.append(c.type == ColumnType::LongBinary
                          ? QStringLiteral("typeof(") + quoteIdentifier(c.name) + QLatin1Char(')')
                          : quoteIdentifier(c.name));
    }
    m_selectSql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + quoteIdentifier(m_tableName);
    // The order matters: first() requires an open table, and clearRow() gives the buffers the size
    // that moveTo() needs.
    m_state = DataSetState::Browse;
    clearRow();
    first();
}

void Table::close()
{
    // Unposted changes are dropped. The filter and whether it is on are kept, so they apply again
    // when the table is reopened.
    m_state = DataSetState::Inactive;
    m_editSerial = 0;
    clearRow();
    m_columns.clear();
    m_columnIndex.clear();
    m_values.clear();
    m_loaded.clear();
    m_changed.clear();
    m_blobIsNull.clear();
}

// Stands for "no row": both end flags are set and each column is null. The columns are marked as
// loaded, so that reading one does not send loadBlob() to look for a row that is not there.
void Table::clearRow()
{
    const qsizetype n = m_columns.size();
    m_values = QVector<QVariant>(n);
    m_loaded = QVector<bool>(n, true);
    m_changed = QVector<bool>(n, false);
    m_blobIsNull = QVector<bool>(n, true);
    m_hasRow = false;
    m_rowId = 0;
    m_eof = true;
    m_bof = true;
}

void Table::requireOpen() const
{
    if (!isOpen())
        throw EngineError(QStringLiteral("Table ") + m_tableName + QStringLiteral(" is not open"));
}

void Table::requireRow() const
{
    requireOpen();
    if (!m_hasRow)
        throw EngineError(QStringLiteral("Table ") + m_tableName + QStringLiteral(" is empty"));
}

void Table::requireEditing() const
{
    requireOpen();
    if (!isEditing())
        throw EngineError(QStringLiteral("Table ") + m_tableName
                          + QStringLiteral(" is not in edit or insert mode"));
}

int Table::columnIndex(const QString &column) const
{
    const auto it = m_columnIndex.constFind(column.toLower());
    if (it == m_columnIndex.constEnd())
        throw EngineError(QStringLiteral("Table %1 has no column %2").arg(m_tableName, column));
    return it.value();
}

QString Table::whereFilter() const
{
    // Uses ?2 because ?1 belongs to the row id in the conditions given to moveTo().
    return m_filtered && m_hasFilterId ? QStringLiteral(" AND rowid = ?2") : QString();
}

// Finds at most one row and reads it into the buffer. On failure it returns false and changes
// nothing, so the caller can stay where it was; setting the end flags is also left to the caller.
// From row 5 of 3, 5 and 9, "rowid > ?1" in ascending order lands on 9. condition and order become
// part of the SQL, so pass only fixed text.
bool Table::moveTo(const char *condition, const char *order, qint64 id, bool filtered)
{
    QString sql = m_selectSql + QStringLiteral(" WHERE ") + QLatin1String(condition);
    if (filtered)
        sql += whereFilter();
    sql += QLatin1String(order) + QStringLiteral(" LIMIT 1");
    Statement s(m_connection.handle(), sql,
                QStringLiteral("Cannot read table ") + m_tableName);
    s.bindIfUsed("?1", id);
    s.bindIfUsed("?2", m_filterId);
    if (!s.step())
        return false;
    m_rowId = s.integer(0);
    m_hasRow = true;
    for (int i = 0; i < m_columns.size(); ++i) {
        m_changed[i] = false;
        if (m_columns[i].type == ColumnType::LongBinary) {
            m_values[i] = QVariant();
            m_loaded[i] = false;
            // For a blob the query returned the type name, not the content. The content is fetched
            // on first use by loadBlob().
            m_blobIsNull[i] = s.text(i + 1) == QLatin1String("null");
        } else {
            m_values[i] = s.value(i + 1);
            m_loaded[i] = true;
        }
    }
    return true;
}

void Table::loadBlob(int index) const
{
    if (m_loaded[index])
        return;
    Statement s(m_connection.handle(),
                QStringLiteral("SELECT ") + quoteIdentifier(m_columns[index].name)
                    + QStringLiteral(" FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE rowid = ?1"),
                QStringLiteral("Cannot read column %1.%2").arg(m_tableName, m_columns[index].name));
    // During an insert m_rowId still names the previous row. Its blobs are not picked up here,
    // because clearRow() has marked the columns as loaded.
    s.bind(1, m_rowId);
    m_values[index] = s.step() ? s.value(0) : QVariant();
    m_loaded[index] = true;
}

void Table::checkBrowseMode()
{
    if (!isEditing())
        return;
    // Moving away posts a changed row, so the navigation methods can throw what post() throws.
    // Values that an afterInsert handler sets through setValue() count as changes too.
    if (m_changed.contains(true))
        post();
    else
        cancel();
}

void Table::setFilter(const QString &filter)
{
    // Accepts forms such as "ID=5" and "[id] = -3". A number too large for 64 bits matches the
    // pattern but fails the conversion, and is refused as well.
    static const QRegularExpression idFilter(
        QStringLiteral("^\\s*\\[?ID\\]?\\s*=\\s*(-?\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    bool hasId = false;
    qint64 id = 0;
    if (!filter.trimmed().isEmpty()) {
        const QRegularExpressionMatch m = idFilter.match(filter);
        bool ok = false;
        if (m.hasMatch())
            id = m.captured(1).toLongLong(&ok);
        if (!ok)
            throw EngineError(QStringLiteral("Table %1 cannot be filtered by \"%2\": only ID=n is supported")
                                  .arg(m_tableName, filter));
        hasId = true;
    }
    // A pending edit is settled under the old filter. A bad filter has already thrown by now,
    // leaving both the edit and the filter as they were.
    if (isOpen() && m_filtered)
        checkBrowseMode();
    m_filter = filter;
    m_hasFilterId = hasId;
    m_filterId = id;
    if (isOpen() && m_filtered)
        first();
}

void Table::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (isOpen())
        checkBrowseMode();
    m_filtered = filtered;
    if (isOpen())
        first();
}

void Table::first()
{
    requireOpen();
    checkBrowseMode();
    // "1" is a condition that holds for each row. It uses no ?1, so the id of 0 is not bound.
    if (moveTo("1", " ORDER BY rowid ASC", 0, true)) {
        m_bof = true;
        m_eof = false;
    } else {
        clearRow();
    }
}

void Table::last()
{
    requireOpen();
    checkBrowseMode();
    if (moveTo("1", " ORDER BY rowid DESC", 0, true)) {
        m_bof = false;
        m_eof = false;
    } else {
        clearRow();
    }
}

void Table::next()
{
    requireOpen();
    checkBrowseMode();
    if (!m_hasRow) {
        m_eof = true;
        return;
    }
    // The end is noticed only by trying to go past the last row, so a loop that runs until eof and
    // calls next() after each row handles the last one too.
    if (moveTo("rowid > ?1", " ORDER BY rowid ASC", m_rowId, true)) {
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true; // stays on the last row
    }
}

void Table::prior()
{
    requireOpen();
    checkBrowseMode();
    if (!m_hasRow) {
        m_bof = true;
        return;
    }
    // Arriving on the first row leaves the flag false. Only a further prior(), which finds nothing
    // before it, sets it.
    if (moveTo("rowid < ?1", " ORDER BY rowid DESC", m_rowId, true)) {
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true; // stays on the first row
    }
}

bool Table::isEmpty() const { return recordCount() == 0; }

int Table::recordCount() const
{
    // Counts rows in the file that pass the filter. A row being inserted is not among them until
    // it is posted.
    requireOpen();
    Statement s(m_connection.handle(),
                QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE 1") + whereFilter(),
                QStringLiteral("Cannot count the rows of table ") + m_tableName);
    s.bindIfUsed("?2", m_filterId);
    return s.step() ? int(s.integer(0)) : 0;
}

bool Table::locate(qint64 id)
{
    requireOpen();
    checkBrowseMode();
    // A row hidden by the filter is not found. The current row then stays, but a pending edit has
    // already been posted or cancelled.
    if (!moveTo("rowid = ?1", "", id, true))
        return false;
    m_bof = false;
    m_eof = false;
    return true;
}

void Table::insert()
{
    requireOpen();
    checkBrowseMode();
    // The current row stays known so that cancel() can go back to it.
    const qint64 rowId = m_rowId;
    // clearRow() resets both fields, so they are saved around it.
    const bool hasRow = m_hasRow;
    clearRow();
    m_rowId = rowId;
    m_hasRow = hasRow;
    m_eof = false;
    m_bof = false;
    // Set before the handler runs, because setValue() accepts values only in edit or insert mode.
    m_state = DataSetState::Insert;
    m_editSerial = m_connection.nextEditSerial();
    if (afterInsert)
        afterInsert(*this);
}

void Table::edit()
{
    requireOpen();
    // An edit or insert already under way simply continues, with its serial and its changes kept.
    if (isEditing())
        return;
    requireRow();
    std::fill(m_changed.begin(), m_changed.end(), false);
    m_state = DataSetState::Edit;
    m_editSerial = m_connection.nextEditSerial();
}

// Writes the buffered changes and makes the written row current. A throw during the checks or the
// write leaves the table in its mode with the buffer intact, so the caller can correct a value and
// post again, or cancel.
void Table::post()
{
    requireEditing();
    // Widths first, so that a refused value leaves the file and the row buffer untouched.
    for (int i = 0; i < m_columns.size(); ++i) {
        const ColumnInfo &c = m_columns[i];
        // Unchanged columns are not measured, so a text already in the file that is too long does
        // not block other changes to its row. A width of 0 or less means no limit.
        if (!m_changed[i] || c.type != ColumnType::Text || c.width <= 0 || m_values[i].isNull())
            continue;
        const QVariant &v = m_values[i];
        // Bytes are counted as they are, text by characters: "añb" fits a width of 3 although it
        // takes 4 bytes in UTF-8.
        const qsizetype length = v.typeId() == QMetaType::QByteArray ? v.toByteArray().size()
                                                                       : codePoints(v.toString());
        if (length > c.width)
            throw EngineError(jetsql::widthMessage(m_tableName, c.name, c.width));
    }

    QStringList names;
    QVariantList values;
    int counterColumn = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].type == ColumnType::Counter)
            counterColumn = i;
        // Only changed columns are written. This also keeps a blob that was never loaded from
        // being overwritten with null.
        if (m_changed[i]) {
            names.append(quoteIdentifier(m_columns[i].name));
            values.append(m_values[i]);
        }
    }

    sqlite3 *db = m_connection.handle();
    qint64 newId = m_rowId;
    if (m_state == DataSetState::Insert) {
        const QString what = QStringLiteral("Cannot add a row to table ") + m_tableName;
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(m_tableName);
        // SQL does not allow an empty column list, so a row without values needs this form.
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral("?"));
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        Statement s(db, sql, what);
        s.bindAll(values);
        s.run();
        // Read at once, before another insert on the connection can replace it.
        newId = sqlite3_last_insert_rowid(db);
    } else if (!names.isEmpty()) {
        const QString what = QStringLiteral("Cannot update row %1 of table %2").arg(m_rowId).arg(m_tableName);
        // Columns A and B give "SET A = ?, B = ? WHERE rowid = ?", with the names quoted. The row
        // id is appended to the values to fill the last mark.
        QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(m_tableName) + QStringLiteral(" SET ")
            + names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?");
        values.append(m_rowId);
        Statement s(db, sql, what);
        s.bindAll(values);
        s.run();
        // SQLite counts the rows matched, even if their values stay the same, so 0 means that the
        // row was deleted meanwhile.
        if (sqlite3_changes(db) == 0)
            throw EngineError(what + QStringLiteral(": the row no longer exists"));
        // A counter is the rowid itself, so changing it moves the row and it must be read back
        // under the new number.
        if (counterColumn >= 0 && m_changed[counterColumn])
            newId = m_values[counterColumn].toLongLong();
    }

    // Left before rereading, because first() would otherwise find the edit still pending and post
    // it again. An edit without changes writes nothing but also comes through here, and afterPost
    // still runs for it.
    m_state = DataSetState::Browse;
    m_editSerial = 0;
    // The written row is current even when a filter would hide it, as it was while editing.
    if (moveTo("rowid = ?1", "", newId, false)) {
        m_eof = false;
        m_bof = false;
    } else {
        first();
    }
    // The handler sees the row as stored, in browse mode, and may move or begin another edit. The
    // row stays written even if the handler throws.
    if (afterPost)
        afterPost(*this);
}

void Table::refresh()
{
    requireOpen();
    if (isEditing())
        return;
    // The filter is not applied, so a current row that it would hide stays current. If the row is
    // gone, the first one is taken.
    if (m_hasRow && moveTo("rowid = ?1", "", m_rowId, false)) {
        m_eof = false;
        m_bof = false;
    } else {
        first();
    }
}

// ---------------------------------------------------------------------------------------------
// RowEdit

RowEdit::RowEdit(Table &table, Kind kind) : m_table(table)
{
    if (kind == Insert)
        m_table.insert();
    else
        m_table.edit();
    // Marks which edit belongs to this object. If the table was already editing, that edit went on
    // under its old serial and is the one the destructor cancels.
    m_serial = m_table.editSerial();
}

RowEdit::~RowEdit()
{
    // A different serial means that this edit has ended and another has begun, which is not this
    // object's to cancel.
    if (m_posted || !m_table.isEditing() || m_table.editSerial() != m_serial)
        return;
    // cancel() rereads the row and can fail, and an exception must not leave a destructor.
    try {
        m_table.cancel();
    } catch (...) {
    }
}

void RowEdit::post()
{
    m_table.post();
    // Reached only when the post succeeded, so a failed one is still cancelled at the end of the
    // scope.
    m_posted = true;
}

void Table::cancel()
{
    if (!isEditing())
        return;
    // Comes first, so that first() below finds no pending edit and cannot call back into cancel().
    m_state = DataSetState::Browse;
    m_editSerial = 0;
    const bool hadRow = m_hasRow;
    const qint64 rowId = m_rowId;
    clearRow();
    // After an insert the saved id is that of the row that was current before it, so cancelling
    // returns there. If that row has gone, the first one is taken.
    if (hadRow && moveTo("rowid = ?1", "", rowId, false)) {
        m_eof = false;
        m_bof = false;
    } else {
        first();
    }
}

void Table::remove()
{
    requireOpen();
    if (m_state == DataSetState::Insert) {
        // The new row was never written: deleting it is dropping it.
        cancel();
        return;
    }
    // Drops changes to the row about to be deleted; without a pending edit it does nothing.
    cancel();
    requireRow();
    const qint64 id = m_rowId;
    Statement s(m_connection.handle(),
                QStringLiteral("DELETE FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE rowid = ?1"),
                QStringLiteral("Cannot delete row %1 of table %2").arg(id).arg(m_tableName));
    s.bind(1, id);
    s.run();
    // Goes to the row after the deleted one, or else to the one before, within the filter. Of 3, 5
    // and 9, deleting 5 leads to 9, and deleting 9 leads to 5.
    if (moveTo("rowid > ?1", " ORDER BY rowid ASC", id, true)
        || moveTo("rowid < ?1", " ORDER BY rowid DESC", id, true)) {
        m_eof = false;
        m_bof = false;
    } else {
        clearRow();
    }
}

QVariant Table::value(const QString &column) const
{
    requireOpen();
    const int i = columnIndex(column);
    // Has an effect only for a blob not read yet. On an empty table the columns count as loaded,
    // so the result is null and not an error.
    loadBlob(i);
    return m_values[i];
}

qint64 Table::integer(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

QString Table::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

bool Table::boolean(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    // Text is true when it reads "true" in any case or as a number other than 0, such as "-1".
    // Other words, "yes" included, do not convert and count as false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

double Table::dateTime(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return 0.0;
    // A QDateTime occurs only for a value set and not yet posted. bindValue() stores it as a
    // double, so after the reread it comes back as a number.
    if (v.typeId() == QMetaType::QDateTime)
        return oledate::fromDateTime(v.toDateTime());
    return v.toDouble();
}

QByteArray Table::blob(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

bool Table::isNull(const QString &column) const
{
    requireOpen();
    const int i = columnIndex(column);
    // Answers from the type read along with the row, without fetching a possibly large blob.
    if (!m_loaded[i])
        return m_blobIsNull[i];
    return m_values[i].isNull();
}

void Table::setValue(const QString &column, const QVariant &value)
{
    requireOpen();
    const int i = columnIndex(column);
    requireEditing();
    m_values[i] = value;
    // Without this mark the next read of a blob column would fetch the stored content over the new
    // value.
    m_loaded[i] = true;
    m_changed[i] = true;
}

void Table::loadBlobFromFile(const QString &column, const QString &path)
{
    requireOpen();
    // Called only for its error: an unknown column should fail before the file is read.
    columnIndex(column);
    requireEditing();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error state is checked
    // before an incomplete blob can be stored.
    if (file.error() != QFileDevice::NoError)
        throw EngineError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    setValue(column, data);
}

void Table::saveBlobToFile(const QString &column, const QString &path) const
{
    // Read before the file is touched. A null column gives an empty file.
    const QByteArray data = blob(column);
    // Written beside the target and renamed over it, so a failure leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EngineError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(Connection &connection) : RecordSet(connection) {}

Query::~Query() { close(); }

void Query::open(const QVariantList &values)
{
    close();
    const QString what = QStringLiteral("Cannot run the query \"") + m_sql + QLatin1Char('"');
    sqlite3 *db = m_connection.handle();
    // As with Command, the text must be in SQLite's own dialect, since it is not translated.
    sqlite3_stmt *stmt = Statement::prepare(db, m_sql, what);
    try {
        Statement::bindAll(db, stmt, values, what);
    } catch (...) {
        // m_stmt does not hold the statement yet, so close() would not release it.
        sqlite3_finalize(stmt);
        throw;
    }
    m_stmt = stmt;
    // Kept for recordCount(), which runs the query a second time.
    m_values = values;
    const int count = sqlite3_column_count(m_stmt);
    for (int i = count - 1; i >= 0; --i) // the first of equal names wins
        m_columnIndex.insert(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower(), i);
    m_eof = false;
    try {
        // Goes to the first row at once, so the end flag already tells after opening whether there
        // are any rows.
        step();
    } catch (...) {
        close();
        throw;
    }
}

void Query::close()
{
    // Finalizing a null statement does nothing, so closing twice is harmless.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_eof = true;
    m_columnIndex.clear();
}

void Query::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return;
    // Set before the error is thrown, so that value() refuses to read after a failed step.
    m_eof = true;
    if (rc != SQLITE_DONE)
        fail(m_connection.handle(), QStringLiteral("Cannot run the query \"") + m_sql + QLatin1Char('"'));
}

void Query::next()
{
    if (!m_stmt)
        throw EngineError(QStringLiteral("The query is not open"));
    // Stepping a finished statement would make SQLite start it again from the first row.
    if (!m_eof)
        step();
}

int Query::recordCount() const
{
    if (!m_stmt)
        throw EngineError(QStringLiteral("The query is not open"));
    QString inner = m_sql.trimmed();
    // A semicolon is not allowed inside the parentheses of a subquery.
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The line break keeps a "--" comment at the end of the query from swallowing the closing
    // parenthesis. The count uses a statement of its own, so the current row does not move.
    Statement s(m_connection.handle(), QStringLiteral("SELECT count(*) FROM (") + inner + QStringLiteral("\n)"),
                QStringLiteral("Cannot count the rows of the query \"") + m_sql + QLatin1Char('"'));
    s.bindAll(m_values);
    return s.step() ? int(s.integer(0)) : 0;
}

int Query::columnIndex(const QString &column) const
{
    return m_columnIndex.value(column.toLower(), -1);
}

int Query::requireColumn(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw EngineError(QStringLiteral("The query has no column ") + column);
    return index;
}

QVariant Query::value(int column) const
{
    if (!m_stmt || m_eof)
        throw EngineError(QStringLiteral("The query has no current row"));
    // SQLite leaves the result undefined for a column out of range, so the index is checked here.
    if (column < 0 || column >= sqlite3_column_count(m_stmt))
        throw EngineError(QStringLiteral("The query has no column %1").arg(column));
    // The value is copied out of the statement, so it stays valid after next() or close().
    return columnValue(m_stmt, column);
}

qint64 Query::integer(int column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

QString Query::text(int column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

} // namespace kp::engine
