#include "search/ui/searchform.h"

#include "core/interfacetexts.h"
#include "core/stoprequest.h"
#include "core/ui/firstfield.h"
#include "core/ui/guard.h"
#include "search/opening.h"
#include "storage/datamodule.h"
#include "tree/ui/images.h"
#include "tree/workspace.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace kp {
namespace {

// The list's one column leaves this much of the list's width free.
constexpr int ColumnMargin = 20;
constexpr QSize WindowSize(420, 340);

int clampToInt(qint64 n) { return int(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max())); }

// The row a table stands on, to go back to after the search; -1 for none.
qint64 currentRow(const engine::Table *t)
{
    return t && t->isOpen() && !t->eof() && !t->bof() && !t->isEditing() ? t->integer(QStringLiteral("ID")) : -1;
}

void goBack(engine::Table *t, qint64 id)
{
    if (t && id >= 0 && t->isOpen() && !t->isEditing() && currentRow(t) != id)
        t->locate(id);
}

} // namespace

TSearchForm::TSearchForm(TDM &dm, DatabaseSession &session, TreeWorkspace &workspace, const InterfaceTexts &texts,
                         QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), m_workspace(workspace), m_texts(texts)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(false);

    TextToFindLabel = new QLabel(QStringLiteral("Find what:"), this);
    TextToFindLabel->setObjectName(QStringLiteral("TextToFindLabel"));
    TextToFindEdit = new QLineEdit(this);
    TextToFindEdit->setObjectName(QStringLiteral("TextToFindEdit"));
    TextToFindLabel->setBuddy(TextToFindEdit);
    FindButton = new QPushButton(QStringLiteral("Find"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(1);
    ListView->setHeaderLabels({QStringLiteral("Title")});
    ListView->setHeaderHidden(true);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(16, 16));
    ListView->header()->setStretchLastSection(false);
    // An empty list would show no sign of the focus (a list shows it on its current line).
    ListView->setFocusPolicy(Qt::NoFocus);
    ListView->installEventFilter(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(TextToFindLabel, 0, 0);
    grid->addWidget(TextToFindEdit, 0, 1);
    grid->addWidget(FindButton, 0, 2);
    grid->addWidget(ProgressBar, 1, 0, 1, 2);
    grid->addWidget(CloseButton, 1, 2);
    grid->addWidget(ListView, 2, 0, 1, 3);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    setFixedSize(WindowSize);

    setTabOrder(TextToFindEdit, FindButton);
    setTabOrder(FindButton, CloseButton);
    setTabOrder(CloseButton, ListView);

    // Typing makes the listed results stale.
    connect(TextToFindEdit, &QLineEdit::textEdited, this, [this] { clearResults(); });
    connectGuarded(FindButton, &QPushButton::clicked, this, [this] { FindButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close); // Esc closes it as well
    connectGuarded(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });

    m_subscription = session.subscribe(*this);
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::setCommand(QAction *command)
{
    m_command = command;
    if (m_command)
        m_command->setEnabled(m_session.DatabaseOpen());
}

void TSearchForm::showWindow()
{
    if (!m_session.DatabaseOpen())
        return;
    if (!isVisible()) {
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    showNormal();
    raise();
    activateWindow();
    focusFirstField(TextToFindEdit);
}

void TSearchForm::opened(TDM &, bool)
{
    if (m_command)
        m_command->setEnabled(true);
}

void TSearchForm::closed()
{
    // The results name rows of the file that closed: another file's rows have other owners.
    clearResults();
    hide();
    if (m_command)
        m_command->setEnabled(false);
}

void TSearchForm::clearResults()
{
    m_results.clear();
    m_searched.clear();
    if (ListView->hasFocus())
        TextToFindEdit->setFocus();
    ListView->clear();
    ListView->setFocusPolicy(Qt::NoFocus);
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
}

void TSearchForm::FindButtonClick()
{
    const QString text = TextToFindEdit->text();
    engine::Table &items = m_dm.ItemsTable;
    if (text.isEmpty() || !m_session.DatabaseOpen() || !items.isOpen() || items.isEmpty())
        return;
    // What the page shows is what is searched: its typing is stored first, as any command does.
    m_workspace.storePage();
    clearResults();
    // The search leaves the tables where it found them, so the page goes on with its own row.
    engine::Table *pageTable = m_workspace.pageTable();
    const qint64 itemRow = currentRow(&items);
    const qint64 pageRow = currentRow(pageTable);

    // Runs to its end in this one step; only the bar is drawn meanwhile, and a request to end the
    // program stops it.
    const QList<search::Result> found = search::find(m_dm, text, [this](qint64 done, qint64 total) {
        ProgressBar->setMaximum(std::max(1, clampToInt(total)));
        ProgressBar->setValue(std::min(clampToInt(done), ProgressBar->maximum()));
        return !stopRequested();
    });
    goBack(&items, itemRow);
    goBack(pageTable, pageRow);

    m_results = found;
    m_searched = text;
    QList<QTreeWidgetItem *> lines;
    lines.reserve(found.size());
    for (const search::Result &r : found) {
        auto *line = new QTreeWidgetItem({r.ownerTitle});
        line->setIcon(0, images::icon(image::forMode(r.ownerMode)));
        lines << line;
    }
    ListView->addTopLevelItems(lines);
    if (!lines.isEmpty())
        ListView->setFocusPolicy(Qt::StrongFocus);
}

void TSearchForm::ListViewDblClick()
{
    QTreeWidgetItem *line = ListView->currentItem();
    const int row = line && line->isSelected() ? ListView->indexOfTopLevelItem(line) : -1;
    if (row < 0 || row >= m_results.size())
        return;
    const search::Result result = m_results.at(row);
    const QString text = m_searched;
    m_workspace.storePage();
    if (!search::unlockOwner(m_workspace, m_texts, result))
        return; // refused: the window stays open
    close();
    if (!search::showOwner(m_workspace, result))
        return;
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        main->activateWindow();
    if (result.source == search::Source::Items) {
        if (m_tree)
            m_tree->setFocus(Qt::OtherFocusReason);
        return;
    }
    search::showMatch(m_workspace, result, text);
}

bool TSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView) {
        if (event->type() == QEvent::Resize)
            ListView->setColumnWidth(0, std::max(0, ListView->width() - ColumnMargin));
        // Enter on a line opens it, as a double click does, rather than searching again.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ListView->currentItem()) {
                guarded(this, [this] { ListViewDblClick(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kp
