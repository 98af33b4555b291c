#include "storage/datamodule.h"

#include "core/clock.h"
#include "core/oledate.h"
#include "storage/migration.h"
#include "storage/schema.h"

namespace kp {

QString connectionStringFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path;
}

TDM::TDM()
{
    ItemsTable.afterInsert.add([](engine::Table &t) {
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
    PlansTable.afterPost.add([this](engine::Table &t) { planPosted(t); });
}

void TDM::CreateDatabase(const QString &path)
{
    // A second connection of its own, so the database open in the window is not touched.
    engine::Connection TempConnection;
    const QString connection = connectionStringFor(path);
    TempConnection.setConnectionString(connection);
    engine::Connection::createDatabase(connection + QStringLiteral("; Jet OLEDB:Encrypt Database=True"));
    TempConnection.open();
    for (const QString &table : schema::tableNames())
        TempConnection.execute(schema::createTableStatement(table));
    for (const QString &table : schema::tableNames())
        TempConnection.execute(schema::primaryIndexStatement(table));
    TempConnection.setUserVersion(schema::currentVersion);
    TempConnection.close();
}

} // namespace kp
