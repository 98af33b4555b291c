#pragma once
// "Database Manager": the list of known databases, where the user makes a new one, adds an
// existing file, removes an entry (never its file) and chooses the one to open. It edits the
// main window's list; OK writes it into the settings, Cancel writes nothing.
#include "storage/databaselist.h"

#include <QDialog>

class QAction;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace kp {

class IniFile;

class TDatabaseManagerForm : public QDialog {
    Q_OBJECT
public:
    // list is the main window's: entries made or added stay in it even after Cancel.
    TDatabaseManagerForm(DatabaseList &list, IniFile &ini, QWidget *parent = nullptr);

    // Fills the rows from the list, the active entry selected.
    void FormShow();
    // The toolbar's commands.
    void newDatabase();
    void addDatabase();
    void deleteDatabase();
    // Writes the rows and the selected one into the settings and reloads the list; returns
    // false (and says why) when the settings cannot be written.
    bool OKButtonClick();
    // The entry chosen by OK: the selected row's (the first one's without a selection);
    // empty for an empty list.
    QString chosenPath() const { return m_chosenPath; }
    // Whether OK's writing ran since FormShow.
    bool committed() const { return m_committed; }

    QToolBar *Toolbar;
    QAction *NewDatabaseAction, *AddDatabaseAction, *DeleteDatabaseAction;
    QTreeWidget *ListView;
    QPushButton *OKButton, *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Selects the row showing name (appending it to the list and the rows when none does) and
    // shows its file's size anew.
    void selectListed(const QString &name);
    void addRow(const QString &name);

    DatabaseList &m_list;
    IniFile &m_ini;
    QString m_chosenPath;
    bool m_committed = false;
};

} // namespace kp
