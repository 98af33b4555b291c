#pragma once
// Finding a text in every item of the open database: titles and comments, note bodies, contact
// fields, bookmark addresses and remarks. The search reads only; the plain text it looks in is
// kept in the file's own index tables, in step with every write.
#include <QList>
#include <QString>

#include <functional>

namespace kp {

class TDM;

namespace search {

// The sources in search order; the numbers are those of the item kinds where they coincide.
enum class Source { Items = 0, Notes = 1, Contacts = 2, Alarms = 3, Links = 4 };

struct SourceColumn {
    QString column; // the column of the source's table
    QString tab;    // the contact card's tab that shows it ("General", "Home", "Work"), or empty
    bool hasControl = false; // false: opening a match moves to no field
};

struct SourceEntry {
    Source source;
    QString table;
    QList<SourceColumn> columns; // in search order; empty for a source that is never searched
};

// The five sources, in order.
const QList<SourceEntry> &sources();

struct Occurrence {
    int position = 0; // counted from 0, in the column's text
    int length = 0;
};

// One matching field.
struct Result {
    qint64 rowId = 0;   // the matched row (an Items row for Source::Items)
    qint64 ownerId = 0; // the owning item
    int ownerMode = 0;  // the owner's Mode (its kind and icon)
    QString ownerTitle;
    Source source = Source::Items;
    int column = 0; // position in the source's column list
    QList<Occurrence> occurrences; // a note body: one occurrence (0, 0)

    QString tableName() const;
    QString columnName() const;
};

// True when text holds needle as the search compares outside note bodies: the letters a to z
// fold, every other character compares exactly.
bool containsFolded(const QString &text, const QString &needle);
// Every occurrence of needle in text, compared as containsFolded does, each after the last.
QList<Occurrence> occurrences(const QString &text, const QString &needle);

// Called with (rows done, rows in all) as the search goes; returns false to stop it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Searches the open database; results in the specified order (source, row, column).
QList<Result> find(TDM &dm, const QString &text, const Progress &progress = {});

} // namespace search
} // namespace kp
