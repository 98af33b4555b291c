#pragma once
// korvelpad-cli search: finds a text as the search window does and prints one line per match.
#include "cli/command.h"

namespace kp::cli {

void addSearchCommand(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
