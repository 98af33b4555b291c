#pragma once
// Backing up a database into a zip archive and restoring one, as the window's File menu does,
// for scripts and cron: `backup ARCHIVE [--db PATH]` and `restore ARCHIVE [--to PATH]`.
#include "cli/command.h"

namespace kp::cli {

void addBackupCommands(std::vector<std::unique_ptr<Command>> &list);

} // namespace kp::cli
