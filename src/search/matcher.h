#pragma once
// The comparison of the search and the walk that applies it: through the index when the file
// holds a current one, otherwise over the searched tables themselves (a file opened read-only
// whose index is missing or out of step, which is never written to put it right).
#include "search/search.h"
#include "storage/statement.h"

#include <QList>
#include <QStringView>
#include <QVariant>

namespace kp::engine {
class Connection;
}

namespace kp::search::matcher {

// The position of needle in text at or after from, the letters a to z folded and every other
// character compared exactly; -1 when it is not there.
qsizetype indexOfFolded(QStringView text, QStringView needle, qsizetype from);

// The positions in the source's column list of the columns its table has (a table of an older
// layout lacks some), in order.
QList<int> presentColumns(engine::Connection &connection, Source source);

// The rows of a source's table in ID order, with the given columns (positions in the source's
// column list).
class RowReader {
public:
    RowReader(engine::Connection &connection, Source source, const QList<int> &columns);
    bool next() { return m_statement.step(); }
    qint64 id() const { return m_statement.integer(0); }
    QVariant value(int i) const { return m_statement.value(i + 1); }

private:
    engine::Statement m_statement;
};

// The search over the open file; see search::find.
QList<Result> find(engine::Connection &connection, const QString &text, const Progress &progress);

} // namespace kp::search::matcher
