#pragma once
// One open database file, and the objects that live on it (tables, queries, commands): the
// connection knows them all, so closing it finishes every statement they hold and the file
// really closes.
#include "storage/enginetypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;

namespace kp::engine {

class ConnectionPart;

// Not copyable; owns the sqlite3 handle.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The connection string, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=<path>" with
    // optional further "; Key=Value" options.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }
    // The Data Source of the connection string.
    QString dataSource() const;

    // Runs on a file just opened, before anything is written to it; throwing refuses the file.
    using OpenCheck = std::function<void(Connection &)>;

    // Opens the existing file named by the connection string (never creates one). Fails with
    // EngineError when the file is missing, locked, not a database or damaged, or when check
    // refuses it; nothing is left open then.
    // prepare runs after check, with the file open: the layout's steps, written in the file's
    // own journal mode. Throwing from it closes the file again; what it wrote is its own to undo
    // (a transaction).
    // ReadWrite refuses a file that cannot be written and, only once check and prepare have
    // succeeded, sets the WAL journal and synchronous=NORMAL: a file refused or not brought up
    // to date keeps its journal mode. ReadOnly writes nothing, neither the file nor its journal
    // mode, and leaves no journal files beside it that were not there before (see
    // connection.cpp).
    void open(Access access = Access::ReadWrite, const OpenCheck &check = {},
              const OpenCheck &prepare = {});
    // Finishes every table, query and command over this connection, checkpoints the journal
    // into the file (unless read-only) and closes it, so the closed file is self-contained.
    // Harmless when not open.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The access the file is open with (ReadWrite when none is open).
    Access access() const { return m_access; }
    bool isReadOnly() const { return isOpen() && m_access == Access::ReadOnly; }

    // Creates a new, empty database file; fails when the file exists or cannot be written.
    // The "; Jet OLEDB:Encrypt Database=True" option is accepted (files are plain for now).
    static void createDatabase(const QString &connectionString);

    // User tables in creation order: our own MSys* tables and SQLite's are left out.
    QStringList tableNames() const;
    // Columns of a table in their declared order, with the Jet types and text widths.
    QVector<ColumnInfo> columns(const QString &table) const;

    // Executes one statement of the Jet dialect that gives no rows (create table, create
    // index, alter table ... add, insert, update, delete). Positional `?` values are bound.
    void execute(const QString &sql, const QVariantList &values = {});

    // True while a transaction is open (one began and neither committed nor rolled back).
    bool inTransaction() const;
    // Undoes back to the savepoint `name`, which the caller began, and ends it. For the outermost
    // savepoint this is a plain ROLLBACK: undoing and releasing it would commit an empty
    // transaction, which still writes the file's change counter. Never throws.
    void rollbackTo(const QString &name, bool outermost) noexcept;

    // The file's PRAGMA user_version: the version of our layout it holds (see migration.h).
    int userVersion() const;
    void setUserVersion(int version);

    sqlite3 *handle() const { return m_db; }

    // Parts register themselves so that close() finishes them first.
    void attach(ConnectionPart *part);
    void detach(ConnectionPart *part);

    // Width limits of the text columns of a table (column name -> width), cached.
    const QVector<ColumnInfo> &cachedColumns(const QString &table);

    // Counts edits begun on this connection's tables, so that a transaction rolled back can
    // tell the edits it saw begin from those that were pending before it.
    quint64 nextEditSerial() { return ++m_editSerial; }
    quint64 editSerial() const { return m_editSerial; }
    // After a rollback: forgets the columns read meanwhile, cancels the edits begun after
    // `since` and puts every open table back on its row as the file now holds it (a row
    // inserted in the rolled-back work is gone).
    void afterRollback(quint64 since);

    // Runs `done` once the writes made so far are in the file: at once when no transaction is
    // open (they were committed as they were made), otherwise after the outermost transaction
    // commits. Undoing the transaction or savepoint during which it was asked forgets it, as
    // does closing. What counts as stored (a page's typing) is marked so only then.
    void whenCommitted(std::function<void()> done);
    // For Transaction: how many wait now, forgetting those asked after the first n, and
    // running them all (after the outermost COMMIT).
    std::size_t commitWaiterCount() const { return m_commitWaiters.size(); }
    void forgetCommitWaiters(std::size_t keep);
    void runCommitWaiters();

private:
    friend class ConnectionPart;
    // The columns of a table, empty when there is no such table.
    QVector<ColumnInfo> readColumns(const QString &table) const;
    // After a read-only close: removes the journal files the read-only handle had to make.
    void sweepJournalFiles(const QString &path) const;

    sqlite3 *m_db = nullptr;
    Access m_access = Access::ReadWrite;
    // A read-only open that had to create the -wal and -shm files removes them on close.
    bool m_sweepOnClose = false;
    QString m_openPath;
    QString m_connectionString;
    QVector<ConnectionPart *> m_parts;
    // Keyed by lower-cased table name; a map so that references handed out stay valid.
    std::map<QString, QVector<ColumnInfo>> m_columnCache;
    // Lets parts outliving the connection know not to touch it.
    std::shared_ptr<int> m_alive;
    quint64 m_editSerial = 0;
    std::vector<std::function<void()>> m_commitWaiters;
};

// Something that lives on a connection: it registers itself, the connection finishes it
// before its handle closes, and it forgets a connection destroyed before it.
class ConnectionPart {
public:
    explicit ConnectionPart(Connection &connection);
    virtual ~ConnectionPart();
    ConnectionPart(const ConnectionPart &) = delete;
    ConnectionPart &operator=(const ConnectionPart &) = delete;

    Connection &connection() const { return m_connection; }

protected:
    friend class Connection;
    // Called by Connection::close() while the handle is still open: let every statement go.
    virtual void connectionClosing() = 0;

    Connection &m_connection;

private:
    std::weak_ptr<int> m_connectionAlive;
};

// Common base of Table and Query: a set of rows that closes with its connection.
class RecordSet : public ConnectionPart {
public:
    using ConnectionPart::ConnectionPart;
    virtual void close() = 0;

protected:
    void connectionClosing() override { close(); }
};

} // namespace kp::engine
