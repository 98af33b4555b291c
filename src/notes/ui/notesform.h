#pragma once
// TNotesForm, the note page: a rich-text editor on the Memo column of the note's Notes row,
// with its two toolbars, context menu, status bar and the commands of the six note menus.
// Edits stay pending in the row until the workspace stores the page.
#include "notes/findreplace.h"
#include "tree/workspace.h"

#include <QHash>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTextTable;
class QToolBar;

namespace kp {

namespace engine { class Table; }

// The editor: shows links, follows them on Ctrl+click, and puts RTF on the clipboard too.
class TNoteEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit TNoteEditor(QWidget *parent);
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
};

class TNotesForm : public QWidget, public PageView {
    Q_OBJECT
public:
    explicit TNotesForm(QWidget *parent = nullptr);
    ~TNotesForm() override;

    // The table the page edits (the data module's NotesTable).
    void setTable(engine::Table *notesTable) { m_table = notesTable; }
    // Puts the page's commands into the main window's six note menus.
    void fillMenus(QMenu *edit, QMenu *font, QMenu *paragraph, QMenu *format, QMenu *insert,
                   QMenu *table);

    // PageView
    void loadFromRow(const TItemRecord &record) override;
    void showPage() override;
    void hidePage() override;
    void setShortcutsActive(bool active) override;
    void titleChanged(const QString &text) override;
    void flushToRow() override;
    // The workspace deletes rows meanwhile: the editor leaves the table alone.
    void setAttached(bool attached) { m_attached = attached; }

    // Handlers, named as the window's controls and events name them.
    void OpenActionExecute();
    void SaveActionExecute();
    // The save's second half: the chosen path and the dialog's file type (1-based).
    void saveAs(const QString &path, int type);
    // Replaces the note with the file and stores the row at once. False when it was not read.
    bool openFile(const QString &path);
    void cmbFontClick();
    void cmbFontSizeClick();
    void DBRichViewEditCurTextStyleChanged();
    void DBRichViewEditCaretMove();
    void PopupMenuPopup();
    void rvActionBackgroundExecute();
    void WordWebActionExecute();
    // Prints the note to printer (20 mm margins, no header).
    void printTo(QPrinter &printer);

    QTextTable *currentTable() const;

    QString NoteFileName;
    bool UpdatingStyleBoxes = false;
    // Sounds the beep of a refused font name; tests count it.
    std::function<void()> beep;

    TNoteEditor *DBRichViewEdit = nullptr;
    QToolBar *MainToolbar = nullptr;
    QToolBar *SecondToolbar = nullptr;
    QComboBox *cmbFont = nullptr;
    QComboBox *cmbFontSize = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *LinePanel = nullptr;
    QLabel *ColumnPanel = nullptr;
    // Shown after a save, naming the file written.
    QLabel *SavedLabel = nullptr;
    QLabel *SavedFileLabel = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *PopupPropertiesSeparator = nullptr;

    // Commands by objectName (OpenAction, rvActionBold, InsertDateAction, ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }

private:
    void loadBody(const QByteArray &body);
    void replaceContent(const QTextDocument &from);
    void insertHorizontalLine();
    void endLinkInEmptyParagraph();
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                        std::function<void()> run, bool checkable = false);
    void buildActions();
    void buildToolbars();
    void buildPopupMenu();
    void documentChanged();
    void storeRowNow();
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

    engine::Table *m_table = nullptr;
    bool m_attached = true;
    bool m_loading = false;
    bool m_shortcutsActive = true;
    QHash<QString, QAction *> m_actions;
    QHash<QAction *, QKeySequence> m_shortcuts;
    QString m_findText;
    bool m_findCase = false;
    bool m_findWords = false;
};

} // namespace kp
