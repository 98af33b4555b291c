#pragma once
// The item tree as a Qt model for the window's tree view. The nodes belong to the
// workspace; the model only presents them (title, image). It is reset when the whole tree is
// rebuilt and told row by row about every other change, so the view keeps what it has.
#include <QAbstractItemModel>

#include <unordered_map>

namespace kp {

class ItemTree;
class TreeWorkspace;
struct TreeNode;

class ItemTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ItemTreeModel(ItemTree &tree, QObject *parent = nullptr);
    // With a workspace the model offers renaming and dragging as the workspace allows.
    void setWorkspace(TreeWorkspace *workspace) { m_workspace = workspace; }

    void beginRebuild() { beginResetModel(); }
    void endRebuild();

    // The workspace's row-level changes, each called just before and just after the change
    // of a node's children (parent none: the top level).
    void beginInsert(TreeNode *parent, int first, int last);
    void endInsert() { endInsertRows(); }
    void beginRemove(TreeNode *parent, int first, int last);
    void endRemove() { endRemoveRows(); }
    // toRow is the node's row under `to` once moved. A move Qt cannot express (none should
    // reach here) becomes a reset; endMove says which it was.
    void beginMove(TreeNode *from, int row, TreeNode *to, int toRow);
    enum class Moved { Rows, Reset };
    Moved endMove();
    void nodeChanged(const TreeNode *node);

    QModelIndex indexOf(const TreeNode *node) const;
    static TreeNode *nodeAt(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    int rowOf(const TreeNode *node) const;
    ItemTree &m_tree;
    TreeWorkspace *m_workspace = nullptr;
    // Each node's row as last found: finding a parent's row would otherwise search its
    // siblings, thousands of them in a big folder, for every index the view asks about.
    // A hint is checked before use, so one made stale by a change costs a search only.
    mutable std::unordered_map<const TreeNode *, int> m_rowHints;
    bool m_moveIsReset = false;
};

} // namespace kp
