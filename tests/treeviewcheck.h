#pragma once
// Whether a tree view over an ItemTreeModel shows exactly the workspace's nodes, and what Qt's
// model tester complained about meanwhile.
#include "tree/itemrecord.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/workspace.h"

#include <QAbstractItemModelTester>
#include <QTreeView>

#include <functional>
#include <memory>
#include <set>

namespace kp::test {

// Qt's model tester on a model for the object's lifetime, reporting by warnings, which are
// kept here rather than printed.
class WatchedModel {
public:
    explicit WatchedModel(QAbstractItemModel *model)
    {
        s_complaints = &complaints;
        m_previous = qInstallMessageHandler(keep);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~WatchedModel()
    {
        m_tester.reset();
        qInstallMessageHandler(m_previous);
        s_complaints = nullptr;
    }
    QStringList complaints;

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtDebugMsg && s_complaints && context.category
            && QByteArray(context.category) == "qt.modeltest")
            *s_complaints << text;
    }
    static inline QStringList *s_complaints = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// The same rows under the same parents with their titles, and each node's expansion, the
// selection and the current node as the nodes have them. Gives what differs, one line each;
// empty when all agree.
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
    rows({}, ws.state().tree().topLevel());
    if (!out.isEmpty())
        return out;

    std::set<const TreeNode *> selectedInView;
    for (const QModelIndex &i : view.selectionModel()->selectedIndexes())
        selectedInView.insert(ItemTreeModel::nodeAt(i));
    ws.state().tree().forEach([&](const TreeNode *n) {
        const QModelIndex i = model->indexOf(n);
        if (view.isExpanded(i) != n->expanded)
            say(n->expanded ? QStringLiteral("shut in the view") : QStringLiteral("open in the view"), n);
        if (selectedInView.count(n) != size_t(n->selected))
            say(n->selected ? QStringLiteral("not selected in the view") : QStringLiteral("selected in the view"), n);
    });
    const TreeNode *current = ItemTreeModel::nodeAt(view.currentIndex());
    if (current != ws.state().tree().current())
        say(QStringLiteral("the view's current node"), current);
    return out;
}

} // namespace kp::test
