#pragma once
// The contact subcommands of korvelpad-cli: `report` writes a contact's one-page report as a
// PDF, the very page the card previews and prints; `birthdays` lists the contacts whose birthday
// reminder is due, as opening the database would show them.
#include "cli/command.h"

namespace kp::cli {

void addContactCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
