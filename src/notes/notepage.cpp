/*
 * Describes the note kind of tree item for the rest of the program. pageType() fills a PageType
 * with the captions, action names and form name, a function that finds the notes table, and
 * writeExample(), which stores a sample note through the shared item writer. The table is looked
 * up in whatever TDM is passed at the call, so the description itself is tied to no open database.
 */
#include "notes/notepage.h"

#include "storage/datamodule.h"
#include "tree/itemwriter.h"

#include <QTextDocument>

namespace kp::notes {
namespace {

// Note bodies are stored as rich-text HTML.
QByteArray noteBody(const QString &html)
{
    // The round trip through QTextDocument turns a bare fragment into a complete HTML document
    // with Qt's own head and style sheet.
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toHtml().toUtf8();
}

int writeExample(TDM &dm, int folder, int position)
{
    writeNewItem(dm, {folder, mode::Note, QStringLiteral("Welcome to Korvel Pad"), position, 2,
                      &dm.NotesTable, [](engine::Table &t) {
                          t.setBlob(QStringLiteral("Memo"), noteBody(QStringLiteral(
                              "<h2>Welcome to Korvel Pad</h2>"
                              "<p>This database is yours to try things out. The tree on the left "
                              "holds folders, notes, contacts and bookmarks.</p>"
                              "<ul><li>Use the <b>Tree</b> menu to add folders, notes and contacts.</li>"
                              "<li>Deleted items go to the <b>Recycle Bin</b> first.</li>"
                              "<li>The <b>Calendar</b> keeps your appointments and reminds you of them.</li>"
                              "<li>Keep several databases and switch between them in the "
                              "<b>Database Manager</b>.</li></ul>")));
                      }});
    // The sample takes one place among its siblings, so a call with position 3 returns 4 for
    // whatever is written next.
    return position + 1;
}

} // namespace

PageType pageType()
{
    return {.kind = PageKind::Notes,
            .name = QStringLiteral("note"),
            .table = [](TDM &dm) -> engine::Table & { return dm.NotesTable; },
            .imageIndex = image::Note,
            .addAction = QStringLiteral("AddNoteAction"),
            .addCaption = QStringLiteral("Add Note"),
            .viewAction = QStringLiteral("NotebookAction"),
            .viewCaption = QStringLiteral("Notebook"),
            .formName = QStringLiteral("NotesForm"),
            .toolbarShortcuts = true,
            .example = writeExample};
}

} // namespace kp::notes
