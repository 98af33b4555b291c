/*
 * Shows the workspace's tree in a Qt tree view and keeps the two in step. The nodes hold what is
 * expanded, selected and current, and the follow methods copy that into the view between
 * beginFollowing and endFollowing. Renames and drags go the other way: the view asks the workspace
 * whether they are allowed, and the workspace carries out the drop. TreeViewFollower turns the
 * signals of TreeEvents into model and view calls; a signal sent before a change needs its
 * counterpart afterwards, or the model stays in the middle of an operation.
 */
#include "tree/ui/itemtreeview.h"

#include "core/ui/guard.h"

#include "tree/ui/columnlimit.h"
#include "tree/ui/itemtreemodel.h"
#include "storage/datamodule.h"
#include "tree/workspace.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace kp {
namespace {
const char NodesMime[] = "application/x-korvelpad-nodes";
}

TItemTreeView::TItemTreeView(QWidget *parent) : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // Only the edit key opens the editor by itself; a double click does not.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
}

// Has to come before any follow method, since those use the workspace and the model without a
// check.
void TItemTreeView::setWorkspace(TreeWorkspace *workspace, ItemTreeModel *model)
{
    m_workspace = workspace;
    m_model = model;
    setModel(model);
    // A title longer than the Title column cannot be typed.
    setItemDelegate(new ColumnLimitDelegate(this, [this] {
        return m_workspace ? m_workspace->dm().ItemsTable.textWidth(QStringLiteral("Title")) : 0;
    }));
}

// Only opens nodes and shuts none, which suits a view whose model was just reset and where
// everything is shut.
void TItemTreeView::followNodes()
{
    beginFollowing(); // opening a node here is neither refused nor reported
    m_workspace->state().tree().forEach([this](TreeNode *n) {
        if (n->expanded)
            setExpanded(m_model->indexOf(n), true);
    });
    endFollowing();
    followSelection();
}

void TItemTreeView::followSelection()
{
    beginFollowing();
    const bool autoScroll = hasAutoScroll();
    // With auto-scroll on, changing the current index would make the view scroll to it and open
    // its ancestors, against what the nodes say.
    setAutoScroll(false);
    QItemSelection selection;
    m_workspace->state().tree().forEach([&](TreeNode *n) {
        if (n->selected) {
            const QModelIndex i = m_model->indexOf(n);
            selection.select(i, i);
        }
    });
    if (TreeNode *current = m_workspace->state().tree().current()) {
        const QModelIndex index = m_model->indexOf(current);
        // NoUpdate leaves the selection alone; it is replaced as a whole further down.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // Scrolling to a node opens its ancestors; only scroll to one that shows.
        bool shows = true;
        for (const TreeNode *p = current->parent; p; p = p->parent)
            shows = shows && p->expanded;
        if (shows)
            scrollTo(index);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    // Replaces whatever the view had selected; with no selected node, the selection ends up empty.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScroll);
    endFollowing();
}

// Copies one node's open or shut state, or the whole tree's when node is null.
void TItemTreeView::followExpansion(TreeNode *node)
{
    if (node) {
        beginFollowing();
        setExpanded(m_model->indexOf(node), node->expanded);
        endFollowing();
        return;
    }
    // Shut everything, then open what the nodes say in one layout pass rather than one pass
    // for each node; the current node stays in sight.
    beginFollowing();
    collapseAll();
    // Has to precede the loop: while a layout is pending, expand just notes the node as open and
    // leaves the laying out to that one pass.
    scheduleDelayedItemsLayout();
    m_workspace->state().tree().forEach([this](TreeNode *n) {
        if (n->expanded)
            expand(m_model->indexOf(n));
    });
    endFollowing();
    followSelection();
}

TreeNode *TItemTreeView::nodeAt(const QPoint &pos) const
{
    return ItemTreeModel::nodeAt(indexAt(pos));
}

// The model's flags call every node with a parent editable once it has a workspace, so a node that
// may not be renamed at the moment is turned away here, before an editor opens.
bool TItemTreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_workspace && !m_workspace->canRename(ItemTreeModel::nodeAt(index)))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void TItemTreeView::startRename(TreeNode *node)
{
    if (m_workspace && m_workspace->canRename(node))
        edit(m_model->indexOf(node));
}

void TItemTreeView::mousePressEvent(QMouseEvent *event)
{
    // Shift counts as it was when the button went down; canDrop gets this value throughout the
    // drag, whatever the key does later.
    m_shiftAtPress = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::RightButton) {
        // The pop-up menu acts on the node under the pointer.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        viewport()->update();
        // The base class does not see a right press, so a press on empty space leaves the current
        // node and the selection as they were.
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TItemTreeView::startDrag(Qt::DropActions)
{
    if (!m_workspace)
        return;
    // The nodes themselves travel in m_dragged. The mime data holds just their number, "3" for
    // three nodes, and its format serves to recognise the drag; that is enough because drags from
    // other sources are refused.
    m_dragged = m_workspace->selectedNodes();
    if (m_dragged.empty())
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(NodesMime), QByteArray::number(qulonglong(m_dragged.size())));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void TItemTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(NodesMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TItemTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // Runs first because it also accepts or ignores the event by Qt's own rules; the workspace's
    // answer below has the last word.
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    TreeNode *target = nodeAt(event->position().toPoint());
    if (event->source() == this && m_workspace
        && m_workspace->canDrop(m_dragged, target, m_shiftAtPress))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TItemTreeView::dropEvent(QDropEvent *event)
{
    TreeNode *target = nodeAt(event->position().toPoint());
    if (event->source() != this || !m_workspace
        || !m_workspace->canDrop(m_dragged, target, m_shiftAtPress)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::IgnoreAction); // the move is ours; the view must not remove rows
    event->accept();
    // Taken out of the member first, so m_dragged is already empty while the drop changes the
    // tree.
    const std::vector<TreeNode *> nodes = std::move(m_dragged);
    m_dragged.clear();
    guarded(this, [&] { m_workspace->drop(nodes, target); });
}

// ---------------------------------------------------------------------------------------------
// TreeViewFollower

void TreeViewFollower::follow(TreeEvents &events)
{
    // Following again would otherwise connect the handlers twice, and each model operation would
    // begin twice.
    stopFollowing();
    auto on = [&](auto signal, auto handler) {
        // The view is the context object, so the connections end with it. The handlers also
        // capture this follower and must be disconnected before it goes.
        m_connections.push_back(QObject::connect(&events, signal, m_view, handler));
    };
    on(&TreeEvents::treeAboutToChange, [this] { treeAboutToChange(); });
    on(&TreeEvents::treeChanged, [this] { treeChanged(); });
    on(&TreeEvents::nodesAboutToBeInserted, [this](TreeNode *p, int f, int l) { nodesAboutToBeInserted(p, f, l); });
    on(&TreeEvents::nodesInserted, [this] { nodesInserted(); });
    on(&TreeEvents::nodesAboutToBeRemoved, [this](TreeNode *p, int f, int l) { nodesAboutToBeRemoved(p, f, l); });
    on(&TreeEvents::nodesRemoved, [this] { nodesRemoved(); });
    on(&TreeEvents::nodeAboutToMove, [this](TreeNode *f, int r, TreeNode *t, int tr) { nodeAboutToMove(f, r, t, tr); });
    on(&TreeEvents::nodeMoved, [this] { nodeMoved(); });
    on(&TreeEvents::nodeChanged, [this](TreeNode *n) { nodeChanged(n); });
    on(&TreeEvents::expansionChanged, [this](TreeNode *n) { expansionChanged(n); });
    on(&TreeEvents::selectionChanged, [this] { selectionChanged(); });
    on(&TreeEvents::startRename, [this](TreeNode *n) { startRename(n); });
}

void TreeViewFollower::stopFollowing()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

void TreeViewFollower::treeAboutToChange()
{
    // Model indexes carry raw node pointers, so the reset has to begin before the nodes are
    // replaced. Painting stays off until treeChanged.
    m_view->itemModel()->beginRebuild();
    m_view->setUpdatesEnabled(false);
}

void TreeViewFollower::treeChanged()
{
    // The order matters: the model must be out of its reset before followNodes asks for indexes of
    // the new nodes, and painting resumes last so that no half-opened tree shows.
    m_view->itemModel()->endRebuild();
    m_view->followNodes();
    m_view->setUpdatesEnabled(true);
}

// While rows change, the view moves its current row off rows that go and drops them from its
// selection; the workspace decides what is current and selected, so that is not reported.
void TreeViewFollower::nodesAboutToBeInserted(TreeNode *parent, int first, int last)
{
    m_view->beginFollowing();
    m_view->itemModel()->beginInsert(parent, first, last);
}

void TreeViewFollower::nodesInserted()
{
    m_view->itemModel()->endInsert();
    m_view->endFollowing();
}

void TreeViewFollower::nodesAboutToBeRemoved(TreeNode *parent, int first, int last)
{
    m_view->beginFollowing();
    m_view->itemModel()->beginRemove(parent, first, last);
}

void TreeViewFollower::nodesRemoved()
{
    m_view->itemModel()->endRemove();
    m_view->endFollowing();
}

void TreeViewFollower::nodeAboutToMove(TreeNode *from, int row, TreeNode *to, int toRow)
{
    m_view->beginFollowing();
    // toRow is the row after the move, which beginMove converts for Qt: from row 1 to row 3 under
    // the same parent becomes destination 4, since Qt counts with the node still in its place.
    m_view->itemModel()->beginMove(from, row, to, toRow);
}

void TreeViewFollower::nodeMoved()
{
    // A reset makes the view forget its open nodes and selection, so both are copied from the
    // nodes again. followNodes has its own begin and end calls, which nest inside this pair.
    if (m_view->itemModel()->endMove() == ItemTreeModel::Moved::Reset)
        m_view->followNodes();
    m_view->endFollowing();
}

void TreeViewFollower::nodeChanged(TreeNode *node)
{
    m_view->itemModel()->nodeChanged(node);
}

void TreeViewFollower::expansionChanged(TreeNode *node)
{
    // A null node passes through and stands for the whole tree.
    m_view->followExpansion(node);
}

void TreeViewFollower::startRename(TreeNode *node)
{
    m_view->startRename(node);
}

} // namespace kp
