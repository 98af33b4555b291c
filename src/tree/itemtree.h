#pragma once
// The tree of nodes the main window shows, kept in widget-free code so that loading, saving and
// the command-line tool share it. The window's view mirrors it and reports expansion and
// selection back into it.
#include <memory>
#include <vector>

namespace kp {

struct TItemRecord;

struct TreeNode {
    TItemRecord *record = nullptr;
    TreeNode *parent = nullptr; // none for the two top-level nodes
    std::vector<std::unique_ptr<TreeNode>> children;
    int imageIndex = 0;
    bool expanded = false;
    bool selected = false; // part of the selection (several nodes may be)
    int sortIndex = 0;     // scratch for sorting: the node's place in a table of sort keys

    TreeNode *addChild(TItemRecord *rec);
    int indexInParent() const; // among its siblings (top-level nodes among the top level)
    int level() const;         // 0 for the top level
    bool hasChildren() const { return !children.empty(); }
};

class ItemTree {
public:
    void clear() { m_topLevel.clear(); m_current = nullptr; }
    TreeNode *addTopLevel(TItemRecord *rec);
    const std::vector<std::unique_ptr<TreeNode>> &topLevel() const { return m_topLevel; }
    std::vector<std::unique_ptr<TreeNode>> &topLevel() { return m_topLevel; }
    const std::vector<std::unique_ptr<TreeNode>> &siblingsOf(const TreeNode *node) const;

    // The node whose page is shown (the tree's "selected" node); none after clear().
    TreeNode *current() const { return m_current; }
    void setCurrent(TreeNode *node) { m_current = node; }

    // Visits every node depth-first in display order.
    template <class F> void forEach(F &&f) const
    {
        for (const auto &n : m_topLevel)
            visit(n.get(), f);
    }

private:
    template <class F> static void visit(TreeNode *n, F &f)
    {
        f(n);
        for (const auto &c : n->children)
            visit(c.get(), f);
    }

    std::vector<std::unique_ptr<TreeNode>> m_topLevel;
    TreeNode *m_current = nullptr;
};

} // namespace kp
