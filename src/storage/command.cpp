/*
 * Runs one prepared statement again and again, each time with fresh values.
 */
#include "storage/command.h"

namespace kp::engine {

Command::Command(Connection &connection, const QString &sql)
    : ConnectionPart(connection),
      m_what(QStringLiteral("Cannot execute \"") + sql + QLatin1Char('"')),
      m_statement(connection.handle(), sql, m_what)
{
}

int Command::run(const QVariantList &values)
{
    if (!m_statement.isPrepared())
        throw EngineError(m_what + QStringLiteral(": its database was closed"));
    // SQLite refuses new values on a statement still in mid-run, as an earlier failure may leave
    // it.
    m_statement.reset();
    m_statement.bindAll(values);
    m_statement.run();
    const int changed = m_statement.changes();
    m_statement.reset();
    return changed;
}

} // namespace kp::engine
