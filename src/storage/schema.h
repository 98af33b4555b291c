#pragma once
// The six tables of a database file, as the statements that create them.
#include <QString>
#include <QStringList>

namespace kp::schema {

// Table names in creation order: Items, Notes, Contacts, Alarms, Links, Plans.
const QStringList &tableNames();
// The tables that files of every layout have (all but those later layouts added).
const QStringList &tablesOfEveryLayout();
// The columns of one of them, in order, as its `create table` statement declares them.
QStringList columnNames(const QString &table);
// The `create table` statement of one of them.
QString createTableStatement(const QString &table);
// "create index PrimaryIndex on <table> (ID) with primary"
QString primaryIndexStatement(const QString &table);

} // namespace kp::schema
