#pragma once
// Compaction: the database file rewritten without the space deleted rows left. A compacted
// copy is written beside the file, checked, and only then renamed over it (never deleting
// first), so at every moment the file's name holds a whole database: the old or the new one.
#include "storage/enginetypes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

class DatabaseSession;
namespace engine {
class Connection;
}

// Every table, index and trigger of a file, and each table's row count: a compacted copy
// holds exactly what its source held.
struct FileInventory {
    QStringList objects; // "type name", in name order
    QStringList rowCounts; // "table count", in name order
    bool operator==(const FileInventory &o) const { return objects == o.objects && rowCounts == o.rowCounts; }
};
FileInventory inventoryOf(engine::Connection &connection);

// The steps of compaction, each one replaceable (a test makes one fail; the encrypting engine
// writes its copy in its own way). Each throws an Error saying why it failed.
struct CompactionSteps {
    // Writes the compacted copy of the open file into target, an empty file beside it.
    std::function<void(engine::Connection &source, const QString &target)> copy;
    // Checks the copy at path: PRAGMA integrity_check, and the same tables and rows as expected.
    std::function<void(const QString &path, const FileInventory &expected)> check;
    // Puts the copy in place of the file, in one rename.
    std::function<void(const QString &copy, const QString &file)> replace;

    // VACUUM INTO, the full check and rename(2).
    static CompactionSteps standard();
};

// Compacts the closed database file at path (completed already; a link is followed to the file
// it leads to), whose lock the caller holds. The copy is a temporary file in the same folder.
// Throws Error with the reason when a step fails; the file is then exactly as it was and no
// temporary file is left. Returns the file's size before and after.
struct CompactionSizes {
    qint64 before = 0, after = 0;
};
CompactionSizes compactDatabaseFile(const QString &path, const CompactionSteps &steps = CompactionSteps::standard());

// The Compress command without its windows: puts the session's open database away keeping its
// lock (no other program opens the file meanwhile), calls closed, compacts the file, then,
// whatever happened, calls beforeReopening (with the reason of a failure, or an empty text) and
// opens the same file again. False when compaction failed or nothing was open.
struct CompactionHooks {
    std::function<void()> closed;
    std::function<void(const QString &failure)> beforeReopening;
};
bool compactOpenDatabase(DatabaseSession &session, const CompactionHooks &hooks = {},
                         const CompactionSteps &steps = CompactionSteps::standard());

} // namespace kp
