// korvelpad-cli: the headless companion of the program, over the same logic libraries.
#include "cli/command.h"
#include "core/userfile.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Sorting by title uses the locale's collation, which needs only QtCore.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvel Pad"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    kp::cli::Output io{out, err};
    // Arguments as their bytes: a file name that is not valid UTF-8 still names its file.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(kp::userfile::decodeName(QByteArray(argv[i])));
    return kp::cli::dispatch(args, io);
}
