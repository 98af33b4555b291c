#pragma once
// One class per korvelpad-cli subcommand behind one interface; main only dispatches.
//
// A command declares its options and positional arguments on a QCommandLineParser in
// describe(); dispatch builds one parser per subcommand, handles --help and parse errors, and
// hands the parsed parser to run(). Wrong usage found while running (a bad ID, date or count of
// arguments) is thrown as UsageError; any other exception is a failure of the work.
//
// A command in short:
//   void describe(QCommandLineParser &p) const override
//   {
//       p.addOption(dbOption());
//       p.addOption({QStringLiteral("at"), QStringLiteral("The day."), QStringLiteral("YYYY-MM-DD")});
//       p.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The item's ID."));
//   }
//   int run(const QCommandLineParser &args, Output &io) override
//   {
//       const int id = itemId(positional(args, 1, 1).first());   // wrong usage: exit 2
//       const QString db = args.value(QStringLiteral("db"));      // empty when not given
//       ...                                                       // io.error() << ...; return Failure;
//   }
#include "core/errors.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace kp::cli {

inline constexpr char16_t programName[] = u"korvelpad-cli";

// Exit statuses: success, a failure of the work, wrong usage.
enum Status { Success = 0, Failure = 1, Usage = 2 };

struct Output {
    QTextStream &out;
    QTextStream &err;
    // err, after the program's name: every error line starts with "korvelpad-cli: ".
    QTextStream &error();
};

// Wrong usage: the message, the command's usage line, exit status 2.
class UsageError : public Error {
public:
    using Error::Error;
};

class Command {
public:
    virtual ~Command() = default;
    virtual QString name() const = 0;
    virtual QString summary() const = 0; // one line for the command list
    // Adds the command's options and positional arguments (the parser is the command's own).
    virtual void describe(QCommandLineParser &parser) const = 0;
    // Returns the exit status; errors are written to io.error() with a non-zero status.
    virtual int run(const QCommandLineParser &args, Output &io) = 0;
    // Whether the command may build a document or draw text and so needs a QGuiApplication: a
    // document asks for fonts (a fixed-pitch one for <pre> or <code>), which crashes without one.
    // Only a command that never does says no.
    virtual bool needsGui() const { return true; }
};

std::vector<std::unique_ptr<Command>> allCommands();

// Helpers for describe() and run().
QCommandLineOption dbOption(); // --db PATH
// The positional arguments, which must number between min and max (UsageError otherwise).
QStringList positional(const QCommandLineParser &args, int min, int max);
// An item ID (UsageError when not a number).
int itemId(const QString &text);

// Whether the command line names a command that needs a QGuiApplication.
bool needsGuiApplication(const QStringList &args);

// Runs the program's command line (without the program name).
int dispatch(const QStringList &args, Output &io);

} // namespace kp::cli
