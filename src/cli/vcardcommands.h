#pragma once
// The vCard subcommands of korvelpad-cli: `import-vcard` adds a contact for each card of a
// file, `export-vcard` writes contacts into one, with the code the program's File menu runs.
#include "cli/command.h"

namespace kp::cli {

void addVcardCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
