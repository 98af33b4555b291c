#include "storage/session.h"

#include "core/interfacetexts.h"
#include "core/outputfile.h"
#include "core/paths.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "core/stoprequest.h"
#include "storage/datamodule.h"
#include "storage/filecheck.h"
#include "storage/migration.h"

#include <QDir>

namespace kp {

QString cannotConnectMessage(const QString &path, const QString &fullPath, const engine::EngineError &error)
{
    using engine::FileProblem;
    const auto *refused = dynamic_cast<const engine::FileRefused *>(&error);
    const FileProblem problem = refused ? refused->problem() : engine::problemOfSqliteCode(error.sqliteCode());
    QString detail = error.message();
    if (refused)
        detail = refused->detail();
    else if (problem != FileProblem::Other && error.sqliteCode() != 0)
        detail = engine::sqliteCodeText(error.sqliteCode()); // says more than the statement that met it
    QString why;
    switch (problem) {
    case FileProblem::Missing:
        why = QStringLiteral("there is no such file");
        break;
    case FileProblem::NotAFile:
        why = QStringLiteral("it is a folder or a device, not a file");
        break;
    case FileProblem::NotADatabase:
        why = QStringLiteral("it is not a database");
        break;
    case FileProblem::NotOurs:
        why = QStringLiteral("it is not a Korvel Pad database (%1)").arg(detail);
        break;
    case FileProblem::Damaged:
        why = QStringLiteral("the file is damaged (%1)").arg(detail);
        break;
    case FileProblem::Newer:
        why = detail + QStringLiteral(". It is left as it is");
        break;
    case FileProblem::Locked:
        why = QStringLiteral("it is in use by another program");
        break;
    case FileProblem::ReadOnly:
        why = QStringLiteral("it cannot be written");
        break;
    case FileProblem::Other:
        why = detail;
        break;
    }
    QString text = QStringLiteral("Cannot connect to \"") + fullPath + QStringLiteral("\": ") + why
        + QLatin1Char('.');
    if (!paths::hasDirectoryPart(path))
        text += QStringLiteral("\nA database named without a folder is looked for in \"%1\".")
                    .arg(QDir::toNativeSeparators(paths::userFolder()));
    return text;
}

SessionSubscription &SessionSubscription::operator=(SessionSubscription &&other) noexcept
{
    if (this != &other) {
        reset();
        m_list = std::move(other.m_list);
        m_stages = std::exchange(other.m_stages, nullptr);
    }
    return *this;
}

void SessionSubscription::reset()
{
    if (const auto list = m_list.lock())
        list->removeAll(m_stages);
    m_list.reset();
    m_stages = nullptr;
}

DatabaseSession::DatabaseSession(TDM &dm, const InterfaceTexts &texts) : m_dm(dm), m_texts(texts) {}

SessionSubscription DatabaseSession::subscribe(SessionStages &stages)
{
    SessionSubscription subscription;
    if (m_stages->contains(&stages))
        return subscription;
    m_stages->append(&stages);
    subscription.m_list = m_stages;
    subscription.m_stages = &stages;
    return subscription;
}

template <typename Step>
void DatabaseSession::each(Step step)
{
    // A copy: a subscriber may subscribe or unsubscribe others while it runs.
    const QVector<SessionStages *> stages = *m_stages;
    for (SessionStages *s : stages)
        if (m_stages->contains(s))
            step(*s);
}

void DatabaseSession::report(const QString &text) const
{
    Prompts::current().message(m_texts.error(), text, MessageIcon::Error, Ok);
}

void DatabaseSession::closeStep(SessionStages &stages, bool writable)
{
    for (;;) {
        try {
            stages.closing(m_dm, writable);
            return;
        } catch (const std::exception &e) {
            const auto *error = dynamic_cast<const Error *>(&e);
            const QString why = error ? error->message() : QString::fromUtf8(e.what());
            if (stopRequested())
                return; // ending the program: nobody to ask
            const QString text =
                QStringLiteral("Some changes could not be stored before closing \"%1\": %2\n\n"
                               "Try again? No closes the database without these changes.")
                    .arg(m_openFilePath, why);
            if (Prompts::current().message(m_texts.question(), text, MessageIcon::Question, Yes | No) != Yes)
                return;
        }
    }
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
    const bool writable = m_access == engine::Access::ReadWrite;
    // From here on the file closes and its lock goes, whatever a subscriber does.
    struct Closer {
        DatabaseSession &s;
        ~Closer()
        {
            s.m_dm.Connection.close(); // finishes every table and the query with it
            s.m_lock.release();
            s.m_databaseOpen = false;
            s.m_access = engine::Access::ReadWrite;
            outputfile::removeDatabaseInUse(s.m_openFilePath);
            s.m_openFilePath.clear();
        }
    };
    {
        Closer closer{*this};
        each([this, writable](SessionStages &st) { closeStep(st, writable); });
    }
    each([](SessionStages &st) { st.closed(); });
}

void DatabaseSession::OpenDatabase(const QString &path, engine::Access access)
{
    CloseDatabase();
    if (path.isEmpty())
        return;
    const QString fullPath = paths::completeDatabasePath(path);
    // One program at a time writes a file (a lock file that cannot be made is left to the
    // opening below to report); reading needs no lock. Kept only once the file is open.
    DatabaseFileLock lock;
    if (access == engine::Access::ReadWrite && !lock.acquire(fullPath) && lock.busy()) {
        report(lock.message());
        return;
    }

    auto cannotConnect = [&](const engine::EngineError &e) {
        report(cannotConnectMessage(path, fullPath, e));
    };
    m_dm.Connection.setConnectionString(connectionStringFor(fullPath));
    try {
        // Nothing is written (not even the journal mode) to a file that is not ours.
        m_dm.Connection.open(access, schema::requireOurLayout);
    } catch (const engine::EngineError &e) {
        cannotConnect(e);
        return;
    }
    m_access = access;

    const bool writable = access == engine::Access::ReadWrite;
    try {
        if (writable) {
            if (!migrate(fullPath))
                return;
        } else if (schema::layoutVersion(m_dm.Connection) < schema::currentVersion) {
            abandon();
            report(QStringLiteral("\"%1\" has an older layout, which is brought up to date only "
                                  "when the file is opened for changes. Opened read-only, it is "
                                  "left as it is.")
                       .arg(fullPath));
            return;
        }
        m_dm.ItemsTable.setFiltered(false);
        for (engine::Table *t : {&m_dm.ItemsTable, &m_dm.NotesTable, &m_dm.ContactsTable,
                                 &m_dm.AlarmsTable, &m_dm.PlansTable, &m_dm.LinksTable})
            t->open();
        m_databaseOpen = true;
        m_openFilePath = fullPath;
        outputfile::addDatabaseInUse(fullPath); // no export or report is written over it
        m_lock = std::move(lock);
        each([this, writable](SessionStages &st) { st.opened(m_dm, writable); });
    } catch (const engine::EngineError &e) {
        // A file whose damage shows only once its pages are read is not left half open, and
        // nothing is written to it.
        abandon();
        cannotConnect(e);
    } catch (...) {
        abandon();
        throw;
    }
}

void DatabaseSession::checkBeforeBulkWrite()
{
    if (!m_databaseOpen)
        throw engine::EngineError(QStringLiteral("No database is open"));
    engine::requireSound(m_dm.Connection);
}

bool DatabaseSession::migrate(const QString &fullPath)
{
    const auto upgradeOlderLayout = [this](TDM &dm) {
        each([&dm](SessionStages &st) { st.upgradeOlderLayout(dm); });
    };
    try {
        schema::migrate(m_dm, schema::migrationSteps(upgradeOlderLayout));
        return true;
    } catch (const engine::FileRefused &e) {
        abandon();
        report(cannotConnectMessage(fullPath, fullPath, e));
        return false;
    } catch (const Error &e) {
        // The migration's transaction is undone: the file is as it was before this opening.
        abandon();
        report(QStringLiteral("Cannot bring \"%1\" up to date: %2\nThe file is left as it was.")
                   .arg(fullPath, e.message()));
        return false;
    }
}

void DatabaseSession::abandon()
{
    m_databaseOpen = false;
    m_access = engine::Access::ReadWrite;
    outputfile::removeDatabaseInUse(m_openFilePath);
    m_openFilePath.clear();
    m_dm.Connection.close(); // closes the tables and the query with it
    m_lock.release();
    each([](SessionStages &st) { st.closed(); });
}

} // namespace kp
