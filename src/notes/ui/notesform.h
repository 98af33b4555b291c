#pragma once
// TNotesForm, the note page: the note editor on the Memo column of the note's Notes row, with
// its two toolbars, context menu, status bar and the commands of the six note menus.
// Edits stay pending in the row until the workspace stores the page.
#include "notes/ui/noteeditorpanel.h"
#include "tree/workspace.h"

class QLabel;
class QStatusBar;

namespace kp {

class TNotesForm : public TNoteEditorPanel, public PageView {
    Q_OBJECT
public:
    explicit TNotesForm(QWidget *parent = nullptr);
    ~TNotesForm() override;

    // Puts the page's commands into the main window's six note menus.
    void fillMenus(QMenu *edit, QMenu *font, QMenu *paragraph, QMenu *format, QMenu *insert,
                   QMenu *table);

    // PageView
    QWidget *widget() override { return this; }
    // The six note menus (Edit, Font, Paragraph, Format, Insert, Table) with the page's commands.
    QList<QMenu *> makeMenus(QWidget *window) override;
    void attach(TDM &dm, TreeWorkspace &workspace) override;
    void detach() override { setTable(nullptr); }
    void setTableInUse(bool inUse) override { setAttached(inUse); }
    bool hasPendingEdits() const override { return TNoteEditorPanel::hasPendingEdits(); }
    void loadFromRow(const TItemRecord &record) override;
    void showPage() override;
    void hidePage() override;
    void setShortcutsActive(bool active) override { TNoteEditorPanel::setShortcutsActive(active); }
    void titleChanged(const QString &text) override;
    void flushToRow() override { TNoteEditorPanel::flushToRow(); }
    // A search found text in the body: the editor finds it from the caret, ignoring case.
    bool showMatch(const QString &column, int position, int length, const QString &text) override;

    void SaveActionExecute() override;
    // The save's second half: the chosen path and the dialog's file type (1-based).
    void saveAs(const QString &path, int type);
    void DBRichViewEditCaretMove();

    QString NoteFileName;

    QStatusBar *StatusBar = nullptr;
    QLabel *LinePanel = nullptr;
    QLabel *ColumnPanel = nullptr;
    // Shown after a save, naming the file written.
    QLabel *SavedLabel = nullptr;
    QLabel *SavedFileLabel = nullptr;

protected:
    void fileOpened(const QString &path) override { NoteFileName = path; }
};

} // namespace kp
