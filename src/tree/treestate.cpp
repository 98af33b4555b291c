/*
 * Loads the item tree from the database, keeps it in memory and writes its view state back. A load
 * reads the rows into a flat record list, hangs a node on each record whose owners lead to one of
 * two fixed top-level nodes, the root and the bin, then restores expansion and selection and sorts
 * the siblings. Records and nodes point at each other, so the code that drops the tree also has to
 * clear the records' pointers. Saving compares each node with the values last loaded or saved and
 * writes only the rows that differ. Listeners are told before and after the tree is replaced.
 */
#include "tree/treestate.h"

#include "core/interfacetexts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/pageswitch.h"
#include "tree/workspace.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <unordered_map>

namespace kp {

TreeState::TreeState(TDM &dm, const InterfaceTexts &texts, PageSwitcher &switcher)
    : m_dm(dm), m_texts(texts), m_switcher(switcher), m_events(&TreeEvents::none())
{
}

void TreeState::setEvents(TreeEvents *events)
{
    // Null falls back to the shared silent object, so the emits below need no null check.
    m_events = events ? events : &TreeEvents::none();
}

QCollator titleCollator()
{
    // The user's locale, case sensitive so case only breaks ties. The C locale compares code
    // points, which puts every capital before every small letter; people expect dictionary
    // order, so it stands for English there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return QCollator(locale);
}

// An unlock counts for one pair of item and page kind: an item unlocked under one kind is still
// locked under another.
bool TreeState::isUnlocked(const TItemRecord &record, PageKind kind) const
{
    return std::any_of(m_unlocked.begin(), m_unlocked.end(), [&](const TUnlockedEntry &e) {
        return e.ID == record.ID && e.PageKind == kind;
    });
}

QString TreeState::rootTitle(const QString &filePath)
{
    QString name = QFileInfo(filePath).fileName();
    // The suffix goes in any letter case: "Data.MDB" becomes "Data", while "notes.db" stays whole.
    if (name.size() >= 4 && name.right(4).compare(QLatin1String(".mdb"), Qt::CaseInsensitive) == 0)
        name.chop(4);
    return name;
}

void TreeState::forgetNodes()
{
    // The records outlive the nodes here, so their pointers are cleared before the tree frees what
    // they point at.
    for (TItemRecord &r : m_items)
        r.Node = nullptr;
    m_tree.clear();
    m_rootNode = m_binNode = nullptr;
}

void TreeState::clear()
{
    emit m_events->treeAboutToChange();
    forgetNodes();
    emit m_events->treeChanged();
}

// Climbs to the top-level ancestor and compares it with the bin. The bin itself does not count as
// being in the bin, and a null node gives false even when no bin exists.
bool TreeState::isInBin(const TreeNode *node) const
{
    const TreeNode *top = node;
    while (top && top->parent)
        top = top->parent;
    return top && top == m_binNode && node != m_binNode;
}

std::vector<TreeNode *> TreeState::selectedNodes() const
{
    std::vector<TreeNode *> result;
    m_tree.forEach([&](TreeNode *n) {
        if (n->selected)
            result.push_back(n);
    });
    return result;
}

// Gives a node to each record whose chain of owners ends at the root or the bin. Records with a
// missing owner, in a cycle or below either keep a null Node, which later code must check. Owners
// may stand anywhere in the list.
void attachRecords(TItemList &items, TreeNode *root, TreeNode *bin)
{
    const int n = items.count();
    std::unordered_map<int, int> firstWithId; // ID -> index of the first record with it
    firstWithId.reserve(size_t(n));
    // try_emplace keeps the first index, so with duplicate IDs the children go to the first
    // record.
    for (int i = 0; i < n; ++i)
        firstWithId.try_emplace(items[i].ID, i);

    // parentOf[i]: -1 root, -2 bin, >= 0 a record, -3 none (owner missing).
    constexpr int ToRoot = -1, ToBin = -2, Missing = -3;
    std::vector<int> parentOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int owner = items[i].OwnerID;
        if (owner == RootID)
            parentOf[size_t(i)] = ToRoot;
        else if (owner == RecycleBinID)
            parentOf[size_t(i)] = ToBin;
        else {
            const auto it = firstWithId.find(owner);
            parentOf[size_t(i)] = it == firstWithId.end() ? Missing : it->second;
        }
    }

    // Whether each record's chain of owners ends at the root or the bin. Walks each chain
    // once; a chain that runs into itself is a cycle and attaches nothing.
    enum : char { Unknown, Walking, Yes, No };
    std::vector<char> reaches(size_t(n), Unknown);
    std::vector<int> path;
    for (int i = 0; i < n; ++i) {
        path.clear();
        int at = i;
        char verdict = No;
        while (true) {
            if (at < 0) {
                verdict = at == Missing ? No : Yes;
                break;
            }
            if (reaches[size_t(at)] == Yes || reaches[size_t(at)] == No) {
                verdict = reaches[size_t(at)];
                break;
            }
            // Walking marks are replaced by a verdict as soon as a walk ends, so one met here
            // belongs to the current path. A record that owns itself is caught on its second step.
            if (reaches[size_t(at)] == Walking) { // a cycle
                verdict = No;
                break;
            }
            reaches[size_t(at)] = Walking;
            path.push_back(at);
            at = parentOf[size_t(at)];
        }
        // The verdict holds for the whole path, so later walks stop at the first record already
        // judged.
        for (int p : path)
            reaches[size_t(p)] = verdict;
    }

    // Nodes in list order; a parent's node is made before its children need it.
    std::vector<int> pending;
    for (int i = 0; i < n; ++i) {
        if (reaches[size_t(i)] != Yes || items[i].Node)
            continue;
        pending.clear();
        // Collects the ancestors still without a node, nearest first, then attaches them in
        // reverse. With record 0 owned by record 1 and record 1 by the root, pending is 0, 1;
        // record 1 is attached first and its node is ready when record 0 needs it.
        for (int at = i; at >= 0 && !items[at].Node; at = parentOf[size_t(at)])
            pending.push_back(at);
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            const int p = parentOf[size_t(*it)];
            TreeNode *parent = p == ToRoot ? root : p == ToBin ? bin : items[p].Node;
            parent->addChild(&items[*it]);
        }
    }
}

// Reaches the same set of attached records by plain repetition. A child listed before its owner
// waits for a later pass, so siblings may be attached in another order than in attachRecords. As
// long as anything can still be attached, a pass attaches at least one record, so n passes are
// enough even for a chain listed deepest first.
void attachRecordsByPasses(TItemList &items, TreeNode *root, TreeNode *bin)
{
    const int n = items.count();
    for (int pass = 0; pass < n; ++pass) {
        for (int i = 0; i < n; ++i) {
            TItemRecord &r = items[i];
            if (r.Node)
                continue;
            if (r.OwnerID == RootID) {
                root->addChild(&r);
            } else if (r.OwnerID == RecycleBinID) {
                bin->addChild(&r);
            } else {
                for (int j = 0; j < n; ++j) {
                    if (items[j].ID == r.OwnerID) {
                        if (items[j].Node)
                            items[j].Node->addChild(&r);
                        // Stops at the first record with the ID even if it has no node yet; a
                        // later duplicate is not tried.
                        break;
                    }
                }
            }
        }
    }
}

void TreeState::sortSiblings()
{
    // Ties keep load order, so the result never depends on the sort's stability.
    std::vector<std::vector<std::unique_ptr<TreeNode>> *> lists;
    // The top-level list is sorted by the same rule as the others. Sorting moves the owning
    // pointers, not the nodes, so node addresses held elsewhere stay valid.
    lists.push_back(&m_tree.topLevel());
    m_tree.forEach([&](TreeNode *n) {
        if (n->children.size() > 1)
            lists.push_back(&n->children);
    });

    if (m_autosort) {
        // Sort keys once per node: comparing keys is cheap, comparing titles is not.
        const QCollator collator = titleCollator();
        std::vector<QCollatorSortKey> keys;
        m_tree.forEach([&](TreeNode *n) {
            n->sortIndex = int(keys.size()); // also the load order that breaks ties
            keys.push_back(collator.sortKey(n->record->Title));
        });
        for (auto *list : lists)
            std::stable_sort(list->begin(), list->end(), [&](const auto &a, const auto &b) {
                const int c = keys[size_t(a->sortIndex)].compare(keys[size_t(b->sortIndex)]);
                return c != 0 ? c < 0 : a->sortIndex < b->sortIndex;
            });
    } else {
        for (auto *list : lists)
            std::stable_sort(list->begin(), list->end(), [](const auto &a, const auto &b) {
                // The unsigned comparison puts negative positions last: the bin's -1 becomes
                // 4294967295 and lands behind the root's 0.
                return quint32(a->record->Flags) < quint32(b->record->Flags);
            });
    }
}

void TreeState::load()
{
    // The flag stays up while the signals below are handled, and the guard lowers it on a throw as
    // well.
    m_loading = true;
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_loading};

    emit m_events->treeAboutToChange();
    TreeNode *shown = nullptr;
    try {
        shown = build();
    } catch (...) {
        // A file that fails half way leaves an empty tree, never a half-built one.
        forgetNodes();
        emit m_events->treeChanged();
        throw;
    }
    emit m_events->treeChanged();
    if (shown)
        emit m_events->showNodePage(shown);
}

TreeNode *TreeState::build()
{
    // The old records go together with their nodes, so pointers to either from before a load must
    // not be used afterwards.
    m_items.clear();
    m_tree.clear();
    m_rootNode = m_binNode = nullptr;

    const QString filePath = m_session ? m_session->openFilePath() : m_dm.Connection.dataSource();
    m_rootRecord = TItemRecord{};
    m_rootRecord.ID = RootID;
    m_rootRecord.OwnerID = 0;
    m_rootRecord.Mode = mode::Folder;
    m_rootRecord.State = m_rootRecord.LoadedState = 1;
    m_rootRecord.Flags = 0;
    m_rootRecord.Title = rootTitle(filePath);
    m_binRecord = TItemRecord{};
    m_binRecord.ID = RecycleBinID;
    m_binRecord.OwnerID = 0;
    m_binRecord.Mode = mode::Folder;
    m_binRecord.State = m_binRecord.LoadedState = 1;
    m_binRecord.Flags = -1;
    m_binRecord.Title = m_texts.text(QStringLiteral("RecycleBinString"));
    m_rootNode = m_tree.addTopLevel(&m_rootRecord);
    m_rootNode->imageIndex = image::Database;
    m_binNode = m_tree.addTopLevel(&m_binRecord);
    m_binNode->imageIndex = image::RecycleBin;

    engine::Query &q = m_dm.ItemsQuery;
    q.close();
    q.setSql(QStringLiteral("SELECT ID, OwnerID, LinkID, State, Flags, Mode, Title, FileName, "
                            "Password FROM Items WHERE Mode<>")
             + QString::number(mode::OldAlarm) + QStringLiteral(" AND Mode<>")
             + QString::number(mode::OldOrganizerFolder) + QStringLiteral(" ORDER BY Flags"));
    q.open();
    // With no rows the root and the bin still stand, but nothing is selected and load() shows no
    // page.
    if (q.eof()) {
        q.close();
        return nullptr;
    }
    while (!q.eof()) {
        TItemRecord r;
        r.ID = int(q.integer(0));
        r.OwnerID = int(q.integer(1));
        r.LinkID = int(q.integer(2));
        // LoadedState keeps what the file holds, so that save() can tell a changed row from an
        // unchanged one.
        r.State = r.LoadedState = int(q.integer(3));
        r.Flags = int(q.integer(4));
        r.Mode = int(q.integer(5));
        r.Title = q.text(6);
        r.FileName = q.text(7);
        // Only the fact that a password exists is kept in the record, not the stored text.
        r.HasPassword = !q.text(8).isEmpty();
        m_items.append(r);
        q.next();
    }
    q.close();

    // Attaching waits until all rows are read, because the order by Flags can put a child ahead of
    // its owner.
    attachRecords(m_items, m_rootNode, m_binNode);

    TreeNode *toSelect = nullptr;
    for (TItemRecord &r : m_items) {
        if (!r.Node)
            continue;
        r.Node->imageIndex = m_switcher.pages().imageFor(r.Mode);
        // Bit 1 of State means expanded and bit 2 selected, so 3 is both. A protected item not
        // unlocked for the current page kind stays collapsed whatever was stored.
        if ((r.State & 1) && (!r.HasPassword || isUnlocked(r, m_switcher.kind())))
            r.Node->expanded = true;
        // If several rows carry the selected bit, the last one in the list wins.
        if (r.State & 2)
            toSelect = r.Node;
    }
    if (!toSelect)
        toSelect = m_rootNode;

    // A selection inside a protected branch falls back to the topmost protected ancestor.
    TreeNode *topmostProtected = nullptr;
    // The walk goes on to the top, so the last match is the outermost: with A and C protected in A
    // > B > C, a stored selection of C becomes A, collapsed.
    for (TreeNode *n = toSelect; n; n = n->parent)
        if (n->record->HasPassword)
            topmostProtected = n;
    if (topmostProtected) {
        toSelect = topmostProtected;
        toSelect->expanded = false;
    }

    sortSiblings();
    if (m_autosort && m_sorted)
        m_sorted();
    m_rootNode->expanded = true;

    m_tree.setCurrent(toSelect);
    toSelect->selected = true;
    return toSelect;
}

void TreeState::save()
{
    if (m_session && !m_session->DatabaseOpen())
        return;
    // Both calls come before the nodes are read, so whatever they change in the tree is part of
    // this save.
    m_switcher.store();
    emit m_events->syncFromView();

    engine::Table &table = m_dm.ItemsTable;
    engine::Transaction transaction(m_dm.Connection);
    // Index among siblings for every node in one pass.
    std::unordered_map<const TreeNode *, int> indexOf;
    // Only children are indexed. The root and the bin are missing, which at() below tolerates
    // because their records are not in m_items.
    m_tree.forEach([&](TreeNode *n) {
        for (size_t i = 0; i < n->children.size(); ++i)
            indexOf.emplace(n->children[i].get(), int(i));
    });
    struct Written {
        TItemRecord *record;
        int state, index;
    };
    std::vector<Written> written;
    for (TItemRecord &r : m_items) {
        if (!r.Node)
            continue;
        const int state = (r.Node->selected ? 2 : 0) + (r.Node->expanded ? 1 : 0);
        const int index = indexOf.at(r.Node);
        // With State 1 and position 3 loaded, a node still expanded at index 3 is skipped; once
        // selected its state is 3 and the row is written. Under automatic sorting a changed
        // position alone causes no write.
        if (state == r.LoadedState && (m_autosort || index == r.Flags))
            continue;
        if (!table.locate(r.ID))
            continue; // the row went away under us; nothing to write
        engine::RowEdit edit(table);
        edit.set(QStringLiteral("State"), state).set(QStringLiteral("Flags"), index).post();
        written.push_back({&r, state, index});
    }
    transaction.commit();
    // Only now do the records take what the file holds: after a failure the next save
    // still sees every change.
    for (const Written &w : written) {
        w.record->State = w.record->LoadedState = w.state;
        w.record->Flags = w.index;
    }
}

} // namespace kp
