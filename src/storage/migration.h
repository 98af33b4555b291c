#pragma once
// Versions of the file's layout. PRAGMA user_version holds the version a file was last brought
// to; opening for writing runs the steps from the file's version to ours inside one
// transaction, so a step that fails leaves the file exactly as it was. A file newer than this
// program is refused before anything is written to it.
#include "storage/engine.h"

#include <functional>
#include <iterator>
#include <vector>

namespace kp {
class TDM;
}

namespace kp::schema {

// The hook that converts a file of the older layout (the session's subscribers provide it).
using UpgradeHook = std::function<void(TDM &)>;

// Step i brings a file from version i to i + 1, inside the migration's transaction.
using LayoutStep = void (*)(TDM &, const UpgradeHook &);
// Version 0 is the original program's older layout (no Plans table); its conversion is the
// upgrade hook's work, and the step fails when the hook leaves the file without Plans.
void convertOlderLayout(TDM &dm, const UpgradeHook &upgradeOlderLayout);
// Version 1 to 2: the search index's tables (empty; the search fills them when it finds them
// so, see search/index.h).
void addSearchIndex(TDM &dm, const UpgradeHook &);

// This program's steps, in order. Tables the program adds for itself (MSys*) come as later
// steps: appending one raises the version.
inline constexpr LayoutStep layoutSteps[] = {&convertOlderLayout, &addSearchIndex};
// The layout this program reads and writes: the version after its last step.
inline constexpr int currentVersion = int(std::size(layoutSteps));
// The oldest layout that can be read as it is: later steps add only tables of our own, which
// reading does without, so a read-only opening need not upgrade it.
inline constexpr int oldestReadableVersion = 1;

// The search index's tables, empty and marked as never built. The text of each searchable
// field (one row per non-empty field) and the trigram index over it; every name starts with
// MSys, so none of them is a user table. Also an index on OwnerID of each searched table, which
// makes counting its rows cheap.
void createSearchIndexTables(engine::Connection &connection);

// A file whose layout is newer than currentVersion.
class NewerFileError : public engine::FileRefused {
public:
    NewerFileError(const QString &what, const QString &detail)
        : FileRefused(engine::FileProblem::Newer, what, detail) {}
};

// For Connection::open: throws NewerFileError for a file made by a newer program, before the
// connection switches its journal or writes anything else.
void refuseNewerFile(engine::Connection &connection);

// The version of the open file's layout: its user_version, except that a file of today's
// layout written before versions were kept (user_version 0 with a Plans table) counts as 1.
int layoutVersion(const engine::Connection &connection);

// One step from version `from` to from + 1. It runs inside the migration's transaction; an
// exception from it undoes every step.
struct MigrationStep {
    int from = 0;
    std::function<void(TDM &)> run;
};

// layoutSteps as migration steps, with the upgrade hook they call.
std::vector<MigrationStep> migrationSteps(UpgradeHook upgradeOlderLayout);

// Brings the open file to the version after the last step: runs the steps from its layout
// version on, then stamps the new version, all in one transaction. A file of the older layout
// (version 0) is first copied beside itself (upgrade.h); a failed copy throws before anything
// is written. Returns false, having
// written nothing, when the file is at that version and stamped so already. Throws (an
// EngineError or the step's own error) with nothing of the migration left in the file.
bool migrate(TDM &dm, const std::vector<MigrationStep> &steps);

} // namespace kp::schema
