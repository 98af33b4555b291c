#pragma once
// One statement (insert, update, delete) prepared once and run many times with bound values,
// for commands that touch many rows.
#include "storage/connection.h"
#include "storage/statement.h"

namespace kp::engine {

// Record sets standing on a row it deleted must be moved (locate, first) before they are
// read again. Closing the connection finishes the statement: running it afterwards fails with
// an EngineError, also when the connection was opened again (prepare a new command then).
class Command : public ConnectionPart {
public:
    // The statement is SQLite's own dialect, prepared at once on the open connection.
    Command(Connection &connection, const QString &sql);
    ~Command() override = default;

    // Runs the statement with these values; returns how many rows it changed.
    int run(const QVariantList &values = {});

protected:
    void connectionClosing() override { m_statement.finish(); }

private:
    QString m_what;
    Statement m_statement;
};

} // namespace kp::engine
