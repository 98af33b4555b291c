/*
 * Renders the item tree as plain text by visiting its nodes in order and appending one line for
 * each to a single string. The shorter treeAsText supplies the standard page registry and leaves
 * the IDs out; the longer one does the work and asks kindLabel for the bracketed part.
 */
#include "tree/treetext.h"

#include "tree/itemrecord.h"
#include "tree/itemtree.h"
#include "tree/pages.h"

namespace kp {

QString kindLabel(const TreeNode &n, const PageRegistry &pages)
{
    const TItemRecord &r = *n.record;
    // The two fixed nodes are recognised by having no parent as well as by their ID, before the
    // folder test.
    if (!n.parent && r.ID == RecycleBinID)
        return QStringLiteral("[bin]");
    if (!n.parent && r.ID == RootID)
        return QStringLiteral("[root]");
    if (r.isFolder())
        return QStringLiteral("[folder]");
    // A kind without a registered page prints as [item].
    const PageType *page = pages.find(mode::pageKind(r.Mode));
    return QLatin1Char('[') + (page ? page->name : QStringLiteral("item")) + QLatin1Char(']');
}

QString treeAsText(const ItemTree &tree, const TreeNode *selected)
{
    return treeAsText(tree, selected, PageRegistry::standard());
}

QString treeAsText(const ItemTree &tree, const TreeNode *selected, const PageRegistry &pages, bool withIds)
{
    QString text;
    tree.forEach([&](const TreeNode *n) {
        text += QString(n->level() * 2, QLatin1Char(' ')) + n->record->Title + QLatin1Char(' ');
        if (withIds)
            text += QStringLiteral("(ID %1) ").arg(n->record->ID);
        text += kindLabel(*n, pages);
        if (n->expanded)
            text += QStringLiteral(" +");
        if (n->record->HasPassword)
            text += QStringLiteral(" #");
        if (n == selected)
            text += QStringLiteral(" *");
        text += QLatin1Char('\n');
    });
    return text;
}

} // namespace kp
