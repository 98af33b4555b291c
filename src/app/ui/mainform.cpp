#include "app/ui/mainform.h"

#include "core/ui/guard.h"
#include "core/ui/toolicons.h"

#include "app/language.h"
#include "app/themes.h"
#include "app/tools.h"
#include "app/ui/databasemanagerform.h"
#include "app/ui/languageapplier.h"
#include "app/ui/termination.h"
#include "app/ui/tipform.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "core/stoprequest.h"
#include "storage/datamodule.h"
#include "storage/upgrade.h"
#include "tree/ui/images.h"
#include "tree/ui/passwordform.h"
#include "tree/ui/propertiesform.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"
#include "core/clock.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/announcer.h"
#include "organizer/ui/organizer.h"
#include "search/index.h"
#include "contacts/ui/birthdaycheck.h"
#include "contacts/ui/birthdayform.h"
#include "contacts/desktop.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kp {
namespace {

constexpr int SplitterWidth = 3;
constexpr int TreeToolBarHeight = 34;
constexpr int OneMinute = 60 * 1000;

// Gives freed memory back to the system, as trimming the working set does elsewhere.
void trimWorkingSet()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QColor colorFromSetting(qint64 bgr, const QColor &fallback)
{
    if (bgr < 0) // a system colour index with the top bit set
        return fallback;
    return QColor(colorRed(bgr), colorGreen(bgr), colorBlue(bgr));
}

} // namespace

QString TMainForm::applicationTitle() { return QString::fromUtf16(paths::productName); }

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // 1. Names and flags.
    m_starting = true;
    QApplication::setApplicationName(applicationTitle());
    // Captions end with the product's name, so the desktop does not append it a second time.
    QApplication::setApplicationDisplayName(applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("korvelpad"));
    QApplication::setOrganizationName(QString::fromUtf16(paths::makerName));
    m_programCaption = applicationTitle();
    setWindowTitle(m_programCaption);
    setWindowIcon(images::appIcon());
    m_exitRequested = false;
    // 2. Version texts.
    m_version = VersionTexts::program();
    // 3. Times show without seconds: our time formats are always QLocale::ShortFormat.
    // 4. Paths and the settings file.
    m_ini = std::make_unique<IniFile>(paths::settingsFile());
    // An unreadable file gives the defaults, said once here; it is never written (changed
    // settings last for this run).
    if (const QString warning = settingsLoadWarning(*m_ini); !warning.isEmpty())
        Prompts::current().message(m_texts.warning(), warning, MessageIcon::Warning, Ok);
    // 5. Settings.
    m_settings.read(*m_ini);
    m_settings.applyFileSizeLimit();
    // 6. Interface texts.
    m_texts.resetToEnglish();

    // The organizer's calendar first, then the registered tool windows.
    m_toolTypes.push_back({.action = QStringLiteral("CalendarAction"),
                           .caption = QStringLiteral("Calendar"),
                           .menu = QStringLiteral("ToolsMenu"),
                           .imageIndex = image::Alarm,
                           .make = [this](const ToolContext &) -> QWidget * { return m_organizer->calendar(); },
                           .show = [](QWidget *w, const ToolContext &) {
                               w->showNormal();
                               w->raise();
                               w->activateWindow();
                           }});
    for (const ToolWindowType &tool : ToolRegistry::standard().tools())
        m_toolTypes.push_back(tool);

    buildActions();
    buildMenus();
    buildLayout();
    AutosortAction->setChecked(m_settings.autosort);

    // 7. Window bounds, then the panes.
    move(m_settings.left, m_settings.top);
    resize(m_settings.width, m_settings.height);
    // A missing TreeViewWidth leaves two fifths of the window to the tree, so the page shows.
    const int treeWidth = m_settings.hasTreeViewWidth ? m_settings.treeViewWidth
                                                      : (m_settings.width - SplitterWidth) * 2 / 5;
    m_splitter->setSizes({treeWidth, std::max(0, m_settings.width - SplitterWidth - treeWidth)});
    // 8. Tree font and background.
    applyTreeFont();
    // 9. Theme.
    applyTheme();
    // 11. The language menu.
    fillLanguageMenu();
    // 12.
    if (m_settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    // The tray icon and the timer exist from creation.
    m_tray = new QSystemTrayIcon(images::appIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(applicationTitle());
    m_tray->setContextMenu(TrayMenu);
    connectGuarded(TrayMenu, &QMenu::aboutToShow, this, [this] {
        if (!isMinimized())
            activateWindow();
    });
    connectGuarded(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            restoreFromTray();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(1);
    connectGuarded(m_timer, &QTimer::timeout, this, &TMainForm::timerTick);
    m_timer->start();

    m_passwordForm = new TPasswordForm(this);
    m_birthdayForm = new TBirthdayForm(this);
    m_propertiesForm = new TPropertiesForm(m_texts, this);
    m_databaseManagerForm = new TDatabaseManagerForm(m_databaseList, *m_ini, this);

    // Logging off or shutting down closes the window as its close button does.
    connectGuarded(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { close(); });
}

TMainForm::~TMainForm()
{
    ExitState s;
    s.normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    s.maximized = windowState() & Qt::WindowMaximized;
    s.left = pos().x();
    s.top = pos().y();
    s.width = width();
    s.height = height();
    s.treeViewWidth = treeWidth();
    s.mode = m_workspace ? int(m_workspace->pageKind()) : 0;
    s.autosort = AutosortAction->isChecked();
    // The pages write their own settings and let go of the data module.
    if (m_workspace)
        for (const auto &[kind, view] : m_pageViews)
            view->detach();
    try {
        writeExitSettings(*m_ini, s);
    } catch (const std::exception &e) {
        qWarning("Cannot write the settings: %s", e.what());
    }
    // What subscribes to the session goes first, then the session; all before the data module
    // they use, which the program's main (or a test) destroys after the window.
    closeToolWindows();
    m_birthdayCheck.reset();
    m_organizer.reset();
    m_workspace.reset();
    m_searchIndex.reset();
    m_session.reset();
}

void TMainForm::setDataModule(TDM &dm)
{
    m_dm = &dm;
    m_session = std::make_unique<DatabaseSession>(dm, m_texts);
    m_searchIndex = std::make_unique<search::index::IndexKeeper>(*m_session);
    // Rebuilding the search index of a large file takes a while: a bar shows it going.
    m_searchIndex->progress = [this, bar = std::shared_ptr<QProgressDialog>()](qint64 done, qint64 total) mutable {
        if (done >= total) {
            bar.reset();
            return true;
        }
        if (!bar) {
            bar = std::make_shared<QProgressDialog>(QString(), QString(), 0, 100, this);
            bar->setWindowTitle(m_programCaption);
            bar->setWindowModality(Qt::ApplicationModal);
        }
        bar->setValue(int(done * 100 / std::max<qint64>(total, 1)));
        return true;
    };
    // The session's subscribers, in the order its stages run them: the alarm list is rebuilt
    // before the birthday window shows (the timer may tick meanwhile), the tree loads last.
    m_organizer = std::make_unique<Organizer>(dm, *m_session, this);
    m_organizer->calendar()->setWindowIcon(windowIcon());
    m_birthdayCheck = std::make_unique<BirthdayCheck>(*m_session, *m_birthdayForm,
                                                      [this] { return m_settings.remindBirthday; });
    m_workspace = std::make_unique<TreeWorkspace>(dm, m_texts);
    m_workspace->state().setAutosort(m_settings.autosort);
    followTreeEvents();
    m_workspace->setSession(m_session.get());
    m_workspace->commands().starting = m_starting;
    // Typing reaches the file after a pause, not only when the page is left; never while a
    // dialog or a menu of its own is open (a command may be holding the row meanwhile).
    PageAutosave &autosave = m_workspace->autosave();
    autosave.setPause(m_settings.autosaveSeconds * 1000);
    autosave.busy = [this, base = autosave.busy] {
        return base() || m_starting || QApplication::activeModalWidget() || QApplication::activePopupWidget();
    };
    autosave.watchInput(qApp);
    m_model = new ItemTreeModel(m_workspace->state().tree(), this);
    m_model->setWorkspace(m_workspace.get());
    m_treeView->setWorkspace(m_workspace.get(), m_model);
    m_treeRows.setTreeView(m_treeView);
    m_treeRows.follow(m_workspace->events());
    for (const auto &[kind, view] : m_pageViews) {
        m_workspace->pages().setView(kind, view);
        view->attach(dm, *m_workspace);
    }
    // The tool windows are made now, so a language applied later reaches them too.
    for (const ToolWindowType &tool : m_toolTypes)
        toolWindow(tool.action);
    connectGuarded(m_treeView, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        TreeNode *n = ItemTreeModel::nodeAt(i);
        if (!n)
            return;
        if (!m_treeView->followingNodes() && !m_workspace->canExpand(n)) {
            m_treeView->collapse(i); // protected and not unlocked for this page kind
            return;
        }
        n->expanded = true;
    });
    connectGuarded(m_treeView, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (TreeNode *n = ItemTreeModel::nodeAt(i); n && !m_treeView->followingNodes())
            n->expanded = false;
    });
    connectGuarded(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &, const QItemSelection &) {
                if (m_treeView->followingNodes())
                    return;
                // Recount from the view: a model reset drops selections without telling.
                m_workspace->state().tree().forEach([](TreeNode *n) { n->selected = false; });
                for (const QModelIndex &i : m_treeView->selectionModel()->selectedIndexes())
                    if (TreeNode *n = ItemTreeModel::nodeAt(i))
                        n->selected = true;
            });
    connectGuarded(m_treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (m_treeView->followingNodes() || m_workspace->state().loading() || m_session->ClosingDatabase())
                    return;
                TreeNode *n = ItemTreeModel::nodeAt(current);
                m_workspace->state().tree().setCurrent(n);
                m_workspace->TreeViewChange(n);
            });
    connectTreeCommands();
}

void TMainForm::connectTreeCommands()
{
    // What was typed in the page is stored first, as a write of its own: a command that then
    // fails, or a crash while it runs, loses no typing. A store that fails ends the command.
    auto run = [this](QAction *a, auto f) {
        connectGuarded(a, &QAction::triggered, this, [this, f] {
            m_workspace->storePage();
            f();
        });
    };
    run(AddFolderAction, [this] { m_workspace->addFolder(); });
    for (const auto &[kind, action] : m_addActions)
        run(action, [this, kind = kind] { m_workspace->addItem(kind); });
    run(DeleteAction, [this] { m_workspace->deleteSelected(); });
    run(RenameAction, [this] {
        if (TreeNode *n = m_workspace->state().tree().current())
            m_treeRows.startRename(n);
    });
    run(EmptyRecycleBinAction, [this] { m_workspace->emptyRecycleBin(); });
    run(PropertiesAction, [this] { showProperties(false); });
    run(SetPasswordAction, [this] { showProperties(true); });
    run(MoveUpAction, [this] { m_workspace->moveUp(); });
    run(MoveDownAction, [this] { m_workspace->moveDown(); });
    // Only the view changes here: nothing to store first.
    connectGuarded(CollapseAllAction, &QAction::triggered, this, [this] { m_workspace->collapseAll(); });
    connectGuarded(ExpandAllAction, &QAction::triggered, this, [this] { m_workspace->expandAll(); });
    connectGuarded(AutosortAction, &QAction::toggled, this, [this](bool on) {
        try {
            m_workspace->storePage();
            m_workspace->setAutosort(on);
        } catch (...) {
            // Not switched: the check mark goes back to what the tree does.
            const QSignalBlocker blocker(AutosortAction);
            AutosortAction->setChecked(m_workspace->state().autosort());
            throw;
        }
    });
    connectGuarded(m_listView, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const int row = m_listView->row(item);
        if (row >= 0 && size_t(row) < m_workspace->commands().listEntries.size())
            m_workspace->ListViewDblClick(m_workspace->commands().listEntries[size_t(row)]);
    });
    // Delete acts on the tree only while it has the focus (not while a title is being edited).
    DeleteAction->setShortcut(QKeySequence::Delete);
    DeleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_treeView->addAction(DeleteAction);
    // Collapse, expand and the sorting switch work from the start.
    CollapseAllAction->setEnabled(true);
    ExpandAllAction->setEnabled(true);
    AutosortAction->setEnabled(true);
}

int TMainForm::treeWidth() const { return m_splitter->sizes().value(0); }

void TMainForm::buildActions()
{
    auto makeNamed = [this](QAction *&a, const QString &name, const QString &caption,
                            const QString &hint = {}) {
        a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        a->setStatusTip(a->toolTip());
        // Commands are enabled by the subsystem that carries them out.
        a->setEnabled(false);
    };
    auto make = [&](QAction *&a, const char *name, const QString &caption, const QString &hint = {}) {
        makeNamed(a, QString::fromLatin1(name), caption, hint);
    };
    make(DatabaseManagerAction, "DatabaseManagerAction", QStringLiteral("Database Manager"));
    buildDatabaseActions();
    make(ImportTreePadAction, "ImportTreePadAction", QStringLiteral("Import Notes from TreePad File"));
    make(ImportKeyNoteAction, "ImportKeyNoteAction", QStringLiteral("Import Notes from KeyNote File"));
    buildOutlineImportActions();
    make(ImportContactsAction, "ImportContactsAction", QStringLiteral("Import Contacts from *.csv File"));
    make(ImportIEBookmarksAction, "ImportIEBookmarksAction", QStringLiteral("Import Bookmarks from Internet Explorer"));
    make(ExportIEBookmarksAction, "ExportIEBookmarksAction", QStringLiteral("Export Bookmarks into Internet Explorer"));
    make(SyncBookmarksAction, "SyncBookmarksAction", QStringLiteral("Synchronize bookmarks with Internet Explorer"));
    buildFavoritesActions();
    buildCsvImportActions();
    make(CompressAction, "CompressAction", QStringLiteral("Compress"));
    make(BackupAction, "BackupAction", QStringLiteral("Backup"));
    make(RestoreAction, "RestoreAction", QStringLiteral("Restore"));
    buildBackupActions();
    make(ExitAction, "ExitAction", QStringLiteral("Exit"));
    make(AddFolderAction, "AddFolderAction", QStringLiteral("Add Folder"));
    // Each page brings its add command and its view command (in the hidden View menu; checked
    // while the page is shown, it does nothing when run).
    for (const PageType &page : PageRegistry::standard().pages()) {
        makeNamed(m_addActions[page.kind], page.addAction, page.addCaption);
        m_addActions[page.kind]->setIcon(images::icon(page.imageIndex));
        QAction *&view = m_viewActions[page.kind];
        makeNamed(view, page.viewAction, page.viewCaption);
        view->setCheckable(true);
        view->setEnabled(true);
    }
    make(DeleteAction, "DeleteAction", QStringLiteral("Delete"));
    make(RenameAction, "RenameAction", QStringLiteral("Rename"));
    make(CollapseAllAction, "CollapseAllAction", QStringLiteral("Collapse All"));
    make(ExpandAllAction, "ExpandAllAction", QStringLiteral("Expand All"));
    make(AutosortAction, "AutosortAction", QStringLiteral("Autosort"));
    make(MoveUpAction, "MoveUpAction", QStringLiteral("Move Up"));
    make(MoveDownAction, "MoveDownAction", QStringLiteral("Move Down"));
    make(SetPasswordAction, "SetPasswordAction", QStringLiteral("Set Password"));
    make(PropertiesAction, "PropertiesAction", QStringLiteral("Document Properties"));
    make(EmptyRecycleBinAction, "EmptyRecycleBinAction", QStringLiteral("Empty Recycle Bin"));
    make(HelpContentsAction, "HelpContentsAction", QStringLiteral("Contents"));
    make(HomePageAction, "HomePageAction", QStringLiteral("Visit Hompage"));
    // Each tool window brings its command.
    for (const ToolWindowType &tool : m_toolTypes) {
        QAction *&a = m_tools[tool.action].action;
        makeNamed(a, tool.action, tool.caption, tool.hint);
        a->setShortcut(tool.shortcut);
        if (tool.imageIndex >= 0)
            a->setIcon(images::icon(tool.imageIndex));
        else if (tool.toolbarIcon)
            a->setIcon(toolicons::icon(tool.action));
        a->setEnabled(true);
        connectGuarded(a, &QAction::triggered, this, [this, name = tool.action] {
            for (const ToolWindowType &t : m_toolTypes)
                if (t.action == name)
                    runTool(t);
        });
    }

    AutosortAction->setCheckable(true);
    RenameAction->setShortcut(QKeySequence(Qt::Key_F2));
    // Insert adds an item of the first kind offered until another kind is added.
    for (const PageType &page : PageRegistry::standard().pages())
        if (page.offered) {
            m_addActions.at(page.kind)->setShortcut(QKeySequence(Qt::Key_Insert));
            break;
        }

    AddFolderAction->setIcon(images::icon(image::Folder));
    DeleteAction->setIcon(images::icon(image::RecycleBin));

    ExitAction->setEnabled(true);
    connectGuarded(ExitAction, &QAction::triggered, this, &TMainForm::exitProgram);
    // The home page setting is read as the command runs.
    HomePageAction->setEnabled(true);
    connectGuarded(HomePageAction, &QAction::triggered, this,
            [this] { contacts::Desktop::current().openUrl(tools::homePage(*m_ini)); });
    // The manual is ours, in the data folder; without it the command is off (nothing to say).
    const QString help = paths::dataFolder() + QStringLiteral("/Help/index.html");
    HelpContentsAction->setEnabled(QFileInfo::exists(help));
    connectGuarded(HelpContentsAction, &QAction::triggered, this,
            [help] { contacts::Desktop::current().openUrl(QUrl::fromLocalFile(help)); });
    buildDesktopTools();
}

void TMainForm::buildDesktopTools()
{
    // Each entry shows once its stand-in is found; the look-up waits for the menu's first
    // showing, so start-up does not pay for it. A program that fails to start says nothing.
    m_desktopTools = new tools::DesktopTools(tools::Environment::system(), this);
    using Found = const std::optional<tools::Program> &(tools::DesktopTools::*)() const;
    const struct {
        QAction *&action;
        const char *name;
        QString caption;
        Found found;
    } desktopTools[] = {
        {CalcAction, "CalcAction", QStringLiteral("Calculator"), &tools::DesktopTools::calculator},
        {ExplorerAction, "ExplorerAction", QStringLiteral("Explore"), &tools::DesktopTools::fileManager},
        {DialerAction, "DialerAction", QStringLiteral("Phone Dialer"), &tools::DesktopTools::dialer},
    };
    for (const auto &t : desktopTools) {
        t.action = new QAction(t.caption, this);
        t.action->setObjectName(QString::fromLatin1(t.name));
        t.action->setStatusTip(t.caption);
        t.action->setVisible(false);
        connectGuarded(t.action, &QAction::triggered, this, [this, found = t.found] {
            if (const std::optional<tools::Program> &p = (m_desktopTools->*found)())
                contacts::Desktop::current().startProgram(p->program, p->arguments);
        });
    }
    connect(m_desktopTools, &tools::DesktopTools::changed, this, [this] {
        CalcAction->setVisible(m_desktopTools->calculator().has_value());
        ExplorerAction->setVisible(m_desktopTools->fileManager().has_value());
        DialerAction->setVisible(m_desktopTools->dialer().has_value());
    });
}

void TMainForm::buildMenus()
{
    auto menu = [this](QMenu *&m, const char *name, const QString &title, QMenu *in = nullptr) {
        m = in ? in->addMenu(title) : menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    };
    menu(FileMenu, "FileMenu", QStringLiteral("&File"));
    FileMenu->addAction(DatabaseManagerAction);
    FileMenu->addSeparator();
    menu(ImportMenu, "ImportMenu", QStringLiteral("Import"), FileMenu);
    QMenu *notes = nullptr, *contacts = nullptr;
    menu(notes, "ImportNotesMenu", QStringLiteral("Notes"), ImportMenu);
    notes->addAction(ImportTreePadAction);
    notes->addAction(ImportKeyNoteAction);
    menu(contacts, "ImportContactsMenu", QStringLiteral("Contacts"), ImportMenu);
    contacts->addAction(ImportContactsAction);
    menu(ImportBookmarksMenu, "ImportBookmarksMenu", QStringLiteral("Bookmarks"), ImportMenu);
    ImportBookmarksMenu->addAction(ImportIEBookmarksAction);
    ImportBookmarksMenu->addAction(SyncBookmarksAction);
    ExportSeparator = FileMenu->addSeparator();
    menu(ExportMenu, "ExportMenu", QStringLiteral("Export"), FileMenu);
    ExportMenu->addAction(ExportIEBookmarksAction);
    // The favorites commands follow the setting each time the menu opens (Options may change it).
    connect(FileMenu, &QMenu::aboutToShow, this, &TMainForm::offerFavoritesActions);
    buildVcardCommands();
    FileMenu->addSeparator();
    FileMenu->addAction(CompressAction);
    buildCompactAction();
    FileMenu->addAction(BackupAction);
    FileMenu->addAction(RestoreAction);
    FileMenu->addSeparator();
    FileMenu->addAction(ExitAction);

    menu(TreeMenu, "TreeMenu", QStringLiteral("&Tree"));
    for (QAction *a : treeAddActions())
        TreeMenu->addAction(a);
    for (QAction *a : {DeleteAction, RenameAction})
        TreeMenu->addAction(a);
    TreeMenu->addSeparator();
    for (QAction *a : {CollapseAllAction, ExpandAllAction, AutosortAction, MoveUpAction, MoveDownAction})
        TreeMenu->addAction(a);
    TreeMenu->addSeparator();
    TreeMenu->addAction(SetPasswordAction);
    TreeMenu->addSeparator();
    TreeMenu->addAction(PropertiesAction);
    TreeMenu->addAction(EmptyRecycleBinAction);

    // The pages' own menus go before this one once their windows are made (buildLayout).
    menu(ViewMenu, "ViewMenu", QStringLiteral("&View"));
    ViewMenu->menuAction()->setVisible(false);
    for (const PageType &page : PageRegistry::standard().pages())
        ViewMenu->addAction(m_viewActions.at(page.kind));

    menu(ToolsMenu, "ToolsMenu", QStringLiteral("T&ools"));
    menu(HelpMenu, "HelpMenu", QStringLiteral("&Help"));
    HelpMenu->addAction(HelpContentsAction);
    HelpMenu->addAction(HomePageAction);
    // The tool windows' commands, in registration order, into the menus they name.
    for (const ToolWindowType &tool : m_toolTypes) {
        QMenu *in = tool.menu == HelpMenu->objectName() ? HelpMenu : ToolsMenu;
        if (tool.separatorBefore)
            in->addSeparator();
        in->addAction(m_tools.at(tool.action).action);
    }
    // The desktop's tools; a separator with none shown after it collapses away.
    ToolsMenu->addSeparator();
    for (QAction *a : {CalcAction, ExplorerAction, DialerAction})
        ToolsMenu->addAction(a);
    connect(ToolsMenu, &QMenu::aboutToShow, m_desktopTools, &tools::DesktopTools::look);
    ToolsMenu->addSeparator();
    menu(m_languageMenu, "LanguageSubmenuItem", QStringLiteral("Language"), ToolsMenu);

    TreePopupMenu = new QMenu(this);
    TreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    for (QAction *a : treeAddActions())
        TreePopupMenu->addAction(a);
    for (QAction *a : {DeleteAction, RenameAction})
        TreePopupMenu->addAction(a);
    TreePopupMenu->addSeparator();
    for (QAction *a : {CollapseAllAction, ExpandAllAction, AutosortAction})
        TreePopupMenu->addAction(a);
    TreePopupMenu->addSeparator();
    TreePopupMenu->addAction(SetPasswordAction);
    TreePopupMenu->addSeparator();
    TreePopupMenu->addAction(PropertiesAction);
    TreePopupMenu->addAction(EmptyRecycleBinAction);

    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    TrayMenu->addAction(ExitAction);
}

void TMainForm::buildLayout()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setHandleWidth(SplitterWidth);
    m_splitter->setChildrenCollapsible(false);

    auto *left = new QWidget(m_splitter);
    left->setObjectName(QStringLiteral("TreePanel"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(1);
    m_treeToolBar = new QToolBar(left);
    m_treeToolBar->setObjectName(QStringLiteral("TreeToolBar"));
    m_treeToolBar->setFixedHeight(TreeToolBarHeight);
    m_treeToolBar->setIconSize(QSize(24, 24));
    for (QAction *a : treeAddActions())
        m_treeToolBar->addAction(a);
    m_treeToolBar->addSeparator();
    m_treeToolBar->addAction(DeleteAction);
    m_treeToolBar->addSeparator();
    for (const ToolWindowType &tool : m_toolTypes)
        if (tool.imageIndex >= 0 || tool.toolbarIcon) {
            if (tool.separatorBefore)
                m_treeToolBar->addSeparator();
            m_treeToolBar->addAction(m_tools.at(tool.action).action);
        }
    leftLayout->addWidget(m_treeToolBar);

    m_treeView = new TItemTreeView(left);
    m_treeView->setObjectName(QStringLiteral("TreeView"));
    m_treeView->setHeaderHidden(true);
    m_treeView->setIndentation(19);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_treeView->setUniformRowHeights(true);
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(m_treeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TreePopupMenu->popup(m_treeView->viewport()->mapToGlobal(p)); });
    leftLayout->addWidget(m_treeView);

    m_dockPanel = new QWidget(m_splitter);
    m_dockPanel->setObjectName(QStringLiteral("DockPanel"));
    auto *right = new QVBoxLayout(m_dockPanel);
    right->setContentsMargins(5, 0, 0, 0);
    m_listView = new QListWidget(m_dockPanel);
    m_listView->setObjectName(QStringLiteral("ListView"));
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setIconSize(QSize(16, 16));
    // The pages lie over the list in the same place; a shown page covers it.
    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_listView, 0, 0);
    // One window per registered page, docked over the list; its menus join the menu bar,
    // hidden until it shows.
    for (const PageType &page : PageRegistry::standard().pages()) {
        PageView *view = page.makeView ? page.makeView({.parent = m_dockPanel, .settings = m_ini.get()}) : nullptr;
        if (!view || !view->widget())
            continue; // a kind without a window: its items show no page
        m_pageViews.emplace_back(page.kind, view);
        stack->addWidget(view->widget(), 0, 0);
        QList<QMenu *> &menus = m_pageMenus[page.kind];
        menus = view->makeMenus(this);
        for (QMenu *m : menus) {
            menuBar()->insertMenu(ViewMenu->menuAction(), m);
            m->menuAction()->setVisible(false);
        }
    }
    right->addLayout(stack);

    m_splitter->addWidget(left);
    m_splitter->addWidget(m_dockPanel);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
}

void TMainForm::applyTreeFont()
{
    const TreeFontSettings &f = m_settings.treeFont;
    QFont font = m_treeView->font();
    if (f.hasHeight && f.height < 0)
        font.setPixelSize(-f.height);
    if (f.hasName)
        font.setFamily(f.name);
    if (f.hasPitch && f.pitch == 2)
        font.setFixedPitch(true);
    if (f.hasSize && f.size > 0)
        font.setPointSize(f.size);
    if (f.hasBold) font.setBold(f.bold);
    if (f.hasItalic) font.setItalic(f.italic);
    if (f.hasUnderline) font.setUnderline(f.underline);
    if (f.hasStrikeOut) font.setStrikeOut(f.strikeOut);
    m_treeView->setFont(font);

    QPalette pal = m_treeView->palette();
    if (f.hasColor)
        pal.setColor(QPalette::Text, colorFromSetting(f.color, pal.color(QPalette::Text)));
    pal.setColor(QPalette::Base, colorFromSetting(m_settings.treeBackgroundColor, Qt::white));
    m_treeView->setPalette(pal);
}

void TMainForm::applyTheme()
{
    // Each offered theme is a style sheet for menus and toolbars; "Default" (and any name we
    // do not offer) keeps the platform's look. Set on the application, so the menus and
    // toolbars of every window follow.
    qApp->setStyleSheet(themes::styleSheet(m_settings.theme));
}

void TMainForm::fillLanguageMenu()
{
    // "English" is the designed texts and needs no file; then one entry per file found. The
    // language in use is ticked.
    auto *group = new QActionGroup(m_languageMenu);
    group->setExclusive(true);
    QStringList names = {QString::fromUtf16(language::English)};
    const QDir dir(paths::languagesFolder());
    for (const QString &file : dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::NoSort)) {
        const QString name = file.left(file.size() - 4);
        if (!names.contains(name))
            names.append(name);
    }
    for (const QString &name : names) {
        QAction *a = m_languageMenu->addAction(name);
        a->setObjectName(QStringLiteral("Language") + name + QStringLiteral("Item"));
        a->setData(name); // the caption may be translated; the name stays
        a->setCheckable(true);
        a->setChecked(name == m_languageInUse);
        group->addAction(a);
        connectGuarded(a, &QAction::triggered, this, [this, name] { applyLanguage(name); });
    }
}

void TMainForm::tickLanguageInUse()
{
    for (QAction *a : m_languageMenu->actions())
        a->setChecked(a->data().toString() == m_languageInUse);
}

void TMainForm::applyStartupLanguage()
{
    if (m_settings.language.isEmpty()) {
        // The desktop's language stands in for the installer's choice; the setting keeps what
        // it gives, an empty value included.
        m_settings.language = language::fromDesktopLocale(
            QLocale::system(), language::available(paths::languagesFolder()));
        try {
            m_ini->writeString(QStringLiteral("General"), QStringLiteral("Language"), m_settings.language);
        } catch (const Error &e) {
            Prompts::current().message(m_texts.error(), e.message(), MessageIcon::Error, Ok);
        }
    }
    // English is the designed language: never loaded from a file at start-up.
    const QString name = m_settings.language.isEmpty() ? QString::fromUtf16(language::English)
                                                       : m_settings.language;
    if (name != QLatin1String("English"))
        applyLanguage(name);
}

void TMainForm::applyLanguage(const QString &name)
{
    // A language names the program in the caption; the item's title stays before it.
    setWindowTitle(m_programCaption);
    const auto recaption = qScopeGuard([this] {
        m_programCaption = windowTitle();
        setWindowTitle(m_itemCaption ? *m_itemCaption + QStringLiteral(" - ") + m_programCaption : m_programCaption);
    });
    try {
        if (!languageui::applyLanguage(paths::languagesFolder(), name, m_texts)) {
            tickLanguageInUse(); // a click ticked the entry of a file that is gone
            return; // no such file: nothing changes, the setting stays
        }
        m_languageInUse = name;
        tickLanguageInUse();
        // The bin's node is named by an interface text: renamed at once, not at the next start.
        if (m_workspace) {
            if (TreeNode *bin = m_workspace->state().binNode()) {
                bin->record->Title = m_texts.text(QStringLiteral("RecycleBinString"));
                m_treeRows.nodeChanged(bin);
            }
        }
        // Re-applying the stored language at start-up is no change to write.
        if (name != m_settings.language) {
            m_ini->writeString(QStringLiteral("General"), QStringLiteral("Language"), name);
            m_settings.language = name;
        }
    } catch (const Error &e) {
        // Start-up goes on in the present language.
        tickLanguageInUse();
        Prompts::current().message(m_texts.error(), e.message(), MessageIcon::Error, Ok);
    }
}

void TMainForm::showTipOfTheDay()
{
    if (QAction *a = toolAction(QStringLiteral("TipOfTheDayAction")))
        a->trigger();
}

bool TMainForm::tipWindowOpen() const
{
    const auto it = m_tools.find(QStringLiteral("TipOfTheDayAction"));
    const auto *tip = it == m_tools.end() ? nullptr : qobject_cast<const TTipForm *>(it->second.window);
    return tip && tip->isOpen();
}

QAction *TMainForm::addItemAction(PageKind kind) const
{
    const auto it = m_addActions.find(kind);
    return it == m_addActions.end() ? nullptr : it->second;
}

PageView *TMainForm::pageView(PageKind kind) const
{
    for (const auto &[k, view] : m_pageViews)
        if (k == kind)
            return view;
    return nullptr;
}

QAction *TMainForm::toolAction(const QString &action) const
{
    const auto it = m_tools.find(action);
    return it == m_tools.end() ? nullptr : it->second.action;
}

QWidget *TMainForm::toolWindow(const QString &action)
{
    const auto it = m_tools.find(action);
    if (it == m_tools.end() || !m_dm)
        return nullptr;
    if (!it->second.window) {
        for (const ToolWindowType &t : m_toolTypes)
            if (t.action == action && t.make)
                it->second.window = t.make({.owner = this, .program = *this, .dm = *m_dm,
                                            .session = *m_session, .workspace = *m_workspace,
                                            .command = it->second.action, .tree = m_treeView});
    }
    return it->second.window;
}

void TMainForm::runTool(const ToolWindowType &type)
{
    QWidget *window = toolWindow(type.action);
    if (!window || !m_dm)
        return;
    const ToolContext context{.owner = this, .program = *this, .dm = *m_dm, .session = *m_session,
                              .workspace = *m_workspace, .command = toolAction(type.action), .tree = m_treeView};
    if (type.show) {
        type.show(window, context);
        return;
    }
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void TMainForm::closeToolWindows()
{
    for (auto &[name, tool] : m_tools)
        if (tool.window && tool.window->isVisible())
            tool.window->close();
}

TAlarmsForm *TMainForm::alarmsForm() const { return m_organizer ? m_organizer->calendar() : nullptr; }

organizer::AlarmList &TMainForm::alarmList() { return m_organizer->alarmList(); }

AlarmAnnouncer *TMainForm::announcer() const { return m_organizer ? m_organizer->announcer() : nullptr; }

QFont TMainForm::treeFont() const { return m_treeView->font(); }

QPalette TMainForm::treePalette() const { return m_treeView->palette(); }

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        firstShow();
    }
}

void TMainForm::firstShow()
{
    m_firstShowDone = true;
    m_inFirstShow = true;
    const auto shown = qScopeGuard([this] { m_inFirstShow = false; });
    // Asked to end meanwhile (a signal, Exit from the tray): nothing more is opened or shown;
    // starting stays raised, so the timer keeps quiet until the program has ended.
    const auto ending = [this] { return m_exitRequested || stopRequested(); };
    // 1. What is not offered in this version.
    for (const PageType &page : PageRegistry::standard().pages())
        if (!page.offered)
            m_addActions.at(page.kind)->setVisible(false);
    offerFavoritesActions();
    // 2. Language.
    applyStartupLanguage();
    if (ending())
        return;
    // 3.
    if (m_dm)
        m_dm->Connection.close();
    if (m_settings.showTipsOnStartup)
        showTipOfTheDay();
    if (ending())
        return; // ended while the tip was open
    // 4. The pages were docked when the window was made.
    // 5. The database list and the active database.
    m_databaseList = DatabaseList::load(*m_ini);
    if (ending())
        return; // asked to end while the list was read
    if (m_session) {
        if (!m_startupDatabase.isEmpty()) {
            m_session->ActiveDatabasePath = m_startupDatabase;
            m_session->OpenDatabase(m_session->ActiveDatabasePath);
        } else if (!m_databaseList.paths.isEmpty()) {
            m_session->ActiveDatabasePath = m_databaseList.activePath();
            m_session->OpenDatabase(m_session->ActiveDatabasePath);
        } else {
            m_session->CloseDatabase();
            m_workspace->pageSwitcher().reset();
        }
    }
    if (ending())
        return; // ended while opening (the birthday window, a question); the exit closes it
    // 6.
    m_starting = false;
    if (m_workspace)
        m_workspace->commands().starting = false;
    if (m_workspace && m_workspace->state().tree().current())
        showNodePage(m_workspace->state().tree().current());
    // 7. The calendar has its own task-bar entry already (a window without a parent). 8.
    trimWorkingSet();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_exitRequested && m_settings.xMinimize) {
        event->ignore();
        if (m_settings.minimizeToTray && QSystemTrayIcon::isSystemTrayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    // Closing for good: every other window goes with this one, dialogs and their loops too.
    m_exitRequested = true;
    closeOtherWindows(this);
    if (m_inFirstShow || QThread::currentThread()->loopLevel() > 0) {
        // Code waits on a loop below us (a dialog's caller, the first show): it unwinds first,
        // with the database still open, and the loop's end closes the window (runUntilExit).
        event->ignore();
        endEventLoops();
        return;
    }
    if (m_session)
        m_session->CloseDatabase();
    event->accept();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // What bringing the window forward goes back to: maximised or not, as it was shown.
    if (!isMinimized())
        m_shownState = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!isMinimized())
        return;
    trimWorkingSet();
    // Minimised to the tray: only the tray icon stays (where there is a tray).
    if (m_settings.minimizeToTray && QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainForm::restoreFromTray()
{
    if (m_starting)
        return;
    // A minimised (or hidden) window comes back as it was shown before; one on screen keeps
    // its state, a maximised one stays maximised.
    if (isMinimized())
        setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                       | m_shownState);
    show();
    raise();
    activateWindow();
}

void TMainForm::openRequest(const QString &path)
{
    if (m_exitRequested)
        return; // on its way out: nothing opens any more
    if (m_starting) {
        // The first show (its tip window open, say) has not opened anything yet: it opens this
        // one instead.
        if (!path.isEmpty())
            m_startupDatabase = path;
        return;
    }
    restoreFromTray();
    if (path.isEmpty() || !m_session || !m_workspace)
        return;
    const auto sameFile = [](const QString &a, const QString &b) {
        const QFileInfo x(paths::completeDatabasePath(a)), y(b);
        return !b.isEmpty() && (x.canonicalFilePath().isEmpty() ? x.absoluteFilePath() == y.absoluteFilePath()
                                                                 : x.canonicalFilePath() == y.canonicalFilePath());
    };
    if (m_session->DatabaseOpen() && sameFile(path, m_session->openFilePath()))
        return;
    // As the database manager switches: no page while the files change, then the new tree's.
    // A file that cannot be opened leaves the open one open and active, its page shown again.
    const QString before = m_session->DatabaseOpen() ? m_session->openFilePath() : QString();
    m_workspace->switchPage(m_workspace->pageKind(), PageKind::None);
    m_session->OpenDatabase(path);
    if (m_session->DatabaseOpen() && (before.isEmpty() || m_session->openFilePath() != before))
        m_session->ActiveDatabasePath = path;
    if (TreeNode *current = m_workspace->state().tree().current())
        showNodePage(current);
}

void TMainForm::exitProgram()
{
    m_exitRequested = true;
    close();
}

void TMainForm::timerTick()
{
    if (m_starting || tipWindowOpen() || (m_workspace && (m_workspace->state().loading() || m_workspace->commands().inChange)))
        return;
    if (!m_organizer)
        return;
    if (m_organizer->tick(Clock::current().now(), m_session && m_session->DatabaseOpen(),
                          m_settings.showActualAlarmsOnStartup, m_settings.playSoundOnAlarm, m_settings.soundFile))
        m_timer->setInterval(OneMinute);
}

void TMainForm::showNodePage(TreeNode *node)
{
    m_workspace->TreeViewChange(node);
}

void TMainForm::showProperties(bool passwordTab)
{
    TreeNode *node = m_workspace->state().tree().current();
    if (!node)
        return;
    m_propertiesForm->showFor(*m_workspace, node, passwordTab);
    // Whatever the dialog wrote (the title goes first, even when the passwords then differ).
    if (m_workspace->dm().ItemsTable.locate(node->record->ID))
        node->record->Title = m_workspace->dm().ItemsTable.text(QStringLiteral("Title"));
    m_treeRows.nodeChanged(node);
    captionChanged(node->record->Title + QStringLiteral(" - ") + applicationTitle());
}

void TMainForm::followTreeEvents()
{
    TreeEvents &events = m_workspace->events();
    connect(&events, &TreeEvents::showNodePage, this, &TMainForm::showNodePage);
    connect(&events, &TreeEvents::actionsChanged, this, &TMainForm::actionsChanged);
    connect(&events, &TreeEvents::listChanged, this, &TMainForm::listChanged);
    connect(&events, &TreeEvents::captionChanged, this, &TMainForm::captionChanged);
    connect(&events, &TreeEvents::pageMenusShown, this, &TMainForm::pageMenusShown);
    connect(&events, &TreeEvents::pageChecked, this, &TMainForm::pageChecked);
    connect(&events, &TreeEvents::insertKeyFollows, this, &TMainForm::insertKeyFollows);
}

void TMainForm::actionsChanged(const TreeActions &a)
{
    AddFolderAction->setEnabled(a.addFolder);
    for (const auto &[kind, action] : m_addActions)
        action->setEnabled(a.addItem);
    DeleteAction->setEnabled(a.remove);
    RenameAction->setEnabled(a.rename);
    PropertiesAction->setEnabled(a.properties);
    SetPasswordAction->setEnabled(a.setPassword);
    MoveUpAction->setEnabled(a.moveUp);
    MoveDownAction->setEnabled(a.moveDown);
    EmptyRecycleBinAction->setVisible(a.emptyBinVisible);
    EmptyRecycleBinAction->setEnabled(a.emptyBinEnabled);
}

void TMainForm::listChanged()
{
    m_listView->clear();
    for (const ListEntry &e : m_workspace->commands().listEntries)
        new QListWidgetItem(images::icon(e.imageIndex), e.title, m_listView);
}

void TMainForm::captionChanged(const QString &caption)
{
    const QString suffix = QStringLiteral(" - ") + applicationTitle();
    m_itemCaption = caption.endsWith(suffix) ? std::optional<QString>(caption.chopped(suffix.size())) : std::nullopt;
    setWindowTitle(m_itemCaption ? *m_itemCaption + QStringLiteral(" - ") + m_programCaption : caption);
}

std::vector<QAction *> TMainForm::treeAddActions() const
{
    std::vector<QAction *> actions = {AddFolderAction};
    for (const PageType &page : PageRegistry::standard().pages())
        actions.push_back(m_addActions.at(page.kind));
    return actions;
}

void TMainForm::pageMenusShown(PageKind kind)
{
    // The folder list is the right side of no page kind. The switch has hidden the page being
    // left by now; the list goes too before a page is shown, so no row of it is drawn through
    // the page (they share one place).
    m_listView->setVisible(kind == PageKind::None);
    for (const auto &[k, menus] : m_pageMenus)
        for (QMenu *m : menus)
            m->menuAction()->setVisible(k == kind);
}

void TMainForm::pageChecked(PageKind kind, bool checked)
{
    if (const auto it = m_viewActions.find(kind); it != m_viewActions.end())
        it->second->setChecked(checked);
}

void TMainForm::insertKeyFollows(PageKind kind)
{
    for (QAction *a : treeAddActions())
        a->setShortcut(QKeySequence());
    const auto it = m_addActions.find(kind);
    if (it != m_addActions.end())
        it->second->setShortcut(QKeySequence(Qt::Key_Insert));
}

} // namespace kp
