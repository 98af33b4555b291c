// korvelpad-cli's favorites commands over a real folder of shortcuts and a real database.
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Takes shortcut files through a full round trip: a folder tree is written to disk, imported into
// a new database by korvelpad-cli, shown with tree, and exported into a second folder whose files
// are compared byte for byte. Import and export are each run twice to show that a repeat adds
// nothing. A second test puts one unacceptable shortcut beside a good one and expects neither to
// be stored.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders too, so a nested path such as Tools/Compiler.url needs no
    // preparation; folders that already exist are no error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Returns a marker for a file that cannot be opened, so that a missing export fails its comparison
// with readable text.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(FavoritesCli, ImportsAFolderOnceAndExportsItIntoAnother)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("Links.mdb"));
    TDM().CreateDatabase(db);
    const QString from = home.filePath(QStringLiteral("From"));
    writeFile(from + QStringLiteral("/Qt.url"), "[InternetShortcut]\r\nURL=https://www.qt.io/\r\n");
    // Unlike the first shortcut, this one uses bare line feeds and has no final newline; both
    // forms have to be read.
    writeFile(from + QStringLiteral("/Tools/Compiler.url"), "[InternetShortcut]\nURL=https://gcc.gnu.org/");
    // Not a shortcut, so it must appear neither in the count of 2 nor in the tree.
    writeFile(from + QStringLiteral("/Tools/notes.txt"), "no shortcut");
    const QStringList dbArgs{QStringLiteral("--db"), db};

    const CliResult imported = runCli(QStringList{QStringLiteral("import-favorites"), from} + dbArgs);
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QStringLiteral("2 bookmarks imported\n"));
    EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
    // The same folder again: both bookmarks are already there, so the count is 0, and the tree
    // below shows each one once.
    const CliResult again = runCli(QStringList{QStringLiteral("import-favorites"), from} + dbArgs);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, QStringLiteral("0 bookmarks imported\n"));
    const CliResult tree = runCli(QStringList{QStringLiteral("tree")} + dbArgs);
    EXPECT_EQ(tree.out, QStringLiteral("Links [root] + *\n  Qt [bookmark]\n  Tools [folder]\n    Compiler [bookmark]\nRecycle Bin [bin]\n"));

    // Taken after both imports, since these may write; from here on the file must stay the same.
    const QByteArray database = readFile(db);
    const QString to = home.filePath(QStringLiteral("To"));
    // The target folder does not exist yet, so the export has to create it along with its Tools
    // subfolder.
    const CliResult exported = runCli(QStringList{QStringLiteral("export-favorites"), to} + dbArgs);
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, QStringLiteral("2 bookmarks exported\n"));
    // The exported form is the same whatever the source looked like: this file came in with
    // carriage returns and a final newline and goes out with neither.
    EXPECT_EQ(readFile(to + QStringLiteral("/Qt.url")), QByteArray("[InternetShortcut]\nURL=https://www.qt.io/"));
    EXPECT_EQ(readFile(to + QStringLiteral("/Tools/Compiler.url")),
              QByteArray("[InternetShortcut]\nURL=https://gcc.gnu.org/"));
    EXPECT_EQ(readFile(db), database) << "the export only reads";
    // The files from the first export are still in place, so nothing is left to write.
    const CliResult twice = runCli(QStringList{QStringLiteral("export-favorites"), to} + dbArgs);
    EXPECT_EQ(twice.out, QStringLiteral("0 bookmarks exported\n"));
}

TEST(FavoritesCli, AnImportThatFailsStoresNothingAndSaysWhy)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("Links.mdb"));
    TDM().CreateDatabase(db);
    const QString from = home.filePath(QStringLiteral("From"));
    writeFile(from + QStringLiteral("/Fine.url"), "[InternetShortcut]\nURL=https://fine.example/");
    // The address is 421 characters long, 21 for the start and 400 for the padding, which is more
    // than the import accepts.
    writeFile(from + QStringLiteral("/Long.url"), "[InternetShortcut]\nURL=https://long.example/" + QByteArray(400, 'x'));
    const CliResult r = runCli({QStringLiteral("import-favorites"), from, QStringLiteral("--db"), db});

    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvelpad-cli: The address of \""))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nothing was imported"))) << r.err.toStdString();
    const CliResult tree = runCli({QStringLiteral("tree"), QStringLiteral("--db"), db});
    // Fine.url could be imported by itself, so its absence shows that one bad shortcut holds back
    // the whole folder.
    EXPECT_EQ(tree.out, QStringLiteral("Links [root]\nRecycle Bin [bin]\n"));
}

} // namespace
