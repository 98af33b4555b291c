#pragma once
// The favorites subcommands of korvelpad-cli: `import-favorites` reads a folder of internet
// shortcuts into the item tree, `export-favorites` writes the tree's bookmarks into one, with
// the code the program's File menu runs.
#include "cli/command.h"

namespace kp::cli {

void addFavoriteCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
