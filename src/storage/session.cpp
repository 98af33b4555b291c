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

    m_dm.Connection.setConnectionString(connectionStringFor(fullPath));
    try {
        m_dm.Connection.open();
    } catch (const engine::EngineError &) {
        Prompts::current().message(m_texts.error(),
                                   QStringLiteral("Cannot connect to \"") + fullPath
                                       + QLatin1Char('"'),
                                   MessageIcon::Error, Ok);
        return;
    }

    try {
        if (!m_dm.Connection.tableNames().contains(QLatin1String("Plans")))
            m_hooks.upgradeOlderLayout(m_dm);
        m_dm.ItemsTable.setFiltered(false);
        m_dm.ItemsTable.open();
        m_hooks.checkBirthdays();
        m_hooks.rebuildAlarmList();
        for (engine::Table *t : {&m_dm.ItemsTable, &m_dm.NotesTable, &m_dm.ContactsTable,
                                 &m_dm.AlarmsTable, &m_dm.PlansTable, &m_dm.LinksTable})
            t->open();
    } catch (...) {
        // A file we connected to but cannot use is not left half open.
        m_dm.Connection.close();
        throw;
    }
    m_databaseOpen = true;
    m_openFilePath = fullPath;
    m_hooks.loadTree();
}

} // namespace kp
