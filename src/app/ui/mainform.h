#pragma once
// TMainForm, the main window: the item tree on the left, the right panel with the folder list
// and the docked pages, the menus, the tray icon and the timer. It owns the state the other
// windows share: settings, interface texts, the workspace (items, tree, unlocked list) and
// the session of the open database.
#include "app/settings.h"
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/version.h"
#include "storage/databaselist.h"
#include "storage/session.h"
#include "organizer/alarms.h"
#include "tree/ui/itemtreeview.h"
#include "tree/workspace.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QListWidget;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QTreeView;

namespace kp {

class EmptyPage;
class TNotesForm;
class TContactsForm;
class ItemTreeModel;
class TPasswordForm;
class TBirthdayForm;
class TContactsReportForm;
class TPropertiesForm;
class TAboutForm;
class TOptionsForm;
class TTipForm;
class TDM;
class TItemTreeView;

class AlarmAnnouncer;
class TAlarmsForm;

class TMainForm : public QMainWindow, private TreeViewObserver {
    Q_OBJECT
public:
    // The creation step: paths, version texts, settings, layout, theme, language menu.
    explicit TMainForm(QWidget *parent = nullptr);
    // Writes the window's placement and view settings.
    ~TMainForm() override;

    // The data module is made right after the window and handed over here.
    void setDataModule(TDM &dm);

    // The first show's step; runs by itself on the first showEvent.
    void firstShow();
    // A database named on the command line ("Open with"): the first show opens it instead of
    // the active entry of the database list, which stays as it is.
    void setStartupDatabase(const QString &path) { m_startupDatabase = path; }
    // A later start's request: the window comes forward and, when a path is given that is not
    // the open file, that database opens.
    void openRequest(const QString &path);

    // Exit: from the menu and the tray; always ends the program.
    void exitProgram();

    // State the other windows and tests look at.
    bool starting() const { return m_starting; }
    bool exitRequested() const { return m_exitRequested; }
    const Settings &settings() const { return m_settings; }
    IniFile &ini() { return *m_ini; }
    InterfaceTexts &texts() { return m_texts; }
    const VersionTexts &versionTexts() const { return m_version; }
    TreeWorkspace &workspace() { return *m_workspace; }
    DatabaseSession &session() { return *m_session; }
    DatabaseList &databaseList() { return m_databaseList; }
    TItemTreeView *treeView() const { return m_treeView; }
    QListWidget *listView() const { return m_listView; }
    QTimer *timer() const { return m_timer; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *languageMenu() const { return m_languageMenu; }
    TAboutForm *aboutForm() const { return m_aboutForm; }
    TPasswordForm *passwordForm() const { return m_passwordForm; }
    TPropertiesForm *propertiesForm() const { return m_propertiesForm; }
    // The organizer window, the alarm list it keeps in step and what shows announcements.
    TAlarmsForm *alarmsForm() const { return m_alarmsForm.get(); }
    organizer::AlarmList &alarmList() { return m_alarmList; }
    AlarmAnnouncer *announcer() const { return m_announcer; }
    TOptionsForm *optionsForm() const { return m_optionsForm; }
    TTipForm *tipForm() const { return m_tipForm; }
    TBirthdayForm *birthdayForm() const { return m_birthdayForm; }
    // Set while the tip window is open: the alarm monitor keeps quiet then.
    bool tipWindowOpen() const;
    // The Options dialog and the tip window change settings together with the file.
    Settings &settings() { return m_settings; }
    // Applies the language file of that name to every window and remembers the choice.
    void applyLanguage(const QString &name);
    QString languageInUse() const { return m_languageInUse; }
    void applyTreeFont();
    void applyTheme();
    int treeWidth() const;

    // The application's title (taskbar text); the product name.
    static QString applicationTitle();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Hooks;

    void buildActions();
    void buildMenus();
    void buildLayout();
    void fillLanguageMenu();
    void tickLanguageInUse();
    void timerTick();
    void restoreFromTray();
    void showAbout();

    // TreeObserver; the tree view's part comes from TreeViewObserver.
    void showNodePage(TreeNode *node) override;
    void actionsChanged(const TreeActions &actions) override;
    void listChanged() override;
    void captionChanged(const QString &caption) override;
    void pageMenusShown(PageKind kind) override;
    void pageChecked(PageKind kind, bool checked) override;
    void noteEditorAttached(bool attached) override;
    void insertKeyFollows(PageKind kind) override;
    // "Add Folder" and each page's add command, in menu order.
    std::vector<QAction *> treeAddActions() const;
    void connectTreeCommands();
    // The properties dialog on the selected item; the tree and caption follow what it wrote.
    void showProperties(bool passwordTab);

    // Hooks of the subsystems built on top of the window; each does its job once built.
    // The organizer and the alarm monitor: built with the data module; one tick's
    // announcements (the start-up catch-up and the regular check) shown in list order.
    void buildOrganizer(TDM &dm);
    void announceAlarms(const QVector<organizer::Announcement> &announcements);
    void applyStartupLanguage();
    void showTipOfTheDay();
    void dockPages() {}
    void giveOrganizerTaskbarButton() {}

    bool m_starting = true;
    bool m_exitRequested = false;
    bool m_firstShowDone = false;
    bool m_inChange = false;
    bool m_switching = false;
    QString m_startupDatabase;
    // The language the windows show: English (as designed) until a file is applied.
    QString m_languageInUse = QStringLiteral("English");
    // The caption is the shown item's title, if any, and the program's name in the language.
    std::optional<QString> m_itemCaption;
    QString m_programCaption;

    VersionTexts m_version;
    InterfaceTexts m_texts;
    std::unique_ptr<IniFile> m_ini;
    Settings m_settings;
    DatabaseList m_databaseList;
    TDM *m_dm = nullptr;
    std::unique_ptr<TreeWorkspace> m_workspace;
    std::unique_ptr<Hooks> m_hooks;
    std::unique_ptr<DatabaseSession> m_session;

    TItemTreeView *m_treeView = nullptr;
    // The windows docked for the registered pages, and each page's add and view commands.
    std::vector<std::pair<PageKind, PageView *>> m_pageViews;
    std::map<PageKind, QAction *> m_addActions;
    std::map<PageKind, QAction *> m_viewActions;
    TNotesForm *NotesForm = nullptr;
    TContactsForm *ContactsForm = nullptr;
    ItemTreeModel *m_model = nullptr;
    QToolBar *m_treeToolBar = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_dockPanel = nullptr;
    QListWidget *m_listView = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer *m_timer = nullptr;
    QMenu *m_languageMenu = nullptr;
    TAboutForm *m_aboutForm = nullptr;
    TPasswordForm *m_passwordForm = nullptr;
    TBirthdayForm *m_birthdayForm = nullptr;
    TContactsReportForm *m_contactsReportForm = nullptr;
    TPropertiesForm *m_propertiesForm = nullptr;
    organizer::AlarmList m_alarmList;
    organizer::AlarmMonitor m_alarmMonitor;
    std::unique_ptr<TAlarmsForm> m_alarmsForm; // a window of its own, so no parent
    AlarmAnnouncer *m_announcer = nullptr;
    TOptionsForm *m_optionsForm = nullptr;
    TTipForm *m_tipForm = nullptr;

public:
    // Actions, named as the language files name them.
    QAction *DatabaseManagerAction = nullptr, *ImportTreePadAction = nullptr,
            *ImportKeyNoteAction = nullptr, *ImportContactsAction = nullptr,
            *ImportBookmarksAction = nullptr, *ExportBookmarksAction = nullptr,
            *CompressAction = nullptr, *BackupAction = nullptr, *RestoreAction = nullptr,
            *ExitAction = nullptr, *AddFolderAction = nullptr, *AddNoteAction = nullptr,
            *AddContactAction = nullptr, *AddBookmarkAction = nullptr, *DeleteAction = nullptr,
            *RenameAction = nullptr, *CollapseAllAction = nullptr, *ExpandAllAction = nullptr,
            *AutosortAction = nullptr, *MoveUpAction = nullptr, *MoveDownAction = nullptr,
            *SetPasswordAction = nullptr, *PropertiesAction = nullptr,
            *EmptyRecycleBinAction = nullptr, *CalendarAction = nullptr, *SearchAction = nullptr,
            *OptionsAction = nullptr, *HelpContentsAction = nullptr, *HomePageAction = nullptr,
            *TipOfTheDayAction = nullptr, *AboutAction = nullptr;
    QMenu *FileMenu = nullptr, *ImportMenu = nullptr, *ImportBookmarksMenu = nullptr,
          *ExportMenu = nullptr, *TreeMenu = nullptr, *EditMenu = nullptr, *FontMenu = nullptr,
          *ParagraphMenu = nullptr, *FormatMenu = nullptr, *InsertMenu = nullptr,
          *TableMenu = nullptr, *ViewMenu = nullptr, *ToolsMenu = nullptr, *HelpMenu = nullptr,
          *TreePopupMenu = nullptr, *TrayMenu = nullptr;
    QAction *ExportSeparator = nullptr;
};

} // namespace kp
