#pragma once
// The organizer's subcommands of korvelpad-cli: `agenda` (the day view's occurrences of a day)
// and `due` (what one regular alarm tick would announce). Both only read the database.
#include "cli/command.h"

namespace kp::cli {

void addOrganizerCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
