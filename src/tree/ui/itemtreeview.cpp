#include "tree/ui/itemtreeview.h"

#include "tree/ui/itemtreemodel.h"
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
    setEditTriggers(QAbstractItemView::EditKeyPressed);
}

void TItemTreeView::setWorkspace(TreeWorkspace *workspace, ItemTreeModel *model)
{
    m_workspace = workspace;
    m_model = model;
    setModel(model);
}

TreeNode *TItemTreeView::nodeAt(const QPoint &pos) const
{
    return ItemTreeModel::nodeAt(indexAt(pos));
}

void TItemTreeView::mousePressEvent(QMouseEvent *event)
{
    m_shiftAtPress = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::RightButton) {
        // The pop-up menu acts on the node under the pointer.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        viewport()->update();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TItemTreeView::startDrag(Qt::DropActions)
{
    if (!m_workspace)
        return;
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
    const std::vector<TreeNode *> nodes = std::move(m_dragged);
    m_dragged.clear();
    m_workspace->drop(nodes, target);
}

} // namespace kp
