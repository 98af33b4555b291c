// The command line's conventions: --help and --version, one parser per subcommand, errors on
// standard error after the program's name, exit status 0 / 1 / 2.
#include "cli/command.h"

#include "bookmarks/bookmarkpage.h"
#include "contacts/contactpage.h"
#include "core/version.h"
#include "notes/notepage.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace kp::cli {
namespace {

// The name is stored as UTF-16 text; this gives it as a QString for messages and for the parser's
// argument list.
QString program() { return QString::fromUtf16(programName); }

// "korvelpad-cli NAME [options] ARGS" from the parser's own help text, whose usage line names
// the executable's path instead.
QString usageLine(const QCommandLineParser &parser, const QString &command)
{
    // For create, Qt's first help line is like "Usage: /opt/korvelpad-cli [options] PATH". Cutting
    // through the first space and then the executable leaves " [options] PATH", and the result is
    // "usage: korvelpad-cli create [options] PATH". The space left in front is what separates the
    // command from the rest.
    QString first = parser.helpText().section(QLatin1Char('\n'), 0, 0);
    const QString executable =
        QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    first.remove(0, first.indexOf(QLatin1Char(' ')) + 1); // "Usage: "
    if (!executable.isEmpty() && first.startsWith(executable))
        first.remove(0, executable.size());
    return QStringLiteral("usage: ") + program() + QLatin1Char(' ') + command + first;
}

// The kinds of item the tool knows (their tables, names and images). Registrations already
// there (the program's, with their windows) stay.
void registerPages()
{
    PageRegistry &registry = PageRegistry::standard();
    // Each page is taken by value because the elements of a braced list are const; the loop's own
    // copy is what can be moved into the registry.
    for (PageType page : {notes::pageType(), contacts::pageType(), bookmarks::pageType()})
        if (!registry.find(page.kind))
            registry.add(std::move(page));
}

// Must run before usageLine(), parse() and helpText(), as all of them work from the options and
// arguments added here.
void prepare(QCommandLineParser &parser, const Command &command)
{
    parser.setApplicationDescription(command.summary());
    // Not addHelpOption(): its --help-all would list Qt's GUI options.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
    command.describe(parser);
}

// Returns the status for wrong usage, so that a caller can report and leave in one return
// statement.
int usageError(Output &io, const QString &message, const QString &usage, const QString &helpCommand)
{
    io.error() << message << '\n'
               << usage << '\n'
               << "Try '" << program() << ' ' << helpCommand << "' for more information." << Qt::endl;
    return Usage;
}

// A negative number reads as a cluster of short options ("-1" as the option '1'); where one
// stands, it was meant as an ID, so the message says what an ID is.
QString parseErrorText(const QCommandLineParser &parser, const QStringList &args)
{
    static const QRegularExpression negative(QStringLiteral("^-[0-9]+$"));
    for (const QString &a : args) {
        // After "--" the parser takes everything as an argument, so a "-1" there cannot have
        // caused the error. Before it, "report -5 out.pdf" gives "Not an item ID: -5" in place of
        // Qt's text about unknown options.
        if (a == QLatin1String("--"))
            break;
        if (negative.match(a).hasMatch())
            return QStringLiteral("Not an item ID: %1 (an ID is a positive number)").arg(a);
    }
    return parser.errorText();
}

// The stream is the caller's choice: standard output when help was asked for, standard error when
// no command was given.
void programHelp(QTextStream &to, const std::vector<std::unique_ptr<Command>> &commands)
{
    to << "usage: " << program() << " COMMAND [OPTIONS] [ARGUMENTS]\n"
       << "       " << program() << " --help | --version\n\n"
       << "Works on Korvel Pad database files without a window.\n\nCommands:\n";
    // Names are padded to 13 characters but never cut, so "import-favorites" with its 16 pushes
    // its own summary to the right.
    for (const auto &c : commands)
        to << "  " << c->name().leftJustified(13) << ' ' << c->summary() << '\n';
    to << "\nOptions:\n"
       << "  -h, --help     Shows this help, or a command's with COMMAND --help.\n"
       << "  -v, --version  Shows the version.\n\n"
       << "Exit status: 0 success, 1 the work failed, 2 wrong usage.\n";
    to.flush();
}

} // namespace

// Starts a line with the program's name and hands the stream back; the caller adds the message and
// ends the line.
QTextStream &Output::error()
{
    err << program() << ": ";
    return err;
}

// When --db is not given its value is an empty string, which Headless::open() takes as the request
// for the active database.
QCommandLineOption dbOption()
{
    return QCommandLineOption(
        QStringLiteral("db"),
        QStringLiteral("The database file (a bare name is a file in the current folder, else in "
                       "the per-user folder); by default the active database of the settings file."),
        QStringLiteral("PATH"));
}

// Throws UsageError unless the number of arguments lies between min and max, both included.
// Commands index the result without further checks, so their bounds must match what they read.
QStringList positional(const QCommandLineParser &args, int min, int max)
{
    const QStringList list = args.positionalArguments();
    if (list.size() < min)
        throw UsageError(QStringLiteral("missing arguments"));
    // Names the first argument too many: with max 1 and the arguments "a b c", at(1) is "b".
    if (list.size() > max)
        throw UsageError(QStringLiteral("unexpected argument: ") + list.at(max));
    return list;
}

// Checks the form alone: "12a", an empty text or a number beyond int throws, while 0 passes, which
// import-csv needs for the root. Whether an item has the ID is for the command to find out.
int itemId(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("Not an item ID: %1 (an ID is a positive number)").arg(text));
    return id;
}

// Returns the process's exit status. The words that stand for help and version are handled before
// the lookup, so a command by one of those names could not be reached.
int dispatch(const QStringList &args, Output &io)
{
    registerPages();
    const auto commands = allCommands();
    if (args.isEmpty()) {
        io.error() << "no command given" << '\n';
        programHelp(io.err, commands);
        return Usage;
    }
    const QString first = args.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        programHelp(io.out, commands);
        return Success;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        io.out << program() << ' ' << programFileVersion() << Qt::endl;
        return Success;
    }
    for (const auto &c : commands) {
        if (c->name() != first)
            continue;
        QCommandLineParser parser;
        prepare(parser, *c);
        const QString usage = usageLine(parser, c->name());
        const QString helpCommand = c->name() + QStringLiteral(" --help");
        // parse() skips the first entry as the executable's name, so program() takes that place
        // and the command name is dropped: "create a.db" is parsed as the program's name and
        // "a.db". Unlike process(), parse() returns false on an error and does not end the
        // program.
        if (!parser.parse(QStringList{program()} + args.mid(1)))
            return usageError(io, parseErrorText(parser, args.mid(1)), usage, helpCommand);
        // Comes before run(), where the arguments are counted, so "report --help" works without an
        // ID or a file.
        if (parser.isSet(QStringLiteral("help"))) {
            QString help = parser.helpText();
            // Replaces Qt's usage line, everything up to the first line break, with the one that
            // names the command.
            help.replace(0, help.indexOf(QLatin1Char('\n')), usage);
            io.out << help;
            io.out.flush();
            return Success;
        }
        try {
            // UsageError is caught first and ends with status 2 and the usage line; the others
            // print their message alone and return 1. By the time a handler runs, the command's
            // Headless has been destroyed, so its database is closed before the message appears.
            return c->run(parser, io);
        } catch (const UsageError &e) {
            return usageError(io, e.message(), usage, helpCommand);
        } catch (const Error &e) {
            io.error() << e.message() << Qt::endl;
            return Failure;
        } catch (const std::exception &e) {
            io.error() << QString::fromStdString(e.what()) << Qt::endl;
            return Failure;
        }
    }
    // Reached when no command has this name, as a match returns from inside the loop.
    return usageError(io, QStringLiteral("unknown command: ") + first,
                      QStringLiteral("usage: ") + program() + QStringLiteral(" COMMAND [OPTIONS] [ARGUMENTS]"),
                      QStringLiteral("--help"));
}

} // namespace kp::cli
