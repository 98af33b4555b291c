#include "storage/session.h"

#include "core/interfacetexts.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "storage/datamodule.h"

namespace kp {

DatabaseSession::DatabaseSession(TDM &dm, SessionHooks &hooks, const InterfaceTexts &texts)
    : m_dm(dm), m_hooks(hooks), m_texts(texts)
{
}

void DatabaseSession::CloseDatabase()
{
    m_closingDatabase = true;
    // Whatever happens below, the flag must not stay raised: it silences the tree's handler.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_closingDatabase};

    if (!m_databaseOpen) {
        m_dm.Connection.close();
        return;
    }
    m_hooks.saveTreeState();
    m_hooks.setApplicationTitleToCaption();
    m_hooks.writeReminderWatermarks();
    for (engine::Table *t : {&m_dm.ItemsTable, &m_dm.NotesTable, &m_dm.ContactsTable,
                             &m_dm.AlarmsTable, &m_dm.PlansTable, &m_dm.LinksTable})
        t->close();
    m_dm.ItemsQuery.close();
    m_dm.Connection.close();
    m_databaseOpen = false;
    m_openFilePath.clear();
    m_hooks.clearTree();
}

void DatabaseSession::OpenDatabase(const QString &path)
{
    CloseDatabase();
    m_hooks.forgetUnlockedItems();
    if (path.isEmpty())
        return;
    const QString fullPath = paths::completeDatabasePath(path);

    auto cannotConnect = [&] {
        Prompts::current().message(m_texts.error(),
                                   QStringLiteral("Cannot connect to \"") + fullPath
                                       + QLatin1Char('"'),
                                   MessageIcon::Error, Ok);
    };
    m_dm.Connection.setConnectionString(connectionStringFor(fullPath));
    try {
        m_dm.Connection.open();
    } catch (const engine::EngineError &) {
        cannotConnect();
        return;
    }

    bool upgrading = false;
    try {
        if (!m_dm.Connection.tableNames().contains(QLatin1String("Plans"))) {
            upgrading = true;
            m_hooks.upgradeOlderLayout(m_dm);
            upgrading = false;
        }
        m_dm.ItemsTable.setFiltered(false);
        m_dm.ItemsTable.open();
        m_hooks.checkBirthdays();
        m_hooks.rebuildAlarmList();
        for (engine::Table *t : {&m_dm.ItemsTable, &m_dm.NotesTable, &m_dm.ContactsTable,
                                 &m_dm.AlarmsTable, &m_dm.PlansTable, &m_dm.LinksTable})
            t->open();
        m_databaseOpen = true;
        m_openFilePath = fullPath;
        m_hooks.loadTree();
    } catch (const engine::EngineError &) {
        // A file whose damage shows only once its pages are read is not left half open, and
        // nothing is written to it.
        abandon();
        if (upgrading)
            throw;
        cannotConnect();
    } catch (...) {
        abandon();
        throw;
    }
}

void DatabaseSession::abandon()
{
    m_databaseOpen = false;
    m_openFilePath.clear();
    m_dm.Connection.close(); // closes the tables and the query with it
    m_hooks.clearTree();
}

} // namespace kp
