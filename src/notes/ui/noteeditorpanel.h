#pragma once
// The note editor with its two toolbars, context menu and commands, bound to the Memo column
// of a table's current row: the note page is one, the contact card's "Note" tab another. Edits
// stay pending in the row until its owner stores it.
#include "notes/findreplace.h"

#include <QHash>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QKeyEvent;
class QMenu;
class QPrinter;
class QTextTable;
class QToolBar;

namespace kp {

namespace engine { class Table; }

// The editor: shows links, follows them on Ctrl+click, and puts RTF on the clipboard too.
class TNoteEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit TNoteEditor(QWidget *parent);
    // Shows another document (one another editor shows too, say), wrapping as that one does.
    // Hides QTextEdit's, which is not virtual: call it on a TNoteEditor.
    void setDocument(QTextDocument *document);
    bool showGridLines = false;
    // A link was clicked with Ctrl held; its target as the document keeps it.
    std::function<void(const QString &)> onJump;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watchDocument();
    void wrapOnLongChange(int from, int added);
    QMetaObject::Connection m_watch;
};

// The open and save dialogs of note files; under scripted prompts the file comes from the
// prompts' file answer. False when cancelled.
bool chooseNoteFile(QWidget *parent, bool save, const QString &name, QString &path, int &type);

class TNoteEditorPanel : public QWidget {
    Q_OBJECT
public:
    explicit TNoteEditorPanel(QWidget *parent = nullptr);
    ~TNoteEditorPanel() override;

    // The table whose current row's Memo the editor shows and edits.
    void setTable(engine::Table *table);
    // The workspace deletes rows meanwhile: the editor leaves the table alone.
    void setAttached(bool attached) { m_attached = attached; }
    // The toolbars react to shortcut keys only while their page is the current one.
    void setShortcutsActive(bool active);
    // The commands' keys work only while the editor has the focus (a page whose own toolbar
    // takes the same keys elsewhere in the window).
    void keepShortcutsInEditor();
    // Puts the editor's changes into the row (in the editing state) when the row lacks them.
    // Only the row last loaded is written: the table may stand on another one meanwhile.
    // They count as stored once the post of that row is committed (Connection::whenCommitted).
    void flushToRow();
    // True while the editor holds changes that are not committed to the file.
    bool hasPendingEdits() const;
    // Shows the Memo of the table's current row (none: an empty note that is no row's);
    // loading is not undoable.
    void loadFromTable();
    // While its page is not shown (no page, or a locked item) every command is disabled, does
    // nothing when reached anyway, and the editor takes no typing, paste or drop.
    void setAvailable(bool available);
    bool isAvailable() const { return m_available; }

    // Handlers, named as the window's controls and events name them.
    void OpenActionExecute();
    // Saving into a file belongs to the note page; the card offers none.
    virtual void SaveActionExecute() {}
    // Replaces the note with the file and stores the row at once. False when it was not read.
    bool openFile(const QString &path);
    void cmbFontClick();
    void cmbFontSizeClick();
    void DBRichViewEditCurTextStyleChanged();
    void PopupMenuPopup();
    void rvActionBackgroundExecute();
    void WordWebActionExecute();
    // Prints the note to printer (20 mm margins, no header).
    void printTo(QPrinter &printer);

    QTextTable *currentTable() const;

    bool UpdatingStyleBoxes = false;
    // "Print" prints on the default printer at once instead of asking first.
    bool printAtOnce = false;
    // Sounds the beep of a refused font name; tests count it.
    std::function<void()> beep;

    TNoteEditor *DBRichViewEdit = nullptr;
    QToolBar *MainToolbar = nullptr;
    QToolBar *SecondToolbar = nullptr;
    QComboBox *cmbFont = nullptr;
    QComboBox *cmbFontSize = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *PopupPropertiesSeparator = nullptr;
    // The context menu's "Table" submenu. The contact card's editor has none, and there "Object
    // Properties..." is not offered for a table either.
    QMenu *PopupTableMenu = nullptr;
    void hidePopupTableCommands();

    // Commands by objectName (OpenAction, rvActionBold, InsertDateAction, ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }

protected:
    // A file replaced the note (the note page takes its name).
    virtual void fileOpened(const QString &) {}
    bool eventFilter(QObject *watched, QEvent *event) override;

    engine::Table *m_table = nullptr;
    bool m_attached = true;
    qint64 m_rowId = -1; // the row the editor shows; -1 for none

private:
    void insertHorizontalLine();
    void endLinkInEmptyParagraph();
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                        std::function<void()> run, bool checkable = false);
    void buildActions();
    QAction *ownShortcut(const QKeyEvent &key) const;
    void buildToolbars();
    void buildPopupMenu();
    void documentChanged();
    void storeRowNow();
    void replaceContent(const QTextDocument &from);
    void mergeCharFormat(const QTextCharFormat &format);
    void changeFontSize(const std::function<qreal(qreal)> &size);
    void setBlockAlignment(Qt::Alignment alignment);
    void setLineSpacing(int percent);
    bool chooseColor(QColor &color, const QString &title);
    void findNext();
    findreplace::Options findOptions() const;
    void insertPicture();
    void insertFile();
    void insertHyperlink();
    void insertSymbol();
    void insertTable();
    void splitCells();
    void tableProperties();
    void objectProperties();
    void fontDialog();
    void paragraphDialog();
    void listDialog();
    void findDialog(bool replace);
    void pasteSpecial();
    void printPreview();
    void print();
    void jump(const QString &target);
    void updateActions();
    void loadBody(const QByteArray &body);
    // The table standing on the row the editor shows (moved back to it when it can), or none.
    engine::Table *shownRow() const;

    bool m_loading = false;
    // Counts the document's changes; a flush remembers the count it put into the row, and the
    // commit of that row's post clears the modified flag only when nothing changed since.
    quint64 m_revision = 0;
    quint64 m_flushedRevision = 0;
    bool m_flushWaitsForPost = false;
    quint64 m_postHook = 0;
    bool m_available = false;
    bool m_popupTables = true;
    QAction *m_popupTableSeparator = nullptr;
    bool m_shortcutsActive = true;
    bool m_shortcutsInEditor = false;
    QHash<QString, QAction *> m_actions;
    QHash<QAction *, QKeySequence> m_shortcuts;
    QString m_findText;
    bool m_findCase = false;
    bool m_findWords = false;
};

} // namespace kp
