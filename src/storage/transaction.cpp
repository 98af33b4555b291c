#include "storage/transaction.h"

#include "storage/statement.h"

namespace kp::engine {

Transaction::Transaction(Connection &connection)
    : m_connection(connection), m_editSerial(connection.editSerial())
{
    static int serial = 0;
    m_name = QStringLiteral("kp_tx_%1").arg(++serial);
    if (!m_connection.handle())
        throw EngineError(QStringLiteral("Cannot begin a transaction: no database is open"));
    m_outermost = !m_connection.inTransaction();
    Statement::run(m_connection.handle(), QStringLiteral("SAVEPOINT ") + m_name,
                   QStringLiteral("Cannot begin a transaction"));
}

Transaction::~Transaction()
{
    if (m_done || !m_connection.handle())
        return;
    m_connection.rollbackTo(m_name, m_outermost);
    m_connection.afterRollback(m_editSerial);
}

void Transaction::commit()
{
    if (m_done)
        return;
    Statement::run(m_connection.handle(), QStringLiteral("RELEASE ") + m_name,
                   QStringLiteral("Cannot write the changes"));
    m_done = true;
}

} // namespace kp::engine
