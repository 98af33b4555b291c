#pragma once
// The tree's commands on the tree state: selecting, adding, renaming, deleting, emptying the
// bin, reordering, dropping, automatic sorting, collapsing and expanding. Free of widgets; the
// window hears of every change through the TreeEvents signals.
#include "tree/itemrecord.h"
#include "tree/pages.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TDM;
class InterfaceTexts;
class DatabaseSession;
class PageSwitcher;
class TreeEvents;
class TreeState;
struct TreeNode;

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

class TreeCommands {
public:
    TreeCommands(TDM &dm, const InterfaceTexts &texts, TreeState &state, PageSwitcher &switcher);

    void setEvents(TreeEvents *events);
    void setSession(const DatabaseSession *session) { m_session = session; }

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
    // An item stored already (by an import): its record joins the item list and its node goes
    // under parent, last or, while sorting automatically, in title order; the window hears of
    // it as one insertion. Selection and page stay as they are.
    TreeNode *addStored(TreeNode *parent, const TItemRecord &record, int imageIndex);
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

    TreeActions actions;
    std::vector<ListEntry> listEntries;
    bool inChange = false;
    bool starting = false; // the window's start-up; selection is not handled meanwhile

private:
    // After a rename: the node (and any sibling out of order) takes its place by title.
    void placeSorted(TreeNode *node);
    bool passwordCheck(TItemRecord &record);
    void refuseAccess();
    void fillList(TreeNode *node);
    void publishActions();
    TreeNode *placeNew(TItemRecord *&parentRecord, int &ownerId);
    TreeNode *finishAdd(TreeNode *parent, const TItemRecord &record, int imageIndex);
    std::vector<TItemRecord *> gatherBranch(TItemRecord *top) const;
    void deleteRows(const std::vector<TItemRecord *> &records, const TItemRecord *except);
    // The changes of the nodes' children, each told to the observer around it. A moved node
    // ends at toRow among its new siblings; a removed node's branch goes with it.
    std::vector<std::unique_ptr<TreeNode>> &childrenOf(TreeNode *parent);
    void moveNode(TreeNode *node, TreeNode *to, int toRow);
    void removeNode(TreeNode *node);

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    TreeState &m_state;
    PageSwitcher &m_switcher;
    const DatabaseSession *m_session = nullptr;
    TreeEvents *m_events;
};

} // namespace kp
