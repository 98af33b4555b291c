#pragma once
// TDM, the data module: the connection to the open database and one table object per table,
// through which every part of the program reads and writes. Created once, lives for the run.
#include "storage/engine.h"

namespace kp {

class TDM {
public:
    TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    engine::Connection Connection;
    engine::Table ItemsTable{Connection, QStringLiteral("Items")};
    engine::Table NotesTable{Connection, QStringLiteral("Notes")};
    engine::Table ContactsTable{Connection, QStringLiteral("Contacts")};
    engine::Table LinksTable{Connection, QStringLiteral("Links")};
    engine::Table AlarmsTable{Connection, QStringLiteral("Alarms")};
    engine::Table PlansTable{Connection, QStringLiteral("Plans")};
    // Loads the tree.
    engine::Query ItemsQuery{Connection};

    // The table object of each table of the layout, in the order of schema::tableNames().
    QVector<engine::Table *> tables();
    // The table object of a table of the layout; throws engine::EngineError for another name.
    engine::Table &table(const QString &name);

    // Statements on the open database (the upgrade of older files uses it).
    void execute(const QString &sql) { Connection.execute(sql); }

    // Makes a new, empty database file of the current layout at path; the open database is
    // not touched. An engine failure escapes to the caller and leaves no file behind.
    void CreateDatabase(const QString &path);

    // Run after every posted Plans row: the organizer adds what keeps the alarm list in step
    // (the main window's list, an open appointment editor, a test's recorder, ...).
    Hooks<engine::Table &> planPosted;
};

// "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + path
QString connectionStringFor(const QString &path);

} // namespace kp
