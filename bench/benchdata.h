#pragma once
// Generated databases for the benchmarks: a mix of folders and items several levels deep, IDs
// shuffled so a parent's row often comes after its children's in Flags order, every row with a
// 200-byte comment that loading must not read.
#include "storage/datamodule.h"
#include "tree/itemrecord.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <map>
#include <vector>

namespace kp::bench {

struct Item {
    int id, owner, mode, flags;
};

// Folders make up about a tenth; each new item goes under a random earlier folder, so the tree
// is several levels deep. IDs are handed out shuffled, so a parent's row is often later.
inline std::vector<Item> generate(int n)
{
    QRandomGenerator rng(4242);
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[size_t(i)] = i + 1;
    for (int i = n - 1; i > 0; --i)
        std::swap(ids[size_t(i)], ids[size_t(rng.bounded(i + 1))]);
    std::vector<Item> items;
    std::vector<int> folders;
    std::map<int, int> childCount;
    for (int i = 0; i < n; ++i) {
        const bool folder = i < 5 || rng.bounded(10) == 0;
        const int owner = folders.empty() || rng.bounded(20) == 0
            ? 0
            : folders[size_t(rng.bounded(int(folders.size())))];
        const int kinds[] = {mode::Note, mode::Contact, mode::Bookmark};
        const int folderKinds[] = {0, 1, 2, 4};
        const int m = folder ? mode::Folder + folderKinds[rng.bounded(4)] : kinds[rng.bounded(3)];
        items.push_back({ids[size_t(i)], owner, m, childCount[owner]++});
        if (folder)
            folders.push_back(ids[size_t(i)]);
    }
    return items;
}

// n items in all; with bigFolderItems, that many of them are notes (with their Notes rows)
// inside one top-level folder titled "Big", and the rest form the generated tree.
inline QString databaseFor(int n, int bigFolderItems = 0)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, QString> made;
    if (const auto it = made.find({n, bigFolderItems}); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("bench%1-%2.mdb").arg(n).arg(bigFolderItems));
    TDM().CreateDatabase(path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    sqlite3_exec(c.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(c.handle(),
                       "INSERT INTO Items (ID, OwnerID, Mode, State, Flags, Title, LinkID, "
                       "CreationDate, ModificationDate, Comment) VALUES (?, ?, ?, ?, ?, ?, ?, 46000.5, "
                       "46000.5, ?)",
                       -1, &st, nullptr);
    const QByteArray comment(200, 'c'); // some blob weight that loading must not read
    auto insert = [&](const Item &it, const QString &title, int linkId) {
        const QByteArray t = title.toUtf8();
        sqlite3_bind_int(st, 1, it.id);
        sqlite3_bind_int(st, 2, it.owner);
        sqlite3_bind_int(st, 3, it.mode);
        sqlite3_bind_int(st, 4, mode::isFolder(it.mode) && it.id % 3 == 0 ? 1 : 0);
        sqlite3_bind_int(st, 5, it.flags);
        sqlite3_bind_text(st, 6, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, linkId);
        sqlite3_bind_blob(st, 8, comment.constData(), int(comment.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    const int general = n - bigFolderItems - (bigFolderItems > 0 ? 1 : 0);
    for (const Item &it : generate(general))
        insert(it, QStringLiteral("Item number %1").arg(it.id), mode::isFolder(it.mode) ? 0 : it.id);
    if (bigFolderItems > 0) {
        const int bigId = general + 1;
        insert({bigId, 0, mode::Folder, 1000000}, QStringLiteral("Big"), 0);
        sqlite3_stmt *note = nullptr;
        sqlite3_prepare_v2(c.handle(), "INSERT INTO Notes (ID, [Memo], OwnerID) VALUES (?, ?, ?)",
                           -1, &note, nullptr);
        const QByteArray memo(1024, 'm');
        for (int i = 0; i < bigFolderItems; ++i) {
            const int id = bigId + 1 + i;
            insert({id, bigId, mode::Note, i}, QStringLiteral("Big note %1").arg(i), id);
            sqlite3_bind_int(note, 1, id);
            sqlite3_bind_blob(note, 2, memo.constData(), int(memo.size()), SQLITE_STATIC);
            sqlite3_bind_int(note, 3, id);
            sqlite3_step(note);
            sqlite3_reset(note);
        }
        sqlite3_finalize(note);
    }
    sqlite3_finalize(st);
    sqlite3_exec(c.handle(), "COMMIT", nullptr, nullptr, nullptr);
    c.close();
    made[{n, bigFolderItems}] = path;
    return path;
}

} // namespace kp::bench
