#pragma once
// The tree view: in-place renaming, drag and drop of nodes, and expanding only what may be
// expanded, each decided by the workspace. The nodes are the truth: the view follows their
// expansion, selection and current node whenever the workspace changes them.
#include "tree/workspace.h"

#include <QTreeView>

#include <vector>

namespace kp {

class ItemTreeModel;
struct TreeNode;

class TItemTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TItemTreeView(QWidget *parent = nullptr);
    void setWorkspace(TreeWorkspace *workspace, ItemTreeModel *model);
    ItemTreeModel *itemModel() const { return m_model; }
    using QTreeView::edit;
    // Opens the in-place editor on the node's title, where renaming is allowed.
    void startRename(TreeNode *node);

    // Whether Shift was held at the last mouse press (drops onto the own parent need it).
    bool shiftAtPress() const { return m_shiftAtPress; }

    // The view takes the nodes' expansion, selection and current node (after a rebuild).
    void followNodes();
    // The view takes the nodes' selection and current node.
    void followSelection();
    // The view takes one node's expansion, or every node's when none is given.
    void followExpansion(TreeNode *node);
    // While the view follows the nodes (and while the model changes under it) the changes of
    // its expansion, selection and current node are the nodes' own: nothing to report back.
    bool followingNodes() const { return m_following > 0; }
    void beginFollowing() { ++m_following; }
    void endFollowing() { --m_following; }

protected:
    // An in-place editor opens only where the workspace allows renaming.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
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
    int m_following = 0;
};

// Keeps a tree view and its model in step with the nodes, following a workspace's events: a
// whole rebuild resets the model, every other change reaches it row by row. The main window has
// one; benchmarks and tests use it alone.
class TreeViewFollower {
public:
    ~TreeViewFollower() { stopFollowing(); }
    void setTreeView(TItemTreeView *view) { m_view = view; }
    // Hears the events from now on (once, however often it is called), until stopFollowing.
    void follow(TreeEvents &events);
    void stopFollowing();

    void treeAboutToChange();
    void treeChanged();
    void nodesAboutToBeInserted(TreeNode *parent, int first, int last);
    void nodesInserted();
    void nodesAboutToBeRemoved(TreeNode *parent, int first, int last);
    void nodesRemoved();
    void nodeAboutToMove(TreeNode *from, int row, TreeNode *to, int toRow);
    void nodeMoved();
    void nodeChanged(TreeNode *node);
    void expansionChanged(TreeNode *node);
    void selectionChanged() { m_view->followSelection(); }
    void startRename(TreeNode *node);
    // Expansion and selection reach the nodes through the view's signals as they change, so
    // the events' syncFromView needs nothing of the view.

private:
    TItemTreeView *m_view = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace kp
