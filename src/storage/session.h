#pragma once
// Opening and closing the one open database. The steps that belong to other subsystems (the
// tree, the organizer, birthdays, the window) are hooks the owner of the session implements.
#include <QString>

namespace kp {

class TDM;
class InterfaceTexts;

class SessionHooks {
public:
    virtual ~SessionHooks() = default;
    // While closing: store the page being edited and the tree's expansion, selection and order.
    virtual void saveTreeState() {}
    // While closing: the taskbar button takes the main window's caption.
    virtual void setApplicationTitleToCaption() {}
    // While closing: write the reminder watermarks of all plans that have a reminder.
    virtual void writeReminderWatermarks() {}
    // After closing: empty the tree and the list of a folder's children.
    virtual void clearTree() {}
    // Opening forgets which protected items were unlocked.
    virtual void forgetUnlockedItems() {}
    // A file without Plans is of the older layout and is brought up to date first.
    virtual void upgradeOlderLayout(TDM &) {}
    virtual void checkBirthdays() {}
    virtual void rebuildAlarmList() {}
    virtual void loadTree() {}
};

class DatabaseSession {
public:
    DatabaseSession(TDM &dm, SessionHooks &hooks, const InterfaceTexts &texts);

    // Closes the open database, then opens path (a bare file name means the per-user folder).
    // Failures are told to the user here; afterwards isOpen() says how it went.
    void OpenDatabase(const QString &path);
    // Puts the open database away; safe when none is open.
    void CloseDatabase();

    bool DatabaseOpen() const { return m_databaseOpen; }
    bool ClosingDatabase() const { return m_closingDatabase; }
    // The completed path of the open file (empty when none is open).
    QString openFilePath() const { return m_openFilePath; }

    // The path of the active database-list entry, as listed; set by its owners, never here.
    QString ActiveDatabasePath;

private:
    // Gives up a file that failed while opening: closes it without saving anything.
    void abandon();

    TDM &m_dm;
    SessionHooks &m_hooks;
    const InterfaceTexts &m_texts;
    bool m_databaseOpen = false;
    bool m_closingDatabase = false;
    QString m_openFilePath;
};

} // namespace kp
