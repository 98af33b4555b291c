#include "tree/treetext.h"

#include "tree/itemrecord.h"
#include "tree/itemtree.h"

namespace kp {

QString kindLabel(const TreeNode &n)
{
    const TItemRecord &r = *n.record;
    if (!n.parent && r.ID == RecycleBinID)
        return QStringLiteral("[bin]");
    if (!n.parent && r.ID == RootID)
        return QStringLiteral("[root]");
    if (r.isFolder())
        return QStringLiteral("[folder]");
    switch (r.Mode & 0xF) {
    case mode::Note: return QStringLiteral("[note]");
    case mode::Contact: return QStringLiteral("[contact]");
    case mode::Bookmark: return QStringLiteral("[bookmark]");
    default: return QStringLiteral("[item]");
    }
}

QString treeAsText(const ItemTree &tree, const TreeNode *selected)
{
    QString text;
    tree.forEach([&](const TreeNode *n) {
        text += QString(n->level() * 2, QLatin1Char(' ')) + n->record->Title + QLatin1Char(' ')
            + kindLabel(*n);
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
