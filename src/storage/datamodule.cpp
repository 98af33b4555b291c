/*
 * Gives new rows their default values, finds table objects by name and builds new database files.
 * The defaults are hooks that Table::insert() runs before it returns, so what the caller sets
 * afterwards replaces them. CreateDatabase() uses a connection of its own and takes the tables,
 * indexes and version from the schema functions.
 */
#include "storage/datamodule.h"

#include "core/clock.h"
#include "core/oledate.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "storage/transaction.h"

#include <QFile>

namespace kp {

QString connectionStringFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path;
}

TDM::TDM()
{
    ItemsTable.afterInsert.add([](engine::Table &t) {
        // Read once, so that both dates of a new row are equal.
        const double now = oledate::fromDateTime(Clock::current().now());
        t.setDateTime(QStringLiteral("CreationDate"), now);
        t.setDateTime(QStringLiteral("ModificationDate"), now);
    });
    ContactsTable.afterInsert.add([](engine::Table &t) {
        t.setBoolean(QStringLiteral("BirthdayFlag"), false);
        t.setDateTime(QStringLiteral("Birthday"), oledate::fromDateTime(Clock::current().now()));
    });
    PlansTable.afterInsert.add([](engine::Table &t) {
        t.setBoolean(QStringLiteral("Caption"), false);
        t.setInteger(QStringLiteral("Color"), 0);
    });
    // Passes the event on after the row has been written and read back. The lambda holds this,
    // which copying the object would break.
    PlansTable.afterPost.add([this](engine::Table &t) { planPosted(t); });
}

engine::Table &TDM::table(const QString &name)
{
    // The names are compared exactly, so "items" does not find "Items".
    for (engine::Table *t : {&ItemsTable, &NotesTable, &ContactsTable, &LinksTable, &AlarmsTable, &PlansTable})
        if (t->tableName() == name)
            return *t;
    throw engine::EngineError(QStringLiteral("The data module has no table ") + name);
}

QVector<engine::Table *> TDM::tables()
{
    QVector<engine::Table *> all;
    // A name in the schema without a table object here makes table() throw.
    for (const QString &name : schema::tableNames())
        all.append(&table(name));
    return all;
}

void TDM::CreateDatabase(const QString &path)
{
    // A second connection of its own, so the database open in the window is not touched.
    engine::Connection TempConnection;
    const QString connection = connectionStringFor(path);
    TempConnection.setConnectionString(connection);
    // Stays outside the try block: when the file already exists this throws, and the clean-up
    // below must not delete that file.
    engine::Connection::createDatabase(connection + QStringLiteral("; Jet OLEDB:Encrypt Database=True"));
    try {
        TempConnection.open();
        // The tables in one go: a failure leaves no file that looks like a database but lacks some.
        engine::Transaction transaction(TempConnection);
        for (const QString &table : schema::tableNames())
            TempConnection.execute(schema::createTableStatement(table));
        for (const QString &table : schema::tableNames())
            TempConnection.execute(schema::primaryIndexStatement(table));
        schema::createSearchIndexTables(TempConnection);
        // Set inside the transaction, so the version number is stored together with the tables it
        // describes.
        TempConnection.setUserVersion(schema::currentVersion);
        transaction.commit();
        TempConnection.close();
    } catch (...) {
        // The file is the one just made (creating refuses an existing one) and holds nothing.
        TempConnection.close();
        // The transaction has been undone by now, since it is destroyed before the handler runs,
        // and the connection is closed, so nothing holds these files open.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}

} // namespace kp
