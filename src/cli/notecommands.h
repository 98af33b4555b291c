#pragma once
// The note subcommands of korvelpad-cli: `export-note` writes a note's body to a file with the
// writer the note page's Save uses, `import-note` adds a note read from a file as Open reads it.
#include "cli/command.h"

namespace kp::cli {

void addNoteCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
