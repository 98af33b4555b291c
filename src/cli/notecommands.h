#pragma once
// The note subcommands of korvelpad-cli: `export-note` writes a note's body to a file with the
// writer the note page's Save uses, `import-note` adds a note read from a file as Open reads it.
#include "cli/command.h"

namespace kp::cli {

void addNoteCommands(std::vector<std::unique_ptr<Command>> &list);

// Whether parent may take imported notes: the root (0) or a folder of the database. Looked up
// read-only; a refusal is written to io.error().
bool parentIsFolder(const QString &db, int parent, Output &io);

} // namespace kp::cli
