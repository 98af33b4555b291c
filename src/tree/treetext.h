#pragma once
// The tree as text, one node per line in display order: two spaces of indent per level, the
// title, the kind in brackets, then " +" when expanded, " #" when protected, " *" when it is
// the node loading selected.
#include <QString>

namespace kp {

class ItemTree;
struct TreeNode;

QString kindLabel(const TreeNode &node);
QString treeAsText(const ItemTree &tree, const TreeNode *selected);

} // namespace kp
