#pragma once
// korvelpad-cli commands on the database file as a whole: compact.
#include "cli/command.h"

namespace kp::cli {

void addDatabaseCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
