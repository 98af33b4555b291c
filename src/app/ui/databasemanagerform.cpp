/*
 * Shows the known databases as rows of name and file size and lets the user edit them. FormShow
 * has to run before the dialog is used, since the constructor leaves the rows empty and showEvent
 * only places the window and sets the focus. New and Add both end in selectListed, which extends
 * m_list and the rows together, while Delete takes away only a row. OKButtonClick builds its list
 * from the rows, saves it and reloads m_list from the settings, so the rows decide what is kept.
 */
#include "app/ui/databasemanagerform.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "core/ui/toolicons.h"
#include "storage/datamodule.h"
#include "tree/ui/images.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kp {
namespace {
const QString Filter = QStringLiteral("Korvel Pad base (*.mdb)");
constexpr int DatabaseImage = 100;
constexpr int SizeColumnWidth = 68;

// The action's text without its accelerator mark, so "&New" titles the file dialog "New". It is
// read at the time of the command and so follows a change of language.
QString plainCaption(const QAction *action)
{
    return action->text().remove(QLatin1Char('&'));
}
} // namespace

TDatabaseManagerForm::TDatabaseManagerForm(DatabaseList &list, IniFile &ini, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_list(list)
    , m_ini(ini)
{
    // The object names are keys: applyToWindows in languageapplier.cpp uses the window's name as
    // the section and a component's name as the entry. Renaming one here cuts it off from its
    // translated text.
    setObjectName(QStringLiteral("DatabaseManagerForm"));
    setWindowTitle(QStringLiteral("Database Manager"));
    setModal(true);

    auto action = [this](QAction *&a, const char *name, const QString &caption) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
    };
    action(NewDatabaseAction, "NewDatabaseAction", QStringLiteral("New"));
    action(AddDatabaseAction, "AddDatabaseAction", QStringLiteral("Add"));
    action(DeleteDatabaseAction, "DeleteDatabaseAction", QStringLiteral("Delete"));

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setMovable(false);
    Toolbar->setFloatable(false);
    Toolbar->addAction(NewDatabaseAction);
    Toolbar->addSeparator();
    Toolbar->addAction(AddDatabaseAction);
    Toolbar->addAction(DeleteDatabaseAction);
    toolicons::decorate(Toolbar, Qt::ToolButtonTextUnderIcon);
    // Buttons of equal width, wide enough for the longest caption of any language.
    for (QAction *a : Toolbar->actions())
        if (QWidget *button = Toolbar->widgetForAction(a))
            if (qobject_cast<QToolButton *>(button))
                button->setMinimumWidth(64);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(2);
    ListView->setHeaderHidden(true);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    // The name column takes the width left over by the fixed size column; a stretching last
    // section would widen the size column instead.
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    ListView->header()->resizeSection(1, SizeColumnWidth);
    // The selected row stays marked as selected while the buttons have the focus.
    QPalette palette = ListView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    palette.setColor(QPalette::Base, Qt::white);
    ListView->setPalette(palette);
    // Delete removes the entry while the list has the focus, as the toolbar's button does.
    DeleteDatabaseAction->setShortcut(QKeySequence::Delete);
    // With this context the key works only while a widget holding the action has the focus, which
    // is why the action is added to the list as well as to the toolbar.
    DeleteDatabaseAction->setShortcutContext(Qt::WidgetShortcut);
    ListView->addAction(DeleteDatabaseAction);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(1); // the list one pixel below the toolbar
    layout->addWidget(Toolbar);
    layout->addWidget(ListView, 1);
    auto *bottom = new QWidget(this);
    bottom->setLayout(buttons);
    buttons->setContentsMargins(8, 6, 8, 0);
    layout->addWidget(bottom);
    resize(392, 246);

    setTabOrder(ListView, OKButton);
    setTabOrder(OKButton, CancelButton);

    connectGuarded(NewDatabaseAction, &QAction::triggered, this, &TDatabaseManagerForm::newDatabase);
    connectGuarded(AddDatabaseAction, &QAction::triggered, this, &TDatabaseManagerForm::addDatabase);
    connectGuarded(DeleteDatabaseAction, &QAction::triggered, this, &TDatabaseManagerForm::deleteDatabase);
    // The dialog closes only once the settings are written; after a failed save it stays open with
    // its rows as they were.
    connectGuarded(OKButton, &QPushButton::clicked, this, [this] {
        if (OKButtonClick())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on an entry chooses it, as OK does.
    connectGuarded(ListView, &QTreeWidget::itemActivated, this, [this] {
        if (OKButtonClick())
            accept();
    });
}

void TDatabaseManagerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // place the user gave the window is then kept.
    if (event->spontaneous())
        return;
    // On a free area of 1920 by 1040 at the origin, a 392 by 246 dialog goes to 959 - 195 = 764
    // across and 519 - 122 = 397 down.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    ListView->setFocus(Qt::OtherFocusReason);
}

void TDatabaseManagerForm::FormShow()
{
    // What an earlier OK left is forgotten first, so after a Cancel committed() is false and
    // chosenPath() is empty.
    m_committed = false;
    m_chosenPath.clear();
    ListView->clear();
    for (const QString &path : m_list.paths)
        addRow(path);
    // An index outside the rows gives null, so an empty list simply has no row selected.
    if (QTreeWidgetItem *active = ListView->topLevelItem(m_list.activeIndex)) {
        ListView->setCurrentItem(active);
        ListView->scrollToItem(active);
    }
    ListView->setFocus(Qt::OtherFocusReason);
}

// Passing ListView as the parent appends the row and makes the tree its owner. m_list is not
// touched; that is left to the caller.
void TDatabaseManagerForm::addRow(const QString &name)
{
    auto *row = new QTreeWidgetItem(ListView, {name, DatabaseList::sizeText(name, QLocale())});
    row->setIcon(0, images::icon(DatabaseImage));
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void TDatabaseManagerForm::selectListed(const QString &name)
{
    // Names are compared exactly, letter case included, and a row that already shows the name is
    // used again rather than doubled.
    QTreeWidgetItem *row = nullptr;
    for (int i = 0; i < ListView->topLevelItemCount() && !row; ++i)
        if (ListView->topLevelItem(i)->text(0) == name)
            row = ListView->topLevelItem(i);
    if (!row) {
        m_list.paths.append(name);
        addRow(name);
        row = ListView->topLevelItem(ListView->topLevelItemCount() - 1);
    }
    ListView->setCurrentItem(row);
    ListView->scrollToItem(row);
    ListView->setFocus(Qt::OtherFocusReason);
    // Needed for a row that was there before: a database made anew under a listed name can have
    // another size than the row showed.
    row->setText(1, DatabaseList::sizeText(name, QLocale()));
}

void TDatabaseManagerForm::newDatabase()
{
    const QString chosen = Prompts::current().saveFileName(plainCaption(NewDatabaseAction), QString(), Filter);
    if (chosen.isEmpty())
        return;
    const QString name = DatabaseList::listedName(chosen);
    try {
        // The file is made before the entry, so a failed creation leaves both the list and the
        // rows unchanged.
        TDM().CreateDatabase(paths::completeDatabasePath(name));
    } catch (const Error &e) {
        Prompts::current().message(windowTitle(), e.message(), MessageIcon::Error, Ok);
        return;
    }
    selectListed(name);
}

void TDatabaseManagerForm::addDatabase()
{
    const QString chosen = Prompts::current().openFileName(plainCaption(AddDatabaseAction), QString(), Filter);
    if (chosen.isEmpty())
        return;
    const QString name = DatabaseList::listedName(chosen);
    // A name without a file behind it adds nothing, and no message is shown.
    if (!QFileInfo::exists(paths::completeDatabasePath(name)))
        return;
    selectListed(name);
}

void TDatabaseManagerForm::deleteDatabase()
{
    // Only the entry goes; its file stays where it is. No row is selected afterwards.
    QTreeWidgetItem *current = ListView->currentItem();
    // A row can be current without being selected, which is the state this command itself leaves
    // behind, so both are checked.
    if (!current || !current->isSelected())
        return;
    delete current;
    // Qt makes a neighbouring row current when the current one is deleted. Clearing the selection
    // keeps a second Delete from removing that neighbour unasked.
    ListView->clearSelection();
}

bool TDatabaseManagerForm::OKButtonClick()
{
    DatabaseList chosen;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        chosen.paths.append(ListView->topLevelItem(i)->text(0));
    QTreeWidgetItem *current = ListView->currentItem();
    // With rows A, B and C and B selected the index is 1; without a selection it is 0, which is
    // also what an empty list gets.
    chosen.activeIndex = current && current->isSelected() ? ListView->indexOfTopLevelItem(current) : 0;
    try {
        chosen.save(m_ini);
    } catch (const Error &e) {
        Prompts::current().message(windowTitle(), e.message(), MessageIcon::Error, Ok);
        return false;
    }
    // Read back from the settings so that m_list and the chosen path match what was stored. A
    // failed save returns before this, leaving m_list, m_chosenPath and m_committed alone.
    m_list = DatabaseList::load(m_ini);
    m_chosenPath = m_list.activePath();
    m_committed = true;
    return true;
}

} // namespace kp
