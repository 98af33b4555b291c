/*
 * Turns stored fields into index text and keeps three tables in agreement: the text rows, the
 * trigram index over them, and a state table with a row count for each searched source and the
 * generation under -1. On an opening for writing, IndexKeeper attaches the triggers, checks the
 * state and rebuilds if it does not match. Triggers and rebuild both get their text from
 * fieldText, so a row written by either is the same. The triggers adjust the counts as rows come
 * and go, which is what lets isCurrent accept the index at the next opening.
 */
#include "search/index.h"

#include "core/errors.h"
#include "notes/notebody.h"
#include "search/matcher.h"
#include "storage/connection.h"
#include "storage/datamodule.h"
#include "storage/statement.h"
#include "storage/transaction.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <sqlite3.h>

namespace kp::search::index {
namespace {

const QString failure = QStringLiteral("Cannot keep the search index");

// Gives fieldText the kind of value it expects from a table read. SQL NULL falls to the default
// and becomes an invalid QVariant, which ends as empty text and so as no index row.
QVariant sqliteValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                          sqlite3_value_bytes(value)));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        // SQLite returns a null pointer for a blob of length zero; that becomes an empty array
        // here, distinct from SQL NULL.
        return QVariant(data ? QByteArray(data, sqlite3_value_bytes(value)) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

// search_text(source, value): the field's index text, or NULL when it is empty (no row then).
void searchTextFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // An exception must not pass through SQLite's C code, so each one caught here becomes an SQL
    // error. Raised inside a trigger, it makes the user's writing statement fail too.
    try {
        const auto source = Source(sqlite3_value_int(argv[0]));
        // The bytes live only until this block ends, hence SQLITE_TRANSIENT below, which makes
        // SQLite take its own copy.
        const QByteArray text = fieldText(source, sqliteValue(argv[1])).toUtf8();
        if (text.isEmpty())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } catch (const Error &e) {
        sqlite3_result_error(context, e.message().toUtf8().constData(), -1);
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// Quotes inside the name are not doubled, so it fits only names that contain none.
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The statement inserting the index rows of the row `rowRef` ("new") of a source.
QString insertRows(int source, const QList<int> &columns)
{
    // Col holds the position in the source's column list, not in the table, so reordering that
    // list changes what stored rows mean. The names column1 and column2 are those SQLite gives to
    // the columns of VALUES. The list of columns must not be empty, since VALUES without a row is
    // a syntax error; attach checks this first.
    const SourceEntry &entry = sources().at(source);
    QStringList values;
    for (int c : columns)
        values.append(QStringLiteral("(%1, search_text(%2, new.%3))")
                          .arg(c)
                          .arg(source)
                          .arg(quoted(entry.columns.at(c).column)));
    return QStringLiteral("INSERT INTO MSysSearchText (Source, Row, Col, Text) "
                          "SELECT %1, new.ID, column1, column2 FROM (VALUES %2) "
                          "WHERE column2 IS NOT NULL;")
        .arg(source)
        .arg(values.join(QStringLiteral(", ")));
}

void run(engine::Connection &connection, const QString &sql)
{
    engine::Statement::run(connection.handle(), sql, failure);
}

// Reads the first column of the first row, and gives 0 when the query returns no row.
qint64 count(engine::Connection &connection, const QString &sql)
{
    engine::Statement s(connection.handle(), sql, failure);
    return s.step() ? s.integer(0) : 0;
}

// The trigram index follows the text rows.
void createTextTriggers(engine::Connection &connection)
{
    run(connection, QStringLiteral(
                        "CREATE TEMP TRIGGER IF NOT EXISTS search_text_added AFTER INSERT ON main.MSysSearchText BEGIN "
                        "INSERT INTO MSysSearchTrigrams (rowid, Text) VALUES (new.ID, new.Text); END"));
    // FTS5's 'delete' command must be given the very text that was indexed, hence old.Text. There
    // is no trigger for UPDATE, so a text row must be changed by deleting and inserting it, as
    // attach does; an update in place would leave the old trigrams behind.
    run(connection,
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS search_text_removed AFTER DELETE ON main.MSysSearchText BEGIN "
                       "INSERT INTO MSysSearchTrigrams (MSysSearchTrigrams, rowid, Text) "
                       "VALUES ('delete', old.ID, old.Text); END"));
}

bool hasIndexTables(engine::Connection &connection)
{
    return count(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                            "name IN ('MSysSearchText', 'MSysSearchTrigrams', "
                                            "'MSysSearchState')"))
        == 3;
}

} // namespace

// Only a plain-text body gets past the check without a QGuiApplication; any other format throws
// before a document is built.
QString notePlainText(const QByteArray &body)
{
    if (notebody::detect(body) != notebody::Format::PlainText
        && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error(QStringLiteral("A note's text cannot be read without the program's windows"));
    QTextDocument doc;
    notebody::load(body, doc);
    return doc.toPlainText();
}

// The triggers, the rebuild and the search without an index all call this, so a field is compared
// in the same form on either route. Only note text is folded here; other columns keep their letter
// case and leave folding to the comparison.
QString fieldText(Source source, const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (source == Source::Notes)
        return notePlainText(value.toByteArray()).toCaseFolded();
    return value.toString();
}

// Checks the cheapest things first: the tables, then the generation, then one row count for each
// searched source.
bool isCurrent(engine::Connection &connection)
{
    if (!hasIndexTables(connection))
        return false;
    engine::Statement state(connection.handle(),
                            QStringLiteral("SELECT Source, Value FROM MSysSearchState"), failure);
    QHash<int, qint64> stored;
    while (state.step())
        stored.insert(int(state.integer(0)), state.integer(1));
    // A missing generation row reads as 0, which differs from the present generation and so also
    // leads to a rebuild.
    if (stored.value(-1) != generation)
        return false;
    for (const SourceEntry &entry : sources()) {
        if (entry.columns.isEmpty())
            continue;
        const int source = int(entry.source);
        // The contains test matters for an empty table: a missing state row would also read as 0
        // and pass for a matching count.
        if (!stored.contains(source)
            || stored.value(source) != count(connection, QStringLiteral("SELECT count(*) FROM ") + quoted(entry.table)))
            return false;
    }
    return true;
}

// Calling it again on the same connection leaves existing triggers as they are, because of IF NOT
// EXISTS.
void attach(engine::Connection &connection)
{
    sqlite3 *db = connection.handle();
    // Deterministic: the same stored value always gives the same text. Not innocuous: it
    // builds documents, so the file's own schema (views, triggers) may never call it.
    if (sqlite3_create_function_v2(db, "search_text", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                   nullptr, &searchTextFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        engine::throwSqliteError(db, failure);

    createTextTriggers(connection);

    // The text rows follow the searched tables.
    for (const SourceEntry &entry : sources()) {
        const QList<int> columns = matcher::presentColumns(connection, entry.source);
        if (entry.columns.isEmpty())
            continue;
        const int source = int(entry.source);
        const QString table = quoted(entry.table);
        const QString name = QStringLiteral("search_") + entry.table.toLower();
        const QString removeRows =
            QStringLiteral("DELETE FROM MSysSearchText WHERE Source = %1 AND Row = old.ID;").arg(source);
        // When the table has none of the listed columns, the triggers insert no text but still
        // delete old rows and keep the count.
        const QString insert = columns.isEmpty() ? QString() : insertRows(source, columns);
        // IS NOT compares NULL as a value: NULL to 'x' counts as a change and NULL to NULL does
        // not, where <> would give NULL and miss the first. An update that touches neither the ID
        // nor a searched column does no index work.
        QStringList changed{QStringLiteral("old.ID IS NOT new.ID")};
        for (int c : columns) {
            const QString column = quoted(entry.columns.at(c).column);
            changed.append(QStringLiteral("old.%1 IS NOT new.%1").arg(column));
        }
        // Rows an index out of step may still hold for a reused ID go first: a new row of the
        // user's never fails on the index.
        const QString replaceRows =
            QStringLiteral("DELETE FROM MSysSearchText WHERE Source = %1 AND Row = new.ID;").arg(source) + insert;
        // The state value follows the table's row count: from 10, three inserts and one delete
        // lead to 12. Before the first build there is no state row, so the UPDATE changes nothing
        // and the index stays not current.
        run(connection, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_added AFTER INSERT ON main.%2 BEGIN "
                                       "%3 UPDATE MSysSearchState SET Value = Value + 1 "
                                       "WHERE Source = %4; END")
                            .arg(name, table, replaceRows)
                            .arg(source));
        run(connection, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_removed AFTER DELETE ON main.%2 BEGIN "
                                       "%3 UPDATE MSysSearchState SET Value = Value - 1 "
                                       "WHERE Source = %4; END")
                            .arg(name, table, removeRows)
                            .arg(source));
        // Clears the rows under both IDs, then inserts under the new one: changing ID 5 to 9
        // removes the text of 5 and any left under 9. The number of rows is the same, so the state
        // is not touched.
        run(connection, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_changed AFTER UPDATE ON main.%2 "
                                       "WHEN %3 BEGIN %4 %5 END")
                            .arg(name, table, changed.join(QStringLiteral(" OR ")), removeRows, replaceRows));
    }
}

// Returning early or throwing leaves the transaction uncommitted, so the former index comes back,
// and with it the generation and counts that describe it.
bool rebuild(engine::Connection &connection, const Progress &progress)
{
    engine::Transaction transaction(connection);
    // The text goes straight into its table, and the trigram index is built once at the end:
    // quicker than one index insertion per row. Dropping the connection's triggers is undone
    // with the transaction.
    const bool attached = count(connection, QStringLiteral("SELECT count(*) FROM sqlite_temp_master "
                                                           "WHERE name = 'search_text_added'"))
        > 0;
    // The triggers must go before the tables are emptied: otherwise each deleted text row would
    // ask FTS5 to remove an entry that 'delete-all' has already dropped.
    run(connection, QStringLiteral("DROP TRIGGER IF EXISTS temp.search_text_added"));
    run(connection, QStringLiteral("DROP TRIGGER IF EXISTS temp.search_text_removed"));
    run(connection, QStringLiteral("INSERT INTO MSysSearchTrigrams (MSysSearchTrigrams) VALUES ('delete-all')"));
    run(connection, QStringLiteral("DELETE FROM MSysSearchText"));
    run(connection, QStringLiteral("DELETE FROM MSysSearchState"));

    qint64 total = 0;
    for (const SourceEntry &entry : sources())
        if (!entry.columns.isEmpty())
            total += count(connection, QStringLiteral("SELECT count(*) FROM ") + quoted(entry.table));
    qint64 done = 0;
    if (progress && !progress(done, total))
        return false;

    // Prepared once and reset after each row. Being declared after the transaction, it is
    // destroyed before it on an early return.
    engine::Statement add(connection.handle(),
                          QStringLiteral("INSERT INTO MSysSearchText (Source, Row, Col, Text) VALUES (?1, ?2, ?3, ?4)"),
                          failure);
    for (const SourceEntry &entry : sources()) {
        if (entry.columns.isEmpty())
            continue;
        const QList<int> columns = matcher::presentColumns(connection, entry.source);
        // Counts each row read, even one whose fields are all empty, because isCurrent compares
        // the value with the table's count(*) and not with the number of text rows.
        qint64 rows = 0;
        matcher::RowReader reader(connection, entry.source, columns);
        while (reader.next()) {
            ++rows;
            for (int i = 0; i < columns.size(); ++i) {
                const QString text = fieldText(entry.source, reader.value(i));
                if (text.isEmpty())
                    continue;
                add.bind(1, int(entry.source));
                add.bind(2, reader.id());
                add.bind(3, columns.at(i));
                add.bind(4, text);
                add.run();
                add.reset();
            }
            // Reports at each 64th row and at the last: with 130 rows, at 64, 128 and 130. The
            // counter moves only when there is someone to tell.
            if (progress && (++done % 64 == 0 || done == total) && !progress(done, total))
                return false;
        }
        run(connection, QStringLiteral("INSERT INTO MSysSearchState (Source, Value) VALUES (%1, %2)")
                            .arg(int(entry.source))
                            .arg(rows));
    }
    // FTS5's 'rebuild' reads the text rows again from their table, so it must follow the last
    // insertion.
    run(connection, QStringLiteral("INSERT INTO MSysSearchTrigrams (MSysSearchTrigrams) VALUES ('rebuild')"));
    // The key -1 cannot meet a source's number, as those serve as positions in the list of
    // sources.
    run(connection, QStringLiteral("INSERT INTO MSysSearchState (Source, Value) VALUES (-1, %1)").arg(generation));
    // A connection that had no triggers before gets none now; one that had them gets them back
    // before the commit, so no later write escapes the index.
    if (attached)
        createTextTriggers(connection);
    transaction.commit();
    return true;
}

IndexKeeper::IndexKeeper(DatabaseSession &session) : m_subscription(session.subscribe(*this)) {}

void IndexKeeper::opened(TDM &dm, bool writable)
{
    if (!writable)
        return;
    engine::Connection &connection = dm.Connection;
    if (!hasIndexTables(connection))
        return; // not our layout's file (the session brings every file to it first)
    // Attached before the check, because a current index needs the triggers as well, and rebuild
    // puts them back only if it finds them.
    attach(connection);
    if (isCurrent(connection))
        return;
    // Whoever shows the progress is told the end, however the rebuild ends.
    qint64 rows = 0;
    // Remembers the total for the closing report below, and answers "go on" when no progress
    // function is set.
    const auto told = [this, &rows](qint64 done, qint64 total) {
        rows = total;
        return !progress || progress(done, total);
    };
    // Its destructor runs after success, a stop or a caught failure alike. A rebuild stopped at
    // 640 of 2000 rows still ends with (2000, 2000), so a progress display can close. With no rows
    // nothing is sent.
    struct End {
        const Progress &progress;
        const qint64 &rows;
        ~End()
        {
            if (progress && rows > 0)
                progress(rows, rows);
        }
    } end{progress, rows};
    // The result is not looked at: after a stop, as after a failure, the session goes on with the
    // file open.
    try {
        rebuild(connection, told);
    } catch (const std::exception &e) {
        // The file stays usable: a search reads the tables while the index is not current.
        qWarning("The search index of %s was not rebuilt: %s", qUtf8Printable(connection.dataSource()),
                 e.what());
    }
}

} // namespace kp::search::index
