#pragma once
// The organizer's calendar files in korvelpad-cli: `import-ics` adds the events of an
// iCalendar file as plans (one transaction), `export-ics` writes the plans to one (reads only).
#include "cli/command.h"

namespace kp::cli {

void addIcsCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
