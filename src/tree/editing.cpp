// Selecting, adding, renaming, deleting and reordering items: the tree's commands, free of
// widgets. Each change reaches the database at once; positions and expansion wait for the
// tree-state save.
#include "tree/workspace.h"

#include "core/interfacetexts.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "storage/datamodule.h"
#include "tree/itemwriter.h"
#include "tree/passwords.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

namespace kp {
namespace {

const QString ID = QStringLiteral("ID");

// Raises a flag for a scope and lowers it on every way out.
struct Raise {
    // The destructor sets false and does not restore an earlier value, so a flag must not be
    // raised twice at once; TreeViewChange returns early while inChange is set.
    explicit Raise(bool &f) : flag(f) { flag = true; }
    ~Raise() { flag = false; }
    bool &flag;
};

QString productName() { return QString::fromUtf16(paths::productName); }

bool isFolderNode(const TreeNode *n) { return !n->parent || n->record->isFolder(); }

void forEachInBranch(TreeNode *n, const std::function<void(TreeNode *)> &f)
{
    f(n);
    for (const auto &c : n->children)
        forEachInBranch(c.get(), f);
}

// A node counts as inside itself, and a null node is inside nothing, so callers may pass
// tree.current() unchecked.
bool isInside(const TreeNode *node, const TreeNode *ancestor)
{
    for (const TreeNode *p = node; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

// Climbs to the top-level ancestor and compares it with the bin. The bin itself is not in the bin,
// and null gives false.
bool TreeWorkspace::isInBin(const TreeNode *node) const
{
    const TreeNode *top = node;
    while (top && top->parent)
        top = top->parent;
    return top && top == binNode && node != binNode;
}

// deleteSelected takes the last entry as the lowest node, so the order of tree.forEach matters
// here.
std::vector<TreeNode *> TreeWorkspace::selectedNodes() const
{
    std::vector<TreeNode *> result;
    tree.forEach([&](TreeNode *n) {
        if (n->selected)
            result.push_back(n);
    });
    return result;
}

// ---------------------------------------------------------------------------------------------
// Selection and pages

void TreeWorkspace::switchPage(PageKind oldKind, PageKind newKind)
{
    // The switch itself runs before None is tested, so going to a folder still leaves the old
    // page; only the actions below are skipped.
    if (starting || !m_switcher.switchPage(oldKind, newKind) || newKind == PageKind::None)
        return;
    actions.autosort = actions.rename = actions.properties = true;
    actions.collapseAll = actions.expandAll = true;
    actions.moveUp = actions.moveDown = !autosort;
    actions.setPassword = true;
    publishActions();
}

void TreeWorkspace::fillList(TreeNode *node)
{
    listEntries.clear();
    // The ".." entry of a top-level node points to the node itself, which ListViewDblClick ignores
    // when it is already current. Entries hold plain pointers and are good only while their nodes
    // live.
    listEntries.push_back({QStringLiteral(".."), node->imageIndex, node->parent ? node->parent : node});
    for (const auto &c : node->children)
        listEntries.push_back({c->record->Title, c->imageIndex, c.get()});
    m_observer->listChanged();
}

// Leaves the node current but takes away what could show or change it: the page, the actions and
// the list. TreeViewChange enables an item's actions before it calls passwordCheck, so a refusal
// has the last word.
void TreeWorkspace::refuseAccess()
{
    if (PageView *page = m_switcher.view())
        page->hidePage();
    actions.addFolder = actions.addItem = false;
    actions.rename = actions.remove = actions.properties = false;
    actions.moveUp = actions.moveDown = actions.setPassword = false;
    publishActions();
    listEntries.clear();
    m_observer->listChanged();
}

bool TreeWorkspace::passwordCheck(TItemRecord &record)
{
    // The Items table stands on the item's row.
    const QString stored = m_dm.ItemsTable.text(QStringLiteral("Password"));
    if (stored.isEmpty() || isUnlocked(record, pageKind()))
        return true;
    // A right password is remembered under the page kind now shown, so the check has to run after
    // the page switch.
    const QString typed = Prompts::current().password();
    if (passwords::matches(typed, stored)) {
        unlocked.push_back({pageKind(), record.ID, record.LinkID});
        return true;
    }
    // An empty answer that does not match is refused without a warning.
    if (!typed.isEmpty())
        Prompts::current().message(m_texts.warning(),
                                   m_texts.text(QStringLiteral("AccessDeniedString")),
                                   MessageIcon::Warning, Ok);
    refuseAccess();
    return false;
}

// Brings the page, list, caption and actions in line with the node: stores the old page, switches,
// checks the password, then fills in. While a change runs, further calls return at once, so a
// dialog or observer called from here cannot start a second one.
void TreeWorkspace::TreeViewChange(TreeNode *node)
{
    const bool closing = m_session && m_session->ClosingDatabase();
    if (starting || inChange || closing || !node)
        return;
    Raise raised(inChange);
    // Must come before the switch, while the page and its row are still those being left.
    storePage();

    TItemRecord &record = *node->record;
    const bool top = isTopLevel(node);
    const bool folder = isFolderNode(node);
    switchPage(pageKind(), folder ? PageKind::None : mode::pageKind(record.Mode));

    // A locked folder is checked before fillList, so a refusal does not list its children.
    if (folder && !top) {
        if (!m_dm.ItemsTable.locate(record.ID) || !passwordCheck(record))
            return;
    }
    if (folder)
        fillList(node);
    if (node == rootNode || node == binNode) {
        const bool root = node == rootNode;
        actions.addFolder = actions.addItem = root;
        actions.remove = actions.properties = actions.rename = actions.setPassword = false;
        actions.moveUp = actions.moveDown = false;
        actions.emptyBinVisible = !root;
        actions.emptyBinEnabled = !root && binNode->hasChildren();
        publishActions();
        return;
    }

    if (!m_dm.ItemsTable.locate(record.ID))
        return; // the row went away outside the program; nothing to show
    const QString caption = m_dm.ItemsTable.text(QStringLiteral("Title")) + QStringLiteral(" - ")
        + productName();
    m_observer->captionChanged(caption);
    actions.addFolder = actions.addItem = true;
    actions.remove = actions.rename = actions.setPassword = true;
    actions.properties = !folder;
    actions.emptyBinVisible = false;
    publishActions();

    // passwordCheck reads the row located above, so no other move of ItemsTable may come between.
    if (!passwordCheck(record) || folder)
        return;

    PageView *page = m_switcher.view();
    // LinkID is the ID of the detail row in the page's table. The page is filled before it is
    // shown, and hidden when that row is missing.
    if (pageTable() && pageTable()->locate(record.LinkID)) {
        if (page) {
            page->loadFromRow(record);
            page->showPage();
        }
    } else {
        Prompts::current().message(m_texts.error(),
                                   m_texts.text(QStringLiteral("RecordAbsentString")),
                                   MessageIcon::Error, Ok);
        if (page)
            page->hidePage();
    }
}

void TreeWorkspace::selectNode(TreeNode *node)
{
    if (!node)
        return;
    // Makes the node the only selected one. The flag and the current node are set before the
    // observer is told, and the page follows last.
    tree.forEach([](TreeNode *n) { n->selected = false; });
    node->selected = true;
    tree.setCurrent(node);
    m_observer->selectionChanged();
    TreeViewChange(node);
}

void TreeWorkspace::ListViewDblClick(const ListEntry &entry)
{
    if (entry.target && entry.target != tree.current())
        selectNode(entry.target);
}

// ---------------------------------------------------------------------------------------------
// Adding, renaming, deleting

TreeNode *TreeWorkspace::placeNew(TItemRecord *&parentRecord, int &ownerId)
{
    TreeNode *current = tree.current();
    if (!current)
        return nullptr;
    // A current folder takes the new node itself; a current item hands it to its parent, so it
    // becomes a sibling.
    TreeNode *parent = isFolderNode(current) ? current : current->parent;
    if (!parent)
        return nullptr;
    parentRecord = parent->record;
    ownerId = isFolderNode(current) ? current->record->ID : current->record->OwnerID;
    return parent;
}

// Called when the row is already written. The node keeps the address of the record that
// items.append returns, so items must not move its records while nodes point at them. Renaming
// starts last, when the observer knows the node and it is current.
TreeNode *TreeWorkspace::finishAdd(TreeNode *parent, const TItemRecord &record, int imageIndex)
{
    m_observer->treeAboutToChange();
    TItemRecord &stored = items.append(record);
    TreeNode *node = parent->addChild(&stored);
    node->imageIndex = imageIndex;
    m_observer->treeChanged();
    selectNode(node);
    m_observer->startRename(node);
    return node;
}

TreeNode *TreeWorkspace::addFolder()
{
    TItemRecord *parentRecord = nullptr;
    int ownerId = 0;
    TreeNode *parent = placeNew(parentRecord, ownerId);
    if (!parent)
        return nullptr;
    TItemRecord r;
    r.OwnerID = ownerId;
    r.Mode = mode::folderFor(pageKind());
    r.Title = QStringLiteral("New");
    r.Flags = int(parent->children.size());
    // Written before the tree is touched, so a throw leaves the tree as it was.
    r.ID = writeNewItem(m_dm, {r.OwnerID, r.Mode, r.Title, r.Flags, 0, nullptr, {}});
    return finishAdd(parent, r, image::Folder);
}

TreeNode *TreeWorkspace::addItem(PageKind kind)
{
    TItemRecord *parentRecord = nullptr;
    int ownerId = 0;
    TreeNode *parent = placeNew(parentRecord, ownerId);
    if (!parent)
        return nullptr;
    engine::Table *detail = tableForKind(kind);
    if (!detail)
        return nullptr;
    // The page being left keeps nothing pending.
    storePage();

    TItemRecord r;
    r.OwnerID = ownerId;
    r.Mode = mode::of(kind);
    r.Title = QStringLiteral("New");
    r.Flags = int(parent->children.size());
    r.ID = writeNewItem(m_dm, {r.OwnerID, r.Mode, r.Title, r.Flags, 0, detail, {}});
    // Relies on writeNewItem leaving the detail table on the row it just added.
    r.LinkID = int(detail->integer(ID));
    // Written: now the window follows. A failed add leaves the page and the Insert key alone.
    m_switcher.useTable(detail);
    m_observer->insertKeyFollows(kind);
    // A parent that is locked and collapsed stays collapsed.
    parent->expanded = parent->expanded || canExpand(parent);
    return finishAdd(parent, r, pages().imageFor(r.Mode));
}

bool TreeWorkspace::canRename(const TreeNode *node) const
{
    if (!node || isTopLevel(node))
        return false;
    return !node->record->HasPassword || isUnlocked(*node->record, pageKind());
}

bool TreeWorkspace::rename(TreeNode *node, const QString &text)
{
    if (!canRename(node) || !m_dm.ItemsTable.locate(node->record->ID))
        return false;
    {
        // An over-long title, or a write that fails, changes nothing and leaves nothing pending.
        engine::Transaction transaction(m_dm.Connection);
        // The temporary guard ends with this statement. A failed post throws out of rename before
        // the record's title is changed; a result of false means the write was not tried.
        engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("Title"), text).post();
        transaction.commit();
    }
    node->record->Title = text;
    m_observer->captionChanged(text + QStringLiteral(" - ") + productName());
    if (PageView *page = m_switcher.view())
        page->titleChanged(text);
    if (autosort) {
        m_observer->treeAboutToChange();
        sortChildrenOf(node->parent);
        m_observer->treeChanged();
    } else {
        m_observer->treeChanged(); // the node shows its new text
    }
    return true;
}

std::vector<TItemRecord *> TreeWorkspace::gatherBranch(TItemRecord *top) const
{
    // The top record comes first in the result; one without a node gives an empty list.
    std::vector<TItemRecord *> gathered;
    if (top->Node)
        forEachInBranch(top->Node, [&](TreeNode *n) { gathered.push_back(n->record); });
    return gathered;
}

// Opens no transaction of its own: both callers hold one, so a failure halfway undoes the
// deletions. Reattach also runs on a throw, so the observer is told of the editor again on every
// way out.
void TreeWorkspace::deleteRows(const std::vector<TItemRecord *> &records, const TItemRecord *except)
{
    m_observer->noteEditorAttached(false);
    struct Reattach {
        TreeObserver *o;
        ~Reattach() { o->noteEditorAttached(true); }
    } reattach{m_observer};
    // One prepared statement per table: a branch may hold thousands of items. A detail row
    // that no longer exists is simply not found.
    const auto deleteFrom = [this](const QString &table) {
        return std::make_unique<engine::Command>(
            m_dm.Connection, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = ?"));
    };
    const auto items = deleteFrom(m_dm.ItemsTable.tableName());
    std::map<PageKind, std::unique_ptr<engine::Command>> details;
    for (TItemRecord *r : records) {
        if (r == except)
            continue;
        items->run({r->ID});
        if (r->LinkID == 0 || r->isFolder())
            continue;
        const PageKind kind = mode::pageKind(r->Mode);
        // A reference into the map: the command is prepared at the first item of its kind and used
        // again for the rest.
        auto &detail = details[kind];
        if (!detail)
            if (engine::Table *table = tableForKind(kind))
                detail = deleteFrom(table->tableName());
        if (detail)
            detail->run({r->LinkID});
    }
    // The tables may have stood on rows that are gone now.
    std::vector<engine::Table *> tables = {&m_dm.ItemsTable};
    for (const PageType &page : pages().pages())
        tables.push_back(tableForKind(page.kind));
    // A table being edited is left where it is, because first() would throw.
    for (engine::Table *t : tables)
        if (t && t->isOpen() && !t->isEditing())
            t->first();
}

// Hands the node with its branch to the caller, who must keep it or let it be destroyed. The node
// has to be in its parent's list, as the search is expected to succeed, and its parent pointer
// still names the old parent until the caller sets it.
std::unique_ptr<TreeNode> TreeWorkspace::detach(TreeNode *node)
{
    auto &list = node->parent ? node->parent->children : tree.topLevel();
    const auto it = std::find_if(list.begin(), list.end(), [node](const auto &p) { return p.get() == node; });
    std::unique_ptr<TreeNode> owned = std::move(*it);
    list.erase(it);
    return owned;
}

void TreeWorkspace::deleteSelected()
{
    std::vector<TreeNode *> selected = selectedNodes();
    if (selected.empty())
        return;

    // The node to select afterwards: after the lowest selected node's branch.
    TItemRecord *after = nullptr;
    {
        // Climbs from the lowest node until one has a next sibling: deleting the last child of A
        // selects B, which follows A. The record is kept, not the node, because its Node is set to
        // null when the node is destroyed.
        const TreeNode *lowest = selected.back();
        for (const TreeNode *n = lowest; n && !after; n = n->parent) {
            const auto &sibs = tree.siblingsOf(n);
            const auto it = std::find_if(sibs.begin(), sibs.end(), [n](const auto &p) { return p.get() == n; });
            if (it + 1 != sibs.end())
                after = (it + 1)->get()->record;
        }
    }

    // Decide every node's fate before anything moves: a node whose ancestor is selected goes
    // along with it, so a folder and its child selected together both land in the bin.
    std::unordered_set<const TreeNode *> selectedSet(selected.begin(), selected.end());
    std::vector<std::pair<TreeNode *, bool>> work; // node, inside the bin
    for (TreeNode *n : selected) {
        if (isTopLevel(n))
            continue;
        bool coveredByAncestor = false;
        for (const TreeNode *p = n->parent; p; p = p->parent)
            coveredByAncestor = coveredByAncestor || selectedSet.count(p);
        if (!coveredByAncestor)
            work.emplace_back(n, isInBin(n));
    }
    if (work.empty())
        return;

    m_observer->treeAboutToChange();
    try {
        engine::Transaction transaction(m_dm.Connection);
        for (auto &[node, inBin] : work) {
            if (inBin) {
                deleteRows(gatherBranch(node->record), nullptr);
            } else {
                if (!m_dm.ItemsTable.locate(node->record->ID))
                    continue;
                // Only the top row changes owner; the rows below keep theirs and so move along.
                engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("OwnerID"), RecycleBinID).post();
            }
        }
        transaction.commit();
    } catch (...) {
        // treeAboutToChange has to be answered by treeChanged, so a failure reports it too before
        // passing on.
        m_observer->treeChanged();
        throw;
    }
    // The file has changed; now the tree follows.
    for (auto &[node, inBin] : work) {
        if (inBin) {
            // The branch can only be walked while its nodes live, so the records are unlinked and
            // the current node cleared before detach lets them go.
            for (TItemRecord *r : gatherBranch(node->record))
                r->Node = nullptr;
            if (isInside(tree.current(), node))
                tree.setCurrent(nullptr);
            detach(node); // the branch's nodes go with it
        } else {
            node->record->OwnerID = RecycleBinID;
            node->selected = false;
            // detach looks the node up through its old parent, so the new parent is set only
            // afterwards.
            binNode->children.push_back(detach(node));
            binNode->children.back()->parent = binNode;
        }
    }
    // Nodes deleted for good are gone now; the fixed ones are never deleted.
    rootNode->selected = binNode->selected = false;
    m_observer->treeChanged();
    if (after && after->Node)
        selectNode(after->Node);
}

void TreeWorkspace::emptyRecycleBin()
{
    if (!binNode || !binNode->hasChildren())
        return;
    // The list starts with the bin's own record, which deleteRows and the loop below leave out.
    const std::vector<TItemRecord *> gathered = gatherBranch(&binRecord);
    m_observer->treeAboutToChange();
    try {
        engine::Transaction transaction(m_dm.Connection);
        deleteRows(gathered, &binRecord);
        transaction.commit();
    } catch (...) {
        m_observer->treeChanged();
        throw;
    }
    for (TItemRecord *r : gathered)
        if (r != &binRecord)
            r->Node = nullptr;
    // isInBin climbs the parents, so it has to run before the children are destroyed.
    if (isInBin(tree.current()))
        tree.setCurrent(nullptr);
    binNode->children.clear();
    m_observer->treeChanged();
    selectNode(binNode);
}

// ---------------------------------------------------------------------------------------------
// Reordering

void TreeWorkspace::moveUp()
{
    TreeNode *n = tree.current();
    if (!n || isTopLevel(n))
        return;
    auto &sibs = n->parent->children;
    const auto it = std::find_if(sibs.begin(), sibs.end(), [n](const auto &p) { return p.get() == n; });
    if (it == sibs.begin())
        return;
    m_observer->treeAboutToChange();
    // Swaps two owning pointers in the list: nodes stay at their addresses and only their order
    // changes, so A, B, C with B current becomes B, A, C.
    std::iter_swap(it, it - 1);
    m_observer->treeChanged();
}

void TreeWorkspace::moveDown()
{
    TreeNode *n = tree.current();
    if (!n || isTopLevel(n))
        return;
    auto &sibs = n->parent->children;
    const auto it = std::find_if(sibs.begin(), sibs.end(), [n](const auto &p) { return p.get() == n; });
    if (it + 1 == sibs.end())
        return;
    m_observer->treeAboutToChange();
    std::iter_swap(it, it + 1);
    m_observer->treeChanged();
}

bool TreeWorkspace::canDrop(const std::vector<TreeNode *> &dragged, TreeNode *target, bool shift) const
{
    const TreeNode *selected = tree.current();
    if (!target || !selected)
        return false;
    if (isTopLevel(selected))
        return false;
    if (!isFolderNode(target))
        return false;
    if (target == selected)
        return false;
    if (target == selected->parent && !shift)
        return false;
    // A target inside the dragged branch would make a node its own ancestor.
    if (isInside(target, selected))
        return false;
    for (const TreeNode *d : dragged) {
        // The root and the bin never move.
        if (isTopLevel(d) || isInside(target, d))
            return false;
    }
    return true;
}

void TreeWorkspace::drop(const std::vector<TreeNode *> &dragged, TreeNode *target)
{
    if (dragged.empty() || !target)
        return;
    // The rows are written before treeAboutToChange, so a throw leaves the tree and the observer
    // untouched and needs no catch here.
    engine::Transaction transaction(m_dm.Connection);
    for (TreeNode *n : dragged) {
        if (!m_dm.ItemsTable.locate(n->record->ID))
            continue;
        engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("OwnerID"), target->record->ID).post();
    }
    transaction.commit();

    m_observer->treeAboutToChange();
    TreeNode *last = nullptr;
    for (TreeNode *n : dragged) {
        if (isInside(target, n))
            continue; // never under itself
        n->record->OwnerID = target->record->ID;
        // detach runs before push_back, so a drop on the present parent works too: A, B, C with A
        // dropped becomes B, C, A.
        target->children.push_back(detach(n));
        target->children.back()->parent = target;
        last = n;
    }
    if (canExpand(target))
        target->expanded = true;
    m_observer->treeChanged();
    if (last)
        selectNode(last);
}

// A null parent sorts the top level. Equal titles keep their order.
void TreeWorkspace::sortChildrenOf(TreeNode *parent)
{
    const QCollator collator = titleCollator();
    auto &list = parent ? parent->children : tree.topLevel();
    std::stable_sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
        return collator.compare(a->record->Title, b->record->Title) < 0;
    });
}

void TreeWorkspace::setAutosort(bool on)
{
    if (on == autosort)
        return;
    if (on) {
        autosort = true;
        m_observer->treeAboutToChange();
        sortSiblings();
        m_observer->treeChanged();
        actions.moveUp = actions.moveDown = false;
        publishActions();
        return;
    }
    saveTreeState(); // with sorting still on: state changes only, at their sorted place
    autosort = false;
    // Loaded again with the flag off, so the sorted order in memory is replaced by what the file
    // holds. Without a session the database is taken to be open.
    if (!m_session || m_session->DatabaseOpen())
        loadTree();
    // Moving is possible again where a page switch would have allowed it.
    if (pageKind() != PageKind::None) {
        actions.moveUp = actions.moveDown = true;
        publishActions();
    }
}

bool TreeWorkspace::canExpand(const TreeNode *node) const
{
    // Unlike in canRename, null and the top level pass here: there is no password to ask for.
    if (!node || isTopLevel(node))
        return true;
    return !node->record->HasPassword || isUnlocked(*node->record, pageKind());
}

void TreeWorkspace::collapseAll()
{
    if (!rootNode)
        return;
    m_observer->treeAboutToChange();
    tree.forEach([](TreeNode *n) { n->expanded = false; });
    // The root stays open and becomes current, since the node that was current may now be hidden.
    rootNode->expanded = true;
    m_observer->treeChanged();
    selectNode(rootNode);
}

void TreeWorkspace::expandAll()
{
    m_observer->treeAboutToChange();
    tree.forEach([this](TreeNode *n) {
        // Folders with a password not yet entered stay as they are.
        if (n->hasChildren() && canExpand(n))
            n->expanded = true;
    });
    m_observer->treeChanged();
}

} // namespace kp
