#pragma once
// Translation of the Jet SQL dialect into SQLite statements. Only the data-definition forms
// need work (create table with Jet types, create index ... with primary, alter table ... add of
// several columns); everything else is already SQLite's own syntax and passes through.
#include "storage/engine.h"

#include <functional>

namespace kp::engine::jetsql {

struct Translation {
    // SQLite statements to run in order; empty when there is nothing to do.
    QStringList statements;
    // The statement stands as written; bound values belong to it.
    bool passThrough = false;
    // The statement may change tables or columns, so cached column lists are stale.
    bool changesSchema = false;
};

// The columns of a table, or an empty list when there is no such table.
using ColumnLookup = std::function<QVector<ColumnInfo>(const QString &table)>;

// Throws EngineError naming the statement when a data-definition statement cannot be parsed.
Translation translate(const QString &sql, const ColumnLookup &columnsOf);

// The Jet view of a column SQLite reports with this declared type.
ColumnInfo columnFromDeclaration(const QString &name, const QString &declaredType,
                                 bool rowidAlias);

// "name" with embedded quotes doubled.
QString quoteIdentifier(const QString &name);

// The error text for a value longer than its text column.
QString widthMessage(const QString &table, const QString &column, int width);

} // namespace kp::engine::jetsql
