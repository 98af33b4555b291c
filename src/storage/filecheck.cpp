/*
 * Refuses unfit files from the outside inward: the header is read as plain bytes without SQLite,
 * the layout and the soundness through an open Connection. The require functions return quietly
 * when their check passes and throw otherwise, FileRefused carrying the kind of problem for the
 * caller. quickCheck instead returns its findings as a list, which requireSound turns into a
 * refusal.
 */
#include "storage/filecheck.h"

#include "storage/connection.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "storage/statement.h"

#include <QFile>

namespace kp::engine {

void requireDatabaseHeader(const QString &path, const QString &what)
{
    static constexpr char magic[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    static constexpr qsizetype headerSize = 100;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileRefused(FileProblem::Other, what, file.errorString());
    const QByteArray header = file.read(headerSize);
    // A file cut short inside the header, say at 60 bytes, is refused even when its first 16 bytes
    // are right.
    if (header.size() < headerSize || !header.startsWith(QByteArrayView(magic, sizeof magic)))
        throw FileRefused(FileProblem::NotADatabase, what, QStringLiteral("file is not a database"));
}

// A limit of 0 or less is raised to 1.
QStringList quickCheck(Connection &connection, int limit)
{
    QStringList problems;
    try {
        // A pragma takes no bound values; the limit is ours.
        Statement s(connection.handle(), QStringLiteral("PRAGMA quick_check(%1)").arg(qMax(1, limit)),
                    QStringLiteral("Cannot check ") + connection.dataSource());
        while (s.step()) {
            // A sound database answers with the single row "ok", which is dropped so that an empty
            // list means sound.
            const QString line = s.text(0);
            if (line != QLatin1String("ok"))
                problems.append(line);
        }
    } catch (const EngineError &e) {
        // A file too broken to be checked is damaged all the same.
        problems.append(e.message());
    }
    return problems;
}

void requireSound(Connection &connection)
{
    const QStringList problems = quickCheck(connection, 3);
    if (problems.isEmpty())
        return;
    throw FileRefused(FileProblem::Damaged,
                      QStringLiteral("Cannot write into \"%1\": the file is damaged").arg(connection.dataSource()),
                      problems.join(QStringLiteral("; ")));
}

} // namespace kp::engine

namespace kp::schema {

void requireOurLayout(engine::Connection &connection)
{
    using engine::FileProblem;
    using engine::FileRefused;
    const QString what = QStringLiteral("Cannot open database ") + connection.dataSource();
    const QStringList tables = connection.tableNames();
    const auto has = [&tables](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };
    if (!has(QStringLiteral("Items")))
        throw FileRefused(FileProblem::NotOurs, what, QStringLiteral("it has no Items table"));
    QStringList columns;
    for (const engine::ColumnInfo &c : connection.columns(QStringLiteral("Items")))
        columns.append(c.name);
    // Extra columns are accepted; only a missing one refuses the file. Names compare without case,
    // as SQLite's own do.
    for (const QString &name : columnNames(QStringLiteral("Items"))) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            throw FileRefused(FileProblem::NotOurs, what, QStringLiteral("its Items table has no column ") + name);
    }
    // Ours, perhaps from a newer program that changed the rest.
    refuseNewerFile(connection);
    // Gathered in full before throwing, so one message names all the missing tables. It comes
    // after refuseNewerFile, so a newer file that lacks some of them gets its own error.
    QStringList missing;
    for (const QString &name : tablesOfEveryLayout())
        if (!has(name))
            missing.append(name);
    if (!missing.isEmpty())
        throw FileRefused(FileProblem::NotOurs, what,
                          QStringLiteral("the tables %1 are missing").arg(missing.join(QStringLiteral(", "))));
}

} // namespace kp::schema
