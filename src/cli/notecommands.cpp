/*
 * Moves one note's body between the database and a file, in either direction. Export opens the
 * database read-only, finds the item in the loaded list, runs the password check over the note and
 * its owners, and only then loads the body from NotesTable and writes the file. Import reads the
 * file first, checks the parent through a read-only Headless of its own, and then opens the
 * database for writing and adds the item together with its body. The parent check is also used by
 * the outline import, which is why it stands outside the anonymous namespaces.
 */
#include "cli/notecommands.h"

#include "cli/headless.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/userfile.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "storage/datamodule.h"
#include "tree/itemwriter.h"
#include "tree/passwords.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace kp::cli {
namespace {

// A linear scan in which the first match wins; null means no item has the ID. The result points
// into the list handed in, so it holds only while that list lives and is not changed.
const TItemRecord *findItem(const TItemList &items, int id)
{
    for (const auto &r : items)
        if (r.ID == id)
            return &r;
    return nullptr;
}

// The password given for a protected item: the first line of --password-file, or else the
// environment variable. False (said on err) when the file cannot be read.
bool givenPassword(const QString &file, QString &password, Output &io)
{
    if (file.isEmpty()) {
        // An unset variable gives an empty string, which still counts as success here; unlocked()
        // complains about it only if a protected item turns up.
        password = qEnvironmentVariable("KORVELPAD_ITEM_PASSWORD");
        return true;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        io.error() << "Cannot read the password file " << file << ": " << f.errorString() << Qt::endl;
        return false;
    }
    // At most 4096 bytes are looked at. Without a line break the whole piece is the line, and an
    // empty file gives an empty password, treated like none given.
    const QByteArray line = f.read(4096).split('\n').value(0);
    // Only the one carriage return of a Windows line ending is dropped: "abc\r\n" gives "abc".
    // Blanks at either end stay part of the password.
    password = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
    return true;
}

// The note and every folder it lies in keep their passwords: each protected one must match the
// password given, as the window asks on the way to the note.
bool unlocked(Headless &h, const TItemRecord &note, const QString &password, Output &io)
{
    const TItemList &items = h.workspace.state().items();
    size_t steps = 0; // a damaged file's owners may run in a circle
    // Walks from the note up through its owners until an OwnerID of 0 or less. A chain without a
    // circle has at most as many members as the list: with 3 items the bound allows 4 rounds, so
    // it cuts off circles and no proper chain.
    for (const TItemRecord *r = &note; r && steps++ <= size_t(items.count());
         r = r->OwnerID > 0 ? findItem(items, r->OwnerID) : nullptr) {
        if (!r->HasPassword)
            continue;
        // The loaded record is asked only whether there is a password; the stored value comes from
        // the table, so the table must stand on this item's row before text() reads it.
        if (!h.dm.ItemsTable.locate(r->ID))
            throw Error(QStringLiteral("The item %1 has no row").arg(r->ID));
        const QString stored = h.dm.ItemsTable.text(QStringLiteral("Password"));
        // Tested inside the loop, so a note with no protected item on its way can be exported
        // without giving a password.
        if (password.isEmpty()) {
            io.error() << (r == &note ? QStringLiteral("The note %1 is protected by a password").arg(note.ID)
                                  : QStringLiteral("The note %1 lies in the protected folder %2").arg(note.ID).arg(r->ID))
                   << ": give it with --password-file FILE or the environment variable KORVELPAD_ITEM_PASSWORD. "
                      "Nothing was written."
                   << Qt::endl;
            return false;
        }
        // The same given password is held against every protected item on the way, and the first
        // mismatch ends the check.
        if (!passwords::matches(password, stored)) {
            io.error() << "Access denied: wrong password for item " << r->ID << ". Nothing was written." << Qt::endl;
            return false;
        }
    }
    return true;
}

// Each test in run() comes before the step that relies on it, and the target file is written last,
// so a refusal on the way leaves it untouched.
class ExportNoteCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export-note"); }
    QString summary() const override { return QStringLiteral("Writes a note's body to an RTF, text or HTML file."); }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("password-file"),
                     QStringLiteral("A file whose first line is the note's password (else KORVELPAD_ITEM_PASSWORD)."),
                     QStringLiteral("FILE")});
        p.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The note item's ID."));
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to write (.rtf, .txt, .htm, .html)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QStringList given = positional(args, 2, 2);
        const QString db = args.value(QStringLiteral("db"));
        const QString passwordFile = args.value(QStringLiteral("password-file"));
        const int id = itemId(given.at(0));
        const QString file = given.at(1);
        // Tested before the database is opened, so a wrong extension is reported as a usage error
        // whatever state the database is in.
        if (notefiles::saveFormat(file) == notefiles::Format::None)
            throw UsageError(QStringLiteral("No writer for the file's extension (.rtf, .txt, .htm, .html): ") + file);
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        // The pointer leads into the item list of h's workspace, so h must stay open and its items
        // unchanged until the last use of item below.
        const TItemRecord *item = findItem(h.workspace.state().items(), id);
        if (!item || item->Mode != mode::Note) {
            io.error() << "No note item with ID " << id << Qt::endl;
            return 1;
        }
        QString password;
        // The order matters: unlocked() needs the password that givenPassword() fills in, and it
        // is not run when the password file could not be read.
        if (!givenPassword(passwordFile, password, io) || !unlocked(h, *item, password, io))
            return 1;
        engine::Table &notes = h.dm.NotesTable;
        notes.open();
        // The body row is found by the item's LinkID, not by the ID given on the command line; the
        // two number different tables.
        if (!notes.locate(item->LinkID)) {
            io.error() << "The note item " << id << " has no body row" << Qt::endl;
            return 1;
        }
        notefiles::NoteDocument doc;
        notebody::load(notes.blob(QStringLiteral("Memo")), doc);
        QString error;
        if (!notefiles::writeFile(doc, file, &error)) {
            io.error() << error << Qt::endl;
            return 1;
        }
        return 0;
    }
};

} // namespace

// The parent of an imported note: the root or a folder. Looked up read-only, so a refusal
// leaves the file as it was.
bool parentIsFolder(const QString &db, int parent, Output &io)
{
    // The root is no item of the list, so it is accepted without opening the database; a database
    // that cannot be opened then shows up only at the caller's own open.
    if (parent == RootID)
        return true;
    // This Headless ends with the function, so the read-only opening is over before the importing
    // caller opens the same database for writing.
    Headless h(io.err);
    if (!h.open(db, engine::Access::ReadOnly))
        return false;
    const TItemRecord *item = findItem(h.workspace.state().items(), parent);
    if (!item) {
        io.error() << "No item with ID " << parent << Qt::endl;
        return false;
    }
    if (!mode::isFolder(item->Mode)) {
        io.error() << "Item " << parent << " is not a folder; a note goes into the root (0) or a folder" << Qt::endl;
        return false;
    }
    return true;
}

namespace {

// The new item and its body are handed to writeNewItem in a single call, the item as fields and
// the body as a callback.
class ImportNoteCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-note"); }
    QString summary() const override { return QStringLiteral("Adds a note read from an RTF, text or HTML file."); }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("parent"), QStringLiteral("The folder to add the note under (default 0, the root)."),
                     QStringLiteral("ID"), QStringLiteral("0")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to read."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        const int parent = itemId(args.value(QStringLiteral("parent")));
        // Read and checked before the database is touched: a file that is no note adds nothing.
        {
            // Loaded just to put the settings' file size limit in force, which has to happen
            // before readBody() runs; the object is dropped at the end of the block.
            Settings settings;
            settings.read(settingsFile(io.err));
            settings.applyFileSizeLimit();
        }
        QByteArray body;
        try {
            body = notefiles::readBody(file);
        } catch (const Error &e) {
            io.error() << e.message() << Qt::endl;
            return 1;
        }
        if (!parentIsFolder(db, parent, io))
            return 1;
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return 1;
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        NewItem item;
        item.ownerId = parent;
        item.mode = mode::Note;
        // No line break or control character of the file's name reaches the title.
        item.title = userfile::titleText(QFileInfo(file).completeBaseName());
        // completeBaseName cuts at the last dot: "a.b.rtf" leaves "a.b", while a file called
        // ".rtf" leaves nothing and gets this title instead.
        if (item.title.isEmpty())
            item.title = QStringLiteral("Untitled");
        item.flags = 0; // the writer puts it after its siblings as the file holds them then
        item.detail = &h.dm.NotesTable;
        // The callback holds body by reference and not a copy, so body must live until
        // writeNewItem has returned.
        item.fillDetail = [&body](engine::Table &notes) { notes.setBlob(QStringLiteral("Memo"), body); };
        h.dm.NotesTable.open();
        const int id = writeNewItem(h.dm, item);
        // The new item's ID is the sole output on success, so a script can take it and pass it on,
        // for example to export-note.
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
