#pragma once
// The tree view: in-place renaming, drag and drop of nodes, and expanding only what may be
// expanded, each decided by the workspace.
#include <QTreeView>

#include <vector>

namespace kp {

class ItemTreeModel;
class TreeWorkspace;
struct TreeNode;

class TItemTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TItemTreeView(QWidget *parent = nullptr);
    void setWorkspace(TreeWorkspace *workspace, ItemTreeModel *model);

    // Whether Shift was held at the last mouse press (drops onto the own parent need it).
    bool shiftAtPress() const { return m_shiftAtPress; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TreeNode *nodeAt(const QPoint &pos) const;
    TreeWorkspace *m_workspace = nullptr;
    ItemTreeModel *m_model = nullptr;
    std::vector<TreeNode *> m_dragged;
    bool m_shiftAtPress = false;
};

} // namespace kp
