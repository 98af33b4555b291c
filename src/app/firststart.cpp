#include "app/firststart.h"

#include "core/paths.h"
#include "storage/databaselist.h"
#include "storage/datamodule.h"
#include "tree/itemrecord.h"
#include "tree/itemwriter.h"

#include <QDir>
#include <QTextDocument>

namespace kp {
namespace {

// Note bodies are stored as rich-text HTML.
QByteArray noteBody(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toHtml().toUtf8();
}

} // namespace

void createSampleDatabase(const QString &path)
{
    TDM dm;
    dm.CreateDatabase(path);
    dm.Connection.setConnectionString(connectionStringFor(path));
    dm.Connection.open();
    dm.ItemsTable.open();
    dm.NotesTable.open();
    dm.ContactsTable.open();
    dm.LinksTable.open();

    const int folder = writeNewItem(dm, {0, mode::Folder, QStringLiteral("Getting started"), 0, 1,
                                         nullptr, {}});
    writeNewItem(dm, {folder, mode::Note, QStringLiteral("Welcome to Korvel Pad"), 0, 2,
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
    writeNewItem(dm, {folder, mode::Contact, QStringLiteral("Jane Example"), 1, 0,
                      &dm.ContactsTable, [](engine::Table &t) {
                          t.setText(QStringLiteral("FirstName"), QStringLiteral("Jane"));
                          t.setText(QStringLiteral("LastName"), QStringLiteral("Example"));
                          t.setText(QStringLiteral("PersonalEmail"), QStringLiteral("jane@example.org"));
                          t.setText(QStringLiteral("PersonalPhone"), QStringLiteral("+1 555 0100"));
                          t.setText(QStringLiteral("Company"), QStringLiteral("Example Ltd."));
                      }});
    writeNewItem(dm, {folder, mode::Bookmark, QStringLiteral("Qt documentation"), 2, 0,
                      &dm.LinksTable, [](engine::Table &t) {
                          t.setText(QStringLiteral("Link"), QStringLiteral("https://doc.qt.io/"));
                      }});
    dm.Connection.close();
}

bool prepareFirstStart()
{
    const QString folder = paths::userFolder();
    if (QDir(folder).exists())
        return false;
    if (!QDir().mkpath(folder))
        return false; // the open will report the missing database
    createSampleDatabase(folder + QString::fromUtf16(sampleDatabaseName));
    return true;
}

} // namespace kp
