#pragma once
// The tree as text, one node per line in display order: two spaces of indent per level, the
// title, with withIds its ID in parentheses ("(ID 13)"), the kind in brackets (the registered
// page's name for an item), then " +" when expanded, " #" when protected, " *" when it is the
// node loading selected.
#include <QString>

namespace kp {

class ItemTree;
class PageRegistry;
struct TreeNode;

QString kindLabel(const TreeNode &node, const PageRegistry &pages);
QString treeAsText(const ItemTree &tree, const TreeNode *selected);
QString treeAsText(const ItemTree &tree, const TreeNode *selected, const PageRegistry &pages,
                   bool withIds = false);

} // namespace kp
