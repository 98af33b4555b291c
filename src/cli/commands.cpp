#include "cli/command.h"
#include "cli/headless.h"
#include "cli/notecommands.h"
#include "cli/organizercommands.h"

#include "core/errors.h"
#include "core/paths.h"
#include "storage/datamodule.h"
#include "tree/treetext.h"

#include <QDir>
#include <QFileInfo>

namespace kp::cli {

bool takeOption(QStringList &args, const QString &name, QString &value, Output &io)
{
    const int at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        io.err << name << " needs a value" << Qt::endl;
        return false;
    }
    value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

namespace {

class CreateCommand : public Command {
public:
    QString name() const override { return QStringLiteral("create"); }
    QString usage() const override { return QStringLiteral("PATH"); }
    int run(const QStringList &args, Output &io) override
    {
        if (args.size() != 1) {
            io.err << "usage: korvelpad-cli create PATH" << Qt::endl;
            return 2;
        }
        const QString path = paths::completeDatabasePath(args.first());
        if (!paths::hasDirectoryPart(args.first()))
            QDir().mkpath(paths::userFolder()); // the per-user folder may not exist yet
        if (QFileInfo::exists(path)) {
            io.err << "File already exists: " << path << Qt::endl;
            return 1;
        }
        TDM dm;
        dm.CreateDatabase(path);
        io.out << path << Qt::endl;
        return 0;
    }
};

class TreeCommand : public Command {
public:
    QString name() const override { return QStringLiteral("tree"); }
    QString usage() const override { return QStringLiteral("[--ids] [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db;
        if (!takeOption(args, QStringLiteral("--db"), db, io))
            return 2;
        const bool ids = args.removeAll(QStringLiteral("--ids")) > 0;
        if (!args.isEmpty()) {
            io.err << "usage: korvelpad-cli tree " << usage() << Qt::endl;
            return 2;
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        io.out << treeAsText(h.workspace.state().tree(), h.workspace.state().tree().current(),
                             h.workspace.pages(), ids);
        io.out.flush();
        return 0;
    }

};

} // namespace

std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<CreateCommand>());
    list.push_back(std::make_unique<TreeCommand>());
    addOrganizerCommands(list);
    addNoteCommands(list);
    return list;
}

int dispatch(const QStringList &args, Output &io)
{
    const auto commands = allCommands();
    auto usage = [&] {
        io.err << "usage: korvelpad-cli COMMAND [ARGS]\ncommands:\n";
        for (const auto &c : commands)
            io.err << "  " << c->name() << ' ' << c->usage() << '\n';
        io.err.flush();
        return 2;
    };
    if (args.isEmpty())
        return usage();
    for (const auto &c : commands) {
        if (c->name() != args.first())
            continue;
        try {
            return c->run(args.mid(1), io);
        } catch (const std::exception &e) {
            io.err << QString::fromStdString(e.what()) << Qt::endl;
            return 1;
        }
    }
    io.err << "unknown command: " << args.first() << Qt::endl;
    return usage();
}

} // namespace kp::cli
