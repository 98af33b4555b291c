#include "storage/transaction.h"

#include "storage/statement.h"

#include <atomic>

namespace kp::engine {

Transaction::Transaction(Connection &connection)
    : m_connection(connection), m_editSerial(connection.editSerial()),
      m_commitWaiters(connection.commitWaiterCount())
{
    static std::atomic<int> serial{0}; // connections may live on different threads
    m_name = QStringLiteral("kp_tx_%1").arg(++serial);
    if (!m_connection.handle())
        throw EngineError(QStringLiteral("Cannot begin a transaction: no database is open"));
    m_outermost = !m_connection.inTransaction();
    // A read-only file takes no write lock; its writes fail as they come.
    m_began = m_outermost && !m_connection.isReadOnly();
    Statement::run(m_connection.handle(),
                   m_began ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + m_name,
                   QStringLiteral("Cannot begin a transaction"));
}

Transaction::~Transaction()
{
    if (m_done || !m_connection.handle())
        return;
    m_connection.rollbackTo(m_name, m_outermost);
    m_connection.forgetCommitWaiters(m_commitWaiters);
    m_connection.afterRollback(m_editSerial);
}

void Transaction::commit()
{
    if (m_done)
        return;
    Statement::run(m_connection.handle(),
                   m_began ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_name,
                   QStringLiteral("Cannot write the changes"));
    m_done = true;
    // Now what was written inside is in the file (a savepoint's only with the outermost).
    if (m_outermost)
        m_connection.runCommitWaiters();
}

} // namespace kp::engine
