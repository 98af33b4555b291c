// korvelpad-cli: the headless companion of the program, over the same logic libraries.
#include "cli/command.h"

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
    return kp::cli::dispatch(app.arguments().mid(1), io);
}
