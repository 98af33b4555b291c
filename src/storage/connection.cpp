#include "storage/connection.h"

#include "storage/filecheck.h"
#include "storage/jetsql.h"
#include "storage/statement.h"
#include "storage/table.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>

namespace kp::engine {
namespace {

// The value of the "Data Source" key; the path runs to the next "; Key=" option.
QString parseDataSource(const QString &connectionString)
{
    static const QRegularExpression key(
        QStringLiteral("(?:^|;)\\s*data\\s+source\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nextOption(QStringLiteral(";\\s*[^;=\\s][^;=]*="));
    const QRegularExpressionMatch m = key.match(connectionString);
    if (!m.hasMatch())
        return QString();
    const qsizetype start = m.capturedEnd();
    const QRegularExpressionMatch next = nextOption.match(connectionString, start);
    QString path = connectionString.mid(start, next.hasMatch() ? next.capturedStart() - start : -1)
                       .trimmed();
    while (path.endsWith(QLatin1Char(';')))
        path = path.chopped(1).trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

// This SQLite reads names beginning with "file:" as URIs; an absolute path never does.
QByteArray sqliteFileName(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

QByteArray sqliteUri(const QString &path, const char *parameters)
{
    return QByteArrayLiteral("file:") + sqliteFileName(path).toPercentEncoding("/") + '?'
        + parameters;
}

// Byte 19 of the header is the read version: 2 when the file uses a write-ahead log.
bool usesWriteAheadLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(19) == 2;
}

using HandleGuard = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>;

} // namespace

Connection::Connection() : m_alive(std::make_shared<int>(0)) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString &connectionString)
{
    if (isOpen() && connectionString != m_connectionString)
        throw EngineError(QStringLiteral("Cannot change the connection string of an open database"));
    m_connectionString = connectionString;
}

QString Connection::dataSource() const { return parseDataSource(m_connectionString); }

void Connection::open(Access access, const OpenCheck &check, const OpenCheck &prepare)
{
    if (isOpen()) {
        if (access != m_access)
            throw EngineError(QStringLiteral("Cannot open database %1 %2: it is open already")
                                  .arg(dataSource(), access == Access::ReadOnly
                                                         ? QStringLiteral("read-only")
                                                         : QStringLiteral("for writing")));
        return;
    }
    const QString path = dataSource();
    if (path.isEmpty())
        throw EngineError(QStringLiteral("Cannot open a database: the connection string names no file"));
    const QString what = QStringLiteral("Cannot open database ") + path;
    const QFileInfo info(path);
    if (!info.exists())
        throw FileRefused(FileProblem::Missing, what, QStringLiteral("the file does not exist"));
    if (!info.isFile())
        throw FileRefused(FileProblem::NotAFile, what, QStringLiteral("not a file"));
    // Our own look at the header first: SQLite takes a file shorter than a page for an empty
    // database and would write a new header over it.
    requireDatabaseHeader(path, what);

    // Read-only: SQLite's read-only mode ("mode=ro") writes nothing to the file, yet a reader
    // of a write-ahead-log file needs the -wal and -shm files beside it. When they are there
    // (the file is open elsewhere, or was not closed), they are used as they are: that is the
    // only correct read. When they are not, SQLite would create them and could not remove them
    // again; so where the file could be written by anyone, they are removed on close through a
    // short writable handle that SQLite lets delete them only as their last user. Where neither
    // the file nor its folder can be written, nobody can change the file while it is read, so
    // it is opened "immutable" and nothing is created at all.
    QByteArray name = sqliteFileName(path);
    int flags = SQLITE_OPEN_READWRITE;
    bool sweep = false;
    if (access == Access::ReadOnly) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        const char *parameters = "mode=ro";
        if (usesWriteAheadLog(path) && !QFileInfo::exists(path + QStringLiteral("-wal"))
            && !QFileInfo::exists(path + QStringLiteral("-shm"))) {
            if (info.isWritable() && QFileInfo(info.absolutePath()).isWritable())
                sweep = true;
            else
                parameters = "mode=ro&immutable=1";
        }
        name = sqliteUri(path, parameters);
    }

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    HandleGuard guard(db, sqlite3_close);
    // A failed read-only open may already have made the journal files.
    struct Sweep {
        const Connection *connection;
        const QString &path;
        HandleGuard &handle;
        bool armed;
        ~Sweep()
        {
            if (!armed)
                return;
            handle.reset();
            connection->sweepJournalFiles(path);
        }
    } sweepOnFailure{this, path, guard, sweep};
    try {
        if (rc != SQLITE_OK)
            throwSqliteError(db, what);
        sqlite3_busy_timeout(db, 3000);
        if (access == Access::ReadWrite && sqlite3_db_readonly(db, "main") == 1)
            throw FileRefused(FileProblem::ReadOnly, what, QStringLiteral("the file is read-only"));
        // Reading the schema is what reveals a file that is no database or is damaged.
        Statement::run(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), what);
    } catch (const FileRefused &) {
        throw;
    } catch (const EngineError &e) {
        throw FileRefused(problemOfSqliteCode(e.sqliteCode()), what,
                          e.sqliteCode() ? sqliteCodeText(e.sqliteCode())
                                         : e.message(),
                          e.sqliteCode());
    }

    m_db = db;
    m_access = access;
    m_columnCache.clear();
    try {
        if (check)
            check(*this);
        if (prepare)
            prepare(*this);
        if (access == Access::ReadWrite) {
            Statement::run(db, QStringLiteral("PRAGMA journal_mode=WAL"), what);
            Statement::run(db, QStringLiteral("PRAGMA synchronous=NORMAL"), what);
        }
    } catch (...) {
        // What the steps opened on the file lets go of it before the handle closes.
        const QVector<ConnectionPart *> parts = m_parts;
        for (ConnectionPart *part : parts)
            part->connectionClosing();
        m_db = nullptr;
        m_access = Access::ReadWrite;
        m_columnCache.clear();
        throw;
    }
    guard.release();
    sweepOnFailure.armed = false;
    m_sweepOnClose = sweep;
    m_openPath = path;
}

void Connection::close()
{
    m_commitWaiters.clear();
    const QVector<ConnectionPart *> parts = m_parts;
    for (ConnectionPart *part : parts)
        part->connectionClosing();
    if (!m_db)
        return;
    sqlite3 *db = std::exchange(m_db, nullptr);
    // Fold the journal back so the closed file stands alone; failures here are not fatal.
    if (m_access == Access::ReadWrite)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (sqlite3_close(db) != SQLITE_OK) {
        // Every statement belongs to a part or to a scope of the engine; one still open here
        // is a fault of the engine. The handle closes once that statement is finalized.
        qCritical("Database %s closed with a statement still open",
                  qUtf8Printable(m_openPath));
        sqlite3_close_v2(db);
    }
    if (m_sweepOnClose)
        sweepJournalFiles(m_openPath);
    m_sweepOnClose = false;
    m_access = Access::ReadWrite;
    m_columnCache.clear();
}

void Connection::sweepJournalFiles(const QString &path) const
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal"))
        && !QFileInfo::exists(path + QStringLiteral("-shm")))
        return;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(sqliteFileName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   nullptr);
    HandleGuard guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        return;
    // Reading opens the log; closing as its last user checkpoints nothing (it is empty) and
    // deletes it with the -shm file. Another user keeps them, as it must.
    try {
        Statement::run(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), QString());
    } catch (const EngineError &) {
    }
}

void Connection::createDatabase(const QString &connectionString)
{
    const QString path = parseDataSource(connectionString);
    if (path.isEmpty())
        throw EngineError(QStringLiteral("Cannot create a database: the connection string names no file"));
    const QString what = QStringLiteral("Cannot create database ") + path;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw EngineError(what + QStringLiteral(": the file already exists"));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(sqliteFileName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    HandleGuard guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throwSqliteError(db, what);
    // Switching to WAL writes the file's header, so the new file is a database at once.
    Statement::run(db, QStringLiteral("PRAGMA journal_mode=WAL"), what);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

QStringList Connection::tableNames() const
{
    Statement s(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
                QStringLiteral("Cannot list the tables"));
    QStringList names;
    while (s.step()) {
        const QString name = s.text(0);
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
    const jetsql::Translation t =
        jetsql::translate(sql, [this](const QString &table) { return readColumns(table); });
    if (t.changesSchema)
        m_columnCache.clear();
    const QString what = QStringLiteral("Cannot execute \"") + sql + QLatin1Char('"');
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
    const bool outermost = !inTransaction();
    Statement::run(m_db, QStringLiteral("SAVEPOINT jet_statement"), what);
    try {
        for (const QString &statement : t.statements)
            Statement::run(m_db, statement, what);
    } catch (...) {
        rollbackTo(QStringLiteral("jet_statement"), outermost);
        throw;
    }
    Statement::run(m_db, QStringLiteral("RELEASE jet_statement"), what);
}

bool Connection::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

void Connection::rollbackTo(const QString &name, bool outermost) noexcept
{
    const QString what = QStringLiteral("Cannot undo the changes");
    try {
        if (outermost) {
            Statement::run(m_db, QStringLiteral("ROLLBACK"), what);
        } else {
            Statement::run(m_db, QStringLiteral("ROLLBACK TO ") + name, what);
            Statement::run(m_db, QStringLiteral("RELEASE ") + name, what);
        }
    } catch (...) {
        // SQLite undoes an open transaction anyway when its connection closes.
    }
}

int Connection::userVersion() const
{
    Statement s(m_db, QStringLiteral("PRAGMA user_version"),
                QStringLiteral("Cannot read the layout version"));
    return s.step() ? int(s.integer(0)) : 0;
}

void Connection::setUserVersion(int version)
{
    // A pragma takes no bound values; the number is ours, never user text.
    Statement::run(m_db, QStringLiteral("PRAGMA user_version = %1").arg(version),
                   QStringLiteral("Cannot write the layout version"));
}

void Connection::whenCommitted(std::function<void()> done)
{
    if (!done)
        return;
    if (inTransaction())
        m_commitWaiters.push_back(std::move(done));
    else
        done();
}

void Connection::forgetCommitWaiters(std::size_t keep)
{
    if (keep < m_commitWaiters.size())
        m_commitWaiters.resize(keep);
}

void Connection::runCommitWaiters()
{
    // A waiter may write again (and wait again): take the list first.
    std::vector<std::function<void()>> waiters;
    waiters.swap(m_commitWaiters);
    for (const auto &done : waiters)
        done();
}

void Connection::afterRollback(quint64 since)
{
    // A table created or altered in the rolled-back work is gone or as it was.
    m_columnCache.clear();
    const QVector<ConnectionPart *> parts = m_parts;
    for (ConnectionPart *part : parts) {
        auto *table = dynamic_cast<Table *>(part);
        if (!table || !table->isOpen())
            continue;
        // Runs in destructors while an exception is on its way: nothing may escape.
        try {
            if (table->isEditing() && table->editSerial() > since)
                table->cancel();
            if (!table->isEditing())
                table->refresh();
        } catch (...) {
        }
    }
}

void Connection::attach(ConnectionPart *part)
{
    if (!m_parts.contains(part))
        m_parts.append(part);
}

void Connection::detach(ConnectionPart *part) { m_parts.removeAll(part); }

ConnectionPart::ConnectionPart(Connection &connection)
    : m_connection(connection), m_connectionAlive(connection.m_alive)
{
    m_connection.attach(this);
}

ConnectionPart::~ConnectionPart()
{
    if (!m_connectionAlive.expired())
        m_connection.detach(this);
}

} // namespace kp::engine
