#pragma once
// TMainForm, the main window: the item tree on the left, the right panel with the folder list
// and the docked pages, the menus, the tray icon and the timer. It owns the state the other
// windows share: settings, interface texts, the workspace (items, tree, unlocked list), the
// session of the open database and the organizer. The kinds of page and the tool windows come
// from their registries (tree/pages.h, tree/ui/toolwindows.h); the window names none of them.
#include "app/settings.h"
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/programservices.h"
#include "core/version.h"
#include "storage/databaselist.h"
#include "storage/session.h"
#include "tree/ui/itemtreeview.h"
#include "tree/ui/toolwindows.h"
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

class AlarmAnnouncer;
class BirthdayCheck;
class ItemTreeModel;
class Organizer;
namespace tools { class DesktopTools; }
namespace search::index {
class IndexKeeper;
}
class TAlarmsForm;
class TImportForm;
class TBirthdayForm;
class TDatabaseManagerForm;
class TImportOutlookContactsForm;
class TDM;
class TItemTreeView;
class TPasswordForm;
class TPropertiesForm;
namespace organizer { class AlarmList; }

class TMainForm : public QMainWindow, public ProgramServices {
    Q_OBJECT
public:
    // The creation step: paths, version texts, settings, layout, theme, language menu, and the
    // registered pages' windows and tool windows' commands.
    explicit TMainForm(QWidget *parent = nullptr);
    // Writes the window's placement and view settings.
    ~TMainForm() override;

    // The data module is made right after the window and handed over here; it must outlive
    // the window (the program's main makes it first, so it goes last).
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
    const VersionTexts &versionTexts() const override { return m_version; }
    TreeWorkspace &workspace() { return *m_workspace; }
    DatabaseSession &session() { return *m_session; }
    DatabaseList &databaseList() { return m_databaseList; }
    TItemTreeView *treeView() const { return m_treeView; }
    QListWidget *listView() const { return m_listView; }
    QTimer *timer() const { return m_timer; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *languageMenu() const { return m_languageMenu; }
    TPasswordForm *passwordForm() const { return m_passwordForm; }
    TPropertiesForm *propertiesForm() const { return m_propertiesForm; }
    TBirthdayForm *birthdayForm() const { return m_birthdayForm; }
    TDatabaseManagerForm *databaseManagerForm() const { return m_databaseManagerForm; }
    // The contacts import's pairing dialog (mainformcsvimport.cpp).
    TImportOutlookContactsForm *importContactsForm() const { return m_importContactsForm; }
    // The organizer window, the alarm list it keeps in step and what shows announcements.
    TAlarmsForm *alarmsForm() const;
    organizer::AlarmList &alarmList();
    AlarmAnnouncer *announcer() const;

    // A registered page kind's add command, and its window.
    QAction *addItemAction(PageKind kind) const;
    PageView *pageView(PageKind kind) const;
    // A registered tool window's command, and its window once made (made now when asked).
    QAction *toolAction(const QString &action) const;
    QWidget *toolWindow(const QString &action);
    template <class Window> Window *tool(const QString &action)
    {
        return qobject_cast<Window *>(toolWindow(action));
    }
    // Set while the tip window is open: the alarm monitor keeps quiet then.
    bool tipWindowOpen() const;

    // ProgramServices: what the tool windows are handed.
    Settings &settings() override { return m_settings; }
    IniFile &ini() override { return *m_ini; }
    InterfaceTexts &texts() override { return m_texts; }
    QString languageInUse() const override { return m_languageInUse; }
    QFont treeFont() const override;
    QPalette treePalette() const override;
    void applyTreeFont() override;
    void applyTheme() override;

    // Applies the language file of that name to every window and remembers the choice.
    void applyLanguage(const QString &name);
    int treeWidth() const;

    // The application's title (taskbar text); the product name.
    static QString applicationTitle();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Tool {
        QAction *action = nullptr;
        QWidget *window = nullptr;
    };

    void buildActions();
    void buildMenus();
    void buildLayout();
    void fillLanguageMenu();
    void tickLanguageInUse();
    void timerTick();
    void restoreFromTray();
    void runTool(const ToolWindowType &type);
    // Closes every tool window that is open (the program ends).
    void closeToolWindows();

    // The window's part of the tree's events; the tree view follows the rest (m_treeRows).
    void followTreeEvents();
    void showNodePage(TreeNode *node);
    void actionsChanged(const TreeActions &actions);
    void listChanged();
    void captionChanged(const QString &caption);
    void pageMenusShown(PageKind kind);
    void pageChecked(PageKind kind, bool checked);
    void insertKeyFollows(PageKind kind);
    // "Add Folder" and each page's add command, in menu order.
    std::vector<QAction *> treeAddActions() const;
    void connectTreeCommands();
    // The properties dialog on the selected item; the tree and caption follow what it wrote.
    void showProperties(bool passwordTab);

    // The database manager (mainformdatabases.cpp): the open database closes while it shows,
    // and the one chosen there (or the same again after Cancel) opens afterwards.
    void buildDatabaseActions();
    void runDatabaseManager();
    // Opens path (none when empty), then shows the page of the tree's current item; with none
    // open, no page.
    void openShowingPage(const QString &path);
    // Backup and restore (mainformbackup.cpp).
    void buildBackupActions();
    void backupDatabase();
    void restoreDatabase();

    // The favorites commands (mainformfavorites.cpp): offered while the setting names a folder.
    void buildFavoritesActions();
    void offerFavoritesActions();
    void runFavorites(bool import, bool exportToo, bool waitCursor);
    // The contacts import from a separated-value file (mainformcsvimport.cpp).
    void buildCsvImportActions();
    void importContactsFromCsv();

    // The vCard commands (mainformvcard.cpp): import into the selected folder, export of every
    // contact or the selected one; offered while a database is open.
    void buildVcardCommands();
    void offerVcardActions();
    void importVcardFile();
    void exportVcardFile(bool selectedOnly);
    // The TreePad and KeyNote imports (mainformoutlineimport.cpp).
    void buildOutlineImportActions();
    void runOutlineImport(bool keyNote);
    // Compress (mainformcompact.cpp): the open database compacted under the wait window.
    void buildCompactAction();
    void compactDatabase();

    void applyStartupLanguage();
    void showTipOfTheDay();

    bool m_starting = true;
    bool m_exitRequested = false;
    bool m_firstShowDone = false;
    bool m_inFirstShow = false;
    // Maximised (or full screen) or not, as the window was last shown: what a restore brings back.
    Qt::WindowStates m_shownState;
    QString m_startupDatabase;
    // The language the windows show: English (as designed) until a file is applied.
    QString m_languageInUse = QStringLiteral("English");
    // The caption is the shown item's title, if any, and the program's name in the language.
    std::optional<QString> m_itemCaption;
    QString m_programCaption;
    // The note imports' progress window; a child, so the language files reach it.
    TImportForm *m_importForm = nullptr;

    VersionTexts m_version;
    InterfaceTexts m_texts;
    std::unique_ptr<IniFile> m_ini;
    Settings m_settings;
    DatabaseList m_databaseList;
    TDM *m_dm = nullptr;
    // Declared so that they go in this order: what subscribes to the session before it.
    std::unique_ptr<DatabaseSession> m_session;
    // Keeps the search index of every file opened for writing; subscribes first, before
    // anything that writes.
    std::unique_ptr<search::index::IndexKeeper> m_searchIndex;
    std::unique_ptr<TreeWorkspace> m_workspace;
    std::unique_ptr<Organizer> m_organizer;
    std::unique_ptr<BirthdayCheck> m_birthdayCheck;

    TItemTreeView *m_treeView = nullptr;
    TreeViewFollower m_treeRows;
    // The windows docked for the registered pages, their menus, and each page's add and view
    // commands.
    std::vector<std::pair<PageKind, PageView *>> m_pageViews;
    std::map<PageKind, QList<QMenu *>> m_pageMenus;
    std::map<PageKind, QAction *> m_addActions;
    std::map<PageKind, QAction *> m_viewActions;
    // The tool windows: the registered ones and the organizer's calendar, in menu order, and
    // their commands and windows by the command's name.
    std::vector<ToolWindowType> m_toolTypes;
    std::map<QString, Tool> m_tools;
    ItemTreeModel *m_model = nullptr;
    QToolBar *m_treeToolBar = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_dockPanel = nullptr;
    QListWidget *m_listView = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer *m_timer = nullptr;
    QMenu *m_languageMenu = nullptr;
    TPasswordForm *m_passwordForm = nullptr;
    TBirthdayForm *m_birthdayForm = nullptr;
    TImportOutlookContactsForm *m_importContactsForm = nullptr;
    TPropertiesForm *m_propertiesForm = nullptr;
    TDatabaseManagerForm *m_databaseManagerForm = nullptr;

public:
    // Actions, named as the language files name them.
    QAction *DatabaseManagerAction = nullptr, *ImportTreePadAction = nullptr,
            *ImportKeyNoteAction = nullptr, *ImportContactsAction = nullptr,
            *ImportIEBookmarksAction = nullptr, *ExportIEBookmarksAction = nullptr,
            *SyncBookmarksAction = nullptr,
            *CompressAction = nullptr, *BackupAction = nullptr, *RestoreAction = nullptr,
            *ExitAction = nullptr, *AddFolderAction = nullptr, *DeleteAction = nullptr,
            *RenameAction = nullptr, *CollapseAllAction = nullptr, *ExpandAllAction = nullptr,
            *AutosortAction = nullptr, *MoveUpAction = nullptr, *MoveDownAction = nullptr,
            *SetPasswordAction = nullptr, *PropertiesAction = nullptr,
            *EmptyRecycleBinAction = nullptr,
            *HelpContentsAction = nullptr, *HomePageAction = nullptr;
    QMenu *FileMenu = nullptr, *ImportMenu = nullptr, *ImportBookmarksMenu = nullptr,
          *ExportMenu = nullptr, *TreeMenu = nullptr, *ViewMenu = nullptr, *ToolsMenu = nullptr,
          *HelpMenu = nullptr, *TreePopupMenu = nullptr, *TrayMenu = nullptr;
    QAction *ExportSeparator = nullptr;
    QAction *ImportVcardAction = nullptr, *ExportVcardAction = nullptr, *ExportContactVcardAction = nullptr;
    // The desktop's own tools, offered only where the desktop has them (app/tools.h).
    QAction *CalcAction = nullptr, *ExplorerAction = nullptr, *DialerAction = nullptr;

private:
    void buildDesktopTools();
    tools::DesktopTools *m_desktopTools = nullptr;
};

} // namespace kp
