/*
 * Runs one SELECT as a forward walk over its rows. open() prepares the statement, binds the values
 * and steps onto the first row; next() steps on, and the readers take their values straight from
 * the statement. m_eof tells whether there is a current row, while isOpen() follows the statement
 * itself, so a query at its end is still open. Access by name goes through a map of lower-cased
 * column names filled by open().
 */
#include "storage/query.h"

namespace kp::engine {

Query::Query(Connection &connection) : RecordSet(connection) {}

Query::~Query() { close(); }

void Query::open(const QVariantList &values)
{
    close();
    m_connectionClosed = false;
    Statement statement(m_connection.handle(), m_sql,
                        QStringLiteral("Cannot run the query \"") + m_sql + QLatin1Char('"'));
    // Binding happens on the local statement, so if it throws, the query stays closed.
    statement.bindAll(values);
    m_statement = std::move(statement);
    m_values = values;
    for (int i = m_statement.columnCount() - 1; i >= 0; --i) // the first of equal names wins
        m_columnIndex.insert(m_statement.columnName(i).toLower(), i);
    m_eof = false;
    try {
        step();
    } catch (...) {
        // Without this, a query whose first step fails would count as open.
        close();
        throw;
    }
}

void Query::close()
{
    m_statement.finish();
    m_eof = true;
    m_columnIndex.clear();
}

void Query::connectionClosing()
{
    // Asked before close(), which finishes the statement and so makes isOpen() false. A query that
    // was already closed gets the plain "not open" message later.
    const bool wasOpen = isOpen();
    close();
    m_connectionClosed = wasOpen;
}

void Query::requireOpen() const
{
    if (isOpen())
        return;
    if (m_connectionClosed)
        throw EngineError(QStringLiteral("The query \"") + m_sql
                          + QStringLiteral("\" was closed with its database"));
    throw EngineError(QStringLiteral("The query is not open"));
}

void Query::step()
{
    try {
        if (m_statement.step())
            return;
    } catch (...) {
        m_eof = true;
        throw;
    }
    m_eof = true;
}

void Query::next()
{
    requireOpen();
    if (!m_eof)
        step();
}

int Query::recordCount() const
{
    requireOpen();
    // Semicolons at the end would break the subquery: "SELECT 1 ; ;" becomes "SELECT 1".
    QString inner = m_sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The line break before the parenthesis keeps a "--" comment at the end of the query from
    // swallowing it. A separate statement leaves the walk's current row alone.
    Statement s(m_connection.handle(), QStringLiteral("SELECT count(*) FROM (") + inner + QStringLiteral("\n)"),
                QStringLiteral("Cannot count the rows of the query \"") + m_sql + QLatin1Char('"'));
    s.bindAll(m_values);
    return s.step() ? int(s.integer(0)) : 0;
}

int Query::columnCount() const { return isOpen() ? m_statement.columnCount() : 0; }

int Query::columnIndex(const QString &column) const
{
    return m_columnIndex.value(column.toLower(), -1);
}

int Query::requireColumn(const QString &column) const
{
    requireOpen();
    const int index = columnIndex(column);
    if (index < 0)
        throw EngineError(QStringLiteral("The query has no column ") + column);
    return index;
}

QVariant Query::value(int column) const
{
    requireOpen();
    if (m_eof)
        throw EngineError(QStringLiteral("The query has no current row"));
    if (column < 0 || column >= m_statement.columnCount())
        throw EngineError(QStringLiteral("The query has no column %1").arg(column));
    return m_statement.value(column);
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
