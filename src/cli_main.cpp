// korvelpad-cli: the headless companion of the program, over the same logic libraries.
#include "cli/command.h"
#include "core/userfile.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

// The GUI application's note that no runtime folder is set concerns desktop sessions, which this
// tool never joins; everything else Qt says still reaches standard error.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments as their bytes: a file name that is not valid UTF-8 still names its file.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(kp::userfile::decodeName(QByteArray(argv[i])));
    // Sorting by title uses the locale's collation, which needs only QtCore. A command that draws
    // text needs a GUI application; it never needs a display, so it gets none.
    std::unique_ptr<QCoreApplication> app;
    if (kp::cli::needsGuiApplication(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        previousHandler = qInstallMessageHandler(messageHandler);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Korvel Pad"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    kp::cli::Output io{out, err};
    return kp::cli::dispatch(args, io);
}
