#pragma once
// The six tables of a database file, as the statements that create them.
#include <QString>
#include <QStringList>

namespace kp::schema {

// Table names in creation order: Items, Notes, Contacts, Alarms, Links, Plans.
const QStringList &tableNames();
// The `create table` statement of one of them.
QString createTableStatement(const QString &table);
// "create index PrimaryIndex on <table> (ID) with primary"
QString primaryIndexStatement(const QString &table);

} // namespace kp::schema
