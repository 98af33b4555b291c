#pragma once
// Opening and closing the one open database. The steps that belong to other subsystems (the
// tree, the organizer, birthdays, the window) are hooks that the session's subscribers
// implement; each step runs every subscriber, in the order they were added, before the next
// step begins.
#include "storage/enginetypes.h"
#include "storage/filelock.h"

#include <QString>
#include <QVector>

namespace kp {

class TDM;
class InterfaceTexts;

class SessionHooks {
public:
    virtual ~SessionHooks() = default;
    // While closing: store the page being edited and the tree's expansion, selection and order.
    // Not run for a database open read-only.
    virtual void saveTreeState() {}
    // While closing: the taskbar button takes the main window's caption.
    virtual void setApplicationTitleToCaption() {}
    // While closing: write the reminder watermarks of all plans that have a reminder.
    // Not run for a database open read-only.
    virtual void writeReminderWatermarks() {}
    // After closing: empty the tree and the list of a folder's children.
    virtual void clearTree() {}
    // Opening forgets which protected items were unlocked.
    virtual void forgetUnlockedItems() {}
    // A file without Plans is of the older layout and is brought up to date first, inside the
    // transaction of the layout's migration (migration.h). Never run read-only: such a file is
    // refused then.
    virtual void upgradeOlderLayout(TDM &) {}
    // Shows the due birthdays, in windows that can change the contacts. Not run read-only.
    virtual void checkBirthdays() {}
    virtual void rebuildAlarmList() {}
    virtual void loadTree() {}
};

// The message of a failed opening: "Cannot connect to "<full path>": <why>." and, for a path
// given without a folder, the folder it was looked for in.
QString cannotConnectMessage(const QString &path, const QString &fullPath, const engine::EngineError &error);

class DatabaseSession {
public:
    DatabaseSession(TDM &dm, const InterfaceTexts &texts);
    // With a first subscriber.
    DatabaseSession(TDM &dm, SessionHooks &hooks, const InterfaceTexts &texts);
    DatabaseSession(const DatabaseSession &) = delete;
    DatabaseSession &operator=(const DatabaseSession &) = delete;

    // Subscribers are run in the order they were added; adding one twice adds it once. A
    // subscriber must be removed before it is destroyed, unless the session goes first.
    void addHooks(SessionHooks &hooks);
    void removeHooks(SessionHooks &hooks);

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
    // Puts the open database away; safe when none is open.
    void CloseDatabase();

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
    // Brings a file being opened for writing to our layout, in one transaction; throws when a
    // step failed, leaving the file as it was.
    void migrate();
    // Gives up a file that failed while opening: closes it without saving anything.
    void abandon();
    void report(const QString &text) const;

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    QVector<SessionHooks *> m_hooks;
    engine::Access m_access = engine::Access::ReadWrite;
    bool m_databaseOpen = false;
    bool m_closingDatabase = false;
    QString m_openFilePath;
    // Held while the file is open for writing: another program opening it is refused.
    DatabaseFileLock m_lock;
};

} // namespace kp
