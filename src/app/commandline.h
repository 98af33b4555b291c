#pragma once
// The korvelpad command line: --help, --version and an optional database file to open, as a
// file manager's "Open with" passes it.
#include <QString>
#include <QStringList>

namespace kp {

struct StartArguments {
    enum class Action { Run, Help, Version, WrongUsage };
    Action action = Action::Run;
    // The file to open (paths::commandLineDatabase: absolute, or a bare name of the per-user
    // folder); empty for the active database.
    QString database;
    QString text;     // the help or version text, or the error message
};

inline constexpr char16_t guiProgramName[] = u"korvelpad";

// arguments as main receives them (the program first), without Qt's own options.
StartArguments parseStartArguments(const QStringList &arguments);

// Prints the help or version (standard output) or the error (standard error, after the
// program's name) and returns the exit status: 0, or 2 for wrong usage. -1 for Action::Run.
int reportStartArguments(const StartArguments &parsed);

} // namespace kp
