/*
 * Opens a search result in three calls meant to run in order: unlockOwner settles the password,
 * showOwner selects the node, showMatch moves to the matched text. The first two look the owner up
 * in the tree afresh by its ID, so a result that outlived its item fails instead of using a stale
 * node. showMatch works on the page shown at that moment, so it needs showOwner to have run.
 */
#include "search/opening.h"

#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "storage/datamodule.h"
#include "tree/passwords.h"
#include "tree/workspace.h"

#include <algorithm>

namespace kp::search {
namespace {

TreeNode *ownerNode(TreeWorkspace &workspace, const Result &result)
{
    TreeNode *found = nullptr;
    // The walk isn't cut short; once a node is found, the test on found keeps the first match.
    // Nodes without a record are skipped.
    workspace.state().tree().forEach([&](TreeNode *n) {
        if (!found && n->record && n->record->ID == result.ownerId)
            found = n;
    });
    return found;
}

} // namespace

bool unlockOwner(TreeWorkspace &workspace, const InterfaceTexts &texts, const Result &result)
{
    TreeNode *node = ownerNode(workspace, result);
    engine::Table &items = workspace.dm().ItemsTable;
    if (!node || !items.isOpen())
        return false;
    // Refused, the Items table goes back to the selected item's row, where its commands expect it.
    const qint64 before = items.eof() || items.bof() ? -1 : items.integer(QStringLiteral("ID"));
    const auto refuse = [&] {
        if (before >= 0)
            items.locate(before);
        return false;
    };
    // The password is read from the table's current row, so the table must stand on the owner
    // first. On success it stays there.
    if (!items.locate(result.ownerId))
        return refuse();
    const QString stored = items.text(QStringLiteral("Password"));
    const TItemRecord &record = *node->record;
    const PageKind kind = mode::pageKind(record.Mode);
    if (stored.isEmpty() || workspace.isUnlocked(record, kind))
        return true;
    const QString typed = Prompts::current().password();
    if (passwords::matches(typed, stored)) {
        workspace.state().unlock({kind, record.ID, record.LinkID});
        return true;
    }
    if (!typed.isEmpty())
        Prompts::current().message(texts.warning(), texts.text(QStringLiteral("AccessDeniedString")),
                                   MessageIcon::Warning, Ok);
    return refuse();
}

TreeNode *showOwner(TreeWorkspace &workspace, const Result &result)
{
    TreeNode *node = ownerNode(workspace, result);
    if (!node)
        return nullptr;
    // The node shows in the tree: its closed ancestors open, except those a password keeps shut.
    bool opened = false;
    // An ancestor that may not expand is passed over, and the walk still opens those above it.
    for (TreeNode *p = node->parent; p; p = p->parent)
        if (!p->expanded && workspace.canExpand(p)) {
            p->expanded = true;
            opened = true;
        }
    if (opened)
        emit workspace.events().expansionChanged(nullptr);
    workspace.selectNode(node);
    return node;
}

bool showMatch(TreeWorkspace &workspace, const Result &result, const QString &text)
{
    const auto &all = sources();
    const auto source = std::find_if(all.begin(), all.end(), [&](const SourceEntry &e) { return e.source == result.source; });
    if (source == all.end() || result.column < 0 || result.column >= source->columns.size())
        return false;
    const SourceColumn &column = source->columns.at(result.column);
    PageView *page = workspace.pageSwitcher().view();
    if (!column.hasControl || !page || workspace.pageKind() != PageKind(int(result.source)))
        return false;
    // With no occurrences, value(0) yields position 0 and length 0.
    const Occurrence first = result.occurrences.value(0);
    return page->showMatch(column.column, first.position, first.length, text);
}

} // namespace kp::search
