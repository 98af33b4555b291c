#pragma once
// Whether a tree view over an ItemTreeModel shows exactly the workspace's nodes: the same rows
// under the same parents with their titles, and each node's expansion, the selection and the
// current node as the nodes have them. Gives what differs, one line each; empty when all agree.
#include "tree/itemrecord.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/workspace.h"

#include <QTreeView>

#include <functional>
#include <set>

namespace kp::test {

inline QString viewDiffersFromNodes(const QTreeView &view, const TreeWorkspace &ws)
{
    const auto *model = static_cast<const ItemTreeModel *>(view.model());
    QString out;
    auto say = [&](const QString &what, const TreeNode *n) {
        out += what + QStringLiteral(": ") + (n ? n->record->Title : QStringLiteral("(none)"))
            + QLatin1Char('\n');
    };
    // Rows and parents.
    std::function<void(const QModelIndex &, const std::vector<std::unique_ptr<TreeNode>> &)> rows =
        [&](const QModelIndex &parent, const std::vector<std::unique_ptr<TreeNode>> &children) {
            if (model->rowCount(parent) != int(children.size())) {
                say(QStringLiteral("row count %1 for %2 nodes under").arg(model->rowCount(parent)).arg(children.size()),
                    ItemTreeModel::nodeAt(parent));
                return;
            }
            for (size_t r = 0; r < children.size(); ++r) {
                const QModelIndex i = model->index(int(r), 0, parent);
                const TreeNode *n = children[r].get();
                if (ItemTreeModel::nodeAt(i) != n || i.parent() != parent || model->indexOf(n) != i)
                    say(QStringLiteral("row %1 is not").arg(r), n);
                else if (i.data().toString() != n->record->Title)
                    say(QStringLiteral("shows '%1' for").arg(i.data().toString()), n);
                else
                    rows(i, n->children);
            }
        };
    rows({}, ws.tree.topLevel());
    if (!out.isEmpty())
        return out;

    std::set<const TreeNode *> selectedInView;
    for (const QModelIndex &i : view.selectionModel()->selectedIndexes())
        selectedInView.insert(ItemTreeModel::nodeAt(i));
    ws.tree.forEach([&](const TreeNode *n) {
        const QModelIndex i = model->indexOf(n);
        if (view.isExpanded(i) != n->expanded)
            say(n->expanded ? QStringLiteral("shut in the view") : QStringLiteral("open in the view"), n);
        if (selectedInView.count(n) != size_t(n->selected))
            say(n->selected ? QStringLiteral("not selected in the view") : QStringLiteral("selected in the view"), n);
    });
    const TreeNode *current = ItemTreeModel::nodeAt(view.currentIndex());
    if (current != ws.tree.current())
        say(QStringLiteral("the view's current node"), current);
    return out;
}

} // namespace kp::test
