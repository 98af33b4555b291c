/*
 * Edits one table row's formatted note: the Memo body is loaded into a text document, changed by
 * named commands and written back as a blob. Loading runs from loadFromTable() to loadBody(). A
 * change runs the other way: documentChanged() puts the row into editing, flushToRow() sets the
 * blob, and a post stores it. The document's modified flag marks a pending edit; a load clears it,
 * and so does a commit if the text has not changed since the flush. Commands are QActions found by
 * name, and updateActions() derives their state from the caret and the panel's availability.
 */
#include "notes/ui/noteeditorpanel.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "core/stoprequest.h"
#include "core/userfile.h"
#include "core/ui/guard.h"
#include "core/ui/toolicons.h"
#include "notes/dictionary.h"
#include "notes/findreplace.h"
#include "notes/linewrap.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/paragraphs.h"
#include "notes/rtf/rtf.h"
#include "notes/styleboxes.h"
#include "notes/tablecommands.h"
#include "notes/tablesplit.h"
#include "notes/ui/notedialogs.h"
#include "storage/engine.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QPointer>
#include <QTextTable>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace kp {

namespace {

// A link's format without the link: no target, and not in the link's underlined colour.
QTextCharFormat withoutLink(QTextCharFormat f)
{
    // A format can carry a target without the anchor flag, so either one counts as a link. A
    // format with neither comes back as it was, with its own underline and colour.
    if (!f.isAnchor() && !f.hasProperty(QTextFormat::AnchorHref))
        return f;
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    f.setFontUnderline(false);
    // Cleared rather than set to black, so the text falls back to the normal text colour.
    f.clearForeground();
    return f;
}

// Copying, the paste test and pasting all use this one format name; if they differed, RTF copied
// from one note would not be recognised in another.
const QString RtfMime = QStringLiteral("text/rtf");

QString appTitle() { return QApplication::applicationDisplayName(); }
} // namespace

// ---------------------------------------------------------------- the editor

TNoteEditor::TNoteEditor(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth); // text width follows the client width
    // The base class has already made a document, and setDocument() did not run for that one.
    watchDocument();
}

// QTextEdit::setDocument() is not virtual, so this must be called on a TNoteEditor: through a
// QTextEdit pointer both the wrap mode and the watch would be skipped.
void TNoteEditor::setDocument(QTextDocument *document)
{
    // The editor keeps a copy of the wrap mode, which it may put into the document it is given.
    const QTextOption::WrapMode mode = document->defaultTextOption().wrapMode();
    QTextEdit::setDocument(document);
    setWordWrapMode(mode);
    // The connection still belongs to the former document; without this call a long run in the new
    // one would go unnoticed.
    watchDocument();
}

// A long unbroken line that comes after loading (pasted, dropped, typed, inserted, replaced)
// would take long to lay out for word wrap (linewrap.h). The document's layout hears of a
// change after the signal's receivers, so switched here it lays the change out wrapping
// anywhere from the start.
void TNoteEditor::watchDocument()
{
    // One connection at a time, or each change would be examined twice. On the first call m_watch
    // is empty and disconnect() does nothing.
    disconnect(m_watch);
    m_watch = connect(document(), &QTextDocument::contentsChange, this,
                      [this](int from, int, int added) { wrapOnLongChange(from, added); });
}

// Switches in one direction, from word wrap to wrapping anywhere; loadBody() and openFile() choose
// the mode afresh. The editor and the document each hold a wrap mode, and the early return needs
// both to be WrapAnywhere, since with several editors on one document one of the two can lag
// behind.
void TNoteEditor::wrapOnLongChange(int from, int added)
{
    QTextDocument *doc = document();
    QTextOption option = doc->defaultTextOption();
    const bool anywhere = option.wrapMode() == QTextOption::WrapAnywhere;
    // The comparison of modes comes first, so the changed text is examined only while there is
    // still something to switch.
    if ((anywhere && wordWrapMode() == QTextOption::WrapAnywhere) || !linewrap::changeMakesLongRun(*doc, from, added))
        return;
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Another editor of the document may have set it to its own mode meanwhile.
    if (!anywhere && doc->defaultTextOption().wrapMode() != QTextOption::WrapAnywhere) {
        // Only the wrap mode is changed in this copy; the document's other text options go back as
        // they were read.
        option.setWrapMode(QTextOption::WrapAnywhere);
        doc->setDefaultTextOption(option);
    }
}

// Adds RTF beside the formats Qt provides, so programs that read RTF receive formatted text. The
// selection goes through a temporary document because rtf::write() takes a document, not a
// fragment. The caller owns the result, as with the base method.
QMimeData *TNoteEditor::createMimeDataFromSelection() const
{
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    QTextDocument part;
    QTextCursor(&part).insertFragment(textCursor().selection());
    data->setData(RtfMime, rtf::write(part));
    return data;
}

// Qt asks this before it accepts a drag and when it tells whether pasting is possible. Without the
// RTF test a source that offers RTF alone would be turned away before insertFromMimeData() could
// read it.
bool TNoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(RtfMime) || QTextEdit::canInsertFromMimeData(source);
}

// Chooses one form of the data. HTML is left to Qt, RTF is read when there is no HTML, and a
// picture is taken only when it comes without HTML and text. Content copied from this editor
// carries HTML as well as RTF, so it takes Qt's way.
void TNoteEditor::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasHtml() && source->hasFormat(RtfMime)) {
        QTextDocument part;
        rtf::read(source->data(RtfMime), part);
        if (!stopRequested()) // else cut short: the program ends without it
            textCursor().insertFragment(QTextDocumentFragment(&part));
        return;
    }
    if (source->hasImage() && !source->hasHtml() && !source->hasText()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // The clipboard delivers a decoded picture, not a file, so it is encoded as PNG to have
        // bytes from which to make the name.
        const QString name = notebody::imageName(notebody::pngBytes(image), "image/png");
        // The resource is registered before the insertion, so the name can already be resolved
        // when the picture is laid out.
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        textCursor().insertImage(name);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

// Tab and Shift+Tab go from cell to cell inside a table, as in word processors; elsewhere Tab
// types a tab.
void TNoteEditor::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier tells only where the key sits. Left in, it would make the exact
    // comparisons with NoModifier and ShiftModifier below fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool tab = event->key() == Qt::Key_Tab && mods == Qt::NoModifier;
    // Shift+Tab usually arrives as Key_Backtab with Shift still set, but Key_Tab with Shift is
    // accepted too. Combinations with Ctrl, Alt or Meta are not taken, so Ctrl+Shift+Tab goes on
    // to Qt.
    const bool backtab = (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && mods == Qt::ShiftModifier))
                         && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // cellAfterTab() can change the document, since Tab in the last cell adds a row, so the
    // read-only test has to come before the call.
    if ((tab || backtab) && !isReadOnly()) {
        const QTextCursor to = tables::cellAfterTab(textCursor(), backtab);
        if (!to.isNull()) {
            setTextCursor(to);
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// The target is looked up before the base class handles the release, and followed after it. onJump
// can open a message box, so Qt's own handling of the click should be over by then. Without an
// onJump handler Ctrl+click does no more than Qt makes of it.
void TNoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    const QString target = anchorAt(event->position().toPoint());
    QTextEdit::mouseReleaseEvent(event);
    if (!target.isEmpty() && (event->modifiers() & Qt::ControlModifier) && onJump)
        onJump(target);
}

void TNoteEditor::paintEvent(QPaintEvent *event)
{
    // Qt paints first, so the outlines lie on top of the text and the cell backgrounds.
    QTextEdit::paintEvent(event);
    if (!showGridLines)
        return;
    // Tables without borders get dotted cell outlines on screen only.
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    // The layout gives rectangles in document coordinates; shifting the painter by the scroll
    // offsets brings them to the viewport.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        QTextTable *table = c.currentTable();
        if (!table || table->format().border() > 0)
            continue;
        const QTextTableCell cell = table->cellAt(c);
        // A cell with several paragraphs is drawn once, when the loop reaches its first block. The
        // inner loop then unites the rectangles of the cell's blocks, so a cell of three
        // paragraphs gets one outline and not three.
        if (cell.firstCursorPosition().block() != b)
            continue;
        QRectF r;
        for (QTextBlock in = b; in.isValid() && in.position() <= cell.lastPosition(); in = in.next())
            r |= layout->blockBoundingRect(in);
        // An empty cell may have next to no width; at least 8 units keep its outline visible.
        r.setWidth(qMax(r.width(), 8.0));
        painter.drawRect(r.adjusted(-2, -1, 2, 1));
    }
}

// ---------------------------------------------------------------- the panel

TNoteEditorPanel::TNoteEditorPanel(QWidget *parent) : QWidget(parent)
{
    beep = [] { QApplication::beep(); };

    DBRichViewEdit = new TNoteEditor(this);
    DBRichViewEdit->setObjectName(QStringLiteral("DBRichViewEdit"));
    DBRichViewEdit->onJump = [this](const QString &t) { jump(t); };
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(10);
    // Text without a font of its own is shown in this one. The style boxes fall back to it, and
    // openFile() and insertFile() give it to the documents they read into.
    DBRichViewEdit->document()->setDefaultFont(font);

    // The order counts: the toolbars and the popup menu fetch their commands by name, so the
    // actions must exist first, and the Find action has to be there before its shortcut context is
    // set.
    buildActions();
    buildToolbars();
    buildPopupMenu();
    // Find searches the note only from inside the editor; elsewhere Ctrl+F is the window's.
    action(QStringLiteral("rvActionFind"))->setShortcutContext(Qt::WidgetShortcut);
    DBRichViewEdit->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(MainToolbar);
    layout->addWidget(SecondToolbar);
    layout->addWidget(DBRichViewEdit, 1);

    // Connected after the building, because these handlers reach the style boxes and the actions.
    connect(DBRichViewEdit, &QTextEdit::currentCharFormatChanged, this,
            [this] { DBRichViewEditCurTextStyleChanged(); });
    connect(DBRichViewEdit, &QTextEdit::cursorPositionChanged, this, [this] {
        endLinkInEmptyParagraph();
        updateActions();
    });
    // Typing puts the row into editing: the first place a keystroke reaches storage.
    connectGuarded(DBRichViewEdit->document(), &QTextDocument::contentsChanged, this, &TNoteEditorPanel::documentChanged);
    connect(DBRichViewEdit, &QTextEdit::undoAvailable, this, [this] { updateActions(); });
    connect(DBRichViewEdit, &QTextEdit::redoAvailable, this, [this] { updateActions(); });
    DBRichViewEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBRichViewEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopupMenuPopup();
        PopupMenu->popup(DBRichViewEdit->viewport()->mapToGlobal(p));
    });
    // The signals report changes, so the first state of the boxes and the commands is filled in by
    // hand.
    DBRichViewEditCurTextStyleChanged();
    setAvailable(false); // until its page shows a row
}

// The table may be gone already: its subscription, if any, finds this panel gone (QPointer).
TNoteEditorPanel::~TNoteEditorPanel() = default;

// Moves the afterPost subscription from the old table to the new one; null just detaches the
// panel. The old table must still exist here, because the hook is removed from it. A flush that
// was waiting for the old table's post is forgotten, or the new table's next post would be taken
// for it.
void TNoteEditorPanel::setTable(engine::Table *table)
{
    if (m_table && m_postHook)
        m_table->afterPost.remove(m_postHook);
    m_postHook = 0;
    m_table = table;
    m_flushWaitsForPost = false;
    if (!table)
        return;
    // The post that carries a flushed body: once it is committed, the body is stored.
    m_postHook = table->afterPost.add([panel = QPointer<TNoteEditorPanel>(this)](engine::Table &t) {
        if (!panel || !panel->m_flushWaitsForPost)
            return;
        // One flush is answered by one post: later posts of the table do nothing here until
        // flushToRow() runs again.
        panel->m_flushWaitsForPost = false;
        // The revision is captured with the post and compared at the commit. If the body was
        // flushed at revision 7 and the user has typed up to 9 since, the numbers differ and the
        // document stays modified, so the newer text still counts as pending.
        t.connection().whenCommitted([panel, revision = panel->m_flushedRevision] {
            if (panel && panel->m_revision == revision)
                panel->DBRichViewEdit->document()->setModified(false);
        });
    });
}

// The modified flag alone is not enough: without an attached panel and an open table there is no
// row to which the change could be written, so it is not reported.
bool TNoteEditorPanel::hasPendingEdits() const
{
    return m_available && m_attached && m_table && m_table->isOpen() && DBRichViewEdit->document()->isModified();
}

// Locks or opens the editor, the style boxes and, through updateActions(), the commands together.
// flushToRow() and documentChanged() test the same flag, so neither touches the row while the page
// is unavailable.
void TNoteEditorPanel::setAvailable(bool available)
{
    m_available = available;
    DBRichViewEdit->setReadOnly(!available); // no typing, paste or drop either
    cmbFont->setEnabled(available);
    cmbFontSize->setEnabled(available);
    updateActions();
}

// Creates a command and enters it in two maps. m_actions finds it by name for the toolbars, the
// menu and updateActions(). m_shortcuts remembers its key, because setShortcutsActive() may take
// the key off the action and must be able to put it back.
QAction *TNoteEditorPanel::makeAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                                std::function<void()> run, bool checkable)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setCheckable(checkable);
    // A copy, since remove() works in place and the caption keeps its marks: "&Open..." gives the
    // tool tip "Open".
    QString hint = caption;
    a->setToolTip(hint.remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    // A command reached while the page is not shown (a locked item, no page) does nothing.
    connectGuarded(a, &QAction::triggered, this, [this, run = std::move(run)] {
        if (m_available)
            run();
    });
    m_actions.insert(a->objectName(), a);
    if (!shortcut.isEmpty())
        m_shortcuts.insert(a, shortcut);
    addAction(a); // shortcuts work while the page is shown
    return a;
}

// The names given here are the ones used in buildToolbars(), buildPopupMenu() and updateActions(),
// so a renamed command must be renamed there too. Qt flips a checkable action before it emits
// triggered, so the handlers read isChecked() as the state wanted: Bold chosen on plain text
// arrives checked and sets the bold weight.
void TNoteEditorPanel::buildActions()
{
    QTextEdit *e = DBRichViewEdit;
    makeAction("OpenAction", QStringLiteral("&Open..."), {}, [this] { OpenActionExecute(); });
    makeAction("SaveAction", QStringLiteral("&Save..."), {}, [this] { SaveActionExecute(); });
    makeAction("rvActionPrint", QStringLiteral("&Print..."), QKeySequence(QStringLiteral("Ctrl+P")), [this] { print(); });
    makeAction("rvActionPrintPreview", QStringLiteral("P&rint Preview..."), {}, [this] { printPreview(); });
    makeAction("rvActionCut", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), [e] { e->cut(); });
    makeAction("rvActionCopy", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [e] { e->copy(); });
    makeAction("rvActionPaste", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [e] { e->paste(); });
    makeAction("rvActionPasteSpecial", QStringLiteral("Paste &Special..."), {}, [this] { pasteSpecial(); });
    makeAction("rvActionUndo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [e] { e->undo(); });
    makeAction("rvActionRedo", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), [e] { e->redo(); });
    makeAction("rvActionFind", QStringLiteral("&Find..."), QKeySequence(QStringLiteral("Ctrl+F")), [this] { findDialog(false); });
    makeAction("rvActionFindNext", QStringLiteral("Find &Next"), QKeySequence(QStringLiteral("F3")), [this] { findNext(); });
    makeAction("rvActionReplace", QStringLiteral("&Replace..."), QKeySequence(QStringLiteral("Ctrl+H")), [this] { findDialog(true); });
    makeAction("rvActionSelectAll", QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")), [e] { e->selectAll(); });
    makeAction("WordWebAction", QStringLiteral("&WordWeb..."), QKeySequence(QStringLiteral("Ctrl+F11")), [this] { WordWebActionExecute(); });

    makeAction("rvActionFonts", QStringLiteral("&Font..."), {}, [this] { fontDialog(); });
    makeAction("rvActionFontBold", QStringLiteral("&Bold"), QKeySequence(QStringLiteral("Ctrl+B")), [this] {
        QTextCharFormat f; f.setFontWeight(action(QStringLiteral("rvActionFontBold"))->isChecked() ? QFont::Bold : QFont::Normal); mergeCharFormat(f); }, true);
    makeAction("rvActionFontItalic", QStringLiteral("&Italic"), QKeySequence(QStringLiteral("Ctrl+I")), [this] {
        QTextCharFormat f; f.setFontItalic(action(QStringLiteral("rvActionFontItalic"))->isChecked()); mergeCharFormat(f); }, true);
    makeAction("rvActionFontUnderline", QStringLiteral("&Underline"), QKeySequence(QStringLiteral("Ctrl+U")), [this] {
        QTextCharFormat f; f.setFontUnderline(action(QStringLiteral("rvActionFontUnderline"))->isChecked()); mergeCharFormat(f); }, true);
    makeAction("rvActionFontStrikeout", QStringLiteral("&Strikeout"), {}, [this] {
        QTextCharFormat f; f.setFontStrikeOut(action(QStringLiteral("rvActionFontStrikeout"))->isChecked()); mergeCharFormat(f); }, true);
    makeAction("rvActionFontAllCaps", QStringLiteral("&All Capitals"), {}, [this] {
        QTextCharFormat f; f.setFontCapitalization(action(QStringLiteral("rvActionFontAllCaps"))->isChecked() ? QFont::AllUppercase : QFont::MixedCase); mergeCharFormat(f); }, true);
    makeAction("rvActionFontOverline", QStringLiteral("&Overline"), {}, [this] {
        QTextCharFormat f; f.setFontOverline(action(QStringLiteral("rvActionFontOverline"))->isChecked()); mergeCharFormat(f); }, true);
    // A factor of 1.1 either way, which changeFontSize() rounds to half points: from 10 points the
    // text grows to 11, or shrinks to 9.09 and so to 9.
    makeAction("rvActionFontShrink", QStringLiteral("&Shrink Font"), {}, [this] { changeFontSize([](qreal s) { return s / 1.1; }); });
    makeAction("rvActionFontGrow", QStringLiteral("&Grow Font"), {}, [this] { changeFontSize([](qreal s) { return s * 1.1; }); });
    makeAction("rvActionFontShrinkOnePoint", QStringLiteral("&Shrink Font By One Point"), {}, [this] { changeFontSize([](qreal s) { return s - 1; }); });
    makeAction("rvActionFontGrowOnePoint", QStringLiteral("&Grow Font By One Point"), {}, [this] { changeFontSize([](qreal s) { return s + 1; }); });
    makeAction("rvActionFontColor", QStringLiteral("Text &Color..."), {}, [this] {
        QColor c = DBRichViewEdit->currentCharFormat().foreground().color();
        if (chooseColor(c, QStringLiteral("Text Color"))) { QTextCharFormat f; f.setForeground(c); mergeCharFormat(f); } });
    makeAction("rvActionFontBackColor", QStringLiteral("Text &Background Color..."), {}, [this] {
        QColor c = DBRichViewEdit->currentCharFormat().background().color();
        if (chooseColor(c, QStringLiteral("Text Background Color"))) { QTextCharFormat f; f.setBackground(c); mergeCharFormat(f); } });

    makeAction("rvActionParagraph", QStringLiteral("&Paragraph..."), {}, [this] { paragraphDialog(); });
    makeAction("rvActionParaBorder", QStringLiteral("Paragraph &Borders and Background..."), {}, [this] { paragraphDialog(); });
    // AlignAbsolute keeps left on the left in right-to-left paragraphs, where Qt would otherwise
    // mirror it; Align Right needs it for the same reason.
    makeAction("rvActionAlignLeft", QStringLiteral("Align &Left"), QKeySequence(QStringLiteral("Ctrl+L")), [this] { setBlockAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }, true);
    makeAction("rvActionAlignCenter", QStringLiteral("Align &Center"), QKeySequence(QStringLiteral("Ctrl+E")), [this] { setBlockAlignment(Qt::AlignHCenter); }, true);
    makeAction("rvActionAlignRight", QStringLiteral("Align &Right"), QKeySequence(QStringLiteral("Ctrl+R")), [this] { setBlockAlignment(Qt::AlignRight | Qt::AlignAbsolute); }, true);
    makeAction("rvActionAlignJustify", QStringLiteral("&Justify"), QKeySequence(QStringLiteral("Ctrl+J")), [this] { setBlockAlignment(Qt::AlignJustify); }, true);
    makeAction("rvActionBullets", QStringLiteral("&Bullets"), {}, [this] {
        // The click has already flipped the check mark, so updateActions() sets it again from the
        // list the paragraph is now in. It also clears the mark of the other list command.
        paragraphs::toggleList(DBRichViewEdit->textCursor(), QTextListFormat::ListDisc); updateActions(); }, true);
    makeAction("rvActionNumbering", QStringLiteral("&Numbering"), {}, [this] {
        paragraphs::toggleList(DBRichViewEdit->textCursor(), QTextListFormat::ListDecimal); updateActions(); }, true);
    makeAction("rvActionParaList", QStringLiteral("&Bullets and Numbering..."), {}, [this] { listDialog(); });
    makeAction("rvActionWordWrap", QStringLiteral("&Word wrap"), {}, [this] {
        // The check mark and the block property are opposites: a checked command means that lines
        // may break.
        QTextBlockFormat f; f.setNonBreakableLines(!action(QStringLiteral("rvActionWordWrap"))->isChecked());
        DBRichViewEdit->textCursor().mergeBlockFormat(f); }, true);
    makeAction("rvActionIndentDec", QStringLiteral("Decrease Indent"), {}, [e] { paragraphs::changeIndent(e->textCursor(), -paragraphs::IndentStep); });
    makeAction("rvActionIndentInc", QStringLiteral("Increase Indent"), {}, [e] { paragraphs::changeIndent(e->textCursor(), paragraphs::IndentStep); });
    makeAction("rvActionLineSpacing100", QStringLiteral("&Single Line Spacing"), {}, [this] { setLineSpacing(100); }, true);
    makeAction("rvActionLineSpacing150", QStringLiteral("1.5 &Line Spacing"), {}, [this] { setLineSpacing(150); }, true);
    makeAction("rvActionLineSpacing200", QStringLiteral("&Double Line Spacing"), {}, [this] { setLineSpacing(200); }, true);
    makeAction("rvActionParaColor", QStringLiteral("Paragraph &Background Color..."), {}, [this] {
        QColor c = DBRichViewEdit->textCursor().blockFormat().background().color();
        if (chooseColor(c, QStringLiteral("Paragraph Background Color"))) { QTextBlockFormat f; f.setBackground(c); DBRichViewEdit->textCursor().mergeBlockFormat(f); } });

    makeAction("rvActionBackground", QStringLiteral("&Background..."), {}, [this] { rvActionBackgroundExecute(); });
    makeAction("rvActionColor", QStringLiteral("Background &Color..."), {}, [this] {
        // The page's colour is the background of the document's root frame. With no brush set its
        // colour would read as black, so the dialog starts from white in that case.
        QTextFrameFormat root = DBRichViewEdit->document()->rootFrame()->frameFormat();
        QColor c = root.background().style() == Qt::NoBrush ? QColor(Qt::white) : root.background().color();
        if (chooseColor(c, QStringLiteral("Background Color"))) {
            root.setBackground(c);
            DBRichViewEdit->document()->rootFrame()->setFrameFormat(root);
        } });
    makeAction("rvActionFillColor", QStringLiteral("&Fill Color..."), {}, [this] {
        QTextCursor cur = DBRichViewEdit->textCursor();
        // In a table the colour goes to the cells the command works on; elsewhere it goes to the
        // paragraphs of the selection.
        if (QTextTable *t = cur.currentTable()) {
            QColor c = t->cellAt(cur).format().background().color();
            if (chooseColor(c, QStringLiteral("Fill Color")))
                tables::setCellBackground(cur, c);
            return;
        }
        QColor c = cur.blockFormat().background().color();
        if (chooseColor(c, QStringLiteral("Fill Color"))) { QTextBlockFormat f; f.setBackground(c); cur.mergeBlockFormat(f); } });
    makeAction("rvActionItemProperties", QStringLiteral("Object &Properties..."), {}, [this] { objectProperties(); });

    makeAction("rvActionInsertHLine", QStringLiteral("&Horizontal Line"), QKeySequence(QStringLiteral("Ctrl+Alt+L")), [this] { insertHorizontalLine(); });
    makeAction("rvActionInsertPageBreak", QStringLiteral("&Insert Page Break"), {}, [this] {
        QTextCursor c = DBRichViewEdit->textCursor();
        // The new paragraph starts from the caret's paragraph format, so alignment and indents
        // carry on after the break.
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
        DBRichViewEdit->setTextCursor(c); });
    makeAction("rvActionInsertSymbol", QStringLiteral("&Symbol..."), QKeySequence(QStringLiteral("Ctrl+Alt+S")), [this] { insertSymbol(); });
    makeAction("rvActionInsertPicture", QStringLiteral("&Picture..."), QKeySequence(QStringLiteral("Ctrl+Alt+P")), [this] { insertPicture(); });
    makeAction("rvActionInsertFile", QStringLiteral("&File..."), {}, [this] { insertFile(); });
    makeAction("rvActionInsertHyperlink", QStringLiteral("Hypertext &Link"), QKeySequence(QStringLiteral("Ctrl+Alt+H")), [this] { insertHyperlink(); });
    makeAction("InsertDateAction", QStringLiteral("Date"), QKeySequence(QStringLiteral("Ctrl+Alt+D")), [this] {
        DBRichViewEdit->textCursor().insertText(styleboxes::dateText(Clock::current().now())); });
    makeAction("InsertTimeAction", QStringLiteral("Time"), QKeySequence(QStringLiteral("Ctrl+Alt+T")), [this] {
        DBRichViewEdit->textCursor().insertText(styleboxes::timeText(Clock::current().now())); });

    makeAction("rvActionInsertTable", QStringLiteral("&Insert Table..."), {}, [this] { insertTable(); });
    // The table commands work on the editor's cursor; the Select commands move it.
    using tables::Place;
    using Change = std::function<void(const QTextCursor &)>;
    using Select = QTextCursor (*)(const QTextCursor &);
    // The cursor is fetched when the command runs, not when it is made. The bool that functions
    // such as tables::deleteColumns return is dropped by the void signature, so outside a table
    // such a command does nothing and reports nothing.
    const auto change = [this](const char *name, const char *caption, Change run) {
        makeAction(name, QLatin1String(caption), {}, [this, run = std::move(run)] { run(DBRichViewEdit->textCursor()); });
    };
    // A Select function hands back a cursor without moving the editor's, so the editor must be
    // given it. A null cursor, the answer outside a table, leaves the selection alone.
    const auto select = [this](const char *name, const char *caption, Select run) {
        makeAction(name, QLatin1String(caption), {}, [this, run] {
            if (const QTextCursor s = run(DBRichViewEdit->textCursor()); !s.isNull())
                DBRichViewEdit->setTextCursor(s);
        });
    };
    // align and borders fix the setting and leave the cursor open, which gives the shape change()
    // takes. An empty optional stands for the default alignment.
    const auto align = [](std::optional<QTextCharFormat::VerticalAlignment> a) {
        return [a](const QTextCursor &c) { tables::setVerticalAlignment(c, a); };
    };
    const auto borders = [](unsigned sides) { return [sides](const QTextCursor &c) { tables::setCellBorders(c, sides); }; };
    change("rvActionTableInsertColLeft", "Insert Column &Left", [](const QTextCursor &c) { tables::insertColumn(c, Place::Before); });
    change("rvActionTableInsertColRight", "Insert Column &Right", [](const QTextCursor &c) { tables::insertColumn(c, Place::After); });
    change("rvActionTableInsertRowsAbove", "Insert Row &Above", [](const QTextCursor &c) { tables::insertRow(c, Place::Before); });
    change("rvActionTableInsertRowsBelow", "Insert Row &Below", [](const QTextCursor &c) { tables::insertRow(c, Place::After); });
    change("rvActionTableDeleteCols", "Delete &Columns", tables::deleteColumns);
    change("rvActionTableDeleteRows", "Delete R&ows", tables::deleteRows);
    change("rvActionTableDeleteTable", "&Delete Table", tables::deleteTable);
    select("rvActionTableSelectTable", "Select &Table", tables::selectTable);
    select("rvActionTableSelectCols", "Select &Columns", tables::selectColumns);
    select("rvActionTableSelectRows", "Select &Rows", tables::selectRows);
    select("rvActionTableSelectCell", "Select C&ell", tables::selectCell);
    change("rvActionTableMergeCells", "&Merge Cells", tables::mergeCells);
    makeAction("rvActionTableSplitCells", QStringLiteral("&Split Cells..."), {}, [this] { splitCells(); });
    change("rvActionTableCellVAlignTop", "Align Cell To The &Top", align(QTextCharFormat::AlignTop));
    change("rvActionTableCellVAlignMiddle", "Align Cell To The &Middle", align(QTextCharFormat::AlignMiddle));
    change("rvActionTableCellVAlignBottom", "Align Cell To The &Bottom", align(QTextCharFormat::AlignBottom));
    change("rvActionTableCellVAlignDefault", "&Default Cell Vertical Alignment", align(std::nullopt));
    change("rvActionTableCellLeftBorder", "&Left Border", borders(tables::LeftBorder));
    change("rvActionTableCellTopBorder", "&Top Border", borders(tables::TopBorder));
    change("rvActionTableCellRightBorder", "&Right Border", borders(tables::RightBorder));
    change("rvActionTableCellBottomBorder", "&Bottom Border", borders(tables::BottomBorder));
    change("rvActionTableCellAllBorders", "&All Borders", borders(tables::AllBorders));
    change("rvActionTableCellNoBorders", "&No Borders", borders(tables::NoBorders));
    makeAction("rvActionTableProperties", QStringLiteral("Table &Properties..."), {}, [this] { tableProperties(); });
    // Carries the rvActionTable prefix but needs no table, so updateActions() makes an exception
    // for it. The viewport is updated by hand because no change of the document would cause a
    // repaint.
    makeAction("rvActionTableGrid", QStringLiteral("&Show Grid Lines"), {}, [this] {
        DBRichViewEdit->showGridLines = action(QStringLiteral("rvActionTableGrid"))->isChecked();
        DBRichViewEdit->viewport()->update(); }, true);
}

void TNoteEditorPanel::buildToolbars()
{
    auto add = [this](QToolBar *bar, const char *name) { bar->addAction(action(QLatin1String(name))); };
    MainToolbar = new QToolBar(this);
    MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    // The list gives the order on the bar, and "|" stands for a separator. The second toolbar and
    // the popup menu use the same notation.
    for (const char *n : {"OpenAction", "SaveAction", "|", "rvActionPrint", "rvActionPrintPreview", "|",
                          "rvActionCut", "rvActionCopy", "rvActionPaste", "|", "rvActionUndo", "rvActionRedo", "|",
                          "rvActionFind", "rvActionReplace", "|", "rvActionInsertPicture", "rvActionInsertTable",
                          "rvActionInsertHyperlink", "|", "rvActionTableInsertColLeft", "rvActionTableInsertColRight",
                          "rvActionTableInsertRowsAbove", "rvActionTableInsertRowsBelow", "|",
                          "rvActionTableCellLeftBorder", "rvActionTableCellRightBorder", "rvActionTableCellTopBorder",
                          "rvActionTableCellBottomBorder", "rvActionTableCellAllBorders", "rvActionTableCellNoBorders"})
        n[0] == '|' ? (void)MainToolbar->addSeparator() : add(MainToolbar, n);

    SecondToolbar = new QToolBar(this);
    SecondToolbar->setObjectName(QStringLiteral("SecondToolbar"));
    cmbFont = new QComboBox(SecondToolbar);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    cmbFont->setEditable(true);
    // Typed text does not become an entry, so the list stays the set of installed families against
    // which cmbFontClick() matches.
    cmbFont->setInsertPolicy(QComboBox::NoInsert);
    cmbFont->setFixedWidth(164);
    cmbFont->addItems(QFontDatabase::families());
    cmbFontSize = new QComboBox(SecondToolbar);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
    cmbFontSize->setFixedWidth(44);
    cmbFontSize->addItems(styleboxes::fontSizes());
    // activated covers a choice from the list and Enter on an exact entry. The returnPressed
    // handler below takes the other texts, and its findText() test keeps one Enter from applying
    // an exact entry twice.
    connectGuarded(cmbFont, &QComboBox::activated, this, &TNoteEditorPanel::cmbFontClick);
    connectGuarded(cmbFont->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (cmbFont->findText(cmbFont->currentText()) < 0)
            cmbFontClick(); // the box activates only exact entries; the handler also matches case
    });
    connectGuarded(cmbFontSize, &QComboBox::activated, this, &TNoteEditorPanel::cmbFontSizeClick);
    // A size that is not in the list can be typed as well; cmbFontSizeClick() judges it with
    // parseSize().
    connectGuarded(cmbFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (cmbFontSize->findText(cmbFontSize->currentText()) < 0)
            cmbFontSizeClick();
    });
    SecondToolbar->addWidget(cmbFont);
    SecondToolbar->addWidget(cmbFontSize);
    for (const char *n : {"|", "rvActionFontBold", "rvActionFontItalic", "rvActionFontUnderline", "|",
                          "rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionAlignJustify", "|",
                          "rvActionBullets", "rvActionNumbering", "rvActionIndentDec", "rvActionIndentInc", "|",
                          "rvActionFontBackColor", "rvActionFontColor", "rvActionParaColor", "|",
                          "rvActionFontGrowOnePoint", "rvActionFontShrinkOnePoint", "|", "rvActionSelectAll"})
        n[0] == '|' ? (void)SecondToolbar->addSeparator() : add(SecondToolbar, n);
    for (QToolBar *bar : {MainToolbar, SecondToolbar}) {
        toolicons::decorate(bar);
        bar->setIconSize(QSize(16, 16));
    }
}

// The two separators and the Table submenu are kept in members because their visibility changes
// later, in hidePopupTableCommands() and PopupMenuPopup().
void TNoteEditorPanel::buildPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto add = [this](QMenu *m, const char *n) { n[0] == '|' ? (void)m->addSeparator() : m->addAction(action(QLatin1String(n))); };
    for (const char *n : {"rvActionCut", "rvActionCopy", "rvActionPaste", "|", "rvActionFonts", "rvActionParagraph", "rvActionParaList"})
        add(PopupMenu, n);
    m_popupTableSeparator = PopupMenu->addSeparator();
    QMenu *table = PopupMenu->addMenu(QStringLiteral("Table"));
    table->setObjectName(QStringLiteral("PopupTableMenu"));
    PopupTableMenu = table;
    for (const char *n : {"rvActionTableInsertColLeft", "rvActionTableInsertColRight", "|", "rvActionTableInsertRowsAbove",
                          "rvActionTableInsertRowsBelow", "|", "rvActionTableDeleteCols", "rvActionTableDeleteRows", "|",
                          "rvActionTableMergeCells", "rvActionTableSplitCells", "|", "rvActionTableProperties"})
        add(table, n);
    PopupPropertiesSeparator = PopupMenu->addSeparator();
    add(PopupMenu, "rvActionItemProperties");
    PopupMenu->addSeparator();
    add(PopupMenu, "rvActionInsertHyperlink");
}

// Loading is not undoable: the undo history starts empty, and the Undo and Redo commands say so
// (the editor reports only changes of availability, so a fresh page would show them enabled).
void TNoteEditorPanel::loadFromTable()
{
    // With no table, a closed one or one at its end there is no row: the id becomes -1, which
    // makes shownRow() return null, and the page is empty. A row with a null Memo shows an empty
    // page too but keeps its id, so text typed there can be stored.
    const bool onRow = m_table && m_table->isOpen() && !m_table->eof();
    m_rowId = onRow ? m_table->integer(QStringLiteral("ID")) : -1;
    loadBody(onRow && !m_table->isNull(QStringLiteral("Memo")) ? m_table->blob(QStringLiteral("Memo")) : QByteArray());
}

// Returns the table standing on the row whose note the page shows, or null. The table may have
// moved since the load, and then locate() takes it back, so a call can move the table. It does not
// do so while another row is being edited: with note 7 on the page and row 9 in editing the answer
// is null, and with row 9 merely current locate(7) decides.
engine::Table *TNoteEditorPanel::shownRow() const
{
    if (!m_attached || !m_table || !m_table->isOpen() || m_table->eof() || m_rowId < 0)
        return nullptr;
    if (m_table->integer(QStringLiteral("ID")) != m_rowId && (m_table->isEditing() || !m_table->locate(m_rowId)))
        return nullptr;
    return m_table;
}

void TNoteEditorPanel::loadBody(const QByteArray &body)
{
    QTextDocument *doc = DBRichViewEdit->document();
    // While this is set documentChanged() does not put the row into editing, since the load itself
    // changes the document.
    m_loading = true;
    // Switching undo off empties the history and keeps the load out of it, so Undo cannot bring
    // the previous row's text into this one.
    doc->setUndoRedoEnabled(false);
    // Loaded wrapping anywhere, then wrapped as the text allows: a long unbroken line would
    // take long to lay out for word wrap (linewrap.h).
    DBRichViewEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    // Given up when the program is asked to end meanwhile: the page shows no row then, so
    // nothing of the note is written back, and the event loop ends the program next.
    if (!notebody::load(body, *doc))
        m_rowId = -1;
    DBRichViewEdit->setWordWrapMode(linewrap::wrapModeFor(*doc));
    doc->setUndoRedoEnabled(true);
    // Loading can leave the flag set, and then hasPendingEdits() would report an edit that nobody
    // made.
    doc->setModified(false);
    m_loading = false;
    updateActions();
}

// Puts the body into the row but does not post it; that is left to whoever posts the table, or to
// storeRowNow(). An unmodified document is skipped, so merely looking at a note writes nothing.
void TNoteEditorPanel::flushToRow()
{
    QTextDocument *doc = DBRichViewEdit->document();
    if (!m_available || !doc->isModified())
        return;
    engine::Table *t = shownRow();
    if (!t)
        return;
    // documentChanged() has normally done this already, but it passes over changes made while the
    // page is not visible.
    if (!t->isEditing())
        t->edit();
    t->setBlob(QStringLiteral("Memo"), notebody::store(*doc));
    // Still modified: a post that fails, or a commit that fails, keeps it pending.
    m_flushedRevision = m_revision;
    // Tells the afterPost hook that the next post carries this body; other posts of the same table
    // must not clear the modified flag.
    m_flushWaitsForPost = true;
}

// Inside the editor its own commands win over a window's command on the same key: the editor
// claims the key before any shortcut is looked up, then runs its command.
bool TNoteEditorPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBRichViewEdit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // ownShortcut() returns enabled commands only, so the key of a disabled one goes on to the
        // editor or the window.
        if (QAction *a = ownShortcut(*key)) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // looking up a shortcut. That KeyPress passes through here as well and triggers the
            // command, so it runs once for each press.
            if (event->type() == QEvent::ShortcutOverride)
                key->accept();
            else
                a->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAction *TNoteEditorPanel::ownShortcut(const QKeyEvent &key) const
{
    // Looks in m_shortcuts and not at the actions themselves, whose shortcuts are empty once
    // keepShortcutsInEditor() has been called.
    if (!m_shortcutsActive)
        return nullptr;
    // The keypad modifier is removed here too, because the stored sequences do not contain it and
    // the comparison is exact.
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        if (it.value() == pressed && it.key()->isEnabled())
            return it.key();
    return nullptr;
}

// Puts the remembered keys on the actions or takes them off. After keepShortcutsInEditor() the
// actions stay without keys even when active, and a key reaches its command through eventFilter(),
// that is, while the editor has the focus.
void TNoteEditorPanel::setShortcutsActive(bool active)
{
    m_shortcutsActive = active;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        it.key()->setShortcut(active && !m_shortcutsInEditor ? it.value() : QKeySequence());
}

void TNoteEditorPanel::keepShortcutsInEditor()
{
    m_shortcutsInEditor = true;
    // Called with the unchanged state so that the new rule takes effect at once: keys already on
    // the actions are removed.
    setShortcutsActive(m_shortcutsActive);
}

void TNoteEditorPanel::documentChanged()
{
    // Counted before the tests, so changes made by a load count too. If another row's note is
    // loaded between a flush and its commit, the revision has moved on, and the late commit does
    // not clear the flag of the new note.
    ++m_revision;
    // The first change puts the row into editing, so the workspace sees a pending edit.
    if (m_loading || !m_available || !isVisible() || !DBRichViewEdit->document()->isModified())
        return;
    if (engine::Table *t = shownRow(); t && !t->isEditing())
        t->edit();
}

// Flushes and posts in one go, for commands whose result should not wait for the table's next
// post. The modified flag is forced on because flushToRow() skips an unmodified document. Any
// editing state of the row ends here, including one that rvActionBackgroundExecute() began before
// its dialog was cancelled.
void TNoteEditorPanel::storeRowNow()
{
    engine::Table *t = shownRow();
    if (!t)
        return;
    DBRichViewEdit->document()->setModified(true);
    flushToRow();
    if (t->isEditing())
        t->post();
}

// ---------------------------------------------------------------- files

namespace {
// The prompts take the filters as one string, joined with ";;" as in Qt's own file dialog
// functions.
QString dialogFilter() { return notefiles::nameFilters().join(QStringLiteral(";;")); }
} // namespace

// The real dialogs are ours, so a change of file type can rewrite the name box; under scripted
// prompts the dialog is not shown and the file comes from the prompts' file answer.
bool chooseNoteFile(QWidget *parent, bool save, const QString &name, QString &path, int &type)
{
    QFileDialog dialog(parent, save ? QStringLiteral("Save") : QStringLiteral("Open"));
    dialog.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    // Qt's own dialog is required here, as a native one has no child widget whose text could be
    // rewritten.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not ask when an existing file is chosen for saving, so a true result says
    // nothing about whether the file exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(notefiles::nameFilters());
    dialog.selectFile(name);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        // The name is internal to Qt's dialog and not a promised interface, so a missing box is
        // allowed for: the file name then simply stays as it is.
        auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (box)
            box->setText(notefiles::typeSwitchName(box->text(), notefiles::typeOfFilter(filter)));
    });
    // Becomes true only if the prompts really run the callback, which tells an answer given in the
    // dialog from a scripted one.
    bool shown = false;
    const bool accepted = Prompts::current().runDialog(dialog.objectName(), [&] {
        shown = true;
        return dialog.exec() == QDialog::Accepted;
    });
    if (!accepted)
        return false;
    if (shown) {
        // value(0) gives an empty string when nothing is selected, and the last line then reports
        // that as not chosen.
        path = dialog.selectedFiles().value(0);
        type = notefiles::typeOfFilter(dialog.selectedNameFilter());
    } else {
        path = save ? Prompts::current().saveFileName(dialog.windowTitle(), name, dialogFilter())
                    : Prompts::current().openFileName(dialog.windowTitle(), name, dialogFilter());
        // A scripted answer names no type: the one its extension belongs to.
        const QString ext = notefiles::extensionOf(path);
        type = ext == QLatin1String(".rtf") ? notefiles::RtfType
               : ext == QLatin1String(".txt") ? notefiles::TextType
               : (ext == QLatin1String(".htm") || ext == QLatin1String(".html")) ? notefiles::WebType
                                                                                 : notefiles::AnyType;
    }
    // An empty name counts as cancelled, although `path` and `type` have been written by then.
    return !path.isEmpty();
}

void TNoteEditorPanel::OpenActionExecute()
{
    QString path;
    int type = 0;
    if (!chooseNoteFile(this, false, QString(), path, type))
        return;
    // The chosen type is not used for opening: the reader is given the path alone.
    openFile(path);
}

// Replaces the note by a file's content and stores the row at once. False, with the note as it
// was, when no row is shown, the file cannot be read or the program is asked to stop during the
// reading.
bool TNoteEditorPanel::openFile(const QString &path)
{
    if (!m_available || !shownRow())
        return false;
    // Read into a document of its own first: a file that cannot be read changes nothing.
    QTextDocument read;
    read.setDefaultFont(DBRichViewEdit->document()->defaultFont());
    try {
        notefiles::readFile(path, read);
    } catch (const Error &e) {
        Prompts::current().message(appTitle(), e.message(), MessageIcon::Error);
        return false;
    }
    if (stopRequested())
        return false; // the reading was cut short: the program ends with the note as it was
    fileOpened(path);
    // The mode is taken from the new text and set before that text goes in, so its first layout
    // already uses it. Set afterwards, a long unbroken line would first be laid out for word wrap.
    DBRichViewEdit->setWordWrapMode(linewrap::wrapModeFor(read));
    replaceContent(read);
    storeRowNow();
    return true;
}

// The whole content in one edit block, so one Undo brings the previous note back and Redo the
// file again (loading a body would clear the history).
void TNoteEditorPanel::replaceContent(const QTextDocument &from)
{
    QTextDocument *doc = DBRichViewEdit->document();
    // Pictures are resources of the document that read them; the names stay the same.
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant picture = from.resource(QTextDocument::ImageResource, name);
            if (picture.isValid())
                doc->addResource(QTextDocument::ImageResource, name, picture);
        }
    // The page's background picture is a property of the root frame and not a fragment of the
    // text, so the loop above does not meet it.
    const QTextFrameFormat page = from.rootFrame()->frameFormat();
    if (page.hasProperty(QTextFormat::BackgroundImageUrl)) {
        const QUrl name(page.stringProperty(QTextFormat::BackgroundImageUrl));
        const QVariant picture = from.resource(QTextDocument::ImageResource, name);
        if (picture.isValid())
            doc->addResource(QTextDocument::ImageResource, name, picture);
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.insertFragment(QTextDocumentFragment(&from));
    // The fragment brings the text, but not the root frame's own format, so page colour and
    // picture are set separately. Inside the edit block they are undone together with the text.
    doc->rootFrame()->setFrameFormat(page);
    c.endEditBlock();
    DBRichViewEdit->moveCursor(QTextCursor::Start);
}

// ---------------------------------------------------------------- style boxes

void TNoteEditorPanel::DBRichViewEditCurTextStyleChanged()
{
    // Filling the boxes must not pass for a choice by the user: cmbFontClick() and
    // cmbFontSizeClick() return at once while this is set.
    UpdatingStyleBoxes = true;
    const QTextCharFormat f = DBRichViewEdit->currentCharFormat();
    const QFont font = f.font().resolve(DBRichViewEdit->document()->defaultFont());
    // A format that names no family shows the document's default, which the constructor sets to
    // Verdana at 10 points; the size below falls back in the same way.
    cmbFont->setEditText(f.hasProperty(QTextFormat::FontFamilies) ? font.families().value(0, font.family()) : DBRichViewEdit->document()->defaultFont().family());
    const qreal size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : DBRichViewEdit->document()->defaultFont().pointSizeF();
    cmbFontSize->setEditText(styleboxes::sizeText(size));
    UpdatingStyleBoxes = false;
    updateActions();
}

void TNoteEditorPanel::cmbFontClick()
{
    if (UpdatingStyleBoxes)
        return;
    QStringList fonts;
    for (int i = 0; i < cmbFont->count(); ++i)
        fonts << cmbFont->itemText(i);
    const int at = styleboxes::matchFont(fonts, cmbFont->currentText());
    if (at < 0) {
        // Nothing is changed on an unknown name. The typed text stays in the box until the next
        // change of style fills it again.
        beep();
    } else {
        QTextCharFormat f;
        // Takes the entry from the list and not the typed text, so the format gets the family as
        // the system spells it.
        f.setFontFamilies({fonts.at(at)});
        mergeCharFormat(f);
    }
    DBRichViewEdit->setFocus();
}

void TNoteEditorPanel::cmbFontSizeClick()
{
    if (UpdatingStyleBoxes)
        return;
    const QString text = cmbFontSize->currentText();
    const std::optional<int> size = styleboxes::parseSize(text);
    // There are three outcomes. A text that is no size brings a message, and the focus is not
    // moved to the editor; a size of zero changes nothing; a positive one is applied. The last two
    // return the focus to the note.
    if (!size) {
        Prompts::current().message(appTitle(), styleboxes::sizeError(text), MessageIcon::Error);
        return;
    }
    if (*size > 0) {
        QTextCharFormat f;
        f.setFontPointSize(*size);
        mergeCharFormat(f);
    }
    DBRichViewEdit->setFocus();
}

// Sets check marks and enabled states from the caret's formats, the undo history and m_available.
// It runs on each move of the caret, so it must not change the document. setChecked() does not
// emit triggered, so marking a command here does not run it.
void TNoteEditorPanel::updateActions()
{
    const QTextCursor c = DBRichViewEdit->textCursor();
    const QTextCharFormat f = DBRichViewEdit->currentCharFormat();
    const QTextBlockFormat b = c.blockFormat();
    auto check = [this](const char *n, bool on) { action(QLatin1String(n))->setChecked(on); };
    // Weights above Bold, such as Black, also show as bold.
    check("rvActionFontBold", f.fontWeight() >= QFont::Bold);
    check("rvActionFontItalic", f.fontItalic());
    check("rvActionFontUnderline", f.fontUnderline());
    check("rvActionFontStrikeout", f.fontStrikeOut());
    check("rvActionFontOverline", f.fontOverline());
    check("rvActionFontAllCaps", f.fontCapitalization() == QFont::AllUppercase);
    // The mask drops AlignAbsolute and the vertical flags. Left is marked when none of the other
    // three applies, which covers a paragraph with no alignment set.
    const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
    check("rvActionAlignCenter", a & Qt::AlignHCenter);
    check("rvActionAlignRight", a & Qt::AlignRight);
    check("rvActionAlignJustify", a & Qt::AlignJustify);
    check("rvActionAlignLeft", !(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList *list = c.currentList();
    check("rvActionBullets", list && list->format().style() == QTextListFormat::ListDisc);
    check("rvActionNumbering", list && list->format().style() == QTextListFormat::ListDecimal);
    check("rvActionWordWrap", !b.nonBreakableLines());
    // Line heights of other kinds count as 100 percent. A proportional height such as 120 leaves
    // all three commands unmarked.
    const int spacing = b.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(b.lineHeight()) : 100;
    check("rvActionLineSpacing100", spacing == 100);
    check("rvActionLineSpacing150", spacing == 150);
    check("rvActionLineSpacing200", spacing == 200);
    const bool inTable = c.currentTable() != nullptr;
    const QTextDocument *doc = DBRichViewEdit->document();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        bool on = m_available;
        // The prefix picks out the table commands. Insert Table is named rvActionInsertTable, so
        // it does not match and stays enabled outside a table, where it is needed.
        if (it.key().startsWith(QLatin1String("rvActionTable")) && it.key() != QLatin1String("rvActionTableGrid"))
            on = on && inTable;
        else if (it.key() == QLatin1String("rvActionUndo"))
            on = on && doc->isUndoAvailable();
        else if (it.key() == QLatin1String("rvActionRedo"))
            on = on && doc->isRedoAvailable();
        it.value()->setEnabled(on);
    }
}

// Affects the popup menu alone; the table commands stay on the toolbar. Clearing m_popupTables
// also stops PopupMenuPopup() from offering Object Properties merely because the caret is in a
// table.
void TNoteEditorPanel::hidePopupTableCommands()
{
    m_popupTables = false;
    m_popupTableSeparator->setVisible(false);
    PopupTableMenu->menuAction()->setVisible(false);
}

void TNoteEditorPanel::PopupMenuPopup()
{
    const QTextCursor c = DBRichViewEdit->textCursor();
    // charFormat() describes the character before the cursor's position. A second cursor moved one
    // character on therefore sees a picture that stands just after the caret.
    QTextCursor ahead = c;
    ahead.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    // The cases are those objectProperties() can handle: a picture on either side of the caret, a
    // table and a horizontal line. For anything else the command and its separator are hidden.
    const bool object = c.charFormat().isImageFormat() || ahead.charFormat().isImageFormat() ||
                        (m_popupTables && c.currentTable()) ||
                        c.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    PopupPropertiesSeparator->setVisible(object);
    action(QStringLiteral("rvActionItemProperties"))->setVisible(object);
}

// ---------------------------------------------------------------- formatting

void TNoteEditorPanel::mergeCharFormat(const QTextCharFormat &format)
{
    QTextCursor c = DBRichViewEdit->textCursor();
    c.mergeCharFormat(format); // no selection: the typing style at the caret
    // `c` is a copy of the editor's cursor, so without a selection the typing style set on it
    // would be lost; this call gives it to the editor's own cursor.
    DBRichViewEdit->mergeCurrentCharFormat(format);
}

// The new size is worked out once, from the format at the caret, and applied to the whole
// selection, so text of mixed sizes comes out in one size.
void TNoteEditorPanel::changeFontSize(const std::function<qreal(qreal)> &size)
{
    const QTextCharFormat f = DBRichViewEdit->currentCharFormat();
    const qreal now = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                 : DBRichViewEdit->document()->defaultFont().pointSizeF();
    QTextCharFormat change;
    // Doubling, rounding and halving gives half points: 9.09 becomes 18.18, then 18, then 9. The
    // result is kept between 1 and 1638, so shrinking cannot reach zero.
    change.setFontPointSize(qBound<qreal>(1, std::round(size(now) * 2) / 2, 1638));
    mergeCharFormat(change);
}

void TNoteEditorPanel::setBlockAlignment(Qt::Alignment alignment)
{
    DBRichViewEdit->setAlignment(alignment);
    // The click flipped the action's mark by itself; a second click on Align Left would leave it
    // unmarked although the paragraph is still aligned left.
    updateActions();
}

void TNoteEditorPanel::setLineSpacing(int percent)
{
    QTextBlockFormat f;
    // Merged below as the only property set, so indents, alignment and colours of the selected
    // paragraphs stay as they are.
    f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    DBRichViewEdit->textCursor().mergeBlockFormat(f);
    updateActions();
}

// `color` serves as the starting colour and as the result; cancelling leaves it as it was. An
// invalid starting colour opens the dialog on black.
bool TNoteEditorPanel::chooseColor(QColor &color, const QString &title)
{
    QColorDialog dialog(color.isValid() ? color : QColor(Qt::black), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!Prompts::current().runDialog(dialog.objectName(), [&] { return dialog.exec() == QDialog::Accepted; }))
        return false;
    color = dialog.currentColor();
    return color.isValid();
}

void TNoteEditorPanel::fontDialog()
{
    // resolve() fills in from the default font what the caret's format leaves open, so the dialog
    // opens on the font seen on the page.
    QFontDialog dialog(DBRichViewEdit->currentCharFormat().font().resolve(DBRichViewEdit->document()->defaultFont()), this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!Prompts::current().runDialog(dialog.objectName(), [&] { return dialog.exec() == QDialog::Accepted; }))
        return;
    QTextCharFormat f;
    // Copies only the properties that the chosen font sets explicitly, so the merge does not
    // overwrite the rest with Qt's defaults.
    f.setFont(dialog.currentFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    mergeCharFormat(f);
}

void TNoteEditorPanel::paragraphDialog()
{
    QTextCursor c = DBRichViewEdit->textCursor();
    // The form shows the caret's paragraph. On OK all its values go to each selected paragraph,
    // including those the user left alone, so differences between the paragraphs in these settings
    // are evened out.
    const QTextBlockFormat b = c.blockFormat();
    NoteDialog d(QStringLiteral("ParagraphDialog"), QStringLiteral("Paragraph"), this);
    const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
    d.addChoice(QStringLiteral("Alignment"), QStringLiteral("Alignment"),
                {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"), QStringLiteral("Justify")},
                (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : (a & Qt::AlignJustify) ? 3 : 0);
    d.addReal(QStringLiteral("LeftIndent"), QStringLiteral("Left indent"), 0, 2000, b.leftMargin());
    d.addReal(QStringLiteral("RightIndent"), QStringLiteral("Right indent"), 0, 2000, b.rightMargin());
    d.addReal(QStringLiteral("FirstLine"), QStringLiteral("First line"), -2000, 2000, b.textIndent());
    d.addReal(QStringLiteral("SpaceBefore"), QStringLiteral("Space before"), 0, 2000, b.topMargin());
    d.addReal(QStringLiteral("SpaceAfter"), QStringLiteral("Space after"), 0, 2000, b.bottomMargin());
    d.addInt(QStringLiteral("LineSpacing"), QStringLiteral("Line spacing (%)"), 50, 500,
             b.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(b.lineHeight()) : 100);
    if (!d.run())
        return;
    QTextBlockFormat f;
    // The order must match the Alignment choices above: index 2 is Right in both.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                           Qt::AlignRight | Qt::AlignAbsolute, Qt::AlignJustify};
    // choiceValue() is -1 when nothing is chosen; qBound() turns that into 0, Left, and keeps the
    // index inside the array.
    f.setAlignment(aligns[qBound(0, d.choiceValue(QStringLiteral("Alignment")), 3)]);
    f.setLeftMargin(d.realValue(QStringLiteral("LeftIndent")));
    f.setRightMargin(d.realValue(QStringLiteral("RightIndent")));
    f.setTextIndent(d.realValue(QStringLiteral("FirstLine")));
    f.setTopMargin(d.realValue(QStringLiteral("SpaceBefore")));
    f.setBottomMargin(d.realValue(QStringLiteral("SpaceAfter")));
    f.setLineHeight(d.intValue(QStringLiteral("LineSpacing")), QTextBlockFormat::ProportionalHeight);
    c.mergeBlockFormat(f);
    updateActions();
}

void TNoteEditorPanel::listDialog()
{
    // Runs parallel to the texts offered below: index 4 is ListDecimal here and "1, 2, 3" there. A
    // new style needs an entry in both places, and the 9 used for `current` has to follow.
    static const QTextListFormat::Style styles[] = {
        QTextListFormat::ListStyleUndefined, QTextListFormat::ListDisc, QTextListFormat::ListCircle,
        QTextListFormat::ListSquare, QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
        QTextListFormat::ListUpperAlpha, QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};
    QTextCursor c = DBRichViewEdit->textCursor();
    int current = 0;
    // For a style that is not in the array std::find returns the end, index 9, and 9 % 9 is 0, so
    // the dialog opens on None.
    if (QTextList *l = c.currentList())
        current = int(std::find(std::begin(styles), std::end(styles), l->format().style()) - std::begin(styles)) % 9;
    NoteDialog d(QStringLiteral("ListDialog"), QStringLiteral("Bullets and Numbering"), this);
    d.addChoice(QStringLiteral("ListStyle"), QStringLiteral("Style"),
                {QStringLiteral("None"), QStringLiteral("Bullet"), QStringLiteral("Circle"), QStringLiteral("Square"),
                 QStringLiteral("1, 2, 3"), QStringLiteral("a, b, c"), QStringLiteral("A, B, C"),
                 QStringLiteral("i, ii, iii"), QStringLiteral("I, II, III")}, current);
    if (!d.run())
        return;
    const int chosen = d.choiceValue(QStringLiteral("ListStyle"));
    // Both 0 (None) and -1 (no choice) remove the list, so the undefined style at index 0 is not
    // applied to a paragraph.
    if (chosen <= 0)
        paragraphs::removeList(c);
    else
        paragraphs::applyList(c, styles[chosen]);
    updateActions();
}

// ---------------------------------------------------------------- find, paste, dictionary

void TNoteEditorPanel::findDialog(bool replace)
{
    NoteDialog d(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"),
                 replace ? QStringLiteral("Replace") : QStringLiteral("Find"), this);
    // A selection is offered as the search text; without one the previous search text is offered
    // again.
    const QString selected = DBRichViewEdit->textCursor().selectedText();
    d.addText(QStringLiteral("FindText"), QStringLiteral("Find what"), selected.isEmpty() ? m_findText : selected);
    if (replace) {
        d.addText(QStringLiteral("ReplaceText"), QStringLiteral("Replace with"), QString());
        d.addCheck(QStringLiteral("ReplaceAll"), QStringLiteral("Replace all"), true);
    }
    d.addCheck(QStringLiteral("MatchCase"), QStringLiteral("Match case"), m_findCase);
    d.addCheck(QStringLiteral("WholeWord"), QStringLiteral("Whole words only"), m_findWords);
    if (!d.run())
        return;
    // Kept in the panel beyond this dialog, so that Find Next can repeat the search without
    // asking. An emptied search text is kept too, and the next Find Next then opens the dialog.
    m_findText = d.textValue(QStringLiteral("FindText"));
    m_findCase = d.checkValue(QStringLiteral("MatchCase"));
    m_findWords = d.checkValue(QStringLiteral("WholeWord"));
    if (m_findText.isEmpty())
        return;
    if (!replace) {
        findNext();
        return;
    }
    const QString with = d.textValue(QStringLiteral("ReplaceText"));
    QTextDocument &doc = *DBRichViewEdit->document();
    // Both kinds of replacement report through this count: it stays 0 only when nothing was
    // replaced, and that brings the message.
    int count = 0;
    if (d.checkValue(QStringLiteral("ReplaceAll"))) {
        count = findreplace::replaceAll(doc, m_findText, with, findOptions());
    } else if (const QTextCursor replaced = findreplace::replaceNext(doc, m_findText, with, DBRichViewEdit->textCursor(), findOptions());
               !replaced.isNull()) {
        DBRichViewEdit->setTextCursor(replaced);
        count = 1;
    }
    if (count == 0)
        Prompts::current().message(appTitle(), QStringLiteral("Cannot find \"%1\"").arg(m_findText), MessageIcon::Information);
}

findreplace::Options TNoteEditorPanel::findOptions() const
{
    return {m_findCase, m_findWords};
}

void TNoteEditorPanel::findNext()
{
    // With no search text yet the dialog asks for one. It calls back here only with a text that is
    // not empty, so the two methods do not go round in circles.
    if (m_findText.isEmpty()) {
        findDialog(false);
        return;
    }
    const QTextCursor found = findreplace::findNext(*DBRichViewEdit->document(), m_findText, DBRichViewEdit->textCursor(), findOptions());
    if (found.isNull()) {
        Prompts::current().message(appTitle(), QStringLiteral("Cannot find \"%1\"").arg(m_findText), MessageIcon::Information);
        return;
    }
    DBRichViewEdit->setTextCursor(found);
}

void TNoteEditorPanel::pasteSpecial()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    NoteDialog d(QStringLiteral("PasteSpecialDialog"), QStringLiteral("Paste Special"), this);
    d.addChoice(QStringLiteral("PasteAs"), QStringLiteral("As"),
                {QStringLiteral("Formatted text"), QStringLiteral("RTF"), QStringLiteral("Plain text")}, 0);
    if (!d.run())
        return;
    QTextCursor c = DBRichViewEdit->textCursor();
    // The numbers are positions in the list above. RTF does nothing when the clipboard has none.
    // Plain text drops all formatting, and the first choice is an ordinary paste, where
    // insertFromMimeData() picks the form.
    switch (d.choiceValue(QStringLiteral("PasteAs"))) {
    case 1:
        if (data->hasFormat(RtfMime)) {
            QTextDocument part;
            rtf::read(data->data(RtfMime), part);
            if (!stopRequested()) // else cut short: the program ends without it
                c.insertFragment(QTextDocumentFragment(&part));
        }
        break;
    case 2: c.insertText(data->text()); break;
    default: DBRichViewEdit->paste(); break;
    }
}

void TNoteEditorPanel::WordWebActionExecute()
{
    Dictionary *dictionary = Dictionary::installed();
    if (!dictionary)
        return; // no dictionary on this system: nothing happens, nothing is said
    // Without a selection the word under the caret is looked up. The cursor is given back to the
    // editor before the lookup, so the user sees which word is meant.
    QTextCursor c = DBRichViewEdit->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    DBRichViewEdit->setTextCursor(c);
    const std::optional<QString> chosen = dictionary->lookUp(c.selectedText());
    // Inserting through `c` replaces the word it has selected. No answer, or an empty one, leaves
    // the word in place.
    if (chosen && !chosen->isEmpty())
        c.insertText(*chosen);
}

// ---------------------------------------------------------------- insertions

void TNoteEditorPanel::insertSymbol()
{
    NoteDialog d(QStringLiteral("SymbolDialog"), QStringLiteral("Symbol"), this);
    d.addSymbols(QStringLiteral("Symbols"));
    // insertText() replaces a selection, so a chosen symbol takes the place of the selected text.
    if (d.run() && !d.textValue(QStringLiteral("Symbols")).isEmpty())
        DBRichViewEdit->textCursor().insertText(d.textValue(QStringLiteral("Symbols")));
}

void TNoteEditorPanel::insertPicture()
{
    const QString path = Prompts::current().openFileName(
        QStringLiteral("Insert Picture"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;Any file (*)"));
    if (path.isEmpty())
        return;
    QImage image;
    QByteArray bytes;
    try {
        // The file's bytes are kept beside the decoded image, since the resource name is made from
        // them and from their type.
        bytes = userfile::read(path);
    } catch (const Error &e) {
        Prompts::current().message(appTitle(), e.message(), MessageIcon::Error);
        return;
    }
    // Qt's image allocation limit refuses pictures too large to decode.
    if (!image.loadFromData(bytes)) {
        Prompts::current().message(appTitle(), QStringLiteral("Cannot read the picture \"%1\"").arg(userfile::displayName(path)), MessageIcon::Error);
        return;
    }
    // The type is judged from the content, so a wrong file extension does not matter.
    const QByteArray mime = QMimeDatabase().mimeTypeForData(bytes).name().toLatin1();
    const QString name = notebody::imageName(bytes, mime);
    DBRichViewEdit->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    // The size is written into the format explicitly; objectProperties() reads its starting values
    // from there, and the format would otherwise report 0 for both.
    f.setWidth(image.width());
    f.setHeight(image.height());
    DBRichViewEdit->textCursor().insertImage(f);
}

void TNoteEditorPanel::insertFile()
{
    const QString path = Prompts::current().openFileName(QStringLiteral("Insert File"), QString(), dialogFilter());
    if (path.isEmpty())
        return;
    // Read into a document of its own, so a file that fails to read leaves the note alone. Unlike
    // openFile(), this inserts at the caret, replacing at most the selection, and does not post:
    // the change is stored like typed text.
    QTextDocument part;
    part.setDefaultFont(DBRichViewEdit->document()->defaultFont());
    try {
        notefiles::readFile(path, part);
    } catch (const Error &e) {
        Prompts::current().message(appTitle(), e.message(), MessageIcon::Error);
        return;
    }
    if (stopRequested())
        return; // cut short: the program ends without it
    DBRichViewEdit->textCursor().insertFragment(QTextDocumentFragment(&part));
}

void TNoteEditorPanel::insertHyperlink()
{
    QTextCursor c = DBRichViewEdit->textCursor();
    const QTextCharFormat current = c.charFormat();
    NoteDialog d(QStringLiteral("HyperlinkDialog"), QStringLiteral("Hypertext Link"), this);
    d.addText(QStringLiteral("LinkText"), QStringLiteral("Text"), c.selectedText());
    d.addText(QStringLiteral("LinkTarget"), QStringLiteral("Target"), current.anchorHref());
    if (!d.run())
        return;
    const QString target = d.textValue(QStringLiteral("LinkTarget")).trimmed();
    QString text = d.textValue(QStringLiteral("LinkText"));
    QTextCharFormat f;
    if (target.isEmpty()) {
        // An empty target takes the link away.
        f.setAnchor(false);
        f.setAnchorHref(QString());
        f.setFontUnderline(false);
        // Merging a format cannot remove a property from the text, so the normal text colour is
        // set outright, where withoutLink() can simply clear the link's colour.
        f.setForeground(DBRichViewEdit->palette().text());
        c.mergeCharFormat(f);
        return;
    }
    f.setAnchor(true);
    f.setAnchorHref(target);
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 128, 0)); // the jump style: underlined green
    // A link needs something visible to click, so the target itself is shown when no text was
    // given.
    if (text.isEmpty())
        text = target;
    c.beginEditBlock();
    // If the text was not edited, only the link properties are merged, and bold or italic parts
    // inside the selection survive. An edited text is inserted anew in one format: that at the
    // caret with the link's on top.
    if (c.hasSelection() && c.selectedText() == text) {
        c.mergeCharFormat(f);
    } else {
        QTextCharFormat whole = current;
        whole.merge(f);
        c.insertText(text, whole);
    }
    c.endEditBlock();
    // Typing after the link is plain again.
    DBRichViewEdit->setTextCursor(c);
    DBRichViewEdit->setCurrentCharFormat(withoutLink(c.charFormat()));
}

void TNoteEditorPanel::jump(const QString &target)
{
    // Completes what a user would type, so a bare host name without a scheme is still opened as a
    // web address.
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        Prompts::current().message(appTitle(), QStringLiteral("Cannot open \"%1\"").arg(target), MessageIcon::Warning);
}

// ---------------------------------------------------------------- tables

QTextTable *TNoteEditorPanel::currentTable() const { return DBRichViewEdit->textCursor().currentTable(); }

void TNoteEditorPanel::insertTable()
{
    NoteDialog d(QStringLiteral("InsertTableDialog"), QStringLiteral("Insert Table"), this);
    d.addInt(QStringLiteral("Columns"), QStringLiteral("Columns"), 1, 100, 2);
    d.addInt(QStringLiteral("Rows"), QStringLiteral("Rows"), 1, 1000, 2);
    d.addInt(QStringLiteral("Border"), QStringLiteral("Border width"), 0, 10, 1);
    if (!d.run())
        return;
    QTextTable *table = tables::insertTable(DBRichViewEdit->textCursor(), d.intValue(QStringLiteral("Rows")),
                                            d.intValue(QStringLiteral("Columns")), d.intValue(QStringLiteral("Border")));
    // The dialog's minimum of one row and one column means that the cell at (0, 0) exists.
    DBRichViewEdit->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
}

// A merged cell is offered back as its single cells; a single cell as two columns.
void TNoteEditorPanel::splitCells()
{
    QTextTable *table = currentTable();
    const std::optional<tables::CellRange> cells = tables::cellsAt(DBRichViewEdit->textCursor());
    if (!table || !cells)
        return;
    // Only the cell at the range's own row and column is split, however many cells are selected.
    const QTextTableCell cell = table->cellAt(cells->row, cells->column);
    const bool merged = cell.rowSpan() > 1 || cell.columnSpan() > 1;
    NoteDialog d(QStringLiteral("SplitCellsDialog"), QStringLiteral("Split Cells"), this);
    // The proposals follow the cell's spans: one merged over 2 rows and 3 columns is offered as 3
    // columns and 2 rows, which restores its single cells.
    d.addInt(QStringLiteral("Columns"), QStringLiteral("Number of columns"), 1, 100, merged ? cell.columnSpan() : 2);
    d.addInt(QStringLiteral("Rows"), QStringLiteral("Number of rows"), 1, 100, merged ? cell.rowSpan() : 1);
    if (d.run())
        tables::splitCell(*table, cell.row(), cell.column(), d.intValue(QStringLiteral("Rows")), d.intValue(QStringLiteral("Columns")));
}

void TNoteEditorPanel::tableProperties()
{
    QTextTable *table = currentTable();
    if (!table)
        return;
    // Read first and then overwritten with the answers, so the form starts from the table's
    // present layout and the same structure goes back to setLayout().
    tables::TableLayout layout = tables::layoutOf(*table);
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    NoteDialog d(QStringLiteral("TablePropertiesDialog"), QStringLiteral("Table Properties"), this);
    d.addReal(QStringLiteral("Border"), QStringLiteral("Border width"), 0, 20, layout.border);
    d.addReal(QStringLiteral("CellPadding"), QStringLiteral("Cell padding"), 0, 100, layout.cellPadding);
    d.addReal(QStringLiteral("CellSpacing"), QStringLiteral("Cell spacing"), 0, 100, layout.cellSpacing);
    d.addInt(QStringLiteral("WidthPercent"), QStringLiteral("Width (%)"), 1, 100, layout.widthPercent);
    d.addChoice(QStringLiteral("Alignment"), QStringLiteral("Alignment"),
                {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")},
                int(std::find(std::begin(aligns), std::end(aligns), layout.alignment) - std::begin(aligns)));
    if (!d.run())
        return;
    layout.border = d.realValue(QStringLiteral("Border"));
    layout.cellPadding = d.realValue(QStringLiteral("CellPadding"));
    layout.cellSpacing = d.realValue(QStringLiteral("CellSpacing"));
    layout.widthPercent = d.intValue(QStringLiteral("WidthPercent"));
    // The array's order must match the choices offered above. With nothing chosen the index is -1,
    // which becomes 0, Left.
    layout.alignment = aligns[qBound(0, d.choiceValue(QStringLiteral("Alignment")), 2)];
    tables::setLayout(*table, layout);
}

// The line gets a paragraph of its own, and typing goes on in a plain paragraph after it
// (typed into the line's own paragraph, text would sit on the line).
void TNoteEditorPanel::insertHorizontalLine()
{
    QTextCursor c = DBRichViewEdit->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    QTextBlockFormat plain = c.blockFormat();
    // The new paragraphs copy the caret's format. If the caret is on a horizontal line, they would
    // otherwise each become a line as well.
    plain.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    // Text before the caret stays in its own paragraph. With the caret in the middle of "abcd"
    // this block parts "ab" from "cd", and the next insertion puts an empty paragraph between them
    // for the line. At a paragraph's start or in an empty paragraph the second insertion alone is
    // enough.
    if (c.block().length() > 1 && c.positionInBlock() > 0)
        c.insertBlock(plain);
    c.insertBlock(plain);
    QTextCursor line(c.block().previous());
    QTextBlockFormat ruler;
    ruler.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    // Sets the whole format instead of merging, so the line does not take over the margins or
    // alignment of the text around it.
    line.setBlockFormat(ruler);
    c.endEditBlock();
    DBRichViewEdit->setTextCursor(c);
    endLinkInEmptyParagraph(); // the caret may not have moved, so no signal says so
}

// A new, empty paragraph after a link (Enter at the link's end, a line inserted) starts plain.
void TNoteEditorPanel::endLinkInEmptyParagraph()
{
    const QTextCursor c = DBRichViewEdit->textCursor();
    // A block's length counts its end mark, so 1 means an empty paragraph. Once the typing format
    // has lost its link this test fails, so later calls for the same paragraph do nothing.
    if (!c.hasSelection() && c.block().length() == 1 && DBRichViewEdit->currentCharFormat().isAnchor())
        DBRichViewEdit->setCurrentCharFormat(withoutLink(DBRichViewEdit->currentCharFormat()));
}

void TNoteEditorPanel::objectProperties()
{
    QTextCursor c = DBRichViewEdit->textCursor();
    QTextCursor ahead = c;
    ahead.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    // Looks for a picture after the caret first, then before it. `on` has to end up selecting the
    // picture, because a format set on a cursor without a selection would not reach it.
    QTextCursor on = ahead.charFormat().isImageFormat() ? ahead : c;
    if (!on.hasSelection() && c.charFormat().isImageFormat()) {
        on = c;
        on.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    }
    if (on.charFormat().isImageFormat()) {
        // Starts from the picture's existing format, so its name and its other properties are kept
        // and just the two sizes change.
        QTextImageFormat f = on.charFormat().toImageFormat();
        NoteDialog d(QStringLiteral("PicturePropertiesDialog"), QStringLiteral("Picture Properties"), this);
        d.addInt(QStringLiteral("PictureWidth"), QStringLiteral("Width"), 1, 10000, int(f.width()));
        d.addInt(QStringLiteral("PictureHeight"), QStringLiteral("Height"), 1, 10000, int(f.height()));
        if (!d.run())
            return;
        f.setWidth(d.intValue(QStringLiteral("PictureWidth")));
        f.setHeight(d.intValue(QStringLiteral("PictureHeight")));
        on.setCharFormat(f);
        return;
    }
    if (c.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        // A horizontal line: how much of the page's width it takes.
        QTextBlockFormat f = c.blockFormat();
        // A percentage is rounded and kept between 1 and 100, so 49.6 is shown as 50; a width of
        // another kind is offered as 100.
        const QTextLength width = f.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        NoteDialog d(QStringLiteral("LinePropertiesDialog"), QStringLiteral("Horizontal Line Properties"), this);
        d.addInt(QStringLiteral("LineWidthPercent"), QStringLiteral("Width (%)"), 1, 100,
                 width.type() == QTextLength::PercentageLength ? qBound(1, qRound(width.rawValue()), 100) : 100);
        if (!d.run())
            return;
        f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                      QTextLength(QTextLength::PercentageLength, d.intValue(QStringLiteral("LineWidthPercent"))));
        c.setBlockFormat(f);
        return;
    }
    if (c.currentTable())
        tableProperties();
}

// ---------------------------------------------------------------- background, printing

void TNoteEditorPanel::rvActionBackgroundExecute()
{
    // Without a row to store into, the dialog is not opened. Once the row has been put into
    // editing, both ways out, cancelled and accepted, end in storeRowNow(), so the row is not left
    // in editing.
    engine::Table *t = m_available ? shownRow() : nullptr;
    if (!t)
        return;
    if (!t->isEditing())
        t->edit();
    QTextDocument *doc = DBRichViewEdit->document();
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    NoteDialog d(QStringLiteral("BackgroundDialog"), QStringLiteral("Background"), this);
    const QColor now = root.background().style() == Qt::NoBrush ? QColor(Qt::white) : root.background().color();
    // The colour field holds the colour's name as text. When the colour dialog is cancelled the
    // empty string makes addPicker() keep the old text.
    d.addPicker(QStringLiteral("BackgroundColor"), QStringLiteral("Colour"), now.name(),
                [this](const QString &current) {
                    QColor c(current);
                    return chooseColor(c, QStringLiteral("Background Color")) ? c.name() : QString();
                });
    // The callback refers to the local dialog, which is good because it runs only while that
    // dialog is open. Choosing a file takes the tick off No picture, which would otherwise win
    // over the path when the answers are read.
    d.addPicker(QStringLiteral("BackgroundPicture"), QStringLiteral("Picture file"), QString(),
                [&d](const QString &current) {
                    const QString path = Prompts::current().openFileName(
                        QStringLiteral("Open Picture"), current,
                        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
                    if (!path.isEmpty())
                        d.setValue(QStringLiteral("NoPicture"), false);
                    return path;
                });
    d.addCheck(QStringLiteral("NoPicture"), QStringLiteral("No picture"), true);
    QAction *self = action(QStringLiteral("rvActionBackground"));
    self->setEnabled(false); // not re-entered while its dialog is open
    const bool accepted = d.run();
    // Restored to the availability of this moment and not simply to true, since the page may have
    // been locked while the dialog was open.
    self->setEnabled(m_available);
    if (!accepted) {
        storeRowNow();
        return;
    }
    const QColor color(d.textValue(QStringLiteral("BackgroundColor")));
    // A typed text that names no colour leaves the present background as it is.
    if (color.isValid())
        root.setBackground(color);
    const QString picture = d.textValue(QStringLiteral("BackgroundPicture"));
    if (d.checkValue(QStringLiteral("NoPicture")) || picture.isEmpty()) {
        root.clearProperty(QTextFormat::BackgroundImageUrl);
    } else {
        QByteArray bytes;
        QImage image;
        try {
            bytes = userfile::read(picture);
        } catch (const Error &e) {
            Prompts::current().message(appTitle(), e.message(), MessageIcon::Error);
        }
        // After a failed read `bytes` is empty and the loading fails too, so the previous picture
        // stays. The same holds for a file that is no picture; a new colour is still applied.
        if (image.loadFromData(bytes)) {
            const QString name = notebody::imageName(bytes, QMimeDatabase().mimeTypeForData(bytes).name().toLatin1());
            doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
            root.setProperty(QTextFormat::BackgroundImageUrl, name);
        }
    }
    doc->rootFrame()->setFrameFormat(root);
    storeRowNow();
}

void TNoteEditorPanel::printTo(QPrinter &printer)
{
    // The margins come first because the page rectangle read below depends on them: an A4 page,
    // 210 mm wide, leaves 170 mm for the text.
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    // A copy laid out on the printer's page, so Qt adds no margin of its own.
    std::unique_ptr<QTextDocument> copy(DBRichViewEdit->document()->clone());
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // With the printer as paint device, sizes in points are converted at the printer's resolution
    // and not at the screen's.
    copy->documentLayout()->setPaintDevice(&printer);
    // With a page size of its own the copy is already divided into pages, and print() uses these
    // pages as they stand.
    copy->setPageSize(page.size());
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    // The root frame's margin would otherwise be added to the printer's 20 mm.
    root.setMargin(0);
    copy->rootFrame()->setFrameFormat(root);
    copy->print(&printer);
}

void TNoteEditorPanel::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Skips the dialog and prints with the printer's default settings.
    if (printAtOnce) {
        printTo(printer);
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (Prompts::current().runDialog(dialog.objectName(), [&] { return dialog.exec() == QDialog::Accepted; }))
        printTo(printer);
}

void TNoteEditorPanel::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintPreviewDialog"));
    // The preview asks for the pages again whenever it needs them, for instance after a change of
    // page setup. printTo() can run repeatedly because it sets up a fresh copy each time and
    // leaves the note's document as it is.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printTo(*p); });
    // The result is not needed: printing from the preview goes through the same signal while the
    // dialog is open.
    Prompts::current().runDialog(dialog.objectName(), [&] { return dialog.exec() == QDialog::Accepted; });
}
} // namespace kp
