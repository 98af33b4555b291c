#pragma once
// The tree of the open database in memory: the item list, the fixed root and recycle bin, the
// nodes, the items unlocked by password, the loading flag and the automatic sorting. Loading
// the tree from Items and saving its positions and expansion back live here, free of widgets.
#include "tree/itemrecord.h"
#include "tree/itemtree.h"
#include "tree/pages.h"

#include <QCollator>
#include <QString>

#include <functional>
#include <vector>

namespace kp {

class TDM;
class InterfaceTexts;
class DatabaseSession;
class PageSwitcher;
class TreeEvents;

class TreeState {
public:
    TreeState(TDM &dm, const InterfaceTexts &texts, PageSwitcher &switcher);

    void setEvents(TreeEvents *events);
    void setSession(const DatabaseSession *session) { m_session = session; }
    // Told after loading has sorted the tree by title, before the view is rebuilt.
    void setSortedHook(std::function<void()> hook) { m_sorted = std::move(hook); }

    // Builds the tree from Items: the root (titled after the open file), the recycle bin and
    // every item whose owners lead up to one of them.
    void load();
    // Writes State (and Flags, unless sorting automatically) of every shown item that changed.
    void save();
    void clear();
    // Orders every node's children: by title when sorting automatically, else by Flags.
    void sortSiblings();

    TItemList &items() { return m_items; }
    const TItemList &items() const { return m_items; }
    ItemTree &tree() { return m_tree; }
    const ItemTree &tree() const { return m_tree; }
    TItemRecord &rootRecord() { return m_rootRecord; }
    TItemRecord &binRecord() { return m_binRecord; }
    const TItemRecord &rootRecord() const { return m_rootRecord; }
    const TItemRecord &binRecord() const { return m_binRecord; }
    TreeNode *rootNode() const { return m_rootNode; }
    TreeNode *binNode() const { return m_binNode; }

    bool loading() const { return m_loading; }
    bool autosort() const { return m_autosort; }
    // The flag alone; the tree is sorted by the next load (or the autosort command).
    void setAutosort(bool on) { m_autosort = on; }

    // The items whose password was given, each for the page kind it was given on.
    const std::vector<TUnlockedEntry> &unlocked() const { return m_unlocked; }
    void unlock(const TUnlockedEntry &entry) { m_unlocked.push_back(entry); }
    void forgetUnlocked() { m_unlocked.clear(); }
    bool isUnlocked(const TItemRecord &record, PageKind pageKind) const;

    // The nodes that are selected, in tree order.
    std::vector<TreeNode *> selectedNodes() const;
    bool isInBin(const TreeNode *node) const;

    // The root's title: the file name without its folder and without a final ".mdb".
    static QString rootTitle(const QString &filePath);

private:
    TreeNode *build(); // returns the node whose page to show, if any
    void forgetNodes();

    TDM &m_dm;
    const InterfaceTexts &m_texts;
    PageSwitcher &m_switcher;
    const DatabaseSession *m_session = nullptr;
    TreeEvents *m_events;
    std::function<void()> m_sorted;

    TItemList m_items;
    TItemRecord m_rootRecord;
    TItemRecord m_binRecord;
    std::vector<TUnlockedEntry> m_unlocked;
    ItemTree m_tree;
    TreeNode *m_rootNode = nullptr;
    TreeNode *m_binNode = nullptr;
    bool m_loading = false;
    bool m_autosort = true;
};

// Compares titles as the tree sorts them: the user's locale order, letter case breaking ties.
QCollator titleCollator();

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
