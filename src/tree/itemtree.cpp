/*
 * Builds the node tree and answers questions of position in it. A node is owned by its parent's
 * child vector, or by the tree itself at the top level, while parent pointers lead back up. Adding
 * a node also points its record at it.
 */
#include "tree/itemtree.h"

#include "tree/itemrecord.h"

#include <algorithm>

namespace kp {

TreeNode *TreeNode::addChild(TItemRecord *rec)
{
    auto node = std::make_unique<TreeNode>();
    node->record = rec;
    node->parent = this;
    children.push_back(std::move(node));
    if (rec)
        rec->Node = children.back().get();
    // The node lives on the heap, so this pointer survives later growth of the vector.
    return children.back().get();
}

int TreeNode::level() const
{
    int l = 0;
    for (const TreeNode *p = parent; p; p = p->parent)
        ++l;
    return l;
}

TreeNode *ItemTree::addTopLevel(TItemRecord *rec)
{
    auto node = std::make_unique<TreeNode>();
    node->record = rec;
    m_topLevel.push_back(std::move(node));
    // A node may have no record; then there is nothing to point back.
    if (rec)
        rec->Node = m_topLevel.back().get();
    return m_topLevel.back().get();
}

const std::vector<std::unique_ptr<TreeNode>> &ItemTree::siblingsOf(const TreeNode *node) const
{
    return node->parent ? node->parent->children : m_topLevel;
}

int TreeNode::indexInParent() const
{
    if (!parent)
        return -1; // the top level's order is known to ItemTree only
    const auto &sibs = parent->children;
    const auto it = std::find_if(sibs.begin(), sibs.end(),
                                 [this](const auto &p) { return p.get() == this; });
    return int(it - sibs.begin());
}

} // namespace kp
