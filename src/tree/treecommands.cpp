// Selecting, adding, renaming, deleting and reordering items: the tree's commands, free of
// widgets. Each change reaches the database at once; positions and expansion wait for the
// tree-state save.
#include "tree/treecommands.h"

#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/itemwriter.h"
#include "tree/pageswitch.h"
#include "tree/pageview.h"
#include "tree/passwords.h"
#include "tree/treestate.h"
#include "tree/workspace.h"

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
    explicit Raise(bool &f) : flag(f) { flag = true; }
    // Lowers to false, not to the earlier value: raising a flag that is already up would drop it
    // too soon, so test it first as TreeViewChange does.
    ~Raise() { flag = false; }
    bool &flag;
};

QString productName() { return QString::fromUtf16(paths::productName); }

// A node without a parent counts as a folder whatever its record says, so the root and the bin
// take children and show no page.
bool isFolderNode(const TreeNode *n) { return !n->parent || n->record->isFolder(); }

// Visits a node before its children. The callback must not add or remove children, since the loops
// stand on those lists.
void forEachInBranch(TreeNode *n, const std::function<void(TreeNode *)> &f)
{
    f(n);
    for (const auto &c : n->children)
        forEachInBranch(c.get(), f);
}

// Gives the list's size when the node is not in it. removeNode and moveNode use the row without a
// test, so the node must be a child in that list.
int rowIn(const std::vector<std::unique_ptr<TreeNode>> &list, const TreeNode *node)
{
    const auto it = std::find_if(list.begin(), list.end(), [node](const auto &p) { return p.get() == node; });
    return int(it - list.begin());
}

bool isTopLevel(const TreeNode *node) { return node && !node->parent; }

// A node counts as inside itself, which the drop checks and deleteSelected rely on. A null node is
// inside nothing.
bool isInside(const TreeNode *node, const TreeNode *ancestor)
{
    for (const TreeNode *p = node; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

// The hook captures this object, so the state must not call it once the commands are gone.
// m_events starts at the none() object, and setEvents puts it back for null, so signals are
// emitted without a null test.
TreeCommands::TreeCommands(TDM &dm, const InterfaceTexts &texts, TreeState &state, PageSwitcher &switcher)
    : m_dm(dm), m_texts(texts), m_state(state), m_switcher(switcher), m_events(&TreeEvents::none())
{
    // Sorted by title on loading: moving by hand means nothing.
    m_state.setSortedHook([this] {
        actions.moveUp = actions.moveDown = false;
        publishActions();
    });
}

void TreeCommands::setEvents(TreeEvents *events)
{
    m_events = events ? events : &TreeEvents::none();
}

void TreeCommands::publishActions()
{
    emit m_events->actionsChanged(actions);
}

std::vector<std::unique_ptr<TreeNode>> &TreeCommands::childrenOf(TreeNode *parent)
{
    return parent ? parent->children : m_state.tree().topLevel();
}

// ---------------------------------------------------------------------------------------------
// Selection and pages

void TreeCommands::switchPage(PageKind oldKind, PageKind newKind)
{
    // A switch to None still leaves the old page, but sets no actions: TreeViewChange does that
    // for folders. The same early return serves two items of one kind, where no switch takes
    // place.
    if (starting || !m_switcher.switchPage(oldKind, newKind) || newKind == PageKind::None)
        return;
    actions.autosort = actions.rename = actions.properties = true;
    actions.collapseAll = actions.expandAll = true;
    actions.moveUp = actions.moveDown = !m_state.autosort();
    actions.setPassword = true;
    publishActions();
}

void TreeCommands::fillList(TreeNode *node)
{
    listEntries.clear();
    // A node without a parent gets itself as the target of "..". ListViewDblClick ignores that
    // entry while the node is current. The entries hold bare node pointers, so they are good only
    // as long as those nodes live.
    listEntries.push_back({QStringLiteral(".."), node->imageIndex, node->parent ? node->parent : node});
    for (const auto &c : node->children)
        listEntries.push_back({c->record->Title, c->imageIndex, c.get()});
    emit m_events->listChanged();
}

// The node stays current in the tree; only its page, its list and the commands that act on it are
// taken away.
void TreeCommands::refuseAccess()
{
    if (PageView *page = m_switcher.view())
        page->hidePage();
    actions.addFolder = actions.addItem = false;
    actions.rename = actions.remove = actions.properties = false;
    actions.moveUp = actions.moveDown = actions.setPassword = false;
    publishActions();
    listEntries.clear();
    emit m_events->listChanged();
}

// Call it after switchPage: an unlock is looked up and recorded under the page kind that is
// current at that moment. False means refuseAccess has already run, so the caller just returns.
bool TreeCommands::passwordCheck(TItemRecord &record)
{
    // The Items table stands on the item's row.
    const QString stored = m_dm.ItemsTable.text(QStringLiteral("Password"));
    if (stored.isEmpty() || m_state.isUnlocked(record, m_switcher.kind()))
        return true;
    const QString typed = Prompts::current().password();
    if (passwords::matches(typed, stored)) {
        m_state.unlock({m_switcher.kind(), record.ID, record.LinkID});
        return true;
    }
    // An empty answer is refused as well, but without the warning.
    if (!typed.isEmpty())
        Prompts::current().message(m_texts.warning(),
                                   m_texts.text(QStringLiteral("AccessDeniedString")),
                                   MessageIcon::Warning, Ok);
    refuseAccess();
    return false;
}

// Brings page, list, caption and actions in line with a newly chosen node. The order is: store the
// old page, switch the kind, check the password, then load and show the detail row. The early
// returns leave the later steps undone on purpose.
void TreeCommands::TreeViewChange(TreeNode *node)
{
    const bool closing = m_session && m_session->ClosingDatabase();
    if (starting || inChange || closing || !node)
        return;
    // A signal or prompt below may lead back here; the raised flag makes such an inner call return
    // at once.
    Raise raised(inChange);
    // switchPage does nothing between equal kinds, so going from one note to another would lose
    // the pending edits without this call.
    m_switcher.store();

    TItemRecord &record = *node->record;
    const bool top = isTopLevel(node);
    const bool folder = isFolderNode(node);
    switchPage(m_switcher.kind(), folder ? PageKind::None : mode::pageKind(record.Mode));

    // A folder is checked before fillList so that the titles in a locked one are not listed. The
    // root and the bin are left out because they have no Items row to locate.
    if (folder && !top) {
        if (!m_dm.ItemsTable.locate(record.ID) || !passwordCheck(record))
            return;
    }
    if (folder)
        fillList(node);
    if (node == m_state.rootNode() || node == m_state.binNode()) {
        const bool root = node == m_state.rootNode();
        actions.addFolder = actions.addItem = root;
        actions.remove = actions.properties = actions.rename = actions.setPassword = false;
        actions.moveUp = actions.moveDown = false;
        actions.emptyBinVisible = !root;
        actions.emptyBinEnabled = !root && m_state.binNode()->hasChildren();
        publishActions();
        return;
    }

    if (!m_dm.ItemsTable.locate(record.ID))
        return; // the row went away outside the program; nothing to show
    const QString caption = m_dm.ItemsTable.text(QStringLiteral("Title")) + QStringLiteral(" - ")
        + productName();
    emit m_events->captionChanged(caption);
    actions.addFolder = actions.addItem = true;
    actions.remove = actions.rename = actions.setPassword = true;
    actions.properties = !folder;
    actions.emptyBinVisible = false;
    publishActions();

    // An item's password is asked for here, after its actions were published; a refusal switches
    // them off again. A folder ends here, as it has no detail row.
    if (!passwordCheck(record) || folder)
        return;

    PageView *page = m_switcher.view();
    // loadFromRow expects the page's table to stand on the detail row, so locate comes first. The
    // page is filled before it is shown.
    if (m_switcher.table() && m_switcher.table()->locate(record.LinkID)) {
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

// Makes the node the only selected one and the current one, then runs the change. The node stays
// selected even when TreeViewChange stops early, for instance on a wrong password. Null does
// nothing.
void TreeCommands::selectNode(TreeNode *node)
{
    if (!node)
        return;
    m_state.tree().forEach([](TreeNode *n) { n->selected = false; });
    node->selected = true;
    m_state.tree().setCurrent(node);
    emit m_events->selectionChanged();
    TreeViewChange(node);
}

void TreeCommands::ListViewDblClick(const ListEntry &entry)
{
    if (entry.target && entry.target != m_state.tree().current())
        selectNode(entry.target);
}

// ---------------------------------------------------------------------------------------------
// Adding, renaming, deleting

TreeNode *TreeCommands::placeNew(TItemRecord *&parentRecord, int &ownerId)
{
    TreeNode *current = m_state.tree().current();
    if (!current)
        return nullptr;
    // A new item goes into the current folder, or beside the current item: with a note owned by
    // folder 7 selected, the owner is 7 and the parent is that folder's node.
    TreeNode *parent = isFolderNode(current) ? current : current->parent;
    if (!parent)
        return nullptr;
    parentRecord = parent->record;
    ownerId = isFolderNode(current) ? current->record->ID : current->record->OwnerID;
    return parent;
}

// Expects the row to be written already. The node goes last even with autosort on; the rename
// started here sorts it in once a title is stored. Selecting comes before renaming, so the new
// item's page is already current when the editor opens.
TreeNode *TreeCommands::finishAdd(TreeNode *parent, const TItemRecord &record, int imageIndex)
{
    TItemRecord &stored = m_state.items().append(record);
    const int row = int(parent->children.size());
    emit m_events->nodesAboutToBeInserted(parent, row, row);
    TreeNode *node = parent->addChild(&stored);
    node->imageIndex = imageIndex;
    emit m_events->nodesInserted();
    emit m_events->expansionChanged(parent);
    selectNode(node);
    emit m_events->startRename(node);
    return node;
}

// Puts a record into the tree without writing the database, selecting the node or starting a
// rename. The record must already carry the ID of its row.
TreeNode *TreeCommands::addStored(TreeNode *parent, const TItemRecord &record, int imageIndex)
{
    TItemRecord &stored = m_state.items().append(record);
    auto &list = childrenOf(parent);
    auto at = list.end();
    if (m_state.autosort()) {
        // The siblings are in title order already: the new one's place is found by halving.
        const QCollator collator = titleCollator();
        // The place is behind equal titles: a second "Bee" among Ant, Bee, Cat gets row 2, before
        // Cat.
        at = std::upper_bound(list.begin(), list.end(), stored.Title, [&](const QString &title, const auto &n) {
            return collator.compare(title, n->record->Title) < 0;
        });
    }
    const int row = int(at - list.begin());
    // A listener must not change this list, or the iterator found above no longer holds.
    emit m_events->nodesAboutToBeInserted(parent, row, row);
    auto node = std::make_unique<TreeNode>();
    node->record = &stored;
    node->parent = parent;
    node->imageIndex = imageIndex;
    // The record has to point back at its node: gatherBranch and deleteSelected start from the
    // record and find the node through it.
    stored.Node = node.get();
    TreeNode *added = list.insert(at, std::move(node))->get();
    emit m_events->nodesInserted();
    return added;
}

TreeNode *TreeCommands::addFolder()
{
    TItemRecord *parentRecord = nullptr;
    int ownerId = 0;
    TreeNode *parent = placeNew(parentRecord, ownerId);
    if (!parent)
        return nullptr;
    TItemRecord r;
    r.OwnerID = ownerId;
    r.Mode = mode::folderFor(m_switcher.kind());
    r.Title = QStringLiteral("New");
    // The number of children is the position after the last one: with three children, 3. It is
    // only a proposal, read back from the row after the write.
    r.Flags = int(parent->children.size());
    // Written before the tree is touched, so an exception here leaves no node without a row.
    r.ID = writeNewItem(m_dm, {r.OwnerID, r.Mode, r.Title, r.Flags, 0, nullptr, {}});
    r.Flags = int(m_dm.ItemsTable.integer(QStringLiteral("Flags"))); // after any stored meanwhile
    return finishAdd(parent, r, image::Folder);
}

TreeNode *TreeCommands::addItem(PageKind kind)
{
    TItemRecord *parentRecord = nullptr;
    int ownerId = 0;
    TreeNode *parent = placeNew(parentRecord, ownerId);
    if (!parent)
        return nullptr;
    engine::Table *detail = m_switcher.tableFor(kind);
    if (!detail)
        return nullptr;
    // The page being left keeps nothing pending.
    m_switcher.store();

    TItemRecord r;
    r.OwnerID = ownerId;
    r.Mode = mode::of(kind);
    r.Title = QStringLiteral("New");
    r.Flags = int(parent->children.size());
    r.ID = writeNewItem(m_dm, {r.OwnerID, r.Mode, r.Title, r.Flags, 0, detail, {}});
    r.Flags = int(m_dm.ItemsTable.integer(QStringLiteral("Flags"))); // after any stored meanwhile
    // Relies on the detail table still standing on the row just written; its ID links the item to
    // that row.
    r.LinkID = int(detail->integer(ID));
    // Written: now the window follows. A failed add leaves the page and the Insert key alone.
    m_switcher.useTable(detail);
    emit m_events->insertKeyFollows(kind);
    // A locked parent stays shut; one that is open already stays open.
    parent->expanded = parent->expanded || canExpand(parent);
    return finishAdd(parent, r, m_switcher.pages().imageFor(r.Mode));
}

bool TreeCommands::canRename(const TreeNode *node) const
{
    if (!node || isTopLevel(node))
        return false;
    return !node->record->HasPassword || m_state.isUnlocked(*node->record, m_switcher.kind());
}

// False means the item may not be renamed or its row is gone. A title that is too long throws
// instead, as does a failed write.
bool TreeCommands::rename(TreeNode *node, const QString &text)
{
    if (!canRename(node) || !m_dm.ItemsTable.locate(node->record->ID))
        return false;
    // The editor stops at the column's width; a text that comes another way is refused in
    // words of its own, before anything is written or shown.
    const int width = m_dm.ItemsTable.textWidth(QStringLiteral("Title"));
    // Counts whole characters, not UTF-16 units: an emoji that takes two QChars counts as one. A
    // width of 0 sets no limit.
    if (width > 0 && text.toUcs4().size() > width)
        throw Error(QStringLiteral("The title is too long: at most %1 characters fit. The item keeps "
                                   "its title \"%2\".")
                        .arg(width)
                        .arg(node->record->Title));
    // An over-long title, or a write that fails, changes nothing and leaves nothing pending.
    engine::Transaction transaction(m_dm.Connection);
    engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("Title"), text).post();
    // A caller's transaction around this one (the card stores the names the title comes from
    // with it) may still fail at its COMMIT: the tree shows the title once it is stored.
    m_dm.Connection.whenCommitted([this, node, text] {
        // Runs only after the outermost commit and uses the captured node, so the node must not be
        // deleted in between.
        node->record->Title = text;
        emit m_events->captionChanged(text + QStringLiteral(" - ") + productName());
        if (PageView *page = m_switcher.view())
            page->titleChanged(text);
        emit m_events->nodeChanged(node);
        // Comes after the record has its new title, which is what placeSorted compares.
        if (m_state.autosort())
            placeSorted(node);
    });
    transaction.commit();
    return true;
}

// The top record comes first. A record without a node gives an empty list. Collect before removing
// nodes: the records are reached through the nodes, which are freed on removal.
std::vector<TItemRecord *> TreeCommands::gatherBranch(TItemRecord *top) const
{
    std::vector<TItemRecord *> gathered;
    if (top->Node)
        forEachInBranch(top->Node, [&](TreeNode *n) { gathered.push_back(n->record); });
    return gathered;
}

// Deletes rows only: the caller supplies the transaction and updates the tree after the commit.
// The record in except is passed over together with its detail row.
void TreeCommands::deleteRows(const std::vector<TItemRecord *> &records, const TItemRecord *except)
{
    // The pages leave their tables alone while rows go, however this ends.
    const auto inUse = [this](bool on) {
        for (const PageType &page : m_switcher.pages().pages())
            if (page.view)
                page.view->setTableInUse(on);
    };
    inUse(false);
    struct Resume {
        const decltype(inUse) &f;
        ~Resume() { f(true); }
    } resume{inUse};
    // One prepared statement per table: a branch may hold thousands of items. A detail row
    // that no longer exists is simply not found.
    const auto deleteFrom = [this](const QString &table) {
        return std::make_unique<engine::Command>(
            m_dm.Connection, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = ?"));
    };
    const auto itemRows = deleteFrom(m_dm.ItemsTable.tableName());
    // Filled when a kind first turns up: a branch of 500 notes and 3 contacts prepares one
    // statement for the items and two for the details.
    std::map<PageKind, std::unique_ptr<engine::Command>> details;
    for (TItemRecord *r : records) {
        if (r == except)
            continue;
        itemRows->run({r->ID});
        if (r->LinkID == 0 || r->isFolder())
            continue;
        const PageKind kind = mode::pageKind(r->Mode);
        auto &detail = details[kind];
        if (!detail)
            if (engine::Table *table = m_switcher.tableFor(kind))
                detail = deleteFrom(table->tableName());
        if (detail)
            detail->run({r->LinkID});
    }
    // The tables may have stood on rows that are gone now.
    std::vector<engine::Table *> tables = {&m_dm.ItemsTable};
    for (const PageType &page : m_switcher.pages().pages())
        tables.push_back(m_switcher.tableFor(page.kind));
    // A table being edited is left where it is, since moving it would take it off the row the edit
    // belongs to.
    for (engine::Table *t : tables)
        if (t && t->isOpen() && !t->isEditing())
            t->first();
}

// The changes of the nodes' children below each tell the observer just before and after.

void TreeCommands::removeNode(TreeNode *node)
{
    auto &list = childrenOf(node->parent);
    const int row = rowIn(list, node);
    emit m_events->nodesAboutToBeRemoved(node->parent, row, row);
    // Frees the node and everything below it. The records live on with stale Node pointers until
    // the caller clears them, and the current node must have been reset if it was in here.
    list.erase(list.begin() + row); // its branch goes with it
    emit m_events->nodesRemoved();
}

// toRow counts without the node itself: in A, B, C, D, moving B from row 1 to row 2 gives A, C, B,
// D. A listener using Qt's beginMoveRows must convert, as that counts before the removal. Neither
// the record's OwnerID nor the database is changed here.
void TreeCommands::moveNode(TreeNode *node, TreeNode *to, int toRow)
{
    TreeNode *from = node->parent;
    auto &source = childrenOf(from);
    const int row = rowIn(source, node);
    if (from == to && row == toRow)
        return;
    emit m_events->nodeAboutToMove(from, row, to, toRow);
    // Only the ownership moves; the node keeps its address, so pointers to it stay good.
    std::unique_ptr<TreeNode> owned = std::move(source[size_t(row)]);
    source.erase(source.begin() + row);
    auto &target = childrenOf(to);
    target.insert(target.begin() + toRow, std::move(owned));
    node->parent = to;
    emit m_events->nodeMoved();
}

// Works in two rounds: first the database in one transaction, then the tree. Items outside the bin
// get the bin as owner, items already inside it are deleted for good. An exception in the first
// round leaves the tree as it was.
void TreeCommands::deleteSelected()
{
    std::vector<TreeNode *> selected = m_state.selectedNodes();
    if (selected.empty())
        return;

    // The node to select afterwards: after the lowest selected node's branch.
    TItemRecord *after = nullptr;
    {
        const TreeNode *lowest = selected.back();
        // Climbs until a level has a next sibling. With A holding a1 and a2, followed by B,
        // deleting a2 finds nothing beside it, goes up to A and picks B.
        for (const TreeNode *n = lowest; n && !after; n = n->parent) {
            const auto &sibs = m_state.tree().siblingsOf(n);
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
        // Whether a node is in the bin is noted now, because the moves below would change the
        // answer.
        if (!coveredByAncestor)
            work.emplace_back(n, m_state.isInBin(n));
    }
    if (work.empty())
        return;

    {
        engine::Transaction transaction(m_dm.Connection);
        for (auto &[node, inBin] : work) {
            if (inBin) {
                deleteRows(gatherBranch(node->record), nullptr);
            } else {
                if (!m_dm.ItemsTable.locate(node->record->ID))
                    continue;
                engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("OwnerID"), RecycleBinID).post();
            }
        }
        transaction.commit();
    }
    // The file has changed; now the tree follows.
    for (auto &[node, inBin] : work) {
        if (inBin) {
            // Gathered again before removeNode, as the records cannot be reached through the node
            // afterwards.
            const std::vector<TItemRecord *> gone = gatherBranch(node->record);
            // The current node may lie deeper in the branch about to be freed, and would be left
            // pointing at nothing.
            if (isInside(m_state.tree().current(), node))
                m_state.tree().setCurrent(nullptr);
            removeNode(node);
            for (TItemRecord *r : gone)
                r->Node = nullptr;
        } else {
            node->record->OwnerID = RecycleBinID;
            node->selected = false;
            moveNode(node, m_state.binNode(), int(m_state.binNode()->children.size()));
        }
    }
    // Nodes deleted for good are gone now; the fixed ones are never deleted.
    m_state.rootNode()->selected = m_state.binNode()->selected = false;
    // Kept as a record because its node may be gone: with a folder in the bin and its child a1
    // both selected, the next node a2 is freed with the folder, and its cleared Node shows it.
    if (after && after->Node)
        selectNode(after->Node);
    else
        emit m_events->selectionChanged();
}

void TreeCommands::emptyRecycleBin()
{
    if (!m_state.binNode() || !m_state.binNode()->hasChildren())
        return;
    // The list starts with the bin's own record, since the bin is the top of the branch. It has no
    // row and its node stays, so it is left out below both times.
    const std::vector<TItemRecord *> gathered = gatherBranch(&m_state.binRecord());
    {
        engine::Transaction transaction(m_dm.Connection);
        deleteRows(gathered, &m_state.binRecord());
        transaction.commit();
    }
    if (m_state.isInBin(m_state.tree().current()))
        m_state.tree().setCurrent(nullptr);
    // Rows are given as first and last, both included: four children are rows 0 to 3. The test at
    // the start rules out an empty range.
    emit m_events->nodesAboutToBeRemoved(m_state.binNode(), 0, int(m_state.binNode()->children.size()) - 1);
    m_state.binNode()->children.clear();
    emit m_events->nodesRemoved();
    for (TItemRecord *r : gathered)
        if (r != &m_state.binRecord())
            r->Node = nullptr;
    selectNode(m_state.binNode());
}

// ---------------------------------------------------------------------------------------------
// Reordering

void TreeCommands::moveUp()
{
    TreeNode *n = m_state.tree().current();
    if (!n || isTopLevel(n))
        return;
    auto &sibs = n->parent->children;
    const auto it = std::find_if(sibs.begin(), sibs.end(), [n](const auto &p) { return p.get() == n; });
    if (it == sibs.begin())
        return;
    moveNode(n, n->parent, int(it - sibs.begin()) - 1);
}

void TreeCommands::moveDown()
{
    TreeNode *n = m_state.tree().current();
    if (!n || isTopLevel(n))
        return;
    auto &sibs = n->parent->children;
    const auto it = std::find_if(sibs.begin(), sibs.end(), [n](const auto &p) { return p.get() == n; });
    if (it + 1 == sibs.end())
        return;
    // Rows count without the node itself, so one more than its present row puts it just behind the
    // next sibling.
    moveNode(n, n->parent, int(it - sibs.begin()) + 1);
}

bool TreeCommands::canDrop(const std::vector<TreeNode *> &dragged, TreeNode *target, bool shift) const
{
    const TreeNode *selected = m_state.tree().current();
    if (!target || !selected)
        return false;
    if (isTopLevel(selected))
        return false;
    if (!isFolderNode(target))
        return false;
    if (target == selected)
        return false;
    // Dropping an item on its own folder is refused unless Shift is held; drop then makes it the
    // last child.
    if (target == selected->parent && !shift)
        return false;
    if (isInside(target, selected))
        return false;
    for (const TreeNode *d : dragged) {
        // The root and the bin never move.
        if (isTopLevel(d) || isInside(target, d))
            return false;
    }
    return true;
}

void TreeCommands::drop(const std::vector<TreeNode *> &dragged, TreeNode *target)
{
    if (dragged.empty() || !target)
        return;
    // All new owners are stored together before any node moves, so a failure part way leaves both
    // the file and the tree as they were.
    engine::Transaction transaction(m_dm.Connection);
    for (TreeNode *n : dragged) {
        if (!m_dm.ItemsTable.locate(n->record->ID))
            continue;
        engine::RowEdit(m_dm.ItemsTable).set(QStringLiteral("OwnerID"), target->record->ID).post();
    }
    transaction.commit();

    TreeNode *last = nullptr;
    // Each node goes to the end in turn, so the dragged ones keep their order among themselves.
    for (TreeNode *n : dragged) {
        if (isInside(target, n))
            continue; // never under itself
        n->record->OwnerID = target->record->ID;
        // Last among the target's children (still last when it is one of them already).
        moveNode(n, target, int(target->children.size()) - (n->parent == target ? 1 : 0));
        last = n;
    }
    if (canExpand(target))
        target->expanded = true;
    emit m_events->expansionChanged(target);
    if (last)
        selectNode(last);
}

void TreeCommands::placeSorted(TreeNode *node)
{
    // The siblings in title order, ties in their present order. Usually the others are in
    // order already and the renamed node alone moves: its place is found by halving.
    const QCollator collator = titleCollator();
    const auto less = [&](const TreeNode *a, const TreeNode *b) {
        return collator.compare(a->record->Title, b->record->Title) < 0;
    };
    auto &list = childrenOf(node->parent);
    std::vector<TreeNode *> others;
    others.reserve(list.size());
    for (const auto &c : list)
        if (c.get() != node)
            others.push_back(c.get());
    if (std::is_sorted(others.begin(), others.end(), less)) {
        // Rows in others are counted without the node, just as moveNode wants them. When Dog in
        // Ant, Cat, Dog becomes Bee, both bounds are 1 and its old row 2 is clamped to 1: Ant,
        // Bee, Cat.
        const auto lower = std::lower_bound(others.begin(), others.end(), node, less);
        const auto upper = std::upper_bound(lower, others.end(), node, less);
        // Among equal titles it keeps its place.
        const int row = std::clamp(rowIn(list, node), int(lower - others.begin()), int(upper - others.begin()));
        moveNode(node, node->parent, row);
        return;
    }
    // Others out of order too (a new item left unnamed): each takes its place in turn.
    std::vector<TreeNode *> order;
    order.reserve(list.size());
    for (const auto &c : list)
        order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(), less);
    // Rows before i are settled, so the node for row i can only stand further down, and moving it
    // up leaves the settled ones alone.
    for (size_t i = 0; i < order.size(); ++i)
        if (list[i].get() != order[i])
            moveNode(order[i], node->parent, int(i));
}

// Switching on sorts the tree in memory. Switching off loads it again, since the sort has
// overwritten the order by hand in memory; the expansion and other state must therefore be saved
// first.
void TreeCommands::setAutosort(bool on)
{
    if (on == m_state.autosort())
        return;
    if (on) {
        m_state.setAutosort(true);
        // The sort reorders many lists at once, so it is announced as one change of the whole tree
        // and not node by node.
        emit m_events->treeAboutToChange();
        m_state.sortSiblings();
        emit m_events->treeChanged();
        actions.moveUp = actions.moveDown = false;
        publishActions();
        return;
    }
    m_state.save(); // with sorting still on: state changes only, at their sorted place
    m_state.setAutosort(false);
    // Without a session there is nothing to ask, and the tree is loaded.
    if (!m_session || m_session->DatabaseOpen())
        m_state.load();
    // Moving is possible again where a page switch would have allowed it.
    if (m_switcher.kind() != PageKind::None) {
        actions.moveUp = actions.moveDown = true;
        publishActions();
    }
}

// A node with a password may open only once it is unlocked for the current page's kind. Null and
// top-level nodes pass.
bool TreeCommands::canExpand(const TreeNode *node) const
{
    if (!node || isTopLevel(node))
        return true;
    return !node->record->HasPassword || m_state.isUnlocked(*node->record, m_switcher.kind());
}

void TreeCommands::collapseAll()
{
    if (!m_state.rootNode())
        return;
    m_state.tree().forEach([](TreeNode *n) { n->expanded = false; });
    m_state.rootNode()->expanded = true;
    emit m_events->expansionChanged(nullptr);
    // The former current node may now be hidden in a closed branch, so the selection goes to the
    // root.
    selectNode(m_state.rootNode());
}

void TreeCommands::expandAll()
{
    m_state.tree().forEach([this](TreeNode *n) {
        // A locked node keeps the state it had, so opening all does not reveal what its password
        // guards.
        if (n->hasChildren() && canExpand(n))
            n->expanded = true;
    });
    emit m_events->expansionChanged(nullptr);
}

} // namespace kp
