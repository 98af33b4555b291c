#include "tree/ui/itemtreemodel.h"

#include "core/ui/guard.h"

#include "tree/itemrecord.h"
#include "tree/itemtree.h"
#include "tree/ui/images.h"
#include "tree/workspace.h"

namespace kp {

ItemTreeModel::ItemTreeModel(ItemTree &tree, QObject *parent)
    : QAbstractItemModel(parent), m_tree(tree)
{
}

TreeNode *ItemTreeModel::nodeAt(const QModelIndex &index)
{
    return index.isValid() ? static_cast<TreeNode *>(index.internalPointer()) : nullptr;
}

int ItemTreeModel::rowOf(const TreeNode *node) const
{
    const auto &sibs = m_tree.siblingsOf(node);
    int &hint = m_rowHints.try_emplace(node, -1).first->second;
    if (hint >= 0 && size_t(hint) < sibs.size() && sibs[size_t(hint)].get() == node)
        return hint;
    hint = -1;
    for (size_t i = 0; i < sibs.size() && hint < 0; ++i)
        if (sibs[i].get() == node)
            hint = int(i);
    return hint;
}

QModelIndex ItemTreeModel::indexOf(const TreeNode *node) const
{
    if (!node)
        return {};
    const int row = rowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TreeNode *>(node));
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto &list = parent.isValid() ? nodeAt(parent)->children : m_tree.topLevel();
    if (size_t(row) >= list.size())
        return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex ItemTreeModel::parent(const QModelIndex &child) const
{
    const TreeNode *node = nodeAt(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int ItemTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? nodeAt(parent)->children.size() : m_tree.topLevel().size());
}

int ItemTreeModel::columnCount(const QModelIndex &) const { return 1; }

void ItemTreeModel::endRebuild()
{
    m_rowHints.clear(); // the nodes are new
    endResetModel();
}

void ItemTreeModel::beginInsert(TreeNode *parent, int first, int last)
{
    beginInsertRows(indexOf(parent), first, last);
}

void ItemTreeModel::beginRemove(TreeNode *parent, int first, int last)
{
    beginRemoveRows(indexOf(parent), first, last);
}

void ItemTreeModel::beginMove(TreeNode *from, int row, TreeNode *to, int toRow)
{
    // Qt counts the destination row before the node leaves its place.
    const int before = from == to && toRow > row ? toRow + 1 : toRow;
    m_moveIsReset = !beginMoveRows(indexOf(from), row, row, indexOf(to), before);
    if (m_moveIsReset)
        beginResetModel();
}

ItemTreeModel::Moved ItemTreeModel::endMove()
{
    if (m_moveIsReset) {
        endRebuild();
        return Moved::Reset;
    }
    endMoveRows();
    return Moved::Rows;
}

void ItemTreeModel::nodeChanged(const TreeNode *node)
{
    const QModelIndex index = indexOf(node);
    if (index.isValid())
        emit dataChanged(index, index);
}

QVariant ItemTreeModel::data(const QModelIndex &index, int role) const
{
    const TreeNode *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->record->Title;
    case Qt::DecorationRole:
        return node->record->HasPassword ? images::lockedIcon(node->imageIndex)
                                         : images::icon(node->imageIndex);
    default:
        return {};
    }
}

} // namespace kp

namespace kp {

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex &index) const
{
    const TreeNode *node = nodeAt(index);
    if (!node)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // The view asks for the flags of every shown row whenever it lays the rows out, so they
    // come from the node alone: reading its record too doubled the time of a layout of
    // 100 000 rows. Whether a protected item may be renamed just now (its password typed for
    // this page kind) is asked when an edit starts (TItemTreeView::edit) and again by rename.
    if (m_workspace && node->parent)
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsEditable;
    return f;
}

bool ItemTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TreeNode *node = nodeAt(index);
    if (role != Qt::EditRole || !node || !m_workspace)
        return false;
    const QString text = value.toString();
    if (text == node->record->Title)
        return false; // an unchanged text is no rename
    // Called by the view's editor, outside any handler of ours: a failed write ends here.
    bool renamed = false;
    guarded(this, [&] {
        m_workspace->storePage(); // the page's typing first, as a write of its own
        renamed = m_workspace->rename(node, text);
    });
    return renamed;
}

} // namespace kp
