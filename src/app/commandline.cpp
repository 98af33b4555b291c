/*
 * Turns the program's arguments into a StartArguments value and reports the outcomes that end the
 * program at once. parseStartArguments only decides: it prints nothing and does not exit, leaving
 * the action, text and database in its result. reportStartArguments then prints that text and
 * gives the exit status, or -1 when the program should go on to start.
 */
#include "app/commandline.h"

#include "core/paths.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace kp {

StartArguments parseStartArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf16(paths::productName)
                                     + QStringLiteral(": notes, contacts, bookmarks and a calendar in one database file."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("DATABASE"),
                                 QStringLiteral("A database file to open instead of the active one."),
                                 QStringLiteral("[DATABASE]"));
    const QString program = QString::fromUtf16(guiProgramName);

    StartArguments result;
    // parse, unlike process, returns on an error instead of ending the program. It takes the first
    // element for the program name, so an empty list is replaced by one holding just that name.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        result.action = StartArguments::Action::WrongUsage;
        result.text = parser.errorText();
        return result;
    }
    // Help is tested before version and before the files are counted, so "--help a b" shows the
    // help and is not wrong usage.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The usage line names the program, not the path it was started by.
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        // Replaces the text up to the first line break but not the break itself, so the rest of
        // the help keeps its layout.
        text.replace(0, end, QStringLiteral("usage: ") + program + QStringLiteral(" [options] [DATABASE]"));
        result.action = StartArguments::Action::Help;
        result.text = text;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = StartArguments::Action::Version;
        result.text = program + QLatin1Char(' ') + programFileVersion() + QLatin1Char('\n');
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.action = StartArguments::Action::WrongUsage;
        result.text = QStringLiteral("only one database can be opened: ") + files.at(1);
        return result;
    }
    if (!files.isEmpty()) {
        // A desktop may hand over a file: URL rather than a path.
        const QUrl url(files.first());
        const QString path = url.isLocalFile() ? url.toLocalFile() : files.first();
        result.database = paths::commandLineDatabase(path);
    }
    return result;
}

int reportStartArguments(const StartArguments &parsed)
{
    switch (parsed.action) {
    case StartArguments::Action::Run:
        // Negative, so it cannot be confused with the exit statuses 0 and 2 below.
        return -1;
    case StartArguments::Action::Help:
    case StartArguments::Action::Version:
        // Written as it stands, with no line break added: the version text already ends in one,
        // whereas the error message below gets its own.
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case StartArguments::Action::WrongUsage:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                     qPrintable(QString::fromUtf16(guiProgramName)), qPrintable(parsed.text),
                     qPrintable(QString::fromUtf16(guiProgramName)));
        return 2;
    }
    // Reached only if action holds a value outside the enumeration; it then counts as wrong usage.
    return 2;
}

} // namespace kp
