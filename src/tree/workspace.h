#pragma once
// The in-memory state the main window owns for the open database: the item list, the tree of
// nodes, the unlocked list, the loading flag and the automatic sorting. Loading and saving the
// tree live here, free of widgets, so the window and the command-line tool share them.
#include "storage/session.h"
#include "tree/itemrecord.h"
#include "tree/itemtree.h"

#include <QString>

#include <vector>

namespace kp {

class TDM;
class InterfaceTexts;
namespace engine { class Table; }

// What the window does around loading; the command-line tool leaves these empty.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void treeAboutToChange() {}  // suspend redrawing
    virtual void treeChanged() {}        // resume redrawing; the view rebuilds from the tree
    // Copies the view's expansion and selection into the nodes before they are saved.
    virtual void syncFromView() {}
    // Shows the page of a node (the selection handler).
    virtual void showNodePage(TreeNode *) {}
    // With the automatic sorting on, moving items up and down makes no sense.
    virtual void setMoveActionsEnabled(bool) {}
};

class TreeWorkspace : public SessionHooks {
public:
    TreeWorkspace(TDM &dm, const InterfaceTexts &texts);

    void setObserver(TreeObserver *observer) { m_observer = observer; }
    void setSession(const DatabaseSession *session) { m_session = session; }

    // Builds the tree from Items: the root (titled after the open file), the recycle bin and
    // every item whose owners lead up to one of them.
    void loadTree() override;
    // Writes State (and Flags, unless sorting automatically) of every shown item that changed.
    void saveTreeState() override;
    void clearTree() override;
    void forgetUnlockedItems() override { unlocked.clear(); }

    bool isUnlocked(const TItemRecord &record, int pageKind) const;

    // The root's title: the file name without its folder and without a final ".mdb".
    static QString rootTitle(const QString &filePath);

    TDM &dm() const { return m_dm; }

    TItemList items;
    TItemRecord rootRecord;
    TItemRecord binRecord;
    std::vector<TUnlockedEntry> unlocked;
    ItemTree tree;
    TreeNode *rootNode = nullptr;
    TreeNode *binNode = nullptr;

    bool loading = false;
    bool autosort = true;
    int pageKind = 0;                    // the current page kind
    engine::Table *pageTable = nullptr; // the current page's table, if any

private:
    TreeNode *buildTree(); // returns the node whose page to show, if any
    void sortSiblings();

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    const DatabaseSession *m_session = nullptr;
    TreeObserver m_noObserver;
    TreeObserver *m_observer = &m_noObserver;
};

// Gives each record a node under its owner in one pass over the list (a map from ID to
// record): the result is the one of repeating "attach what has an attached owner" until
// nothing changes. Records whose owners never lead to the root (0) or the bin (-1), through
// missing rows or cycles, get no node.
void attachRecords(TItemList &items, TreeNode *root, TreeNode *bin);

// The same result by the plain method: as many passes over the list as it has records, each
// looking owners up by a linear search. Quadratic or worse; kept as the reference that tests
// and benchmarks compare attachRecords with.
void attachRecordsByPasses(TItemList &items, TreeNode *root, TreeNode *bin);

} // namespace kp
