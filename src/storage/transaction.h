#pragma once
// Groups the writes of one command so they reach the file together or not at all.
#include "storage/connection.h"

namespace kp::engine {

// Fast too: one commit instead of one per row. Nests (savepoints). Rolled back unless
// commit() is called; a rollback also cancels the edits begun inside it, so no failed change
// stays pending in a table's row to be posted later by a navigation. Edits pending from
// before it are kept.
// The outermost one on a writable file takes the write lock at once (BEGIN IMMEDIATE, waiting
// while another process writes), so what it reads before writing (a position among siblings,
// say) is what it writes against: two writers never work from the same snapshot.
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
    std::size_t m_commitWaiters = 0; // Connection::whenCommitted asked before this began
    bool m_outermost = false;
    bool m_began = false; // BEGIN IMMEDIATE rather than a savepoint
    bool m_done = false;
};

} // namespace kp::engine
