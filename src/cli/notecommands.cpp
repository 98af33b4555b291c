#include "cli/notecommands.h"

#include "cli/headless.h"
#include "core/errors.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "storage/datamodule.h"
#include "tree/itemwriter.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace kp::cli {
namespace {

bool toId(const QString &text, int &id, Output &io)
{
    bool ok = false;
    id = text.toInt(&ok);
    if (!ok)
        io.err << "Not an item ID: " << text << Qt::endl;
    return ok;
}

const TItemRecord *findItem(const TItemList &items, int id)
{
    for (const auto &r : items)
        if (r.ID == id)
            return &r;
    return nullptr;
}

class ExportNoteCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export-note"); }
    QString usage() const override { return QStringLiteral("ID FILE [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db;
        if (!takeOption(args, QStringLiteral("--db"), db, io))
            return 2;
        if (args.size() != 2) {
            io.err << "usage: korvelpad-cli export-note " << usage() << Qt::endl;
            return 2;
        }
        int id = 0;
        if (!toId(args.at(0), id, io))
            return 2;
        const QString file = args.at(1);
        if (notefiles::saveFormat(file) == notefiles::Format::None) {
            io.err << "No writer for the file's extension (.rtf, .txt, .htm, .html): " << file << Qt::endl;
            return 2;
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        const TItemRecord *item = findItem(h.workspace.state().items(), id);
        if (!item || item->Mode != mode::Note) {
            io.err << "No note item with ID " << id << Qt::endl;
            return 1;
        }
        engine::Table &notes = h.dm.NotesTable;
        notes.open();
        if (!notes.locate(item->LinkID)) {
            io.err << "The note item " << id << " has no body row" << Qt::endl;
            return 1;
        }
        notefiles::NoteDocument doc;
        notebody::load(notes.blob(QStringLiteral("Memo")), doc);
        if (!notefiles::writeFile(doc, file)) {
            io.err << "Cannot write " << file << Qt::endl;
            return 1;
        }
        return 0;
    }
};

class ImportNoteCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-note"); }
    QString usage() const override { return QStringLiteral("FILE [--parent ID] [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db, parentText = QStringLiteral("0");
        if (!takeOption(args, QStringLiteral("--db"), db, io) ||
            !takeOption(args, QStringLiteral("--parent"), parentText, io))
            return 2;
        int parent = 0;
        if (args.size() != 1 || !toId(parentText, parent, io)) {
            io.err << "usage: korvelpad-cli import-note " << usage() << Qt::endl;
            return 2;
        }
        const QString file = args.first();
        // Read before touching the database: an unreadable file adds nothing.
        notefiles::NoteDocument doc;
        try {
            notefiles::readFile(file, doc);
        } catch (const Error &e) {
            io.err << e.message() << Qt::endl;
            return 1;
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return 1;
        if (parent != RootID && !findItem(h.workspace.state().items(), parent)) {
            io.err << "No item with ID " << parent << Qt::endl;
            return 1;
        }
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        NewItem item;
        item.ownerId = parent;
        item.mode = mode::Note;
        item.title = QFileInfo(file).completeBaseName();
        item.flags = 0; // the writer puts it after its siblings as the file holds them then
        item.detail = &h.dm.NotesTable;
        const QByteArray body = notebody::store(doc);
        item.fillDetail = [&body](engine::Table &notes) { notes.setBlob(QStringLiteral("Memo"), body); };
        h.dm.NotesTable.open();
        const int id = writeNewItem(h.dm, item);
        io.out << id << Qt::endl;
        return 0;
    }
};

} // namespace

void addNoteCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ExportNoteCommand>());
    list.push_back(std::make_unique<ImportNoteCommand>());
}

} // namespace kp::cli
