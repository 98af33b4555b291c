#pragma once
// Our small engine layer over the SQLite C API. It accepts the Jet SQL dialect the program's
// statements are written in (see jetsql.h) and offers Delphi-style record sets: a table object
// has a current row that stays put between calls, an editing state, and fields read and written
// by name. Every value is bound; no user text is ever pasted into SQL.
#include "core/errors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kp::engine {

// Raised for every engine failure; the text names what failed.
class EngineError : public Error {
public:
    using Error::Error;
};

// Column types of the Jet dialect, as declared in `create table`.
enum class ColumnType { Counter, Integer, Text, LongBinary, YesNo, Date, Time, DateTime };

struct ColumnInfo {
    QString name;
    ColumnType type = ColumnType::Integer;
    int width = 0; // characters, for Text columns only
};

QString columnTypeName(ColumnType type); // "counter", "integer", "text", ...

// One open database file. Not copyable; owns the sqlite3 handle.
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

    // Opens the existing file named by the connection string (never creates one). Fails with
    // EngineError when the file is missing, locked, not a database or damaged; nothing is
    // left open then. Sets the WAL journal and synchronous=NORMAL.
    void open();
    // Checkpoints the journal into the file and closes it, so the closed file is self-contained.
    // Harmless when not open. Every Table and Query over this connection becomes closed.
    void close();
    bool isOpen() const { return m_db != nullptr; }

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

    sqlite3 *handle() const { return m_db; }

    // Record sets register themselves so that close() closes them first.
    void attach(class RecordSet *set);
    void detach(class RecordSet *set);

    // Width limits of the text columns of a table (column name -> width), cached.
    const QVector<ColumnInfo> &cachedColumns(const QString &table);

    // Counts edits begun on this connection's tables, so that a transaction rolled back can
    // tell the edits it saw begin from those that were pending before it.
    quint64 nextEditSerial() { return ++m_editSerial; }
    quint64 editSerial() const { return m_editSerial; }
    // After a rollback: cancels the edits begun after `since` and puts every open table back
    // on its row as the file now holds it (a row inserted in the rolled-back work is gone).
    void afterRollback(quint64 since);

private:
    friend class RecordSet;
    void throwError(const QString &what) const;
    // The columns of a table, empty when there is no such table.
    QVector<ColumnInfo> readColumns(const QString &table) const;

    sqlite3 *m_db = nullptr;
    QString m_connectionString;
    QVector<class RecordSet *> m_sets;
    // Keyed by lower-cased table name; a map so that references handed out stay valid.
    std::map<QString, QVector<ColumnInfo>> m_columnCache;
    // Lets record sets outliving the connection know not to touch it.
    std::shared_ptr<int> m_alive;
    quint64 m_editSerial = 0;
};

// Groups the writes of one command so they reach the file together or not at all, and fast:
// one commit instead of one per row. Nests (savepoints). Rolled back unless commit() is called;
// a rollback also cancels the edits begun inside it, so no failed change stays pending in a
// table's row to be posted later by a navigation. Edits pending from before it are kept.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    QString m_name;
    quint64 m_editSerial = 0;
    bool m_done = false;
};

// One statement (insert, update, delete) prepared once and run many times with bound values,
// for commands that touch many rows. Record sets standing on a row it deleted must be moved
// (locate, first) before they are read again.
class Command {
public:
    Command(Connection &connection, const QString &sql);
    ~Command();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;
    // Runs the statement with these values; returns how many rows it changed.
    int run(const QVariantList &values = {});

private:
    Connection &m_connection;
    QString m_what;
    sqlite3_stmt *m_stmt = nullptr;
};

// What a record set is doing with its current row, as callers need to know before posting.
enum class DataSetState { Inactive, Browse, Edit, Insert };

// Common base of Table and Query: open/close bookkeeping against a Connection.
class RecordSet {
public:
    explicit RecordSet(Connection &connection);
    virtual ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    virtual void close() = 0;
    Connection &connection() const { return m_connection; }

protected:
    Connection &m_connection;

private:
    std::weak_ptr<int> m_connectionAlive;
};

// A table opened over all its rows (or, with a filter, over one row), ordered by ID.
// The current row is identified by its ID; only that row's values are held in memory, and
// longbinary values are read from the file only when asked for.
class Table : public RecordSet {
public:
    Table(Connection &connection, const QString &tableName);
    ~Table() override;

    QString tableName() const { return m_tableName; }

    // Opening an open table keeps it open and positioned where it is.
    void open();
    void close() override;
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }

    // A filter "ID=n" limits the table to that row while filtered is on.
    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }

    // Navigation. eof() is true after next() passes the last row or when the table is empty.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const;
    // Moves to the row whose ID equals id; when there is none, the current row stays put.
    bool locate(qint64 id);

    // Editing. insert()/append() start a new row and run the after-insert hook; post() writes
    // (checking every text width first: a value longer than its column fails with an error
    // naming table, column and width, and nothing is stored) and runs the after-post hook.
    void insert();
    void append() { insert(); }
    void edit();
    void post();
    void cancel();
    // Deletes the current row; the next row (or the previous one at the end) becomes current.
    void remove();

    // Field access on the current row by column name (case-insensitive). Writing needs the
    // Edit or Insert state. A null integer reads 0, a null text reads empty.
    QVariant value(const QString &column) const;
    qint64 integer(const QString &column) const;
    QString text(const QString &column) const;
    bool boolean(const QString &column) const;
    double dateTime(const QString &column) const; // OLE date
    QByteArray blob(const QString &column) const;
    bool isNull(const QString &column) const;

    void setValue(const QString &column, const QVariant &value);
    void setInteger(const QString &column, qint64 value) { setValue(column, value); }
    void setText(const QString &column, const QString &value) { setValue(column, value); }
    void setBoolean(const QString &column, bool value) { setValue(column, value ? 1 : 0); }
    void setDateTime(const QString &column, double oleDate) { setValue(column, oleDate); }
    void setBlob(const QString &column, const QByteArray &value) { setValue(column, value); }
    void setNull(const QString &column) { setValue(column, QVariant()); }
    // longbinary from and to files; a file that cannot be read or written raises EngineError.
    void loadBlobFromFile(const QString &column, const QString &path);
    void saveBlobToFile(const QString &column, const QString &path) const;

    // The serial of the edit in progress (0 when browsing); see Connection::nextEditSerial.
    quint64 editSerial() const { return m_editSerial; }
    // Re-reads the current row from the file, or the first row when it is gone. Not while editing.
    void refresh();

    // Hooks, run after insert()/append() and after a successful post().
    std::function<void(Table &)> afterInsert;
    std::function<void(Table &)> afterPost;

private:
    int columnIndex(const QString &column) const;
    void requireOpen() const;
    void requireRow() const;
    void requireEditing() const;
    // Reads the first row matching condition (?1 = id) in order into the buffer; false (and
    // nothing changed) when there is none.
    bool moveTo(const char *condition, const char *order, qint64 id, bool filtered);
    QString whereFilter() const;
    void clearRow();
    void loadBlob(int index) const;
    // Before moving away from a row being edited: post it when changed, otherwise cancel.
    void checkBrowseMode();

    QString m_tableName;
    QString m_filter;
    bool m_filtered = false;
    qint64 m_filterId = 0;
    bool m_hasFilterId = false;
    DataSetState m_state = DataSetState::Inactive;
    QVector<ColumnInfo> m_columns;
    QHash<QString, int> m_columnIndex; // lower-cased name -> index
    QString m_selectSql;               // the row query, blobs replaced by typeof()
    bool m_hasRow = false;
    qint64 m_rowId = 0;
    bool m_eof = true;
    bool m_bof = true;
    // Current row: values, which blobs are loaded, and which columns changed since edit/insert.
    mutable QVector<QVariant> m_values;
    mutable QVector<bool> m_loaded;
    QVector<bool> m_changed;
    QVector<bool> m_blobIsNull; // for blobs not loaded yet
    quint64 m_editSerial = 0;
};

// One change of one row, posted or not at all: starts editing the table's current row (or a
// new row), and unless post() succeeds the edit is cancelled when the guard goes, whatever
// left the scope. Callers never leave a table in the editing state after a failure.
class RowEdit {
public:
    enum Kind { Edit, Insert };
    explicit RowEdit(Table &table, Kind kind = Edit);
    ~RowEdit();
    RowEdit(const RowEdit &) = delete;
    RowEdit &operator=(const RowEdit &) = delete;

    RowEdit &set(const QString &column, const QVariant &value)
    {
        m_table.setValue(column, value);
        return *this;
    }
    void post();
    Table &table() const { return m_table; }

private:
    Table &m_table;
    quint64 m_serial = 0;
    bool m_posted = false;
};

// A read-only query of the Jet dialect (SELECT ... WHERE ... ORDER BY ...). Rows are stepped
// from the file as they are walked, not read ahead.
class Query : public RecordSet {
public:
    explicit Query(Connection &connection);
    ~Query() override;

    void setSql(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void open(const QVariantList &values = {});
    void close() override;
    bool isOpen() const { return m_stmt != nullptr; }

    bool eof() const { return m_eof; }
    void next();
    // Counts the rows of the statement (runs it once more).
    int recordCount() const;

    int columnIndex(const QString &column) const; // -1 when absent
    QVariant value(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QVariant value(const QString &column) const { return value(requireColumn(column)); }
    qint64 integer(const QString &column) const { return integer(requireColumn(column)); }
    QString text(const QString &column) const { return text(requireColumn(column)); }

private:
    int requireColumn(const QString &column) const;
    void step();

    QString m_sql;
    QVariantList m_values;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_eof = true;
    QHash<QString, int> m_columnIndex;
};

} // namespace kp::engine
