#pragma once
// What the main window owns for the open database: the tree's state, the page switcher and the
// tree's commands over them, free of widgets, so the window and the command-line tool share them.
#include "storage/session.h"
#include "tree/itemrecord.h"
#include "tree/itemtree.h"
#include "tree/pages.h"
#include "tree/pageswitch.h"
#include "tree/treestate.h"

#include <QCollator>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TDM;
class InterfaceTexts;
namespace engine { class Table; }

// Which tree commands are available; the window mirrors it on its actions.
struct TreeActions {
    bool addFolder = false;
    bool addItem = false; // every registered page's add command
    bool remove = false, rename = false, properties = false, setPassword = false;
    bool moveUp = false, moveDown = false;
    bool autosort = false, collapseAll = false, expandAll = false;
    bool emptyBinVisible = false, emptyBinEnabled = false;
};

// An entry of the list that shows a folder's children on the right side.
struct ListEntry {
    QString title;
    int imageIndex = 0;
    TreeNode *target = nullptr;
};

// A page of the right side (note, contact, bookmark). Until a kind has its own page the
// window docks an empty one.
class PageView {
public:
    virtual ~PageView() = default;
    // The page's table stands on the item's detail row: show it.
    virtual void loadFromRow(const TItemRecord &) {}
    virtual void showPage() = 0;
    virtual void hidePage() = 0;
    // The page's toolbars react to shortcut keys only while it is the current page.
    virtual void setShortcutsActive(bool) {}
    // The shown item was renamed (the note page's file name, the contact's "Display as").
    virtual void titleChanged(const QString &) {}
    // Puts what the page holds into its table's current row (in the editing state) when it
    // has changes the row does not have yet; the caller then stores the row.
    virtual void flushToRow() {}
};

// What the window does around the tree's changes; the command-line tool leaves these empty.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    // The whole tree is rebuilt (loading, clearing, sorting all of it): suspend redrawing, then
    // resume it and rebuild the view from the nodes (expansion, selection, current).
    virtual void treeAboutToChange() {}
    virtual void treeChanged() {}
    // One change of a node's children (parent none: the top level), announced just before and
    // just after it, so the view updates only those rows. Rows count among the parent's
    // children; a move's toRow is the node's row under its new parent once moved.
    virtual void nodesAboutToBeInserted(TreeNode * /*parent*/, int /*first*/, int /*last*/) {}
    virtual void nodesInserted() {}
    virtual void nodesAboutToBeRemoved(TreeNode * /*parent*/, int /*first*/, int /*last*/) {}
    virtual void nodesRemoved() {}
    virtual void nodeAboutToMove(TreeNode * /*from*/, int /*row*/, TreeNode * /*to*/, int /*toRow*/) {}
    virtual void nodeMoved() {}
    // A node's title or image changed.
    virtual void nodeChanged(TreeNode *) {}
    // The expansion of a node changed in the nodes, or of any node when none is given.
    virtual void expansionChanged(TreeNode *) {}
    // Copies the view's expansion and selection into the nodes before they are saved.
    virtual void syncFromView() {}
    // Shows the page of a node (the selection handler runs).
    virtual void showNodePage(TreeNode *) {}
    // The selection or the current node changed in the nodes; the view follows.
    virtual void selectionChanged() {}
    virtual void actionsChanged(const TreeActions &) {}
    virtual void listChanged() {}
    // The window's caption and the application's title.
    virtual void captionChanged(const QString &) {}
    // A page's menus are shown only with it: those of this kind now, no others.
    virtual void pageMenusShown(PageKind) {}
    // The page's view action (and its tray twin) is checked while it is shown.
    virtual void pageChecked(PageKind, bool) {}
    // The Insert key follows the kind last added.
    virtual void insertKeyFollows(PageKind) {}
    virtual void startRename(TreeNode *) {}
    // The note page's editor stops (false) and resumes (true) showing its table.
    virtual void noteEditorAttached(bool) {}
};

class TreeWorkspace : public SessionHooks {
public:
    TreeWorkspace(TDM &dm, const InterfaceTexts &texts);

    void setObserver(TreeObserver *observer)
    {
        m_observer = observer;
        m_switcher.setObserver(observer);
        m_state.setObserver(observer);
    }
    void setSession(const DatabaseSession *session)
    {
        m_session = session;
        m_switcher.setSession(session);
        m_state.setSession(session);
    }

    // The tree in memory, its loading and its saving.
    TreeState &state() { return m_state; }
    const TreeState &state() const { return m_state; }
    void loadTree() override { m_state.load(); }
    void saveTreeState() override { m_state.save(); }
    void clearTree() override { m_state.clear(); }
    void forgetUnlockedItems() override { m_state.forgetUnlocked(); }

    bool isUnlocked(const TItemRecord &record, PageKind pageKind) const
    {
        return m_state.isUnlocked(record, pageKind);
    }
    // Stores the page being edited: its pending changes reach its row, and the row is posted.
    void storePage() { m_switcher.store(); }

    // Selecting a node: stores the page being left, switches the page kind, asks for the
    // password of a protected item, fills the list or positions and shows the page.
    void TreeViewChange(TreeNode *node);
    // Switches the current page from one kind to another.
    void switchPage(PageKind oldKind, PageKind newKind);
    // Makes node the one selected node (as a click would) and handles the change.
    void selectNode(TreeNode *node);
    // The entry of the folder list was double-clicked.
    void ListViewDblClick(const ListEntry &entry);

    // Adding: a folder, or an item of a registered page's kind, at the selected node.
    // Returns the new node, or none when nothing is selected or the kind has no page.
    TreeNode *addFolder();
    TreeNode *addItem(PageKind kind);
    // In-place renaming: may it start, and the new text (false when refused).
    bool canRename(const TreeNode *node) const;
    bool rename(TreeNode *node, const QString &text);
    // Deletes the selected nodes: into the bin, or for good inside it.
    void deleteSelected();
    void emptyRecycleBin();

    // Reordering.
    void moveUp();
    void moveDown();
    // Whether dropping the dragged nodes on target is accepted (shift: Shift was held at the
    // mouse press). The selected node is the tree's current one.
    bool canDrop(const std::vector<TreeNode *> &dragged, TreeNode *target, bool shift) const;
    void drop(const std::vector<TreeNode *> &dragged, TreeNode *target);
    void setAutosort(bool on);
    void collapseAll();
    void expandAll();
    // Expanding is refused for a protected item not unlocked for the current page kind.
    bool canExpand(const TreeNode *node) const;

    // The nodes that are selected, in tree order.
    std::vector<TreeNode *> selectedNodes() const { return m_state.selectedNodes(); }
    bool isInBin(const TreeNode *node) const { return m_state.isInBin(node); }
    bool isTopLevel(const TreeNode *node) const { return node && !node->parent; }
    engine::Table *tableForKind(PageKind kind) const { return m_switcher.tableFor(kind); }
    // The pages this workspace knows (the program's by default), with the windows docked for
    // them.
    PageRegistry &pages() { return m_switcher.pages(); }
    const PageRegistry &pages() const { return m_switcher.pages(); }
    // The page shown on the right side and its switching.
    PageSwitcher &pageSwitcher() { return m_switcher; }
    PageKind pageKind() const { return m_switcher.kind(); }
    engine::Table *pageTable() const { return m_switcher.table(); }

    TreeActions actions;
    std::vector<ListEntry> listEntries;
    bool inChange = false;
    bool starting = false; // the window's start-up; selection is not handled meanwhile

    TDM &dm() const { return m_dm; }

private:
    // After a rename: the node (and any sibling out of order) takes its place by title.
    void placeSorted(TreeNode *node);
    bool passwordCheck(TItemRecord &record);
    void refuseAccess();
    void fillList(TreeNode *node);
    void publishActions() { m_observer->actionsChanged(actions); }
    TreeNode *placeNew(TItemRecord *&parentRecord, int &ownerId);
    TreeNode *finishAdd(TreeNode *parent, const TItemRecord &record, int imageIndex);
    std::vector<TItemRecord *> gatherBranch(TItemRecord *top) const;
    void deleteRows(const std::vector<TItemRecord *> &records, const TItemRecord *except);
    // The changes of the nodes' children, each told to the observer around it. A moved node
    // ends at toRow among its new siblings; a removed node's branch goes with it.
    std::vector<std::unique_ptr<TreeNode>> &childrenOf(TreeNode *parent)
    {
        return parent ? parent->children : m_state.tree().topLevel();
    }
    void moveNode(TreeNode *node, TreeNode *to, int toRow);
    void removeNode(TreeNode *node);

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    const DatabaseSession *m_session = nullptr;
    TreeObserver m_noObserver;
    TreeObserver *m_observer = &m_noObserver;
    PageSwitcher m_switcher{m_dm};
    TreeState m_state{m_dm, m_texts, m_switcher};
};

} // namespace kp
