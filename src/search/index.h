#pragma once
// The search index: the text of every searchable field, one MSysSearchText row per non-empty
// field, and a trigram index over it (the tables: schema::createSearchIndexTables). On a
// writable connection, temporary triggers keep it in step with every write of the searched
// tables, inside the writing statement's own transaction, whoever writes. The triggers and the
// function they call live on the connection only, never in the file: another program editing
// the file meets nothing of ours, and what it changes is found at the next opening (a stored
// generation and row counts) and rebuilt.
#include "search/search.h"
#include "storage/session.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kp::engine {
class Connection;
}

namespace kp::search::index {

// Raised when the way fields are turned into index text changes: an index of another
// generation is rebuilt.
inline constexpr int generation = 1;

// The text a field is searched in: a note body's plain text as the note editor shows it,
// case-folded (note bodies are searched ignoring letter case); any other column's value as text,
// as the engine reads it (long columns in their stored form). Throws kp::Error when a note
// body needs a document and there is no QGuiApplication to build one with.
QString fieldText(Source source, const QVariant &value);
// A note body's plain text, before folding.
QString notePlainText(const QByteArray &body);

// True when the open file holds an index of this generation whose row counts agree with the
// searched tables: then it can be searched instead of the tables. Reads only.
bool isCurrent(engine::Connection &connection);

// Makes the connection keep the index in step from now on (the function and the temporary
// triggers); the connection must be writable and hold the index's tables.
void attach(engine::Connection &connection);

// Builds the index afresh from the searched tables in one transaction (undone whole on a
// failure or when progress says stop; returns false then). progress gets (rows done, rows).
bool rebuild(engine::Connection &connection, const Progress &progress = {});

// Keeps the index of the session's file: on every opening for writing it attaches the
// connection and, when the index is missing, of another generation or out of step, rebuilds
// it, telling progress. Subscribe it before anything that writes in the opened stage.
class IndexKeeper : public SessionStages {
public:
    explicit IndexKeeper(DatabaseSession &session);
    void opened(TDM &dm, bool writable) override;
    // Told (rows done, rows) while a rebuild runs; returning false stops it (the index stays
    // as it was, and the search reads the tables instead).
    Progress progress;

private:
    SessionSubscription m_subscription;
};

} // namespace kp::search::index
