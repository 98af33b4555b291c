#pragma once
// The outline import subcommands of korvelpad-cli: `import-treepad` and `import-keynote` read a
// TreePad (.hjt) or KeyNote (.knt) file into the item tree as notes, with the code the
// program's File menu runs.
#include "cli/command.h"

namespace kp::cli {

void addOutlineCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
