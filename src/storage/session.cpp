#include "storage/session.h"

#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/outputfile.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "core/stoprequest.h"
#include "storage/datamodule.h"
#include "storage/filecheck.h"
#include "storage/migration.h"
#include "storage/upgrade.h"

#include <QDir>

namespace kp {
namespace {

// Opens the file read-only for a look and returns the version of its layout; throws
// engine::EngineError (FileRefused, saying why) for a file that is missing, no database, not
// ours or newer than this program. Nothing is written to it or beside it.
int layoutOfOpenableFile(const QString &fullPath)
{
    engine::Connection look;
    look.setConnectionString(connectionStringFor(fullPath));
    look.open(engine::Access::ReadOnly, schema::requireOurLayout);
    return schema::layoutVersion(look);
}

} // namespace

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
        text += QStringLiteral("\nA database named without a folder is looked for in \"%1\" (one named "
                               "on the command line, in the current folder first).")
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
        m_lock.release(); // one kept while the file was closed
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

void DatabaseSession::CloseDatabaseKeepingLock()
{
    DatabaseFileLock kept = std::move(m_lock);
    CloseDatabase();
    m_lock = std::move(kept);
}

void DatabaseSession::OpenDatabase(const QString &path, engine::Access access)
{
    if (path.isEmpty()) {
        CloseDatabase();
        return;
    }
    const QString fullPath = paths::completeDatabasePath(path);
    auto cannotConnect = [&](const engine::EngineError &e) {
        report(cannotConnectMessage(path, fullPath, e));
    };
    // The new file is looked at before the open one is put away: a file that cannot be opened
    // (missing, no database, not ours, newer) leaves the open database and the window as they are.
    int version = 0;
    try {
        version = layoutOfOpenableFile(fullPath);
    } catch (const engine::EngineError &e) {
        cannotConnect(e);
        return;
    }

    // One program at a time writes a file. The lock is taken once the file is known to be ours;
    // when it cannot be made (a foreign file at its name, a folder that takes no new file), the
    // file is only read, never written without it.
    DatabaseFileLock lock;
    QString readOnlyBecause;
    const auto takeLock = [&] {
        if (access != engine::Access::ReadWrite || lock.held() || lock.acquire(fullPath))
            return true;
        if (lock.busy()) {
            report(lock.message());
            return false;
        }
        access = engine::Access::ReadOnly;
        readOnlyBecause = lock.message();
        return true;
    };
    const auto refuseOlderLayoutReadOnly = [&] {
        if (access != engine::Access::ReadOnly || version >= schema::oldestReadableVersion)
            return false;
        QString text = QStringLiteral("\"%1\" has an older layout, which is brought up to date only when "
                                      "the file is opened for changes. Opened read-only, it is left as it is.")
                           .arg(fullPath);
        if (!readOnlyBecause.isEmpty())
            text += QLatin1Char('\n') + readOnlyBecause;
        report(text);
        return true;
    };
    // This program's own lock on the file open now is given up by closing it first.
    const bool reopening = m_lock.held() && m_lock.path() == DatabaseFileLock::lockPathFor(fullPath);
    if (!reopening && (!takeLock() || refuseOlderLayoutReadOnly()))
        return;
    // A lock kept while the file was closed passes to this opening without a moment free.
    if (reopening && !m_databaseOpen && access == engine::Access::ReadWrite)
        lock = std::move(m_lock);
    CloseDatabase();
    if (reopening && (!takeLock() || refuseOlderLayoutReadOnly()))
        return;

    const bool writable = access == engine::Access::ReadWrite;
    m_dm.Connection.setConnectionString(connectionStringFor(fullPath));
    bool migrating = false;
    try {
        // Nothing is written (not even the journal mode) to a file that is not ours, and the
        // journal mode changes only once the layout steps succeeded.
        m_dm.Connection.open(access, schema::requireOurLayout, [&](engine::Connection &) {
            if (!writable)
                return;
            migrating = true;
            migrate();
            migrating = false;
        });
    } catch (const engine::FileRefused &e) {
        abandon();
        cannotConnect(e);
        return;
    } catch (const Error &e) {
        abandon();
        if (!migrating) {
            report(cannotConnectMessage(path, fullPath, engine::EngineError(e.message())));
            return;
        }
        // The migration's transaction is undone: the file is as it was before this opening.
        report(QStringLiteral("Cannot bring \"%1\" up to date: %2\nThe file is left as it was.")
                   .arg(fullPath, e.message()));
        return;
    } catch (...) {
        abandon();
        throw;
    }
    m_access = access;

    try {
        m_dm.ItemsTable.setFiltered(false);
        for (engine::Table *t : m_dm.tables())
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
        return;
    } catch (...) {
        abandon();
        throw;
    }
    if (!readOnlyBecause.isEmpty())
        Prompts::current().message(m_texts.warning(),
                                   QStringLiteral("\"%1\" is open read-only: nothing in it can be changed "
                                                  "in this window.\n%2")
                                       .arg(fullPath, readOnlyBecause),
                                   MessageIcon::Warning, Ok);
}

void DatabaseSession::checkBeforeBulkWrite()
{
    if (!m_databaseOpen)
        throw engine::EngineError(QStringLiteral("No database is open"));
    engine::requireSound(m_dm.Connection);
}

void DatabaseSession::migrate()
{
    const auto upgradeOlderLayout = [this](TDM &dm) {
        kp::upgradeOlderLayout(dm);
        each([&dm](SessionStages &st) { st.upgradeOlderLayout(dm); });
    };
    schema::migrate(m_dm, schema::migrationSteps(upgradeOlderLayout));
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
