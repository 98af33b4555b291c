/*
 * Presents one table as a cursor in rowid order with a single buffered row. Movements go through
 * moveTo(), which runs a fresh one-row query, so no statement stays open between calls and rows
 * changed elsewhere are seen on the next move. insert() or edit() starts a change, setValue()
 * alters just the buffer and marks the column, and post() writes the marked columns and reads the
 * row back, while cancel() drops them. Blobs are fetched when first asked for. RowEdit ties one
 * such change to a scope and cancels it unless it was posted.
 */
#include "storage/table.h"

#include "core/oledate.h"
#include "core/userfile.h"
#include "storage/jetsql.h"
#include "storage/statement.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace kp::engine {
namespace {

using jetsql::quoteIdentifier;

// Counts characters, not UTF-16 units: a letter followed by a character outside the basic plane is
// three units, but the low surrogate is skipped and the result is 2.
qsizetype codePoints(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

} // namespace

Table::Table(Connection &connection, const QString &tableName)
    : RecordSet(connection), m_tableName(tableName)
{
}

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
    // rowid comes first in the select, so column i of m_columns is result column i + 1 wherever a
    // row is read.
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
    // Both steps must precede first(): it refuses a table that is not open, and moveTo() writes
    // into buffers that clearRow() sizes to the columns.
    m_state = DataSetState::Browse;
    clearRow();
    first();
}

void Table::close()
{
    // An edit under way is dropped without being written. The filter settings are left alone and
    // apply again at the next open().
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

void Table::clearRow()
{
    const qsizetype n = m_columns.size();
    m_values = QVector<QVariant>(n);
    // Marked as loaded so that a blob column of an empty or new row reads as NULL instead of being
    // fetched by loadBlob().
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

// Also answers for a closed table, as long as the connection is open. 0 means that no limit is
// known: the column is missing, is not text or has no positive width.
int Table::textWidth(const QString &column) const
{
    if (!isOpen() && !m_connection.isOpen())
        return 0;
    const QVector<ColumnInfo> &columns = isOpen() ? m_columns : m_connection.cachedColumns(m_tableName);
    for (const ColumnInfo &c : columns)
        if (c.type == ColumnType::Text && c.name.compare(column, Qt::CaseInsensitive) == 0)
            return std::max(0, c.width);
    return 0;
}

QString Table::whereFilter() const
{
    // Begins with AND, so it can only follow a condition; callers with none of their own pass "1".
    // ?1 stays reserved for the id given to moveTo().
    return m_filtered && m_hasFilterId ? QStringLiteral(" AND rowid = ?2") : QString();
}

// Loads the first row that meets the condition. next() from row 7 with the filter ID=9 asks for
// rowid > 7 AND rowid = 9. When no row is found the buffer, m_rowId and m_hasRow stay as they
// were, which lets next() and prior() remain on their row. Setting m_bof and m_eof is left to the
// caller.
bool Table::moveTo(const char *condition, const char *order, qint64 id, bool filtered)
{
    QString sql = m_selectSql + QStringLiteral(" WHERE ") + QLatin1String(condition);
    if (filtered)
        sql += whereFilter();
    sql += QLatin1String(order) + QStringLiteral(" LIMIT 1");
    Statement s(m_connection.handle(), sql,
                QStringLiteral("Cannot read table ") + m_tableName);
    // The condition may lack ?1 and an unfiltered query lacks ?2, so each is bound only where it
    // occurs.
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
            m_blobIsNull[i] = s.text(i + 1) == QLatin1String("null");
        } else {
            m_values[i] = s.value(i + 1);
            m_loaded[i] = true;
        }
    }
    return true;
}

// Fetches the blob of the current row once; it then stays in the buffer until the row is read
// again. A row deleted in the meantime gives NULL.
void Table::loadBlob(int index) const
{
    if (m_loaded[index])
        return;
    Statement s(m_connection.handle(),
                QStringLiteral("SELECT ") + quoteIdentifier(m_columns[index].name)
                    + QStringLiteral(" FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE rowid = ?1"),
                QStringLiteral("Cannot read column %1.%2").arg(m_tableName, m_columns[index].name));
    s.bind(1, m_rowId);
    m_values[index] = s.step() ? s.value(0) : QVariant();
    m_loaded[index] = true;
}

// Moving or filtering would overwrite the buffer and lose the values not yet posted.
void Table::requireBrowsing(const char *action) const
{
    if (isEditing())
        throw EngineError(QStringLiteral("Cannot %1 table %2 while a row is being edited: the edit is "
                                         "posted or cancelled first")
                              .arg(QLatin1String(action), m_tableName));
}

void Table::setFilter(const QString &filter)
{
    // Accepts the column name in either case, with or without brackets: "[id] = 42" filters on 42,
    // while "ID=1 OR ID=2" is refused. The number is compared with rowid.
    static const QRegularExpression idFilter(
        QStringLiteral("^\\s*\\[?ID\\]?\\s*=\\s*(-?\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    bool hasId = false;
    qint64 id = 0;
    if (!filter.trimmed().isEmpty()) {
        const QRegularExpressionMatch m = idFilter.match(filter);
        bool ok = false;
        // A number too large for 64 bits leaves ok false and is refused like any other filter. The
        // members are set only further down, so a refused filter leaves the previous one in force.
        if (m.hasMatch())
            id = m.captured(1).toLongLong(&ok);
        if (!ok)
            throw EngineError(QStringLiteral("Table %1 cannot be filtered by \"%2\": only ID=n is supported")
                                  .arg(m_tableName, filter));
        hasId = true;
    }
    // While filtering is off the new filter is merely remembered; the cursor does not move, so an
    // edit may go on.
    if (isOpen() && m_filtered)
        requireBrowsing("filter");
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
        requireBrowsing("filter");
    m_filtered = filtered;
    if (isOpen())
        first();
}

void Table::first()
{
    requireOpen();
    requireBrowsing("move in");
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
    requireBrowsing("move in");
    if (moveTo("1", " ORDER BY rowid DESC", 0, true)) {
        // Being on the last row is not yet the end: m_eof is set only when next() finds nothing
        // further, so a loop that runs until then still handles this row. first(), by contrast,
        // sets m_bof at once.
        m_bof = false;
        m_eof = false;
    } else {
        clearRow();
    }
}

void Table::next()
{
    requireOpen();
    requireBrowsing("move in");
    if (!m_hasRow) {
        m_eof = true;
        return;
    }
    // Asking for a greater rowid steps over gaps: from 3 it reaches 7 when 4 to 6 do not exist. In
    // a table of one row, first() followed by next() leaves both m_bof and m_eof true although
    // there is a current row; m_hasRow tells the difference.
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
    requireBrowsing("move in");
    if (!m_hasRow) {
        m_bof = true;
        return;
    }
    if (moveTo("rowid < ?1", " ORDER BY rowid DESC", m_rowId, true)) {
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true; // stays on the first row
    }
}

bool Table::isEmpty() const { return recordCount() == 0; }

// Counts with a query at each call and respects an active filter, so isEmpty() can be true for a
// table that has rows.
int Table::recordCount() const
{
    requireOpen();
    Statement s(m_connection.handle(),
                QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE 1") + whereFilter(),
                QStringLiteral("Cannot count the rows of table ") + m_tableName);
    s.bindIfUsed("?2", m_filterId);
    return s.step() ? int(s.integer(0)) : 0;
}

// Respects the filter: with ID=5 active, looking for 6 fails even if that row exists. On failure
// the current row and both flags stay as they were.
bool Table::locate(qint64 id)
{
    requireOpen();
    requireBrowsing("move in");
    if (!moveTo("rowid = ?1", "", id, true))
        return false;
    m_bof = false;
    m_eof = false;
    return true;
}

void Table::insert()
{
    requireOpen();
    requireBrowsing("insert into");
    // The current row stays known so that cancel() can go back to it.
    const qint64 rowId = m_rowId;
    const bool hasRow = m_hasRow;
    clearRow();
    m_rowId = rowId;
    m_hasRow = hasRow;
    m_eof = false;
    m_bof = false;
    m_state = DataSetState::Insert;
    // A fresh number for each edit lets a RowEdit tell its own edit from a later one.
    m_editSerial = m_connection.nextEditSerial();
    try {
        // Called with the table already in insert mode, so that the hooks can use setValue() on
        // the new row.
        afterInsert(*this);
    } catch (...) {
        cancel(); // a new row its hooks could not fill is no new row
        throw;
    }
}

void Table::edit()
{
    requireOpen();
    // A second call, also during an insert, keeps the values set so far and the serial number.
    if (isEditing())
        return;
    requireRow();
    std::fill(m_changed.begin(), m_changed.end(), false);
    m_state = DataSetState::Edit;
    m_editSerial = m_connection.nextEditSerial();
}

// If a check or the write throws, the table stays in edit or insert mode with its buffer intact,
// so the caller can correct the value and post again, or cancel.
void Table::post()
{
    requireEditing();
    // Widths first, so that a refused value leaves the file and the row buffer untouched.
    for (int i = 0; i < m_columns.size(); ++i) {
        // Only changed columns are measured, so an overlong text already in the file does not
        // block a change to another column.
        const ColumnInfo &c = m_columns[i];
        if (!m_changed[i] || c.type != ColumnType::Text || c.width <= 0 || m_values[i].isNull())
            continue;
        const QVariant &v = m_values[i];
        // Byte arrays are measured in bytes, other values in characters.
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
        if (names.isEmpty()) {
            // Nothing was set, and SQL does not allow an empty column list.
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
        // Taken right after the run, before another insert on this connection can replace it.
        newId = s.lastInsertRowId();
    } else if (!names.isEmpty()) {
        const QString what = QStringLiteral("Cannot update row %1 of table %2").arg(m_rowId).arg(m_tableName);
        // The separator carries the marks: A and B become SET A = ?, B = ? WHERE rowid = ?, with
        // the names quoted. The row's id is appended to the values to fill the last mark.
        QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(m_tableName) + QStringLiteral(" SET ")
            + names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?");
        values.append(m_rowId);
        Statement s(db, sql, what);
        s.bindAll(values);
        s.run();
        if (s.changes() == 0)
            throw EngineError(what + QStringLiteral(": the row no longer exists"));
        // A changed counter gives the row a new rowid: after changing 5 to 9 the row has to be
        // read back as 9.
        if (counterColumn >= 0 && m_changed[counterColumn])
            newId = m_values[counterColumn].toLongLong();
    }

    // Left only after the write has succeeded, and before first(), which refuses to move during an
    // edit.
    m_state = DataSetState::Browse;
    m_editSerial = 0;
    // The written row is current even when a filter would hide it, as it was while editing.
    if (moveTo("rowid = ?1", "", newId, false)) {
        m_eof = false;
        m_bof = false;
    } else {
        first();
    }
    // Runs last, with the row written and read back; an exception from a hook does not undo the
    // write.
    afterPost(*this);
}

// Reads the current row again to pick up changes made through other statements. During an edit it
// does nothing, since reading would discard the unposted values.
void Table::refresh()
{
    requireOpen();
    if (isEditing())
        return;
    if (m_hasRow && moveTo("rowid = ?1", "", m_rowId, false)) {
        m_eof = false;
        m_bof = false;
    } else {
        first();
    }
}

// RowEdit

RowEdit::RowEdit(Table &table, Kind kind) : m_table(table)
{
    // Taking over an edit begun elsewhere would post (or cancel) it as if it were ours.
    if (m_table.isEditing())
        throw EngineError(QStringLiteral("Cannot begin a change of table %1: a row is being edited "
                                         "elsewhere")
                              .arg(m_table.tableName()));
    if (kind == Insert)
        m_table.insert();
    else
        m_table.edit();
    // Read after the edit has begun, because insert() and edit() assign the number.
    m_serial = m_table.editSerial();
}

RowEdit::~RowEdit()
{
    // Cancels only the edit begun here: one that was posted or cancelled, or replaced by a later
    // edit with another serial, is left alone. After a failed write m_posted is still false, so
    // leaving the scope drops the change.
    if (m_posted || !m_table.isEditing() || m_table.editSerial() != m_serial)
        return;
    // An exception leaving a destructor would end the program, so a failure to reload the row is
    // swallowed.
    try {
        m_table.cancel();
    } catch (...) {
    }
}

void RowEdit::post()
{
    m_table.post();
    m_posted = true;
}

void Table::cancel()
{
    if (!isEditing())
        return;
    m_state = DataSetState::Browse;
    m_editSerial = 0;
    // Saved before clearRow() resets them. After an insert they name the row that was current
    // before it, so cancelling returns there, even if the filter hides that row.
    const bool hadRow = m_hasRow;
    const qint64 rowId = m_rowId;
    clearRow();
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
    cancel();
    requireRow();
    const qint64 id = m_rowId;
    Statement s(m_connection.handle(),
                QStringLiteral("DELETE FROM ") + quoteIdentifier(m_tableName)
                    + QStringLiteral(" WHERE rowid = ?1"),
                QStringLiteral("Cannot delete row %1 of table %2").arg(id).arg(m_tableName));
    s.bind(1, id);
    s.run();
    // The cursor goes to the following row, or else to the preceding one, within the filter. Of
    // rows 3, 5 and 8, deleting 5 leads to 8 and deleting 8 leads to 5; when none remains the
    // buffer is emptied.
    if (moveTo("rowid > ?1", " ORDER BY rowid ASC", id, true)
        || moveTo("rowid < ?1", " ORDER BY rowid DESC", id, true)) {
        m_eof = false;
        m_bof = false;
    } else {
        clearRow();
    }
}

// During an edit this gives the buffered value, posted or not. The typed readers below build on it
// and turn NULL into 0, false or an empty value; isNull() tells these apart.
QVariant Table::value(const QString &column) const
{
    requireOpen();
    const int i = columnIndex(column);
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
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Text counts as true when it says "true" in any case or is a non-zero number: "-1" is
        // true, "0" and "yes" are false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

double Table::dateTime(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return 0.0;
    // Rows read from the file hold no QDateTime; one is found here only when set during the
    // current edit. It is converted by the same function that is used when it is bound.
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
    // Answered from the typeof() result, so testing a large blob does not read it.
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
    // Without this mark loadBlob() would replace the new value with the one in the file.
    m_loaded[i] = true;
    m_changed[i] = true;
}

void Table::loadBlobFromFile(const QString &column, const QString &path)
{
    requireOpen();
    // Called only for its exception: an unknown column is refused before the file is read.
    columnIndex(column);
    requireEditing();
    QByteArray data;
    try {
        data = userfile::read(path);
    } catch (const Error &e) {
        // Rethrown as the engine's own error type, so callers need to catch only that one.
        throw EngineError(e.message());
    }
    setValue(column, data);
}

void Table::saveBlobToFile(const QString &column, const QString &path) const
{
    // Read before the target is opened, so a failed read does not touch it. A NULL column writes
    // an empty file.
    const QByteArray data = blob(column);
    // Written beside the target and renamed over it, so a failure leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EngineError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

} // namespace kp::engine
