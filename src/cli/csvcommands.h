#pragma once
// The contacts import of korvelpad-cli: `import-csv` adds a contact for each record of a
// separated-value file, with the code the program's File menu runs.
#include "cli/command.h"

namespace kp::cli {

void addCsvCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
