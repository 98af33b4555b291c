#pragma once
// One class per korvelpad-cli subcommand behind one interface; main only dispatches.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace kp::cli {

struct Output {
    QTextStream &out;
    QTextStream &err;
};

class Command {
public:
    virtual ~Command() = default;
    virtual QString name() const = 0;
    virtual QString usage() const = 0; // the arguments after the name
    // Returns the exit status; errors are written to err with a non-zero status.
    virtual int run(const QStringList &args, Output &io) = 0;
    // Whether the command draws text (a PDF page) and so needs a QGuiApplication.
    virtual bool needsGui() const { return false; }
};

std::vector<std::unique_ptr<Command>> allCommands();

// Takes "NAME VALUE" (such as "--db PATH") out of args, leaving value as it was when NAME is
// absent; false, with a message on err, when the value is missing.
bool takeOption(QStringList &args, const QString &name, QString &value, Output &io);

// Whether the command line names a command that needs a QGuiApplication.
bool needsGuiApplication(const QStringList &args);

// Runs the program's command line (without the program name).
int dispatch(const QStringList &args, Output &io);

} // namespace kp::cli
