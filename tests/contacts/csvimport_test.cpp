// Importing contacts from separated-value files: pairing columns with contact fields, reading
// dates, and the import's rows, tree nodes, selection and failures.
#include "tree/treefixture.h"

#include "contacts/csvimport.h"
#include "core/oledate.h"
#include "notes/notebody.h"
#include "search/search.h"
#include "storage/query.h"
#include "tree/itemwriter.h"

#include <QFile>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kp;
using namespace kp::test;
using namespace kp::contacts::csv;

namespace {

// Expected dates go through oledate::fromDateTime, so a test can compare the doubles for equality
// instead of within a tolerance. Hour and minute default to midnight, which is what a date without
// a time must give.
double ole(int y, int m, int d, int h = 0, int min = 0)
{
    return oledate::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
}

TEST(CsvPairs, AutoPairsEqualNamesOnly)
{
    const QStringList header{"First Name", "Last Name", "E-mail Address"};
    // The second argument holds the pairs that exist already, and the result holds the new ones
    // only. A Pair is a source, the index of a column in the header, and a target, an index into
    // targets().
    const std::vector<Pair> made = autoPairs(header, {});
    ASSERT_EQ(made.size(), 3u);
    QStringList labels;
    for (const Pair &p : made)
        labels << pairLabel(header.at(p.source), p.target);
    EXPECT_EQ(labels, (QStringList{"First Name -> First Name", "Last Name -> Last Name",
                                   "E-mail Address -> E-mail Address"}));
    // The label a target shows and the database column it fills are two different names: "E-mail
    // Address" is stored in PersonalEmail.
    EXPECT_EQ(targets().at(size_t(made[2].target)).column, QStringLiteral("PersonalEmail"));

    EXPECT_TRUE(autoPairs({"first name", "E-Mail Address"}, {}).empty()) << "case-sensitive";
    // A source paired already is left; a target used already is not.
    const std::vector<Pair> more = autoPairs({"First Name", "Notes", "First Name"}, {{0, 4}});
    // Column 0 is paired already and is skipped. "Notes" takes target 4 although {0, 4} uses it,
    // and the second "First Name", column 2, takes target 0, so the result is {1, 4} and {2, 0}.
    EXPECT_EQ(more, (std::vector<Pair>{{1, 4}, {2, 0}}));
}

TEST(CsvPairs, MapFromText)
{
    const QStringList header{"Given", "Surname", "Mail", "Mail"};
    // "LastName" reaches target 2 just as the label "Last Name" does, and blanks around the names
    // and the equals sign are dropped. The header has "Mail" twice, and the two "Mail" entries use
    // up those columns in order: the first gets column 2, the second column 3.
    EXPECT_EQ(parseMap(QStringLiteral("Given=First Name;Surname=LastName; Mail = E-mail Address;Mail=Business E-mail"),
                       header),
              (std::vector<Pair>{{0, 0}, {1, 2}, {2, 13}, {3, 27}}));
    EXPECT_EQ(parseMap(QStringLiteral("auto"), {"Last Name"}), (std::vector<Pair>{{0, 2}}));
    // An unknown field, an unknown column and an entry without an equals sign each throw, so a map
    // is not applied in part.
    EXPECT_THROW(parseMap(QStringLiteral("Given=Shoe Size"), header), Error);
    EXPECT_THROW(parseMap(QStringLiteral("Nick=First Name"), header), Error);
    EXPECT_THROW(parseMap(QStringLiteral("Given"), header), Error);
}

// Zero can stand for "no date" because no case here expects OLE day zero, 30 December 1899.
struct DateCase {
    const char *text;
    const char *locale;
    double expected; // 0: no date
};

TEST(CsvDates, IsoAndRegionalForms)
{
    // ISO dates are read whatever the locale, as the de_DE case with a time shows, while other
    // forms follow the locale's order and separators: "15.01.1980" is a date in de_DE but not in
    // en_US. A year of two digits, 80, gives 1980. The impossible 31.02.1980 must give no date
    // rather than roll over into March.
    const DateCase cases[] = {
        {"1980-01-15", "en_US", ole(1980, 1, 15)},
        {"1980-01-15T08:30:00", "de_DE", ole(1980, 1, 15, 8, 30)},
        {"1/15/1980", "en_US", ole(1980, 1, 15)},
        {"1/15/80", "en_US", ole(1980, 1, 15)},
        {"15.01.1980", "de_DE", ole(1980, 1, 15)},
        {"15.01.80", "de_DE", ole(1980, 1, 15)},
        {"15.01.1980 08:30", "de_DE", ole(1980, 1, 15, 8, 30)},
        {"15.01.1980", "en_US", 0},
        {"31.02.1980", "de_DE", 0},
        {"soon", "de_DE", 0},
        {"15/01/1980", "en_GB", ole(1980, 1, 15)},
    };
    for (const DateCase &c : cases) {
        const std::optional<double> d = readDate(QString::fromLatin1(c.text), QLocale(QString::fromLatin1(c.locale)));
        // A date that was not read becomes -1 in the comparison, which matches none of the
        // expected values, so the case fails with its text and locale instead of reading an empty
        // optional.
        if (c.expected == 0)
            EXPECT_FALSE(d.has_value()) << c.text << " in " << c.locale;
        else
            EXPECT_EQ(d.value_or(-1), c.expected) << c.text << " in " << c.locale;
    }
}

// Each test gets its own fixture with an open database. The helpers run the import and then look
// at its result from two sides: the stored rows through SQL, and the tree in memory through the
// workspace.
class CsvImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.open();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(f.session.DatabaseOpen());
    }

    // The QFile closes when the method returns, which flushes the bytes before a caller reads the
    // path. Opening for writing truncates, so repeated imports in one test can reuse the same
    // name.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("contacts.csv"))
    {
        const QString path = f.home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The file imported with its header's pairs ("Auto") at the node given (none: the root).
    Result import(const QByteArray &bytes, TreeNode *at = nullptr, const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        // The pairs are built from the names readFile found in the header, so a column whose name
        // equals no target is left out of the import without an error.
        const File file = readFile(write(bytes));
        Options options;
        options.at = at;
        options.locale = locale;
        return importContacts(f.workspace, file, autoPairs(file.header.names, {}), options);
    }
    // Gives the first row only, and an empty list if there is none. QList::value() past the end
    // gives an invalid QVariant, which toInt() turns into 0.
    QVariantList row(const QString &sql, const QVariantList &values = {})
    {
        engine::Query q(f.dm.Connection);
        q.setSql(sql);
        q.open(values);
        QVariantList out;
        if (!q.eof())
            for (int i = 0; i < q.columnCount(); ++i)
                out << q.value(i);
        return out;
    }
    // Gives the first column of every row in query order, with NULL as an empty string.
    QStringList column(const QString &sql)
    {
        engine::Query q(f.dm.Connection);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
    // The text is put straight after FROM, so a condition can follow the table name, as in "Items
    // WHERE Mode = 2".
    int count(const QString &table) { return row(QStringLiteral("SELECT count(*) FROM ") + table).value(0).toInt(); }
    // Runs directly on the SQLite handle and takes several statements separated by semicolons. It
    // has to return void because the ASSERT macros leave the function with a plain return.
    void sql(const char *statement)
    {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(f.dm.Connection.handle(), statement, nullptr, nullptr, &error), SQLITE_OK)
            << statement << ": " << (error ? error : "");
        // SQLite allocates the message, so it is released with sqlite3_free, which accepts the
        // null left by a successful call.
        sqlite3_free(error);
    }
    // The contacts as stored, in tree order: title, then the given columns.
    QStringList contacts(const QString &columns)
    {
        // The join asks for the link in both directions, item to contact by LinkID and contact to
        // item by OwnerID, so a contact linked only one way is missing from the result. In SQL,
        // joining text with NULL gives NULL, so callers wrap columns that may be NULL in coalesce.
        // Flags orders the items under one owner.
        return column(QStringLiteral("SELECT i.Title || '|' || ") + columns
                      + QStringLiteral(" FROM Items i JOIN Contacts c ON c.ID = i.LinkID AND c.OwnerID = i.ID "
                                       "WHERE i.Mode = 2 ORDER BY i.OwnerID, i.Flags"));
    }
    // Gives the first node with this title in the order forEach visits them, or null. The walk
    // does not stop at a match, so the check on found keeps later nodes of the same title from
    // replacing it. Look a node up again after loadTree() instead of keeping the pointer.
    TreeNode *node(const QString &title)
    {
        TreeNode *found = nullptr;
        f.workspace.state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        return found;
    }
    // The tree as shown now is the one a reload builds from the file.
    void expectTreeAsStored()
    {
        // The tree state is saved before the reload, because loadTree() builds from what is
        // stored. A node that was shown but not stored, or stored in another place, then makes the
        // two texts differ.
        f.workspace.saveTreeState();
        const QString shown = f.text();
        f.workspace.loadTree();
        EXPECT_EQ(f.text(), shown);
    }

    TreeFixture f;
};

// The number of expected strings is also the number of contacts the import has to report. Columns
// that are NULL appear as empty parts between the bars.
struct ExportCase {
    const char *what;
    QByteArray bytes;
    QStringList expected; // Title|FirstName|LastName|PersonalEmail|PersonalAddress
};

TEST_F(CsvImport, ExportsOfAddressBooks)
{
    // The byte-order mark must be gone before pairing, or the first name would not equal "First
    // Name". Fields past the header are ignored and absent ones stay empty. A title is made from
    // the names present, so a last name alone gives "Smith", and a row with no pairs still makes a
    // contact titled "Imported". The literals are split after \xDF and \x9F because the following
    // "e" would otherwise be read as another hex digit.
    const ExportCase cases[] = {
        {"quoted comma export with a byte-order mark and an address over two lines",
         "\xEF\xBB\xBF\"First Name\",\"Middle Name\",\"Last Name\",\"E-mail Address\",\"Home Street\"\r\n"
         "\"Ann\",\"\",\"Lee\",\"ann@example.org\",\"1 Main St\r\nApt 2\"\r\n"
         "\"Bo\",\"\",\"\",\"\",\"\"\r\n",
         {"Ann Lee|Ann|Lee|ann@example.org|1 Main St\r\nApt 2", "Bo|Bo|||"}},
        {"plain header, quoted fields only where needed, last line without an end",
         "First Name,Last Name,E-mail Address,Home Street\n"
         "Jo,\"O\"\"Neil\",jo@example.org,\"5 Elm, Springfield\"\n"
         ",Smith,,\n"
         "Cy,Young,cy@example.org,",
         {"Jo O\"Neil|Jo|O\"Neil|jo@example.org|5 Elm, Springfield", "Smith||Smith||", "Cy Young|Cy|Young|cy@example.org|"}},
        {"semicolons, Windows-1252", "Last Name;First Name;Home Street\r\nM\xFCller;J\xFCrgen;Hauptstra\xDF" "e 1\r\n",
         {"J\xC3\xBCrgen M\xC3\xBCller|J\xC3\xBCrgen|M\xC3\xBCller||Hauptstra\xC3\x9F" "e 1"}},
        {"tabs, more and fewer fields than the header", "First Name\tLast Name\tE-mail Address\n"
                                                         "Al\tBe\ta@b.c\textra\tmore\n"
                                                         "Di\n",
         {"Al Be|Al|Be|a@b.c|", "Di|Di|||"}},
        {"no pairs at all", "Name,Phone\nAnn,123\n", {"Imported||||"}},
    };
    for (const ExportCase &c : cases) {
        // The rows are deleted behind the workspace's back, so the tree has to be loaded again
        // before the next import; otherwise it would still show the contacts of the case before.
        sql("DELETE FROM Contacts; DELETE FROM Items WHERE Mode = 2");
        f.workspace.loadTree();
        const Result r = import(c.bytes);
        EXPECT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.imported, c.expected.size()) << c.what;
        EXPECT_EQ(contacts(QStringLiteral("coalesce(c.FirstName, '') || '|' || coalesce(c.LastName, '') || '|' || "
                                          "coalesce(c.PersonalEmail, '') || '|' || coalesce(c.PersonalAddress, '')")),
                  c.expected)
            << c.what;
        expectTreeAsStored();
    }
}

TEST_F(CsvImport, BirthdaysAndNotes)
{
    // Three kinds of birthday are mixed here: dates in ISO and in US form, an empty field, and
    // "0/0/00", which counts as empty and not as a bad date. All four rows must be imported.
    const Result r = import("First Name,Birthday,Notes,Personal Notes\n"
                            "Ann,1980-01-15,\"Met at\r\nthe fair\",likes tea\n"
                            "Bo,,,\n"
                            "Cy,0/0/00,,\n"
                            "Di,3/4/1975,,\n");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 4);
    const QVariantList ann = row(QStringLiteral("SELECT Birthday, BirthdayFlag, Memo, PersonalMemo FROM Contacts WHERE FirstName = 'Ann'"));
    EXPECT_EQ(ann.value(0).toDouble(), ole(1980, 1, 15));
    EXPECT_EQ(ann.value(1).toInt(), 1);
    QTextDocument memo;
    // Notes are stored as a note body that notebody::load has to read back, while Personal Notes
    // are stored as the plain bytes. The CR LF inside the quoted field becomes a single line break
    // in the document.
    ASSERT_TRUE(notebody::load(ann.value(2).toByteArray(), memo));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Met at\nthe fair"));
    EXPECT_EQ(ann.value(3).toByteArray(), QByteArray("likes tea"));
    for (const char *name : {"Bo", "Cy"})
        EXPECT_EQ(row(QStringLiteral("SELECT BirthdayFlag FROM Contacts WHERE FirstName = ?"), {QString::fromLatin1(name)}).value(0).toInt(), 0)
            << name << ": an empty date leaves the birthday unset";
    EXPECT_EQ(row(QStringLiteral("SELECT Birthday, BirthdayFlag FROM Contacts WHERE FirstName = 'Di'")),
              (QVariantList{ole(1975, 3, 4), 1}));
}

TEST_F(CsvImport, AFolderTakesThemAsLastChildrenAContactAsSiblings)
{
    // The table has to be open before writeNewItem is given it for the contact "Old".
    f.dm.ContactsTable.open();
    const int folder = writeNewItem(f.dm, {0, mode::Folder, QStringLiteral("People"), 0, 0, nullptr, {}});
    writeNewItem(f.dm, {folder, mode::Contact, QStringLiteral("Old"), 0, 0, &f.dm.ContactsTable, {}});
    // The two items were written straight to the database, so node() finds them only after a
    // reload.
    f.workspace.loadTree();

    // The folder already holds "Old", so the new contacts go after it in file order.
    ASSERT_TRUE(import("First Name\nA\nB\n", node(QStringLiteral("People"))).ok());
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Items WHERE OwnerID = %1 ORDER BY Flags").arg(folder)),
              (QStringList{"Old", "A", "B"}));
    EXPECT_EQ(f.workspace.state().tree().current(), node(QStringLiteral("B"))) << "the last one made is selected";
    EXPECT_TRUE(node(QStringLiteral("People"))->expanded);

    // The node given is a contact, so the import goes into that contact's folder. "C" goes to the
    // end, after "B", and not directly behind "Old".
    ASSERT_TRUE(import("First Name\nC\n", node(QStringLiteral("Old"))).ok());
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Items WHERE OwnerID = %1 ORDER BY Flags").arg(folder)),
              (QStringList{"Old", "A", "B", "C"}));
    expectTreeAsStored();
}

TEST_F(CsvImport, AValueThatIsNoDateStopsTheRunAndKeepsWhatCameBefore)
{
    const Result r = import("First Name,Birthday\nAnn,1980-01-15\nBo,\nCy,someday\nDi,1990-02-02\n");
    EXPECT_EQ(r.imported, 2);
    EXPECT_NE(r.error.indexOf(QStringLiteral("line 4")), -1) << r.error.toStdString();
    EXPECT_NE(r.error.indexOf(QStringLiteral("\"someday\" is not a date")), -1) << r.error.toStdString();
    EXPECT_EQ(contacts(QStringLiteral("c.FirstName")), (QStringList{"Ann|Ann", "Bo|Bo"}));
    // Counts the table itself, because contacts() joins with Items and would not show a Contacts
    // row left without an item.
    EXPECT_EQ(count(QStringLiteral("Contacts")), 2) << "no half-made contact";
    expectTreeAsStored();
}

TEST_F(CsvImport, AValueTooLongForItsColumnStopsTheRun)
{
    const Result r = import("First Name,Home Postal Code\nAnn,12345\nBo," + QByteArray(40, '9') + "\nCy,1\n");
    EXPECT_EQ(r.imported, 1);
    EXPECT_NE(r.error.indexOf(QStringLiteral("line 3")), -1) << r.error.toStdString();
    EXPECT_NE(r.error.indexOf(QStringLiteral("PersonalZIP")), -1) << r.error.toStdString();
    EXPECT_EQ(contacts(QStringLiteral("c.FirstName")), QStringList{"Ann|Ann"});
    EXPECT_EQ(count(QStringLiteral("Contacts")), 1);
    expectTreeAsStored();
}

TEST_F(CsvImport, AFailingWriteAtARowKeepsTheContactsBefore)
{
    // An UPDATE trigger fires for a row that exists, so the failure comes when Cy's contact has
    // been inserted but not filled. That unfinished row and its item both have to disappear again,
    // which the two counts below check.
    sql("CREATE TRIGGER fail BEFORE UPDATE ON Contacts WHEN NEW.FirstName = 'Cy' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const Result r = import("First Name\nAnn\nBo\nCy\nDi\n");
    EXPECT_EQ(r.imported, 2);
    EXPECT_NE(r.error.indexOf(QStringLiteral("disk full")), -1) << r.error.toStdString();
    EXPECT_EQ(contacts(QStringLiteral("c.FirstName")), (QStringList{"Ann|Ann", "Bo|Bo"}));
    EXPECT_EQ(count(QStringLiteral("Contacts")), 2);
    EXPECT_EQ(count(QStringLiteral("Items WHERE Mode = 2")), 2);
    expectTreeAsStored();
}

TEST_F(CsvImport, AFailingCommitStoresAndShowsNothingOfItsBatch)
{
    const QString before = f.text();
    sql("PRAGMA foreign_keys = ON");
    sql("CREATE TABLE GuardParent (ID INTEGER PRIMARY KEY)");
    sql("CREATE TABLE Guard (X INTEGER REFERENCES GuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
    // Each update of a contact adds a Guard row that points to a parent that does not exist. The
    // key is deferred, so the insert itself succeeds and SQLite raises the error only at COMMIT.
    // This lets every row of the import succeed and the commit alone fail.
    sql("CREATE TRIGGER fail AFTER UPDATE ON Contacts BEGIN INSERT INTO Guard VALUES (1); END");
    const Result r = import("First Name\nAnn\nBo\n");
    // Both rows were written before the commit failed, yet the result must count none, and the
    // tree shown must be as it was before.
    EXPECT_EQ(r.imported, 0);
    EXPECT_NE(r.error.indexOf(QStringLiteral("FOREIGN KEY")), -1) << r.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("Contacts")), 0);
    EXPECT_EQ(count(QStringLiteral("Items WHERE Mode = 2")), 0);
    EXPECT_EQ(f.text(), before);
}

TEST_F(CsvImport, AnImportedContactIsFoundBySearch)
{
    ASSERT_TRUE(import("First Name,Last Name,Business City\nZebediah,Quill,Oxbridge\n").ok());
    // The word searched for stands only in the Business City column and not in the title, so the
    // hit shows that the imported column values can be searched.
    const QList<search::Result> found = search::find(f.dm, QStringLiteral("Oxbridge"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().ownerTitle, QStringLiteral("Zebediah Quill"));
    EXPECT_EQ(found.front().columnName(), QStringLiteral("BusinessCity"));
}

TEST_F(CsvImport, ColumnsPastTheBoundAreNeverPaired)
{
    QByteArray header, data;
    // Index MaxFields - 1 is the last column kept and MaxFields + 5 lies past the bound. With the
    // bound at 200, "First Name" is column 199 and gets "v199", while "Last Name" at 205 is cut
    // off and its field stays empty.
    for (int i = 0; i < MaxFields + 20; ++i) {
        header += (i == MaxFields - 1 ? QByteArray("First Name") : i == MaxFields + 5 ? QByteArray("Last Name") : "c" + QByteArray::number(i)) + ',';
        data += "v" + QByteArray::number(i) + ',';
    }
    const File file = readFile(write(header + '\n' + data + '\n'));
    EXPECT_EQ(file.header.names.size(), MaxFields);
    const Result r = importContacts(f.workspace, file, autoPairs(file.header.names, {}), {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(contacts(QStringLiteral("coalesce(c.FirstName, '') || '/' || coalesce(c.LastName, '')")),
              QStringList{QStringLiteral("v199|v199/")});
}

TEST_F(CsvImport, AFileThatCannotBeReadIsNamed)
{
    // Caught by hand and not with EXPECT_THROW, because the message has to be checked for the
    // file's name as well.
    try {
        readFile(f.home.filePath(QStringLiteral("missing.csv")));
        FAIL() << "read a missing file";
    } catch (const Error &e) {
        EXPECT_NE(e.message().indexOf(QStringLiteral("missing.csv")), -1) << e.message().toStdString();
    }
    EXPECT_THROW(readFile(f.home.path()), Error) << "a folder";
}

} // namespace
