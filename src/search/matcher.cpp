/*
 * Finds a text in the searchable fields and returns the hits in order, each with the item that
 * owns it. The walk goes through the index or the tables, but both pass every text to compare, so
 * the route affects speed and not which fields match. The index queries may therefore return too
 * much, but must not miss a match. Hits are then sorted and their owners looked up.
 */
#include "search/matcher.h"

#include "search/index.h"
#include "storage/connection.h"

#include <algorithm>
#include <vector>

namespace kp::search::matcher {
namespace {

const QString failure = QStringLiteral("Cannot search the database");

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

qint64 count(engine::Connection &connection, const QString &sql)
{
    engine::Statement s(connection.handle(), sql, failure);
    return s.step() ? s.integer(0) : 0;
}

// Folds a to z and nothing else: 'k' becomes 'K' while 'é' stays as it is, which is how SQLite's
// LIKE behaves by default.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// One matching field. The order puts the hits of a source side by side, which find relies on when
// it looks up owners.
struct Hit {
    int source = 0;
    qint64 row = 0;
    int column = 0;
    QList<Occurrence> occurrences;
    bool operator<(const Hit &o) const
    {
        return std::tie(source, row, column) < std::tie(o.source, o.row, o.column);
    }
};

// What is looked for: the text as typed (compared with a to z folded) and case-folded (note
// bodies, whose index text is folded too).
struct Needle {
    QString text;
    QString folded;
};

// The specified comparison, which decides whatever the index said.
void compare(Source source, qint64 row, int column, const QString &text, const Needle &needle,
             std::vector<Hit> &hits)
{
    if (source == Source::Notes) {
        // A note gives one hit however often the text occurs, with {0, 0} in place of a position:
        // an offset in the folded plain text would not be one in the stored body.
        if (text.contains(needle.folded))
            hits.push_back({int(source), row, column, {Occurrence{0, 0}}});
        return;
    }
    QList<Occurrence> found = occurrences(text, needle.text);
    if (!found.isEmpty())
        hits.push_back({int(source), row, column, std::move(found)});
}

// An FTS5 query asking for every trigram of the text (empty under three characters, which
// trigrams cannot find). Positions are not indexed, so this narrows without deciding.
QString trigramQuery(const QString &text)
{
    // Counts whole code points, as FTS5's trigrams do, so a character outside the basic plane is
    // not split into its surrogates. "abcd" gives "abc" AND "bcd"; "aaaa" gives a single term, as
    // repeats are dropped.
    const QList<uint> points = text.toUcs4();
    QStringList terms;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + i), 3);
        // Within an FTS5 string a quote is written twice; a single one would end the term early.
        trigram.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString term = QLatin1Char('"') + trigram + QLatin1Char('"');
        if (!terms.contains(term))
            terms.append(term);
    }
    return terms.join(QLatin1String(" AND "));
}

QString likePattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first, otherwise those added for % and _ would be doubled in turn. 50%_a
    // becomes %50\%\_a%.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

struct Candidate {
    Source source;
    qint64 row;
    int column;
    QString text;
};

// The index rows that may hold the text: for note bodies (notes true) or all other fields.
void collect(engine::Connection &connection, const Needle &needle, bool notes,
             std::vector<Candidate> &candidates)
{
    // The needle must have the form of the stored text: folded for notes, as typed for the rest.
    // The 1 in the SQL has to stay the number of Source::Notes.
    const QString sought = notes ? needle.folded : needle.text;
    const QString which = notes ? QStringLiteral("t.Source = 1") : QStringLiteral("t.Source <> 1");
    const QString query = trigramQuery(sought);
    QString sql;
    QVariant value;
    // Three characters or more go to the trigram index; a shorter text has no trigram, so the two
    // branches after this one scan the text rows instead.
    if (!query.isEmpty()) {
        // CROSS JOIN keeps the trigram index outside: looking it up once per row of a source
        // (which the index on Source would invite) costs seconds.
        sql = QStringLiteral("SELECT t.Source, t.Row, t.Col, t.Text FROM MSysSearchTrigrams "
                             "CROSS JOIN MSysSearchText AS t ON t.ID = MSysSearchTrigrams.rowid "
                             "WHERE MSysSearchTrigrams MATCH ?1 AND ")
            + which;
        value = query;
    } else if (notes) {
        // Folded text on both sides: an exact look, as the comparison is.
        sql = QStringLiteral("SELECT t.Source, t.Row, t.Col, t.Text FROM MSysSearchText AS t "
                             "WHERE instr(t.Text, ?1) > 0 AND ")
            + which;
        value = sought;
    } else {
        // LIKE folds the letters a to z and nothing else, as the comparison does.
        sql = QStringLiteral("SELECT t.Source, t.Row, t.Col, t.Text FROM MSysSearchText AS t "
                             "WHERE t.Text LIKE ?1 ESCAPE '\\' AND ")
            + which;
        value = likePattern(sought);
    }
    engine::Statement s(connection.handle(), sql, failure);
    s.bind(1, value);
    while (s.step())
        candidates.push_back({Source(s.integer(0)), s.integer(1), int(s.integer(2)), s.text(3)});
}

bool throughIndex(engine::Connection &connection, const Needle &needle, const Progress &progress,
                  std::vector<Hit> &hits)
{
    // All candidates are fetched before the first is compared, which gives progress its total, at
    // the price of holding their texts in memory.
    std::vector<Candidate> candidates;
    collect(connection, needle, false, candidates);
    collect(connection, needle, true, candidates);
    const qint64 total = qint64(candidates.size());
    qint64 done = 0;
    for (const Candidate &c : candidates) {
        compare(c.source, c.row, c.column, c.text, needle, hits);
        // With 600 candidates it reports after 256 and 512, and the return below reports 600.
        if (progress && ++done % 256 == 0 && !progress(done, total))
            return false;
    }
    return !progress || progress(total, total);
}

bool throughTables(engine::Connection &connection, const Needle &needle, const Progress &progress,
                   std::vector<Hit> &hits)
{
    qint64 total = 0;
    for (const SourceEntry &entry : sources())
        if (!entry.columns.isEmpty())
            total += count(connection, QStringLiteral("SELECT count(*) FROM ") + quoted(entry.table));
    qint64 done = 0;
    for (const SourceEntry &entry : sources()) {
        if (entry.columns.isEmpty())
            continue;
        const QList<int> columns = presentColumns(connection, entry.source);
        RowReader reader(connection, entry.source, columns);
        while (reader.next()) {
            // Makes the index text of each field on the spot, so every note body is converted
            // during the search; progress counts rows, not fields.
            for (int i = 0; i < columns.size(); ++i)
                compare(entry.source, reader.id(), columns.at(i), index::fieldText(entry.source, reader.value(i)),
                        needle, hits);
            if (progress && ++done % 64 == 0 && !progress(done, total))
                return false;
        }
    }
    return !progress || progress(total, total);
}

} // namespace

// Positions are in UTF-16 units. A negative start counts as 0, and an empty needle is found at the
// start itself, up to and including the end of the text. In "Banana", "AN" from 2 is found at 3.
qsizetype indexOfFolded(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    if (from < 0)
        from = 0;
    if (n == 0)
        return from <= text.size() ? from : -1;
    // The first character is folded once and serves as a quick filter; the loop condition keeps
    // every later access within the text.
    const char16_t first = upper(needle[0].unicode());
    for (qsizetype i = from; i + n <= text.size(); ++i) {
        if (upper(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < n && upper(text[i + k].unicode()) == upper(needle[k].unicode()))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

// The numbers returned are positions in the source's list, the same as the index stores in Col: of
// three listed columns with the middle one absent from the table, the result is 0 and 2. Letter
// case is ignored, as SQLite does for column names.
QList<int> presentColumns(engine::Connection &connection, Source source)
{
    const SourceEntry &entry = sources().at(int(source));
    QList<int> present;
    if (entry.columns.isEmpty())
        return present;
    QStringList names;
    for (const engine::ColumnInfo &info : connection.cachedColumns(entry.table))
        names.append(info.name);
    for (int i = 0; i < entry.columns.size(); ++i)
        if (names.contains(entry.columns.at(i).column, Qt::CaseInsensitive))
            present.append(i);
    return present;
}

// ID is always the first column, which is why value(i) reads column i + 1. With no columns given
// the query still walks the rows, so that a rebuild can count them.
RowReader::RowReader(engine::Connection &connection, Source source, const QList<int> &columns)
{
    const SourceEntry &entry = sources().at(int(source));
    QString sql = QStringLiteral("SELECT ID");
    for (int c : columns)
        sql += QStringLiteral(", ") + quoted(entry.columns.at(c).column);
    sql += QStringLiteral(" FROM ") + quoted(entry.table) + QStringLiteral(" ORDER BY ID");
    m_statement = engine::Statement(connection.handle(), sql, failure);
}

QList<Result> find(engine::Connection &connection, const QString &text, const Progress &progress)
{
    // Nothing is searched in a file whose tree is empty.
    if (count(connection, QStringLiteral("SELECT EXISTS (SELECT 1 FROM Items)")) == 0)
        return {};
    const Needle needle{text, text.toCaseFolded()};
    std::vector<Hit> hits;
    // Neither answer is looked at: when progress stops the walk, the hits found so far are still
    // sorted and returned.
    if (index::isCurrent(connection))
        throughIndex(connection, needle, progress, hits);
    else
        throughTables(connection, needle, progress, hits);
    // Needed on the index route above all, where the other fields are collected before the notes.
    std::sort(hits.begin(), hits.end());

    // The owning item of each hit: the row itself in Items, the detail row's OwnerID otherwise.
    engine::Statement item(connection.handle(), QStringLiteral("SELECT Title, Mode FROM Items WHERE ID = ?1"),
                           failure);
    QList<Result> results;
    results.reserve(qsizetype(hits.size()));
    // No source has the number -1, so the first detail hit prepares the owner query; it is
    // prepared again only when the source changes, because the table's name is part of the SQL.
    int ownerSource = -1;
    engine::Statement owner;
    for (Hit &hit : hits) {
        Result r;
        r.rowId = hit.row;
        r.source = Source(hit.source);
        r.column = hit.column;
        r.occurrences = std::move(hit.occurrences);
        r.ownerId = hit.row;
        if (r.source != Source::Items) {
            if (ownerSource != hit.source) {
                owner = engine::Statement(connection.handle(),
                                          QStringLiteral("SELECT OwnerID FROM %1 WHERE ID = ?1")
                                              .arg(quoted(r.tableName())),
                                          failure);
                ownerSource = hit.source;
            }
            owner.bind(1, r.rowId);
            // A detail row that is not found gives owner 0.
            r.ownerId = owner.step() ? owner.integer(0) : 0;
            owner.reset();
        }
        // Without a matching item the hit is still returned, its title and mode left as Result
        // sets them.
        item.bind(1, r.ownerId);
        if (item.step()) {
            r.ownerTitle = item.text(0);
            r.ownerMode = int(item.integer(1));
        }
        // SQLite refuses to bind a new value to a statement that has been stepped and not reset.
        item.reset();
        results.append(std::move(r));
    }
    return results;
}

} // namespace kp::search::matcher
