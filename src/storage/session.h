#pragma once
// Opening and closing the one open database. The storage names nothing above it: the layers
// over it (the tree, the organizer, birthdays, ...) subscribe to its stages, and each stage runs
// every subscriber in the order they subscribed before the next stage begins.
#include "storage/enginetypes.h"
#include "storage/filelock.h"

#include <QString>
#include <QVector>

#include <memory>

namespace kp {

class TDM;
class InterfaceTexts;

class SessionStages {
public:
    virtual ~SessionStages() = default;
    // The file is open, of our layout and its tables are open: show it (load the tree, rebuild
    // the alarm list, announce birthdays). writable is false for a read-only session, in which
    // nothing may be written. An engine failure gives the file up again and is reported.
    virtual void opened(TDM &, bool /*writable*/) {}
    // The file is about to close: store what belongs in it (pending page edits, the tree's
    // expansion and selection, reminder watermarks). Never writes in a read-only session. May
    // fail: the user is asked to try again or to close without these changes; the file closes
    // either way.
    virtual void closing(TDM &, bool /*writable*/) {}
    // The file is closed (or was given up while opening): forget what showed it.
    virtual void closed() {}
    // A file of the older layout is converted first (upgrade.h), inside the transaction of the
    // layout's migration (migration.h); then this step runs, in the same transaction. Never run
    // read-only: such a file is refused then.
    virtual void upgradeOlderLayout(TDM &) {}
};

// One subscriber's place in a session's list; leaving it (destroying the subscription)
// unsubscribes. Harmless when the session went first.
class SessionSubscription {
public:
    SessionSubscription() = default;
    SessionSubscription(SessionSubscription &&) noexcept = default;
    SessionSubscription &operator=(SessionSubscription &&other) noexcept;
    SessionSubscription(const SessionSubscription &) = delete;
    SessionSubscription &operator=(const SessionSubscription &) = delete;
    ~SessionSubscription() { reset(); }
    void reset();

private:
    friend class DatabaseSession;
    using List = QVector<SessionStages *>;
    std::weak_ptr<List> m_list;
    SessionStages *m_stages = nullptr;
};

// The message of a failed opening: "Cannot connect to "<full path>": <why>." and, for a path
// given without a folder, the folder it was looked for in.
QString cannotConnectMessage(const QString &path, const QString &fullPath, const engine::EngineError &error);

class DatabaseSession {
public:
    DatabaseSession(TDM &dm, const InterfaceTexts &texts);
    DatabaseSession(const DatabaseSession &) = delete;
    DatabaseSession &operator=(const DatabaseSession &) = delete;

    // Stages run their subscribers in the order they subscribed; subscribing twice while
    // subscribed gives an empty subscription and keeps the first.
    [[nodiscard]] SessionSubscription subscribe(SessionStages &stages);

    // Opens path (a bare file name means the per-user folder) in place of the open database.
    // The new file is looked at first: one that is missing, no database, not ours, newer than
    // this program or open for writing in another program is reported, and the open database
    // stays open, untouched. Otherwise the open one is closed and path opened; a failure from
    // then on (a file damaged deep inside, a failed migration) is reported and leaves none open.
    // Failures are told to the user here; afterwards DatabaseOpen() says how it went.
    // Writable (the default): a file of an older layout is migrated to ours first (one
    // transaction; a failure is reported and leaves the file as it was, journal mode included,
    // and none open). The file's lock (filelock.h) is taken once the file is known to be ours:
    // a file another program has open for writing, under whatever path, is refused with a
    // message and not touched; when the lock cannot be made at all, the file opens read-only
    // with a message saying why.
    // ReadOnly: nothing is ever written to the file or beside it, on opening or on closing;
    // the steps that write are not run, a file that would need its layout upgraded is refused
    // with a message, and any write tried meanwhile fails with an engine::EngineError.
    void OpenDatabase(const QString &path, engine::Access access = engine::Access::ReadWrite);
    // Puts the open database away; safe when none is open. Each subscriber's closing step that
    // fails asks the user (through Prompts) to try it again or to close without it; after a
    // stop request it is not asked. In every case the file closes and its lock is released.
    void CloseDatabase();
    // CloseDatabase, except that the file's lock stays held: no other program opens the file
    // for writing until the next OpenDatabase of the same file takes the lock over, or another
    // opening or closing gives it up. For work on the closed file (compaction).
    void CloseDatabaseKeepingLock();

    // Before a bulk write (an import, compaction, restore) into the open database: throws
    // engine::FileRefused, saying why, when the file is damaged, so nothing is written into it.
    void checkBeforeBulkWrite();

    bool DatabaseOpen() const { return m_databaseOpen; }
    bool ClosingDatabase() const { return m_closingDatabase; }
    // True while the open database is open read-only.
    bool isReadOnly() const { return m_databaseOpen && m_access == engine::Access::ReadOnly; }
    // The completed path of the open file (empty when none is open).
    QString openFilePath() const { return m_openFilePath; }

    // The path of the active database-list entry, as listed; set by its owners, never here.
    QString ActiveDatabasePath;

private:
    // Runs one step of every subscriber, in order.
    template <typename Step>
    void each(Step step);
    // The closing step of one subscriber, asked again while it fails and the user says so.
    void closeStep(SessionStages &stages, bool writable);
    // Brings a file being opened for writing to our layout, in one transaction; throws when a
    // step failed, leaving the file as it was.
    void migrate();
    // Gives up a file that failed while opening: closes it without saving anything.
    void abandon();
    void report(const QString &text) const;

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    std::shared_ptr<SessionSubscription::List> m_stages = std::make_shared<SessionSubscription::List>();
    engine::Access m_access = engine::Access::ReadWrite;
    bool m_databaseOpen = false;
    bool m_closingDatabase = false;
    QString m_openFilePath;
    // Held while the file is open for writing: another program opening it is refused.
    DatabaseFileLock m_lock;
};

} // namespace kp
