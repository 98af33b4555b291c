#pragma once
// The item tree as a Qt model for the window's tree view. The nodes belong to the
// workspace; the model only presents them (title, image) and is reset when they are rebuilt.
#include <QAbstractItemModel>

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
    void endRebuild() { endResetModel(); }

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
};

} // namespace kp
