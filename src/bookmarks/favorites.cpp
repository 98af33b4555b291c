/*
 * Moves bookmarks between the item tree and a directory of shortcut files. The import indexes the
 * titles the tree has, then walks the directory inside one transaction, storing rows at once but
 * only planning their tree nodes, which a commit callback adds. The export groups the items by
 * owner, marks the folders with a bookmark below them, and works through a growing queue of
 * directories. The maps and queues belong to a single run, so the two public functions make a new
 * object per call. An Error that stops a run is caught there and handed back in the result.
 */
#include "bookmarks/favorites.h"

#include "bookmarks/shortcutfile.h"
#include "core/errors.h"
#include "core/outputfile.h"
#include "core/userfile.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tree/itemwriter.h"
#include "tree/workspace.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::bookmarks {
namespace {

const QString Url = QString::fromLatin1(ShortcutExtension);

enum class EntryKind { Folder, File, Link, Other };

struct Entry {
    QString name; // as userfile::decodeName gives it: encodeName restores the bytes
    EntryKind kind = EntryKind::Other;
};

// The file system root already ends in a slash: "/" and "a" give "/a", not "//a".
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString systemError(int error) { return qt_error_string(error); }

// The entries of a folder in the order the file system gives them, "." and ".." left out. A
// link is reported as one, never as what it leads to.
std::vector<Entry> listFolder(const QString &path)
{
    DIR *dir = ::opendir(userfile::encodeName(path).constData());
    if (!dir)
        throw Error(QStringLiteral("Cannot read the folder \"%1\": %2")
                        .arg(userfile::displayName(path), systemError(errno)));
    // Closes the directory on the throw below as well as on a normal return.
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
    std::vector<Entry> entries;
    while (true) {
        // readdir returns null both at the end and on failure, and errno alone tells them apart.
        // It is cleared on each turn because the fstatat below may have left a value in it.
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                throw Error(QStringLiteral("Cannot read the folder \"%1\": %2")
                                .arg(userfile::displayName(path), systemError(errno)));
            break;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // Stays Other when fstatat fails, for instance because the entry was deleted after readdir
        // gave it; the import then passes over it.
        EntryKind kind = EntryKind::Other;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            kind = S_ISLNK(st.st_mode) ? EntryKind::Link
                : S_ISDIR(st.st_mode)  ? EntryKind::Folder
                : S_ISREG(st.st_mode)  ? EntryKind::File
                                       : EntryKind::Other;
        entries.push_back({userfile::decodeName(name), kind});
    }
    return entries;
}

// A folder is known by device and inode: a bind mount that leads back up is not walked twice.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FolderId &o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

// stat follows links, so a chosen favorites folder that is itself a link is accepted. False means
// the path cannot be examined or is no directory, and id is then untouched.
bool folderId(const QString &path, FolderId &id)
{
    struct stat st {};
    if (::stat(userfile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// A file name as an item's title: bytes that are no UTF-8 and control characters would make a
// title nobody can type; other names stay exactly as they are.
QString titleOf(const QString &name)
{
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF))
            return userfile::titleText(name);
    return name;
}

// Keeps a table on the row it stood on: the page shown may be bound to it, and the writer
// leaves it on the rows it made.
class KeepRow {
public:
    // An ID of 0 means there is no row to go back to: the table was closed or in the middle of an
    // edit.
    explicit KeepRow(engine::Table &table)
        : m_table(table), m_id(table.isOpen() && !table.isEditing() ? table.integer(QStringLiteral("ID")) : 0)
    {
    }
    // The state is tested again because it may have changed since the constructor ran. As a
    // destructor this also covers leaving by an exception.
    ~KeepRow()
    {
        if (m_id != 0 && m_table.isOpen() && !m_table.isEditing())
            m_table.locate(m_id);
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    engine::Table &m_table;
    qint64 m_id;
};

class Importer {
public:
    explicit Importer(TreeWorkspace &workspace)
        : m_workspace(workspace), m_dm(workspace.dm()), m_state(workspace.state())
    {
    }

    FavoritesResult run(const QString &folder);

private:
    // A parent of new items: a node of the tree, or an item this import makes.
    struct Parent {
        // Set for an item the tree already shows. Otherwise it is null and planned is the index in
        // m_planned of the item whose node will be made after the commit. The id is valid in both
        // cases and becomes the OwnerID of the children.
        TreeNode *node = nullptr;
        int planned = -1;
        int id = 0;
    };
    // A row already written whose tree node is still to be made, with what addStored needs for it.
    struct Planned {
        TItemRecord record;
        Parent parent;
        int image = 0;
    };
    // One open directory of the walk. next is the index of the entry to handle when the walk comes
    // back to this level.
    struct Level {
        QString path;
        Parent parent;
        std::vector<Entry> entries;
        size_t next = 0;
    };

    void learnTree();
    void importFolder(const QString &path, const Parent &parent);
    void enter(const QString &path, const Parent &parent);
    void folderEntry(const QString &path, const QString &name, const Parent &parent);
    void shortcutEntry(const QString &path, const QString &name, const Parent &parent);
    int nextPosition(const Parent &parent);
    void checkWidth(engine::Table &table, const QString &column, const QString &value, const QString &path,
                    const QString &what) const;
    static void addNodes(TreeCommands &commands, const std::vector<Planned> &planned);

    TreeWorkspace &m_workspace;
    TDM &m_dm;
    TreeState &m_state;
    FavoritesResult m_result;
    // What the tree has, by title and by the file name the export gives a title; the first
    // folder in list order wins, as the items made here come after every loaded one.
    QHash<QString, Parent> m_folders, m_foldersByFileName;
    QSet<QString> m_bookmarks, m_bookmarksByFileName;
    QHash<int, int> m_positions; // owner ID -> the next new child's position
    // A parent stands before its children here, and addNodes relies on that order.
    std::vector<Planned> m_planned;
    std::vector<Level> m_levels;
    std::set<FolderId> m_walked;
};

// Fills the lookup tables before the walk starts. Records without a node are left out, so they
// neither receive imported items nor hold back a bookmark of the same title.
void Importer::learnTree()
{
    for (TItemRecord &r : m_state.items()) {
        if (!r.Node)
            continue;
        if (r.isFolder()) {
            const Parent p{r.Node, -1, r.ID};
            if (!m_folders.contains(r.Title))
                m_folders.insert(r.Title, p);
            // Lets an exported directory find its way home: a folder titled "a/b" is written as
            // "a_b", so a directory "a_b" leads back to it.
            const QString file = safeFileName(r.Title);
            if (!m_foldersByFileName.contains(file))
                m_foldersByFileName.insert(file, p);
        } else if (mode::pageKind(r.Mode) == PageKind::Bookmarks) {
            m_bookmarks.insert(r.Title);
            // The suffix is passed in so that a long title is cut as the export cuts it: 300 ASCII
            // letters become 251, and ".url" brings the name to 255 bytes.
            m_bookmarksByFileName.insert(safeFileName(r.Title, Url) + Url);
        }
    }
}

int Importer::nextPosition(const Parent &parent)
{
    auto it = m_positions.find(parent.id);
    if (it == m_positions.end()) {
        // Read once per parent under the transaction's write lock: after every stored sibling
        // and every node shown.
        int next = 0;
        // A parent made by this import has no node and no children yet, so it starts at 0. For a
        // node with 3 children shown and a stored next position of 5, the first new child gets 5
        // and the next one 6.
        if (parent.node)
            next = std::max(int(parent.node->children.size()), nextSiblingPosition(m_dm, parent.id));
        it = m_positions.insert(parent.id, next);
    }
    return it.value()++;
}

void Importer::checkWidth(engine::Table &table, const QString &column, const QString &value, const QString &path,
                          const QString &what) const
{
    const int width = table.textWidth(column);
    // Counts code points, so a surrogate pair is one character. A width of 0 or less sets no
    // limit. The throw is not caught per entry: it ends the whole import.
    if (width > 0 && value.toUcs4().size() > width)
        throw Error(QStringLiteral("%1 of \"%2\" is longer than the %3 characters that fit. Nothing was imported.")
                        .arg(what, userfile::displayName(path))
                        .arg(width));
}

void Importer::enter(const QString &path, const Parent &parent)
{
    FolderId id;
    // insert(...).second is false for a directory already in the set, so one directory is entered
    // at most once per import.
    if (!folderId(path, id) || !m_walked.insert(id).second) {
        m_result.skipped << QStringLiteral("\"%1\": a folder met twice (it leads back up); passed over")
                                .arg(userfile::displayName(path));
        return;
    }
    // The listing is read whole and its handle closed before the level is pushed, so a deep walk
    // holds no chain of open directories. The push may move the other levels, which makes
    // references into m_levels invalid.
    m_levels.push_back({path, parent, listFolder(path), 0});
}

// Finds or makes the folder item for a directory, then enters the directory with that item as
// parent. An exact title is tried before an exported file name. When either matches, no row is
// written and the contents are merged into the existing folder.
void Importer::folderEntry(const QString &path, const QString &name, const Parent &parent)
{
    const QString title = titleOf(name);
    if (const auto found = m_folders.constFind(title); found != m_folders.constEnd()) {
        enter(path, *found);
        return;
    }
    if (const auto found = m_foldersByFileName.constFind(name); found != m_foldersByFileName.constEnd()) {
        enter(path, *found);
        return;
    }
    // Checked before a position is taken or a row is written.
    checkWidth(m_dm.ItemsTable, QStringLiteral("Title"), title, path, QStringLiteral("The name"));
    TItemRecord r;
    r.OwnerID = parent.id;
    r.Mode = mode::Folder;
    r.Title = title;
    r.Flags = nextPosition(parent);
    NewItem item{r.OwnerID, r.Mode, r.Title, r.Flags, 0, nullptr, {}};
    item.flagsAfterSiblings = true;
    r.ID = writeNewItem(m_dm, item);
    // The size before the push is the index the record is about to get: with 4 items planned, this
    // one becomes number 4.
    const Parent made{nullptr, int(m_planned.size()), r.ID};
    m_planned.push_back({r, parent, image::Folder});
    // Later directories of the same name elsewhere in the walk now go into this folder instead of
    // making another.
    m_folders.insert(title, made);
    m_foldersByFileName.insert(safeFileName(title), made);
    ++m_result.folders;
    enter(path, made);
}

void Importer::shortcutEntry(const QString &path, const QString &name, const Parent &parent)
{
    const QString title = titleOf(name.chopped(Url.size()));
    // A bookmark that is already known is no problem to report, so it is not added to the skipped
    // list.
    if (m_bookmarks.contains(title) || m_bookmarksByFileName.contains(name))
        return;
    QByteArray bytes;
    // Only the reading is guarded here: an unreadable file costs that one entry, while an Error
    // from the width checks or the database goes up to run and ends the import.
    try {
        bytes = userfile::read(path);
    } catch (const Error &e) {
        m_result.skipped << e.message();
        return;
    }
    const QString address = readShortcut(bytes);
    checkWidth(m_dm.ItemsTable, QStringLiteral("Title"), title, path, QStringLiteral("The name"));
    checkWidth(m_dm.LinksTable, QStringLiteral("Link"), address, path, QStringLiteral("The address"));
    TItemRecord r;
    r.OwnerID = parent.id;
    r.Mode = mode::Bookmark;
    r.Title = title;
    r.Flags = nextPosition(parent);
    NewItem item{r.OwnerID, r.Mode, r.Title, r.Flags, 0, &m_dm.LinksTable,
                 [&address](engine::Table &links) { links.setText(QStringLiteral("Link"), address); }};
    item.flagsAfterSiblings = true;
    r.ID = writeNewItem(m_dm, item);
    // Reads the ID from the row the writer left the table on, so nothing may move LinksTable
    // between the write and this line.
    r.LinkID = int(m_dm.LinksTable.integer(QStringLiteral("ID")));
    m_planned.push_back({r, parent, m_workspace.pages().imageFor(r.Mode)});
    // Both sets grow during the walk, so the same shortcut name in two directories is imported
    // once, from the one met first.
    m_bookmarks.insert(title);
    m_bookmarksByFileName.insert(name);
    ++m_result.bookmarks;
}

void Importer::importFolder(const QString &path, const Parent &top)
{
    enter(path, top);
    // Depth first, each folder's entries in the order listed, without recursion: a deep tree
    // costs memory for its open levels only.
    while (!m_levels.empty()) {
        Level &level = m_levels.back();
        if (level.next == level.entries.size()) {
            m_levels.pop_back();
            continue;
        }
        // The entry is copied and the index advanced before anything is entered. With a directory
        // A and then b.url, next becomes 1, A is walked to its end on top of the stack, and the
        // loop then resumes here with b.url.
        const Entry entry = level.entries[level.next++];
        const QString entryPath = joined(level.path, entry.name);
        const Parent parent = level.parent; // the level may move when a folder is entered
        switch (entry.kind) {
        case EntryKind::Folder:
            folderEntry(entryPath, entry.name, parent);
            break;
        case EntryKind::File:
            // The size test passes over a file named just ".url", which would leave an empty
            // title.
            if (entry.name.size() > Url.size() && entry.name.endsWith(Url, Qt::CaseSensitive))
                shortcutEntry(entryPath, entry.name, parent);
            break;
        case EntryKind::Link:
            m_result.skipped << QStringLiteral("\"%1\": a link; links are not followed")
                                    .arg(userfile::displayName(entryPath));
            break;
        case EntryKind::Other:
            break;
        }
    }
}

// Static because it runs from the commit callback, on the list moved out of the importer, and so
// needs no member.
void Importer::addNodes(TreeCommands &commands, const std::vector<Planned> &planned)
{
    std::vector<TreeNode *> nodes(planned.size(), nullptr);
    for (size_t i = 0; i < planned.size(); ++i) {
        const Planned &p = planned[i];
        // The planned index is smaller than i, so that node exists by now: a folder at 0 and its
        // bookmark at 1 give the bookmark nodes[0] as parent.
        TreeNode *parent = p.parent.node ? p.parent.node : nodes[size_t(p.parent.planned)];
        nodes[i] = commands.addStored(parent, p.record, p.image);
    }
}

FavoritesResult Importer::run(const QString &folder)
{
    FolderId id;
    if (folder.isEmpty() || !folderId(folder, id)) {
        m_result.error = QStringLiteral("The favorites folder \"%1\" does not exist or is no folder. Nothing was imported.")
                             .arg(userfile::displayName(folder));
        return m_result;
    }
    TreeNode *root = m_state.rootNode();
    if (!root || !m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("No database is open. Nothing was imported.");
        return m_result;
    }
    learnTree();
    m_dm.LinksTable.open();
    // Declared outside the try block, so the rows are restored after the transaction object is
    // gone, whether the import succeeded or threw.
    const KeepRow items(m_dm.ItemsTable), links(m_dm.LinksTable);
    try {
        engine::Transaction transaction(m_dm.Connection);
        importFolder(folder, {root, -1, RootID});
        // The tree shows the items once they are stored: a COMMIT that fails shows none.
        m_dm.Connection.whenCommitted([&commands = m_workspace.commands(), planned = std::move(m_planned)] {
            addNodes(commands, planned);
        });
        transaction.commit();
    } catch (const Error &e) {
        m_result.error = e.message();
        // Nothing was stored, so the counts gathered on the way no longer hold. The skipped
        // entries stay in the result.
        m_result.bookmarks = m_result.folders = 0;
    }
    return m_result;
}

// ---------------------------------------------------------------------------------------------

class Exporter {
public:
    explicit Exporter(TreeWorkspace &workspace) : m_dm(workspace.dm()), m_state(workspace.state()), m_links(m_dm.Connection)
    {
        m_links.setSql(QStringLiteral("SELECT Link FROM Links WHERE ID = ?"));
    }

    FavoritesResult run(const QString &folder);

private:
    void markBookmarksBelow();
    void exportLevel(const QString &path, int ownerId, bool top);
    QString address(int linkId);

    TDM &m_dm;
    const TreeState &m_state;
    engine::Query m_links;
    FavoritesResult m_result;
    // The pointers lead into the state's item list, which must not change while the export runs.
    QHash<int, std::vector<const TItemRecord *>> m_children; // owner ID -> children, list order
    std::unordered_map<const TreeNode *, bool> m_bookmarkBelow;
    std::vector<std::pair<QString, int>> m_pending; // folders still to write: path, item ID
};

void Exporter::markBookmarksBelow()
{
    // Children before parents: a post-order walk with a stack, so a deep tree needs no deep
    // recursion.
    std::vector<std::pair<const TreeNode *, bool>> stack;
    for (const auto &top : m_state.tree().topLevel())
        stack.push_back({top.get(), false});
    while (!stack.empty()) {
        auto [node, childrenDone] = stack.back();
        stack.pop_back();
        // A node is popped twice. The first time it goes back under its children; the second time
        // their answers are ready. For folder F holding folder G holding a bookmark, G is found
        // true first, and F then takes that answer from the map.
        if (!childrenDone) {
            stack.push_back({node, true});
            for (const auto &c : node->children)
                stack.push_back({c.get(), false});
            continue;
        }
        bool below = false;
        for (const auto &c : node->children) {
            const TItemRecord &r = *c->record;
            below = below || (!r.isFolder() && mode::pageKind(r.Mode) == PageKind::Bookmarks)
                || (r.isFolder() && m_bookmarkBelow[c.get()]);
        }
        m_bookmarkBelow[node] = below;
    }
}

// Closes the query after reading so that it can be opened again with the next ID. A missing row
// gives an empty address.
QString Exporter::address(int linkId)
{
    m_links.open({linkId});
    const QString link = m_links.eof() ? QString() : m_links.text(0);
    m_links.close();
    return link;
}

void Exporter::exportLevel(const QString &path, int ownerId, bool top)
{
    const QByteArray native = userfile::encodeName(path);
    struct stat st {};
    // The chosen folder may be reached through a link; a folder below it never is.
    const int found = top ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (found != 0) {
        // Only a path that does not exist is made; other failures, such as a denied search, are
        // reported. mkdir makes one level, so the directory above must exist. Two folder items
        // with the same safe name share a directory, as the second finds it standing.
        if (errno != ENOENT || ::mkdir(native.constData(), 0777) != 0)
            throw Error(QStringLiteral("Cannot make the folder \"%1\": %2")
                            .arg(userfile::displayName(path), systemError(errno)));
        ++m_result.folders;
    } else if (S_ISLNK(st.st_mode)) {
        throw Error(QStringLiteral("\"%1\" is a link; nothing is written through links").arg(userfile::displayName(path)));
    } else if (!S_ISDIR(st.st_mode)) {
        throw Error(QStringLiteral("\"%1\" is no folder").arg(userfile::displayName(path)));
    }
    const auto children = m_children.constFind(ownerId);
    if (children == m_children.constEnd())
        return;
    QSet<QString> names;
    // The directory is read once, and only when a bookmark has to be compared with it.
    bool listed = false;
    for (const TItemRecord *r : *children) {
        if (r->isFolder()) {
            // Folders without a bookmark below get no directory. The rest are queued, not written
            // at once, so a directory is made before the ones inside it. Node is not null here
            // because run keeps only records that have one.
            if (m_bookmarkBelow[r->Node])
                m_pending.push_back({joined(path, safeFileName(r->Title)), r->ID});
            continue;
        }
        if (!listed) {
            for (const Entry &e : listFolder(path))
                names.insert(e.name);
            listed = true;
        }
        const QString name = safeFileName(r->Title, Url) + Url;
        // Whatever stands under that name (a file, a link, a folder) is the user's and stays.
        if (names.contains(name) || names.contains(r->Title + Url))
            continue;
        QString error;
        if (!outputfile::write(joined(path, name), shortcutBytes(address(r->LinkID)), &error))
            throw Error(error);
        // Bookmarks "a/b" and "a_b" in one folder both map to "a_b.url"; the first in list order
        // is written and the second passed over.
        names.insert(name);
        ++m_result.bookmarks;
    }
}

FavoritesResult Exporter::run(const QString &folder)
{
    if (folder.isEmpty()) {
        m_result.error = QStringLiteral("No favorites folder is given. Nothing was exported.");
        return m_result;
    }
    for (const TItemRecord &r : m_state.items())
        if (r.Node && (r.isFolder() || mode::pageKind(r.Mode) == PageKind::Bookmarks))
            m_children[r.OwnerID].push_back(&r);
    try {
        markBookmarksBelow();
        m_pending.push_back({folder, RootID});
        // The queue grows while it is worked through, so the size is read anew on each turn and an
        // iterator would not survive.
        for (size_t i = 0; i < m_pending.size(); ++i) {
            // Must be a copy: exportLevel takes the path by reference and may push to m_pending,
            // which can move its elements.
            const auto [path, id] = m_pending[i];
            exportLevel(path, id, i == 0);
        }
    } catch (const Error &e) {
        // Unlike the import, the counts are kept, as what was written before the failure remains
        // on disk.
        m_result.error = e.message();
    }
    return m_result;
}

} // namespace

FavoritesResult importFavorites(TreeWorkspace &workspace, const QString &folder)
{
    return Importer(workspace).run(folder);
}

FavoritesResult exportFavorites(TreeWorkspace &workspace, const QString &folder)
{
    return Exporter(workspace).run(folder);
}

} // namespace kp::bookmarks
