#pragma once
// The item tree as a Qt model for the window's tree view. The nodes belong to the
// workspace; the model only presents them (title, image) and is reset when they are rebuilt.
#include <QAbstractItemModel>

namespace kp {

class ItemTree;
struct TreeNode;

class ItemTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ItemTreeModel(ItemTree &tree, QObject *parent = nullptr);

    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }

    QModelIndex indexOf(const TreeNode *node) const;
    static TreeNode *nodeAt(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    int rowOf(const TreeNode *node) const;
    ItemTree &m_tree;
};

} // namespace kp
