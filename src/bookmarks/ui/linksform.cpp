/*
 * Shows one Links row as an address box, a remark editor and an embedded browser, and writes edits
 * back to that row. loadFromRow copies the row into the controls and marks a navigation as
 * pending; showPage then makes the page available and runs it, so loading comes before showing.
 * Edits travel back through flushToRow, which puts them into the table's row, and FormDeactivate,
 * which also posts. m_rowId ties the page to its row, m_shown tells a typed address from a loaded
 * one, and m_busy and m_loading keep focus changes from storing in the middle of other work.
 */
#include "bookmarks/ui/linksform.h"

#include "bookmarks/offline.h"
#include "bookmarks/ui/browser.h"
#include "contacts/desktop.h"
#include "core/ui/guard.h"
#include "core/ui/toolicons.h"
#include "notes/ui/noteeditorpanel.h"
#include "storage/datamodule.h"
#include "tree/ui/columnlimit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kp {

namespace {
const QString LinkColumn = QStringLiteral("Link");
const QString MemoColumn = QStringLiteral("Memo");
} // namespace

// Runs a command with m_busy raised, so that a dialog taking the focus meanwhile does not set off
// FormDeactivate. The former value is put back rather than false, because commands can nest and an
// inner one must not lower the flag for the outer one.
template <typename F>
void TLinksForm::handle(F &&f)
{
    const bool was = m_busy;
    m_busy = true;
    guarded(this, std::forward<F>(f));
    m_busy = was;
}

TLinksForm::TLinksForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LinksForm"));
    setWindowTitle(QStringLiteral("Bookmarks"));
    setAutoFillBackground(true);

    buildToolbar();
    LinkDBEdit = new QLineEdit(this);
    LinkDBEdit->setObjectName(QStringLiteral("LinkDBEdit"));
    bindToColumn(LinkDBEdit, LinkColumn);
    LongAddressLabel = new QLabel(QStringLiteral("This address is longer than its column takes (the file was changed "
                                                 "outside the program); it is shown whole and read-only."),
                                  this);
    LongAddressLabel->setObjectName(QStringLiteral("LongAddressLabel"));
    LongAddressLabel->setWordWrap(true);
    LongAddressLabel->hide();

    BrowserPanel = new QWidget(this);
    BrowserPanel->setObjectName(QStringLiteral("BrowserPanel"));
    auto *browserLayout = new QVBoxLayout(BrowserPanel);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    NoBrowserLabel = new QLabel(BrowserPanel);
    NoBrowserLabel->setObjectName(QStringLiteral("NoBrowserLabel"));
    NoBrowserLabel->setAlignment(Qt::AlignCenter);
    NoBrowserLabel->setWordWrap(true);
    NoBrowserLabel->setText(QStringLiteral("The web view cannot be started here. \"External view\" opens the "
                                           "address in the desktop's browser."));
    NoBrowserLabel->hide();
    browserLayout->addWidget(NoBrowserLabel);

    DBMemo = new TNoteEditorPanel(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->printAtOnce = true;
    DBMemo->hidePopupTableCommands();
    DBMemo->MainToolbar->removeAction(DBMemo->action(QStringLiteral("SaveAction")));
    // The page's own toolbar takes Ctrl+P, Ctrl+R and Ctrl+S; the remark's keys stay in the remark.
    DBMemo->keepShortcutsInEditor();

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(BrowserPanel);
    Splitter->addWidget(DBMemo);
    Splitter->setStretchFactor(0, 4);
    Splitter->setStretchFactor(1, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusBar->addWidget(StatusPanel, 1);
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumWidth(150);
    ProgressBar->hide();
    StatusBar->addPermanentWidget(ProgressBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(ToolBar);
    layout->addWidget(LinkDBEdit);
    layout->addWidget(LongAddressLabel);
    layout->addWidget(Splitter, 1);
    layout->addWidget(StatusBar);
    // Focus given to the page as a whole lands in the address box.
    setFocusProxy(LinkDBEdit);
    setTabOrder(LinkDBEdit, DBMemo->DBRichViewEdit);

    // Losing the focus to another part of the window or another window stores what is pending.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Without an old widget nothing on the page was left, so there is nothing to store.
        if (m_busy || m_loading || !isVisible() || !old || !isAncestorOf(old))
            return;
        // Moving from the address box to the remark or the browser stays on the page, and a popup
        // such as a context menu takes the focus only for a moment. A null now means that the
        // focus left the program's widgets, and that does store.
        if (now && (isAncestorOf(now) || now->window()->windowType() == Qt::Popup))
            return;
        FormDeactivate();
    });
    // Hidden explicitly, since Qt would otherwise show the page along with its parent; showPage
    // brings it up.
    hide();
}

TLinksForm::~TLinksForm()
{
    // Cut first: destroying the child widgets can move the focus, and the handler would then run
    // on a half-destroyed page.
    disconnect(m_focusConnection);
    // The browser's widgets go with it, before the page's own.
    m_browser.reset();
}

void TLinksForm::buildToolbar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    // Creates one action, stores it in the given member and ties it to its handler. The key is
    // only noted in m_shortcuts here; the action gets it when setShortcutsActive(true) runs.
    const auto make = [this](QAction *&a, const char *name, const QString &caption, const QString &hint,
                             const QKeySequence &key, void (TLinksForm::*run)()) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        if (!key.isEmpty())
            m_shortcuts.insert(a, key);
        // A command reached while the page is not shown does nothing.
        connectGuarded(a, &QAction::triggered, this, [this, run] {
            if (m_available)
                handle([this, run] { (this->*run)(); });
        });
        ToolBar->addAction(a);
    };
    make(BackAction, "BackAction", QStringLiteral("Back"), QStringLiteral("Back"),
         QKeySequence(Qt::ALT | Qt::Key_Left), &TLinksForm::BackActionExecute);
    make(ForwardAction, "ForwardAction", QStringLiteral("Forward"), QStringLiteral("Forward"),
         QKeySequence(Qt::ALT | Qt::Key_Right), &TLinksForm::ForwardActionExecute);
    ToolBar->addSeparator();
    make(StopAction, "StopAction", QStringLiteral("Stop"), QStringLiteral("Stop"), QKeySequence(Qt::Key_Escape),
         &TLinksForm::StopActionExecute);
    // Esc stops loading only from within the page: elsewhere it cancels what it always cancels.
    StopAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    make(RefreshAction, "RefreshAction", QStringLiteral("Refresh"), QStringLiteral("Refresh"),
         QKeySequence(Qt::CTRL | Qt::Key_R), &TLinksForm::RefreshActionExecute);
    ToolBar->addSeparator();
    make(IESaveAction, "IESaveAction", QStringLiteral("Save"), QStringLiteral("Save"),
         QKeySequence(Qt::CTRL | Qt::Key_S), &TLinksForm::IESaveActionExecute);
    make(IEPrintAction, "IEPrintAction", QStringLiteral("Print"), QStringLiteral("Print"),
         QKeySequence(Qt::CTRL | Qt::Key_P), &TLinksForm::IEPrintActionExecute);
    ToolBar->addSeparator();
    make(HomeAction, "HomeAction", QStringLiteral("Home"), QStringLiteral("Home"), {}, &TLinksForm::HomeActionExecute);
    make(ShellAction, "ShellAction", QStringLiteral("IE"), QStringLiteral("External view"), {},
         &TLinksForm::ShellActionExecute);
    toolicons::decorate(ToolBar);
}

// ---------------------------------------------------------------- the row

void TLinksForm::attach(TDM &dm, TreeWorkspace &workspace)
{
    m_dm = &dm;
    m_workspace = &workspace;
    DBMemo->setTable(&dm.LinksTable);
    // What a post stored counts as shown once it is committed; a failed commit keeps the box
    // pending. The data module may go before the page (detach is then never called).
    m_postHook = dm.LinksTable.afterPost.add([form = QPointer<TLinksForm>(this)](engine::Table &t) {
        if (form && form->m_rowId >= 0 && t.integer(QStringLiteral("ID")) == form->m_rowId)
            t.connection().whenCommitted([form] {
                if (form)
                    form->rememberShown();
            });
    });
}

void TLinksForm::detach()
{
    // Must come before m_dm is cleared, as the hook can only be removed through the data module's
    // table.
    if (m_dm && m_postHook)
        m_dm->LinksTable.afterPost.remove(m_postHook);
    m_postHook = 0;
    DBMemo->setTable(nullptr);
    m_dm = nullptr;
    m_workspace = nullptr;
    m_rowId = -1;
}

void TLinksForm::setTableInUse(bool inUse) { DBMemo->setAttached(inUse); }

// Gives the table only while it stands on the page's own row. Callers read and write through this,
// so when the table has moved to another record they get null and cannot put this page's text into
// the wrong row.
engine::Table *TLinksForm::row() const
{
    if (!m_dm || m_rowId < 0)
        return nullptr;
    engine::Table &t = m_dm->LinksTable;
    if (!t.isOpen() || t.eof() || t.integer(QStringLiteral("ID")) != m_rowId)
        return nullptr;
    return &t;
}

QString TLinksForm::storedLink() const
{
    const engine::Table *t = row();
    return t ? t->text(LinkColumn) : QString();
}

// With "a" shown and "b" typed, the page is pending while the row still holds "a", and no longer
// once the row holds "b" and is out of editing. When the table stands on another row only the
// comparison with m_shown is left to decide. An unchanged address still leaves the remark to be
// asked.
bool TLinksForm::hasPendingEdits() const
{
    if (!m_dm || m_rowId < 0)
        return false;
    const QString now = LinkDBEdit->text();
    // Compared with the row only while the table stands on the page's row; a row still in
    // editing (its post failed) holds what is not committed yet.
    const engine::Table *t = row();
    if (t && t->isEditing())
        return true;
    if (now != m_shown && (!t || now != storedLink()))
        return true;
    return DBMemo->hasPendingEdits();
}

void TLinksForm::rememberShown()
{
    // An address the row now holds has been stored; one that differs keeps what it was shown
    // with, so a value the row was given elsewhere is not taken back.
    if (const QString stored = storedLink(); LinkDBEdit->text() == stored)
        m_shown = stored;
}

void TLinksForm::loadFromRow(const TItemRecord &)
{
    m_loading = true;
    // Lowers m_loading on every way out, an exception included; a flag left up would stop focus
    // changes from storing edits.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_loading};
    engine::Table *t = m_dm && m_dm->LinksTable.isOpen() && !m_dm->LinksTable.eof() ? &m_dm->LinksTable : nullptr;
    // With the table closed or at its end the id becomes -1, and row() then gives null until the
    // next load.
    m_rowId = t ? t->integer(QStringLiteral("ID")) : -1;
    m_held = false;
    const QString link = t ? t->text(LinkColumn) : QString();
    // The previous row's limit has to go before the new text is set, or a long address could be
    // cut to it.
    removeColumnLimit(LinkDBEdit);
    if (t) {
        const int width = t->textWidth(LinkColumn);
        // A stored address longer than its column (a file changed elsewhere) is shown whole and
        // read-only: cutting it would lose what the user kept.
        m_held = width > 0 && link.size() > width;
        if (!m_held)
            limitToColumn(LinkDBEdit, *t);
    }
    LinkDBEdit->setText(link);
    LinkDBEdit->setCursorPosition(0);
    // The starting point for later comparisons: until the user types, box and m_shown agree and
    // the address is not pending.
    m_shown = link;
    LongAddressLabel->setVisible(m_held);
    DBMemo->loadFromTable();
    DBMemo->DBRichViewEdit->moveCursor(QTextCursor::Start);
    // Navigation waits for showPage, so loading a row does not start the web engine by itself.
    m_navigatePending = t != nullptr;
    // Comes last because isEditable reads m_held, which was settled above.
    applyEditable();
}

void TLinksForm::applyEditable()
{
    const bool editable = isEditable();
    LinkDBEdit->setReadOnly(!editable);
    DBMemo->setAvailable(editable);
    // The toolbar follows m_available alone: a held address cannot be edited, but it can still be
    // browsed, printed or opened outside.
    for (QAction *a : {BackAction, ForwardAction, StopAction, RefreshAction, IESaveAction, IEPrintAction,
                       HomeAction, ShellAction})
        a->setEnabled(m_available);
}

void TLinksForm::showPage()
{
    show();
    raise();
    if (!m_sized) {
        // The browser takes most of the height; the remark a few lines under it.
        m_sized = true;
        // A splitter not laid out yet may report a tiny height, hence the floor of 200, which
        // gives 150 and 50. The second size is the remainder, so rounding loses no pixel: 401
        // gives 300 and 101. Done once, so a division the user chose later stays.
        const int total = qMax(Splitter->height(), 200);
        Splitter->setSizes({total * 3 / 4, total - total * 3 / 4});
    }
    m_available = true;
    applyEditable();
    if (m_navigatePending) {
        // Cleared before navigating, so showing the page again without a new load leaves the
        // browser where it is.
        m_navigatePending = false;
        handle([this] { showBookmark(); });
    }
}

// Pending edits have to be flushed before this call: once m_available is down, isEditable is false
// and flushToRow writes nothing. A navigation still waiting is dropped; the next loadFromRow asks
// for a new one.
void TLinksForm::hidePage()
{
    m_available = false;
    m_navigatePending = false;
    applyEditable();
    hide();
}

// An inactive page's actions get an empty key sequence, which leaves Ctrl+S, Ctrl+P and the others
// free for the rest of the window. m_shortcuts keeps the real keys for the next activation.
void TLinksForm::setShortcutsActive(bool active)
{
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        it.key()->setShortcut(active ? it.value() : QKeySequence());
    DBMemo->setShortcutsActive(active);
}

// Moves the box and the remark into the row without posting, which is left to the caller. A held
// or hidden page, or a table on another row, writes nothing.
void TLinksForm::flushToRow()
{
    engine::Table *t = isEditable() ? row() : nullptr;
    if (!t)
        return;
    // Pending while the box differs from what it was shown with and from the row: a failed
    // write that put the row back leaves the edit pending.
    const QString now = LinkDBEdit->text();
    if (now != m_shown && now != t->text(LinkColumn)) {
        // A row already in editing is written to as it is, so changes made to it earlier are kept.
        if (!t->isEditing())
            t->edit();
        t->setText(LinkColumn, now);
    }
    DBMemo->flushToRow();
}

void TLinksForm::FormDeactivate()
{
    handle([this] {
        engine::Table *t = row();
        if (!t)
            return;
        flushToRow();
        // Also posts a row that was left in editing by an earlier failed post, even if flushToRow
        // added nothing. The hook set in attach then updates m_shown after the commit.
        if (t->isEditing())
            t->post();
    });
}

bool TLinksForm::showMatch(const QString &column, int position, int length, const QString &)
{
    if (!m_available)
        return false;
    if (column == LinkColumn) {
        LinkDBEdit->setFocus(Qt::OtherFocusReason);
        LinkDBEdit->setSelection(position, length);
        return true;
    }
    if (column == MemoColumn) {
        QTextCursor cursor(DBMemo->DBRichViewEdit->document());
        // A document's character count includes its closing paragraph mark, so the last cursor
        // position is one less: 0 in an empty remark. Clamping both ends keeps a match found in
        // longer stored text from giving a position outside the document.
        cursor.setPosition(qMin(position, DBMemo->DBRichViewEdit->document()->characterCount() - 1));
        cursor.setPosition(qMin(position + length, DBMemo->DBRichViewEdit->document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        DBMemo->DBRichViewEdit->setTextCursor(cursor);
        DBMemo->DBRichViewEdit->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the browser

bool TLinksForm::ensureBrowser()
{
    if (m_browser)
        return true;
    // One failure is final for this page; later selections return here and the label stays up.
    if (m_browserFailed)
        return false;
    QString error;
    m_browser = bookmarks::makeWebView(BrowserPanel, &error);
    if (!m_browser) {
        m_browserFailed = true;
        NoBrowserLabel->setToolTip(error);
        NoBrowserLabel->show();
        return false;
    }
    BrowserPanel->layout()->addWidget(m_browser->widget());
    // The callbacks capture this without a guard, which holds because the page owns the browser
    // and destroys it in its destructor.
    bookmarks::WebViewEvents events;
    events.navigating = [this](const QUrl &url) {
        ProgressBar->setValue(0);
        ProgressBar->show();
        StatusPanel->setText(url.toDisplayString());
    };
    events.progressChanged = [this](int progress, int maximum) {
        // A maximum of 0 would turn the bar into Qt's endless busy display, so at least 1 is used.
        // Progress is kept in range: 120 of 100 shows as 100.
        ProgressBar->setMaximum(qMax(1, maximum));
        ProgressBar->setValue(qBound(0, progress, qMax(1, maximum)));
    };
    // The bar goes away whether the load worked or failed.
    events.documentComplete = [this](bool) { ProgressBar->hide(); };
    m_browser->setEvents(std::move(events));
    return true;
}

void TLinksForm::showBookmark()
{
    if (!ensureBrowser())
        return;
    // Tested at each selection, so a connection lost or regained since the last bookmark is
    // noticed.
    m_browser->setOffline(!bookmarks::isConnected());
    // Offline, or no address: the browser goes on showing what it showed.
    if (!m_browser->isOffline() && !LinkDBEdit->text().isEmpty())
        m_browser->navigate(LinkDBEdit->text());
}

// Like Forward, Stop, Save and Print, this does nothing before a browser exists: there is no
// history or page to act on, so none is made for it.
void TLinksForm::BackActionExecute()
{
    if (m_browser)
        m_browser->back();
}

void TLinksForm::ForwardActionExecute()
{
    if (m_browser)
        m_browser->forward();
}

void TLinksForm::StopActionExecute()
{
    if (m_browser)
        m_browser->stop();
}

void TLinksForm::RefreshActionExecute()
{
    if (!ensureBrowser())
        return;
    // Tested again before reloading, so a page selected while offline can load once the connection
    // is back.
    m_browser->setOffline(!bookmarks::isConnected());
    m_browser->refresh();
}

// Saves the web page shown in the browser; the bookmark's row is stored by FormDeactivate instead.
void TLinksForm::IESaveActionExecute()
{
    if (m_browser)
        m_browser->save();
}

void TLinksForm::IEPrintActionExecute()
{
    if (m_browser)
        m_browser->print();
}

void TLinksForm::HomeActionExecute()
{
    // The text is checked first, so an empty box does not load the web engine for nothing.
    if (!LinkDBEdit->text().isEmpty() && ensureBrowser())
        m_browser->navigate(LinkDBEdit->text());
}

// Does not use the embedded browser, so it also works where the web module could not be loaded. An
// address of spaces alone counts as empty.
void TLinksForm::ShellActionExecute()
{
    // A failed request is not reported.
    if (!LinkDBEdit->text().trimmed().isEmpty())
        contacts::Desktop::current().openUrl(bookmarks::addressUrl(LinkDBEdit->text()));
}

} // namespace kp
