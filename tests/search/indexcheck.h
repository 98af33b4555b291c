#pragma once
// What the search index of an open file holds, and what a rebuild from its tables would hold:
// equal when every write kept it in step.
#include "search/index.h"
#include "storage/connection.h"
#include "storage/statement.h"
#include "storage/transaction.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kp::test {

// Every index row ("source row column text"), after the trigram index's own check against
// them (an EngineError when it disagrees with the text it was built from).
inline QStringList indexRows(engine::Connection &c)
{
    QStringList rows;
    engine::Statement s(c.handle(),
                        QStringLiteral("SELECT Source, Row, Col, Text FROM MSysSearchText ORDER BY Source, Row, Col"),
                        QStringLiteral("Reading the index"));
    while (s.step())
        rows << QStringLiteral("%1 %2 %3 %4").arg(s.integer(0)).arg(s.integer(1)).arg(s.integer(2)).arg(s.text(3));
    engine::Statement::run(c.handle(),
                           QStringLiteral("INSERT INTO MSysSearchTrigrams (MSysSearchTrigrams, rank) "
                                          "VALUES ('integrity-check', 1)"),
                           QStringLiteral("The trigram index disagrees with its text"));
    return rows;
}

// What a rebuild would hold; the rebuild is undone again.
inline QStringList rebuiltRows(engine::Connection &c)
{
    engine::Transaction undone(c);
    EXPECT_TRUE(search::index::rebuild(c));
    return indexRows(c);
}

} // namespace kp::test
