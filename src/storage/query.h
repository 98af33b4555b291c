#pragma once
// A read-only query of the Jet dialect (SELECT ... WHERE ... ORDER BY ...).
#include "storage/connection.h"
#include "storage/statement.h"

#include <QHash>

namespace kp::engine {

// Rows are stepped from the file as they are walked, not read ahead. Closing the connection
// closes the query; reading it afterwards fails with an EngineError until it is opened again.
class Query : public RecordSet {
public:
    explicit Query(Connection &connection);
    ~Query() override;

    void setSql(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void open(const QVariantList &values = {});
    void close() override;
    bool isOpen() const { return m_statement.isPrepared(); }

    bool eof() const { return m_eof; }
    void next();
    // Counts the rows of the statement (runs it once more).
    int recordCount() const;

    int columnCount() const; // 0 when not open
    int columnIndex(const QString &column) const; // -1 when absent
    QVariant value(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QVariant value(const QString &column) const { return value(requireColumn(column)); }
    qint64 integer(const QString &column) const { return integer(requireColumn(column)); }
    QString text(const QString &column) const { return text(requireColumn(column)); }

protected:
    void connectionClosing() override;

private:
    int requireColumn(const QString &column) const;
    void requireOpen() const;
    void step();

    QString m_sql;
    QVariantList m_values;
    Statement m_statement;
    bool m_eof = true;
    // Set when the connection closed under the open query, for a clear message.
    bool m_connectionClosed = false;
    QHash<QString, int> m_columnIndex;
};

} // namespace kp::engine
