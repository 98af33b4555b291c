// Importing a favorites folder into the item tree and exporting the tree's bookmarks into one.
#include "tree/treefixture.h"

#include "bookmarks/favorites.h"
#include "core/userfile.h"
#include "storage/query.h"
#include "tree/itemwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

using namespace kp;
using namespace kp::test;
using kp::bookmarks::exportFavorites;
using kp::bookmarks::importFavorites;

namespace {

// Missing parent folders are made first, so a test can name a nested path such as
// News/Sport/Scores.url and nothing else. ASSERT_TRUE returns from this helper alone: a failed
// open marks the test as failed, but the caller goes on. The file is closed on return, so its
// bytes can be read back at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as the text "<missing>", which keeps it apart from an empty
// file in a comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A file replaced by a rename gets a new inode.
ino_t inode(const QString &path)
{
    // Comparing this number before and after an export tells an untouched file from one replaced
    // by identical bytes, which the contents alone cannot show. 0 stands for a path that stat
    // cannot reach.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Lines end in CRLF here, while the export is expected to write LF and no final line end. A file
// laid down by a test therefore differs in its bytes from one the export made, even for the same
// address.
QByteArray shortcut(const char *url) { return QByteArray("[InternetShortcut]\r\nURL=") + url + "\r\n"; }

// Every file below folder with its bytes, and every directory (its bytes "<dir>"), by path
// relative to folder. Links are listed, never followed.
std::map<QString, QByteArray> contentsOf(const QString &folder)
{
    std::map<QString, QByteArray> files;
    // Hidden and System bring in dot files, pipes and broken links as well, so a stray file left
    // behind by an export shows up in the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        // The link check has to come first: isDir() and reading both act on the target of a link,
        // so a linked folder would otherwise be listed as "<dir>".
        files[relative] = info.isSymLink() ? QByteArray("<link>")
            : info.isDir()                 ? QByteArray("<dir>")
                                           : readFile(info.filePath());
    }
    return files;
}

// Runs importFavorites and exportFavorites on a database and a favorites folder that both belong
// to the test. The add helpers write rows straight through f.dm, so open() has to come before
// them, and f.workspace.loadTree() after them before the tree knows the new rows.
class Favorites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder starts out empty and the database is left closed, so a test can lay out its
        // files before it calls open().
        favorites = f.home.filePath(QStringLiteral("Favorites"));
        QDir().mkpath(favorites);
    }

    // A bookmark written as the program writes one, under owner.
    int addBookmark(int owner, const QString &title, const QString &address)
    {
        // The table is opened first because writeNewItem receives a pointer to it and the callback
        // sets the address on it. The returned number is the ID of the new item, which tests pass
        // on as the owner of further items.
        f.dm.LinksTable.open();
        return writeNewItem(f.dm, {owner, mode::Bookmark, title, 0, 0, &f.dm.LinksTable,
                                   [&](engine::Table &t) { t.setText(QStringLiteral("Link"), address); }});
    }
    int addFolder(int owner, const QString &title, int kind = mode::Folder)
    {
        // A folder has no detail row, hence the null table and the empty callback. kind lets a
        // test store another Mode than the plain mode::Folder.
        return writeNewItem(f.dm, {owner, kind, title, 0, 0, nullptr, {}});
    }
    int addNote(int owner, const QString &title)
    {
        // No callback is given, so the note gets no text from here; the tests need its presence
        // and not its content.
        f.dm.NotesTable.open();
        return writeNewItem(f.dm, {owner, mode::Note, title, 0, 0, &f.dm.NotesTable, {}});
    }
    // Opens the file and loads its tree, as the window does.
    void open()
    {
        // As in writeFile, a failed ASSERT ends this helper and not the test that called it.
        f.open();
        ASSERT_TRUE(f.session.DatabaseOpen());
    }
    QString tree() const { return f.text(); }
    int rows(const char *table)
    {
        // The table name is pasted into the statement because SQL cannot bind a name as a
        // parameter. count(*) gives one row even for an empty table, so the value is read without
        // testing for the end.
        engine::Query q(f.dm.Connection);
        q.setSql(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
        q.open();
        return int(q.integer(0));
    }
    QVariantList row(const QString &sql, const QVariantList &values = {})
    {
        // Gives the first row and ignores later ones. No match gives an empty list, so callers
        // that index into the result check its size first. The query runs on the connection of
        // f.dm and not on one of its own.
        engine::Query q(f.dm.Connection);
        q.setSql(sql);
        q.open(values);
        QVariantList out;
        if (!q.eof())
            for (int i = 0; i < q.columnCount(); ++i)
                out << q.value(i);
        return out;
    }

    TreeFixture f;
    QString favorites;
};

TEST_F(Favorites, ImportMakesFoldersAndBookmarksAndTheTreeShowsThemWithoutReloading)
{
    writeFile(favorites + QStringLiteral("/Qt.url"), shortcut("https://www.qt.io/"));
    // A harder file than the others: a UTF-8 byte order mark, another section ahead of
    // [InternetShortcut] and several extra keys. The address still has to be found.
    writeFile(favorites + QStringLiteral("/News/Paper.url"),
              "\xEF\xBB\xBF[DEFAULT]\r\nBASEURL=https://paper.example/\r\n[InternetShortcut]\r\nURL=https://paper.example/\r\n"
              "IconFile=https://paper.example/favicon.ico\r\nIconIndex=1\r\nHotKey=0\r\nModified=20F06BA06D07BD014D\r\n");
    // LF line ends and no final one, the same form the export writes.
    writeFile(favorites + QStringLiteral("/News/Sport/Scores.url"), "[InternetShortcut]\nURL=https://scores.example/");
    writeFile(favorites + QStringLiteral("/News/readme.txt"), "not a shortcut");
    writeFile(favorites + QStringLiteral("/Shouting.URL"), shortcut("https://loud.example/"));
    writeFile(favorites + QStringLiteral("/Empty.url"), "[InternetShortcut]\r\nIconIndex=0\r\n");
    open();
    // This bookmark exists before the import, so the new siblings at the top level have to take
    // positions after its own.
    addBookmark(0, QStringLiteral("Existing"), QStringLiteral("https://existing.example/"));
    f.workspace.loadTree();
    TreeNode *selected = f.workspace.state().tree().current();
    const int loadedRecords = f.workspace.state().items().count();
    int inserted = 0;
    const QObject context;
    // context ties both connections to this test: they end when it is destroyed, or earlier
    // through the disconnect below. The second handler turns any rebuild of the tree during the
    // import into a failure.
    QObject::connect(&f.workspace.events(), &TreeEvents::nodesInserted, &context, [&] { ++inserted; });
    QObject::connect(&f.workspace.events(), &TreeEvents::treeAboutToChange, &context,
                     [] { ADD_FAILURE() << "tree rebuilt"; });

    const auto result = importFavorites(f.workspace, favorites);

    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Five shortcut files lead to four bookmarks: Qt, Paper, Scores and Empty. Shouting.URL is
    // passed over for its upper-case suffix, and readme.txt is no shortcut. The two folders are
    // News and Sport, which makes 4 + 2 = 6 new nodes.
    EXPECT_EQ(result.bookmarks, 4);
    EXPECT_EQ(result.folders, 2);
    EXPECT_EQ(inserted, 6) << "one insertion told per new node";
    EXPECT_EQ(f.workspace.state().items().count(), loadedRecords + 6);
    EXPECT_EQ(f.workspace.state().tree().current(), selected) << "the selection stays";
    EXPECT_EQ(rows("Items"), 7);
    EXPECT_EQ(rows("Links"), 5);
    // The rows as the tree would load them, each linked both ways.
    const QVariantList paper = row(QStringLiteral("SELECT i.Mode, i.OwnerID, i.Flags, l.Link, l.OwnerID = i.ID FROM Items i "
                                                  "JOIN Links l ON l.ID = i.LinkID WHERE i.Title = 'Paper'"));
    const QVariantList news = row(QStringLiteral("SELECT ID, Mode, OwnerID, LinkID FROM Items WHERE Title = 'News'"));
    // A missing row would give an empty list, and indexing into that would crash the test instead
    // of failing it.
    ASSERT_EQ(news.size(), 4);
    EXPECT_EQ(news[1].toInt(), 0x8000);
    EXPECT_EQ(news[2].toInt(), 0);
    EXPECT_EQ(news[3].toInt(), 0);
    ASSERT_EQ(paper.size(), 5);
    EXPECT_EQ(paper[0].toInt(), mode::Bookmark);
    EXPECT_EQ(paper[1].toInt(), news[0].toInt());
    EXPECT_EQ(paper[3].toString(), QStringLiteral("https://paper.example/"));
    // The query itself compares l.OwnerID with i.ID, so 1 means that the link row points back to
    // its item.
    EXPECT_EQ(paper[4].toInt(), 1);
    // One empty value, not an empty list: a shortcut without a URL line still becomes a bookmark,
    // just without an address.
    EXPECT_EQ(row(QStringLiteral("SELECT l.Link FROM Items i JOIN Links l ON l.ID = i.LinkID WHERE i.Title = 'Empty'")),
              QVariantList{QString()});
    // Siblings take the positions after each other.
    EXPECT_EQ(row(QStringLiteral("SELECT count(DISTINCT Flags), count(*), min(Flags) FROM Items WHERE OwnerID = 0")),
              (QVariantList{4, 4, 0}));

    const QString shown = tree();
    // The handler for treeAboutToChange reports a failure, so it has to go before the reload that
    // is wanted here.
    QObject::disconnect(&f.workspace.events(), nullptr, &context, nullptr);
    f.workspace.loadTree();
    EXPECT_EQ(tree(), shown) << "the nodes added are the tree a reload builds";
}

TEST_F(Favorites, ImportingTwiceAddsNothingTheSecondTime)
{
    writeFile(favorites + QStringLiteral("/A/B/C.url"), shortcut("https://c.example/"));
    writeFile(favorites + QStringLiteral("/D.url"), shortcut("https://d.example/"));
    open();
    ASSERT_EQ(importFavorites(f.workspace, favorites).bookmarks, 2);
    const QString once = tree();
    // Both counts are taken before the second import. Together with the tree text they show that
    // neither a visible node nor a row outside the tree was added.
    const QVariantList counts{rows("Items"), rows("Links")};

    const auto again = importFavorites(f.workspace, favorites);

    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(again.bookmarks, 0);
    EXPECT_EQ(again.folders, 0);
    EXPECT_EQ(tree(), once);
    EXPECT_EQ((QVariantList{rows("Items"), rows("Links")}), counts);
}

TEST_F(Favorites, ImportMergesIntoFoldersAnywhereAndSkipsBookmarkTitlesAnywhere)
{
    open();
    // The inner call runs first and returns the ID of Outer, which becomes the owner of Recipes.
    // Recipes thus lies one level down in the tree but at the top of the favorites folder.
    const int deep = addFolder(addFolder(0, QStringLiteral("Outer")), QStringLiteral("Recipes"));
    addBookmark(deep, QStringLiteral("Soup"), QStringLiteral("https://old.example/"));
    f.workspace.loadTree();
    writeFile(favorites + QStringLiteral("/Recipes/Cake.url"), shortcut("https://cake.example/"));
    writeFile(favorites + QStringLiteral("/Elsewhere/Soup.url"), shortcut("https://new.example/"));

    const auto result = importFavorites(f.workspace, favorites);

    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, 1);
    // Elsewhere is made although its one shortcut is skipped, so a folder does not depend on a
    // bookmark being added to it.
    EXPECT_EQ(result.folders, 1) << "Elsewhere only: Recipes is merged";
    // Cake has to land in the nested Recipes, found by its title and not by its path.
    EXPECT_EQ(row(QStringLiteral("SELECT OwnerID FROM Items WHERE Title = 'Cake'")), QVariantList{deep});
    EXPECT_EQ(row(QStringLiteral("SELECT count(*) FROM Items WHERE Title = 'Soup'")), QVariantList{1})
        << "a bookmark of that title stands elsewhere, with another address";
    EXPECT_EQ(row(QStringLiteral("SELECT count(*) FROM Items WHERE Title = 'Recipes'")), QVariantList{1});
}

TEST_F(Favorites, ImportNeverFollowsLinks)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("Secret.url")), shortcut("https://secret.example/"));
    writeFile(outside.filePath(QStringLiteral("Sub/Deep.url")), shortcut("https://deep.example/"));
    writeFile(favorites + QStringLiteral("/Real.url"), shortcut("https://real.example/"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("Secret.url")), favorites + QStringLiteral("/Linked.url")));
    ASSERT_TRUE(QFile::link(outside.path(), favorites + QStringLiteral("/Outside")));
    // A link back to the folder that holds it: an import that followed it would descend without
    // end.
    ASSERT_TRUE(QFile::link(favorites, favorites + QStringLiteral("/Loop")));
    open();

    const auto result = importFavorites(f.workspace, favorites);

    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, 1);
    EXPECT_EQ(result.folders, 0);
    // Linked.url, Outside and Loop are each reported, so the user learns of links to files and to
    // folders alike.
    EXPECT_EQ(result.skipped.size(), 3) << result.skipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows("Items"), 1);
}

TEST_F(Favorites, ImportPassesOverWhatItCannotReadAndSaysSo)
{
    writeFile(favorites + QStringLiteral("/Small.url"), shortcut("https://s.example/"));
    // More than 2000 bytes against the limit of 1000 set below, while Small.url stays far under
    // it.
    writeFile(favorites + QStringLiteral("/Large.url"), shortcut(QByteArray("https://l.example/" + QByteArray(2000, 'x')).constData()));
    // Opening a pipe for reading waits for a writer, and there is none, so an import that tried it
    // would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(favorites + QStringLiteral("/Pipe.url")).constData(), 0600), 0);
    open();
    userfile::setSizeLimit(1000);

    const auto result = importFavorites(f.workspace, favorites);

    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // small limit would stay in force for the tests after it.
    userfile::setSizeLimit(0);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, 1);
    ASSERT_EQ(result.skipped.size(), 1) << "a pipe is no shortcut and is never opened";
    EXPECT_TRUE(result.skipped.front().contains(QStringLiteral("Large.url"))) << result.skipped.front().toStdString();
    EXPECT_EQ(row(QStringLiteral("SELECT Title FROM Items")), QVariantList{QStringLiteral("Small")});
}

TEST_F(Favorites, ImportOfAnAddressThatDoesNotFitStoresNothing)
{
    writeFile(favorites + QStringLiteral("/A/First.url"), shortcut("https://first.example/"));
    // The address has 21 + 300 = 321 characters, over the 255 that the error message has to name.
    // First.url in the same folder would fit, so the zero counts below show that one bad file
    // undoes the whole import, folder A included.
    writeFile(favorites + QStringLiteral("/A/Long.url"), shortcut(QByteArray("https://long.example/" + QByteArray(300, 'x')).constData()));
    open();
    const QString before = tree();

    const auto result = importFavorites(f.workspace, favorites);

    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("Long.url"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("255"))) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, 0);
    EXPECT_EQ(rows("Items"), 0);
    EXPECT_EQ(rows("Links"), 0);
    EXPECT_EQ(tree(), before);
    // Neither table may be left in the middle of an edit, with the refused row still open.
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());
    EXPECT_FALSE(f.dm.LinksTable.isEditing());
}

TEST_F(Favorites, ImportOfAFolderThatIsNotThereSaysSo)
{
    open();
    // The empty path is a case of its own: QDir takes it for the current directory, so it would
    // not fail merely by being looked up.
    for (const QString &folder : {f.home.filePath(QStringLiteral("missing")), QString()}) {
        const auto result = importFavorites(f.workspace, folder);
        EXPECT_FALSE(result.ok()) << folder.toStdString();
        EXPECT_EQ(rows("Items"), 0);
    }
}

TEST_F(Favorites, ExportWritesTheExactBytesAndOnlyFoldersWithBookmarksBelow)
{
    open();
    addBookmark(0, QStringLiteral("Top"), QStringLiteral("https://top.example/?a=1&b=2"));
    // The Mode is mode::Folder + 4, so this item shows that the export takes folders of other
    // kinds than the plain one.
    const int outer = addFolder(0, QStringLiteral("Outer"), mode::Folder + 4);
    // Outer and Middle hold no bookmark themselves. They are exported because Deep lies further
    // below, while "Notes only" and "Empty" get no directory.
    addBookmark(addFolder(addFolder(outer, QStringLiteral("Middle")), QStringLiteral("Inner")), QStringLiteral("Deep"),
                QStringLiteral("https://deep.example/"));
    addNote(addFolder(0, QStringLiteral("Notes only")), QStringLiteral("A note"));
    addFolder(0, QStringLiteral("Empty"));
    addNote(0, QStringLiteral("Loose note"));
    // Items below owner -1 are expected to stay out of the export, so Gone is not among the two
    // bookmarks counted.
    const int bin = addFolder(-1, QStringLiteral("Binned"));
    addBookmark(bin, QStringLiteral("Gone"), QStringLiteral("https://gone.example/"));
    f.workspace.loadTree();
    // The file is read while closed, to have a fixed state to compare with, and then opened again
    // read-only, so the export has to work without writing to it.
    f.session.CloseDatabase();
    const QByteArray database = readFile(f.path);
    f.session.OpenDatabase(f.path, engine::Access::ReadOnly);

    const auto result = exportFavorites(f.workspace, favorites);

    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, 2);
    // The whole map is compared, so a directory or file too many fails the test just as a missing
    // one does.
    const std::map<QString, QByteArray> expected{
        {QStringLiteral("Top.url"), "[InternetShortcut]\nURL=https://top.example/?a=1&b=2"},
        {QStringLiteral("Outer"), "<dir>"},
        {QStringLiteral("Outer/Middle"), "<dir>"},
        {QStringLiteral("Outer/Middle/Inner"), "<dir>"},
        {QStringLiteral("Outer/Middle/Inner/Deep.url"), "[InternetShortcut]\nURL=https://deep.example/"},
    };
    EXPECT_EQ(contentsOf(favorites), expected);
    f.session.CloseDatabase();
    EXPECT_EQ(readFile(f.path), database) << "the export only reads";
}

TEST_F(Favorites, ExportingTwiceWritesNothingTheSecondTimeAndKeepsTheUsersFiles)
{
    open();
    addBookmark(0, QStringLiteral("Mine"), QStringLiteral("https://mine.example/"));
    addBookmark(0, QStringLiteral("Theirs"), QStringLiteral("https://ours.example/"));
    f.workspace.loadTree();
    // A file of the same name but with another address is there before the first export. It has to
    // keep its bytes, which is why that export counts one bookmark, Mine.
    writeFile(favorites + QStringLiteral("/Theirs.url"), shortcut("https://theirs.example/"));
    ASSERT_EQ(exportFavorites(f.workspace, favorites).bookmarks, 1);
    const auto once = contentsOf(favorites);
    const ino_t before = inode(favorites + QStringLiteral("/Mine.url"));

    const auto again = exportFavorites(f.workspace, favorites);

    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(again.bookmarks, 0);
    EXPECT_EQ(contentsOf(favorites), once);
    EXPECT_EQ(readFile(favorites + QStringLiteral("/Theirs.url")), shortcut("https://theirs.example/"));
    EXPECT_EQ(inode(favorites + QStringLiteral("/Mine.url")), before) << "a file written again is a new file";
}

TEST_F(Favorites, UnsafeTitlesStayInsideTheFolderAndComeBackAsTheSameItems)
{
    open();
    // A slash or a line break becomes an underscore, so "../../escape" turns into ".._.._escape".
    // The title ".." would name the parent folder, so both of its dots are replaced. The title of
    // 255 characters is cut to 251, which leaves room for the four of ".url" within a file name of
    // 255.
    const struct {
        QString title;
        QString file;
    } cases[] = {
        {QStringLiteral("../../escape"), QStringLiteral(".._.._escape.url")},
        {QStringLiteral("a/b"), QStringLiteral("a_b.url")},
        {QStringLiteral(".."), QStringLiteral("__.url")},
        {QStringLiteral("line\nbreak"), QStringLiteral("line_break.url")},
        {QString(300, QLatin1Char('w')).left(255), QString(251, QLatin1Char('w')) + QStringLiteral(".url")},
    };
    const int folder = addFolder(0, QStringLiteral("../up"));
    for (const auto &c : cases)
        addBookmark(folder, c.title, QStringLiteral("https://x.example/"));
    f.workspace.loadTree();

    const auto result = exportFavorites(f.workspace, favorites);

    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.bookmarks, int(std::size(cases)));
    std::map<QString, QByteArray> expected{{QStringLiteral(".._up"), "<dir>"}};
    for (const auto &c : cases)
        expected[QStringLiteral(".._up/") + c.file] = "[InternetShortcut]\nURL=https://x.example/";
    EXPECT_EQ(contentsOf(favorites), expected);
    // Taken literally, "../../escape" would climb from Favorites/.._up through Favorites into the
    // home folder, so that is where a stray file would appear.
    EXPECT_EQ(contentsOf(f.home.path()).count(QStringLiteral("escape.url")), 0u);

    const QString tree = this->tree();
    // The file names no longer equal the titles, so the import has to recognize each item by the
    // name the export gives it. Otherwise "a_b" would come in as a second bookmark beside "a/b".
    const auto back = importFavorites(f.workspace, favorites);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.bookmarks, 0) << "the files the export made are those items";
    EXPECT_EQ(back.folders, 0);
    EXPECT_EQ(this->tree(), tree);
}

TEST_F(Favorites, ExportWritesNothingThroughALinkedFolder)
{
    QTemporaryDir outside;
    open();
    addBookmark(addFolder(0, QStringLiteral("Linked")), QStringLiteral("Inside"), QStringLiteral("https://in.example/"));
    f.workspace.loadTree();
    // The link carries the very name the export needs for its directory, so writing Inside.url
    // would put it in the outside folder.
    ASSERT_TRUE(QFile::link(outside.path(), favorites + QStringLiteral("/Linked")));

    const auto result = exportFavorites(f.workspace, favorites);

    // Here a link is an error that fails the export, whereas the import skips links and still
    // succeeds.
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("link"))) << result.error.toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

} // namespace
