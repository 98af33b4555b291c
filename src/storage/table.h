#pragma once
// A table with a current row, Delphi style, and the guard that edits one row of it.
#include "storage/connection.h"
#include "storage/hooks.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QVector>

namespace kp::engine {

// What a record set is doing with its current row, as callers need to know before posting.
enum class DataSetState { Inactive, Browse, Edit, Insert };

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

    // A filter "ID=n" limits the table to that row while filtered is on. Moving to another row,
    // filtering and inserting need the browse state: while a row is being edited they throw
    // EngineError and change nothing (the edit's owner posts or cancels it first).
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

    // The width in characters of a text column, from the file's own column information (the
    // limit post() checks); 0 for a column of another type, an unknown one, or no open file.
    // Edit boxes bound to a column take it as their length limit.
    int textWidth(const QString &column) const;

    // The serial of the edit in progress (0 when browsing); see Connection::nextEditSerial.
    quint64 editSerial() const { return m_editSerial; }
    // Re-reads the current row from the file, or the first row when it is gone. Not while editing.
    void refresh();

    // Subscribers run after insert()/append() (one that throws cancels the new row) and
    // after a successful post(), in the order they were added.
    Hooks<Table &> afterInsert;
    Hooks<Table &> afterPost;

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
    // Moving, filtering and inserting never post or drop an edit behind its owner's back: an
    // edit in progress makes them fail, as the caller's mistake.
    void requireBrowsing(const char *action) const;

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
// left the scope. Callers never leave a table in the editing state after a failure. A table
// already being edited (by a page, say) is refused with EngineError: the guard never takes
// over, posts or cancels an edit it did not begin.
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

} // namespace kp::engine
