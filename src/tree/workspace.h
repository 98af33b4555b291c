#pragma once
// What the main window owns for the open database: the tree's state, the page switcher and the
// tree's commands over them, free of widgets, so the window and the command-line tool share them.
#include "storage/session.h"
#include "tree/autosave.h"
#include "tree/itemrecord.h"
#include "tree/itemtree.h"
#include "tree/pages.h"
#include "tree/pageswitch.h"
#include "tree/pageview.h"
#include "tree/treecommands.h"
#include "tree/treestate.h"

#include <QCollator>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TDM;
class InterfaceTexts;
namespace engine { class Table; }

// What the tree's objects tell the window around them, as signals (connected directly: each
// runs before the call that emitted it returns). The command-line tool connects none.
class TreeEvents : public QObject {
    Q_OBJECT
public:
    // Events nobody hears, for a state, switcher or commands used without a workspace.
    static TreeEvents &none();

signals:
    // The whole tree is rebuilt (loading, clearing, sorting all of it): suspend redrawing, then
    // resume it and rebuild the view from the nodes (expansion, selection, current).
    void treeAboutToChange();
    void treeChanged();
    // One change of a node's children (parent none: the top level), announced just before and
    // just after it, so the view updates only those rows. Rows count among the parent's
    // children; a move's toRow is the node's row under its new parent once moved.
    void nodesAboutToBeInserted(kp::TreeNode *parent, int first, int last);
    void nodesInserted();
    void nodesAboutToBeRemoved(kp::TreeNode *parent, int first, int last);
    void nodesRemoved();
    void nodeAboutToMove(kp::TreeNode *from, int row, kp::TreeNode *to, int toRow);
    void nodeMoved();
    // A node's title or image changed.
    void nodeChanged(kp::TreeNode *node);
    // The expansion of a node changed in the nodes, or of any node when none is given.
    void expansionChanged(kp::TreeNode *node);
    // Copies the view's expansion and selection into the nodes before they are saved.
    void syncFromView();
    // Shows the page of a node (the selection handler runs).
    void showNodePage(kp::TreeNode *node);
    // The selection or the current node changed in the nodes; the view follows.
    void selectionChanged();
    void actionsChanged(const kp::TreeActions &actions);
    void listChanged();
    // The window's caption and the application's title.
    void captionChanged(const QString &caption);
    // A page's menus are shown only with it: those of this kind now, no others.
    void pageMenusShown(kp::PageKind kind);
    // The page's view action (and its tray twin) is checked while it is shown.
    void pageChecked(kp::PageKind kind, bool checked);
    // The Insert key follows the kind last added.
    void insertKeyFollows(kp::PageKind kind);
    void startRename(kp::TreeNode *node);
};

// The owner of the three: the tree's state, the page switcher and the commands over them.
// It follows the session's stages: loads the tree of a file opened, stores the page and the
// tree's state before it closes, and forgets them once it is closed.
class TreeWorkspace : public SessionStages {
public:
    TreeWorkspace(TDM &dm, const InterfaceTexts &texts);

    // What the tree's objects tell the window; it lives as long as the workspace.
    TreeEvents &events() { return m_events; }
    // Follows this session (none: commands run without one); subscribes to its stages.
    void setSession(DatabaseSession *session);

    // The tree in memory, its loading and its saving.
    TreeState &state() { return m_state; }
    const TreeState &state() const { return m_state; }
    // SessionStages
    void opened(TDM &dm, bool writable) override;
    void closing(TDM &dm, bool writable) override;
    void closed() override;
    // The steps, for callers without a session.
    void loadTree() { m_state.load(); }
    void saveTreeState() { m_state.save(); }
    void clearTree() { m_state.clear(); }
    void forgetUnlockedItems() { m_state.forgetUnlocked(); }

    bool isUnlocked(const TItemRecord &record, PageKind pageKind) const
    {
        return m_state.isUnlocked(record, pageKind);
    }
    // The nodes that are selected, in tree order.
    std::vector<TreeNode *> selectedNodes() const { return m_state.selectedNodes(); }
    bool isInBin(const TreeNode *node) const { return m_state.isInBin(node); }
    bool isTopLevel(const TreeNode *node) const { return node && !node->parent; }

    // The tree's commands; the ones the window calls most are forwarded below.
    TreeCommands &commands() { return m_commands; }
    const TreeCommands &commands() const { return m_commands; }
    void TreeViewChange(TreeNode *node) { m_commands.TreeViewChange(node); }
    void switchPage(PageKind oldKind, PageKind newKind) { m_commands.switchPage(oldKind, newKind); }
    void selectNode(TreeNode *node) { m_commands.selectNode(node); }
    void ListViewDblClick(const ListEntry &entry) { m_commands.ListViewDblClick(entry); }
    TreeNode *addFolder() { return m_commands.addFolder(); }
    TreeNode *addItem(PageKind kind) { return m_commands.addItem(kind); }
    bool canRename(const TreeNode *node) const { return m_commands.canRename(node); }
    bool rename(TreeNode *node, const QString &text) { return m_commands.rename(node, text); }
    void deleteSelected() { m_commands.deleteSelected(); }
    void emptyRecycleBin() { m_commands.emptyRecycleBin(); }
    void moveUp() { m_commands.moveUp(); }
    void moveDown() { m_commands.moveDown(); }
    bool canDrop(const std::vector<TreeNode *> &dragged, TreeNode *target, bool shift) const
    {
        return m_commands.canDrop(dragged, target, shift);
    }
    void drop(const std::vector<TreeNode *> &dragged, TreeNode *target) { m_commands.drop(dragged, target); }
    void setAutosort(bool on) { m_commands.setAutosort(on); }
    void collapseAll() { m_commands.collapseAll(); }
    void expandAll() { m_commands.expandAll(); }
    bool canExpand(const TreeNode *node) const { return m_commands.canExpand(node); }

    // Stores the page being edited: its pending changes reach its row, and the row is posted.
    void storePage() { m_switcher.store(); }
    // Stores the current page's pending edits after a pause in typing.
    PageAutosave &autosave() { return m_autosave; }
    engine::Table *tableForKind(PageKind kind) const { return m_switcher.tableFor(kind); }
    // The pages this workspace knows (the program's by default), with the windows docked for
    // them.
    PageRegistry &pages() { return m_switcher.pages(); }
    const PageRegistry &pages() const { return m_switcher.pages(); }
    // The page shown on the right side and its switching.
    PageSwitcher &pageSwitcher() { return m_switcher; }
    PageKind pageKind() const { return m_switcher.kind(); }
    engine::Table *pageTable() const { return m_switcher.table(); }

    TDM &dm() const { return m_dm; }

private:
    TDM &m_dm;
    TreeEvents m_events; // first made, last gone: the others emit through it
    PageSwitcher m_switcher{m_dm};
    TreeState m_state;
    TreeCommands m_commands;
    PageAutosave m_autosave;
    SessionSubscription m_subscription;
};

} // namespace kp
