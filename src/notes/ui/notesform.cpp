/*
 * Puts the note page together on top of an inherited rich text editor: a status bar, the menu
 * contents, the loading of a note and its export to a file. The workspace attaches the notes table
 * first, then loads a row, and the page is shown or hidden separately. NoteFileName is the state
 * shared by loading, renaming, opening and saving, and it is what the save dialog is given. Caret
 * moves and saves report back through the labels in the status bar.
 */
#include "notes/ui/notesform.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "notes/dictionary.h"
#include "notes/findreplace.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/paragraphs.h"
#include "notes/rtf/rtf.h"
#include "notes/styleboxes.h"
#include "notes/tablecommands.h"
#include "notes/tablesplit.h"
#include "notes/ui/notedialogs.h"
#include "storage/datamodule.h"
#include "storage/engine.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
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
#include <QTextTable>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace kp {

// ---------------------------------------------------------------- the page

TNotesForm::TNotesForm(QWidget *parent) : TNoteEditorPanel(parent)
{
    setObjectName(QStringLiteral("NotesForm"));
    setWindowTitle(QStringLiteral("Notes"));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Walks the addresses of the two members so that both labels are created with the same setup.
    // The fixed width keeps the neighbouring labels from shifting as the numbers grow.
    for (QLabel **panel : {&LinePanel, &ColumnPanel}) {
        *panel = new QLabel(StatusBar);
        (*panel)->setAlignment(Qt::AlignCenter);
        (*panel)->setFixedWidth(32);
        StatusBar->addWidget(*panel);
    }
    LinePanel->setObjectName(QStringLiteral("LinePanel"));
    ColumnPanel->setObjectName(QStringLiteral("ColumnPanel"));
    // After a save: which file was written (the file type may have changed its name).
    SavedLabel = new QLabel(QStringLiteral("Saved as"), StatusBar);
    SavedLabel->setObjectName(QStringLiteral("SavedLabel"));
    SavedFileLabel = new QLabel(StatusBar);
    SavedFileLabel->setObjectName(QStringLiteral("SavedFileLabel"));
    SavedFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusBar->addWidget(SavedLabel);
    // The stretch factor gives the file name the width that the other labels leave over.
    StatusBar->addWidget(SavedFileLabel, 1);
    // Both labels stay hidden until saveAs() has written a file.
    SavedLabel->hide();
    SavedFileLabel->hide();
    // The layout comes from the base class, so it must exist before this constructor body runs.
    layout()->addWidget(StatusBar);

    // The signal reports later moves only, hence the direct call after it, which fills the panels
    // for the initial caret position.
    connect(DBRichViewEdit, &QTextEdit::cursorPositionChanged, this, [this] { DBRichViewEditCaretMove(); });
    DBRichViewEditCaretMove();
    hide();
}

TNotesForm::~TNotesForm() = default;

// Entries are appended in call order, so a submenu lands wherever addMenu() stands between two
// fill() calls. Moving one of these lines moves the entry on screen.
void TNotesForm::fillMenus(QMenu *edit, QMenu *font, QMenu *paragraph, QMenu *format, QMenu *insert, QMenu *table)
{
    // A name starting with '|' becomes a separator; anything else is looked up as one of the
    // page's actions. The cast to void gives both branches of the conditional the same type, which
    // the language requires here.
    auto fill = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names)
            n[0] == '|' ? (void)m->addSeparator() : m->addAction(action(QLatin1String(n)));
    };
    fill(edit, {"rvActionUndo", "rvActionRedo", "|", "rvActionCut", "rvActionCopy", "rvActionPaste", "rvActionPasteSpecial", "|",
                "rvActionFind", "rvActionFindNext", "rvActionReplace", "|", "rvActionSelectAll", "|", "WordWebAction"});
    // The closing "|" separates the font dialog entry from the submenus added next.
    fill(font, {"rvActionFonts", "|"});
    QMenu *style = font->addMenu(QStringLiteral("Style"));
    style->setObjectName(QStringLiteral("FontStyleMenu"));
    fill(style, {"rvActionFontBold", "rvActionFontItalic", "rvActionFontUnderline", "rvActionFontStrikeout", "|",
                 "rvActionFontAllCaps", "rvActionFontOverline"});
    QMenu *size = font->addMenu(QStringLiteral("Size"));
    size->setObjectName(QStringLiteral("FontSizeMenu"));
    fill(size, {"rvActionFontShrink", "rvActionFontGrow", "|", "rvActionFontShrinkOnePoint", "rvActionFontGrowOnePoint"});
    fill(font, {"|", "rvActionFontColor", "rvActionFontBackColor"});
    paragraph->setToolTip(QStringLiteral("Align text"));
    paragraph->menuAction()->setStatusTip(QStringLiteral("Align text"));
    fill(paragraph, {"rvActionParagraph", "rvActionParaBorder", "|", "rvActionAlignLeft", "rvActionAlignCenter",
                     "rvActionAlignRight", "rvActionAlignJustify", "|", "rvActionBullets", "rvActionNumbering", "|",
                     "rvActionWordWrap", "|", "rvActionIndentDec", "rvActionIndentInc", "|", "rvActionLineSpacing100",
                     "rvActionLineSpacing150", "rvActionLineSpacing200", "|", "rvActionParaColor"});
    fill(format, {"rvActionBackground", "rvActionColor", "|", "rvActionFillColor", "rvActionItemProperties"});
    fill(insert, {"rvActionInsertHLine", "rvActionInsertPageBreak", "rvActionInsertSymbol", "|", "rvActionInsertPicture",
                  "rvActionInsertFile", "rvActionInsertHyperlink", "|", "InsertDateAction", "InsertTimeAction"});
    fill(table, {"rvActionInsertTable", "|", "rvActionTableInsertColLeft", "rvActionTableInsertColRight", "|",
                 "rvActionTableInsertRowsAbove", "rvActionTableInsertRowsBelow", "|", "rvActionTableDeleteCols",
                 "rvActionTableDeleteRows", "rvActionTableDeleteTable", "|"});
    QMenu *select = table->addMenu(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("TableSelectMenu"));
    fill(select, {"rvActionTableSelectTable", "rvActionTableSelectCols", "rvActionTableSelectRows", "rvActionTableSelectCell"});
    // Continues the table menu below the Select submenu; its last separator sets off the two
    // submenus that follow.
    fill(table, {"|", "rvActionTableMergeCells", "rvActionTableSplitCells", "|"});
    QMenu *align = table->addMenu(QStringLiteral("Align Cell Contents"));
    align->setObjectName(QStringLiteral("TableAlignMenu"));
    fill(align, {"rvActionTableCellVAlignTop", "rvActionTableCellVAlignMiddle", "rvActionTableCellVAlignBottom",
                 "rvActionTableCellVAlignDefault"});
    QMenu *borders = table->addMenu(QStringLiteral("Cell Borders"));
    borders->setObjectName(QStringLiteral("TableBordersMenu"));
    fill(borders, {"rvActionTableCellLeftBorder", "rvActionTableCellTopBorder", "rvActionTableCellRightBorder",
                   "rvActionTableCellBottomBorder", "rvActionTableCellAllBorders", "rvActionTableCellNoBorders"});
    fill(table, {"|", "rvActionTableGrid", "|", "rvActionTableProperties"});
}

// The menus are children of the given window, which therefore deletes them, while the actions
// inside belong to this page's command set.
QList<QMenu *> TNotesForm::makeMenus(QWidget *window)
{
    // The order here must match the parameter order of fillMenus(), because the menus are handed
    // over by index below.
    const std::pair<const char *, QString> named[] = {
        {"EditMenu", QStringLiteral("&Edit")},         {"FontMenu", QStringLiteral("F&ont")},
        {"ParagraphMenu", QStringLiteral("&Paragraph")}, {"FormatMenu", QStringLiteral("F&ormat")},
        {"InsertMenu", QStringLiteral("&Insert")},     {"TableMenu", QStringLiteral("T&able")}};
    QList<QMenu *> menus;
    for (const auto &[name, title] : named) {
        auto *m = new QMenu(title, window);
        m->setObjectName(QString::fromLatin1(name));
        // The entry in the menu bar gets a name of its own, for example "EditMenuItem" for
        // "EditMenu", so menu and entry can be found separately.
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        menus.append(m);
    }
    fillMenus(menus[0], menus[1], menus[2], menus[3], menus[4], menus[5]);
    return menus;
}

// Only the notes table is needed, so the workspace argument is left unnamed. detach() undoes this
// by setting a null table.
void TNotesForm::attach(TDM &dm, TreeWorkspace &) { setTable(&dm.NotesTable); }

// ---------------------------------------------------------------- the row

void TNotesForm::loadFromRow(const TItemRecord &record)
{
    // The body comes from the attached table and not from the record, which supplies just the
    // title below.
    loadFromTable();
    // Starting at the top also means that a following showMatch() searches the whole note, since
    // it begins at the caret.
    DBRichViewEdit->moveCursor(QTextCursor::Start);
    // A note titled "Plan" is offered for saving as "Plan.rtf".
    NoteFileName = record.Title + QStringLiteral(".rtf");
    SavedLabel->hide(); // it named the previous note's file
    SavedFileLabel->hide();
    DBRichViewEditCurTextStyleChanged();
    // Called directly because Qt sends no caret signal when the position did not change, as when
    // the caret was already at the start.
    DBRichViewEditCaretMove();
}

// Availability is switched on once the page is visible, and hidePage() switches it off before
// hiding, so the two mirror each other.
void TNotesForm::showPage()
{
    show();
    raise();
    setAvailable(true);
}

void TNotesForm::hidePage()
{
    setAvailable(false);
    hide();
}

// Replaces the whole name, so a path left there by an earlier save or open is dropped in favour of
// the new title.
void TNotesForm::titleChanged(const QString &text) { NoteFileName = text + QStringLiteral(".rtf"); }

// The result tells whether the column belongs to this page, not whether the text was found. The
// stored position and length are ignored because the search runs over the document's text.
bool TNotesForm::showMatch(const QString &column, int, int, const QString &text)
{
    if (column != QLatin1String("Memo"))
        return false;
    // Formatting is never matched: the document's text is searched, as Find does it.
    const QTextCursor found = findreplace::findNext(*DBRichViewEdit->document(), text, DBRichViewEdit->textCursor(), {});
    // A null cursor means no match; the caret then stays where it was, but the editor still takes
    // the focus.
    if (!found.isNull())
        DBRichViewEdit->setTextCursor(found);
    DBRichViewEdit->setFocus(Qt::OtherFocusReason);
    return true;
}

// Asks for the target and leaves the writing to saveAs(), which needs no dialog. When the dialog
// returns false, NoteFileName is unchanged.
void TNotesForm::SaveActionExecute()
{
    QString path;
    int type = 0;
    if (!chooseNoteFile(this, true, NoteFileName, path, type))
        return;
    saveAs(path, type);
}

void TNotesForm::saveAs(const QString &path, int type)
{
    // The name is fixed before anything is checked or written, so it stays in NoteFileName even if
    // the save fails. From here on the path argument is no longer used.
    NoteFileName = notefiles::saveName(path, type);
    // This form is for messages and the status bar; the file itself is written under NoteFileName.
    const QString shown = QDir::toNativeSeparators(NoteFileName);
    QString reason;
    if (notefiles::saveFormat(NoteFileName) == notefiles::Format::None) {
        // The type rules keep the name; say so instead of closing as if it were written.
        SavedLabel->hide();
        SavedFileLabel->hide();
        const QString ext = notefiles::extensionOf(NoteFileName);
        const QString why = ext.isEmpty() ? QStringLiteral("the name has no extension")
                                          : QStringLiteral("no file type takes the extension \"%1\"").arg(ext);
        // Passing both values in one arg() call replaces them in a single pass, so a file name
        // that itself contains "%2" is not taken for a placeholder.
        Prompts::current().message(
            InterfaceTexts::current().warning(),
            QStringLiteral("Cannot save file!\n%1\n\nNothing was written: %2. Save as .rtf, .txt, .htm or "
                           ".html, or choose that type in the dialog.")
                .arg(shown, why),
            MessageIcon::Warning);
        return;
    }
    if (!notefiles::writeFile(*DBRichViewEdit->document(), NoteFileName, &reason)) {
        // The labels may still name an earlier successful save, which would be misleading next to
        // this error.
        SavedLabel->hide();
        SavedFileLabel->hide();
        Prompts::current().message(InterfaceTexts::current().error(),
                                   QStringLiteral("Cannot save file!\n%1\n\n%2").arg(shown, reason),
                                   MessageIcon::Error);
        return;
    }
    // The type may have renamed the file: the status bar names the one written.
    SavedFileLabel->setText(shown);
    SavedLabel->show();
    SavedFileLabel->show();
}

// Qt counts blocks and positions from 0, so the top of the note shows as 1 and 1. A block is a
// paragraph: lines made by word wrap do not raise the line number, and the column keeps counting
// across them.
void TNotesForm::DBRichViewEditCaretMove()
{
    const QTextCursor c = DBRichViewEdit->textCursor();
    LinePanel->setText(QString::number(c.blockNumber() + 1));
    ColumnPanel->setText(QString::number(c.positionInBlock() + 1));
}

} // namespace kp
