#pragma once
// The window of a page of the right side (note, contact, bookmark, ...), as the main window,
// the page switch and the autosave see it. The window is made by its kind's registration
// (pages.h), attached once the data module and the workspace exist, detached before they go.
#include <QList>
#include <QString>

class QMenu;
class QWidget;

namespace kp {

class TDM;
class TreeWorkspace;
struct TItemRecord;

class PageView {
public:
    virtual ~PageView() = default;
    // The docked window itself (none for a page without one, in tests of the logic).
    virtual QWidget *widget() { return nullptr; }
    // The menus of the menu bar shown only while this page is, made as children of window
    // (whose language section names them); the main window puts them into its menu bar.
    virtual QList<QMenu *> makeMenus(QWidget * /*window*/) { return {}; }

    // The data module and the workspace exist: the page binds to its table. Once.
    virtual void attach(TDM &, TreeWorkspace &) {}
    // Before the workspace and the data module go: the page lets go of them and of every
    // subscription it made, and writes its own settings (the tab shown, ...).
    virtual void detach() {}
    // Rows are deleted under the page (false) and it may use its table again (true): meanwhile
    // the page reads and writes nothing through its table.
    virtual void setTableInUse(bool) {}

    // The page's table stands on the item's detail row: show it.
    virtual void loadFromRow(const TItemRecord &) {}
    virtual void showPage() = 0;
    virtual void hidePage() = 0;
    // The page's toolbars react to shortcut keys only while it is the current page.
    virtual void setShortcutsActive(bool) {}
    // The shown item was renamed (the note page's file name, the contact's "Display as").
    virtual void titleChanged(const QString &) {}

    // True while the page holds edits that are not committed to the file: typed into a box or
    // the editor, whether or not they have reached the row yet.
    virtual bool hasPendingEdits() const { return false; }
    // Puts what the page holds into its table's current row (in the editing state) when it has
    // changes the row does not have yet; the caller then posts the row. The edits count as
    // stored only once the transaction that posted them committed: a failed commit keeps them
    // pending and on screen, and the next store puts them into the row again.
    virtual void flushToRow() {}

    // A search found text in the shown row's column: put the caret on the match (select length
    // characters from position; for a note body, find text from the caret) and focus the field.
    // False when the page shows that column in no field.
    virtual bool showMatch(const QString & /*column*/, int /*position*/, int /*length*/,
                           const QString & /*text*/)
    {
        return false;
    }
};

} // namespace kp
