// Contacts into the tree from a vCard file and out of the database into one: the rows and
// nodes an import makes, a failed write leaving nothing, a contact of every column coming back
// the same through a file, and our file read by another program's reader.
#include "contacts/contactfixture.h"
#include "tree/treefixture.h"

#include "contacts/vcardexchange.h"
#include "notes/notebody.h"
#include "storage/query.h"
#include "storage/schema.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;
using kp::contacts::exportVcard;
using kp::contacts::importVcard;

namespace {

// The ASSERT leaves only this helper, not the test that called it, so a test goes on after a
// failed open with the failure recorded. WriteOnly empties a file that is already there; the
// folder has to exist. The bytes reach the disk when the QFile is closed at the end of the scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a check for expected
// content fails with "<missing>" in its output and is not mistaken for an empty export.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The Contacts row of the contact item titled so, column by column, as the file holds it.
QVariantMap storedContact(engine::Connection &c, const QString &title)
{
    // The title is bound as a parameter and the first match is taken, so a test has to give its
    // contacts different titles. With no match the map stays empty, and later lookups yield
    // invalid values that fail the comparisons.
    engine::Query q(c);
    q.setSql(QStringLiteral("SELECT Contacts.* FROM Contacts, Items WHERE Items.LinkID = Contacts.ID AND Items.Title = ?"));
    q.open({title});
    QVariantMap row;
    if (q.eof())
        return row;
    // The column list comes from the schema and not from the test, so a column added to Contacts
    // is read here, and compared in the round trip, without a change to this function.
    for (const QString &column : schema::columnNames(QStringLiteral("Contacts")))
        row.insert(column, q.value(q.columnIndex(column)));
    return row;
}

void sql(engine::Connection &c, const char *statement)
{
    char *error = nullptr;
    ASSERT_EQ(sqlite3_exec(c.handle(), statement, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

// Two cards of different versions in one file. The first covers a date, a typed phone number and a
// note whose "\\n" is, in the file, the vCard escape for a line break. The second has no FN, so
// its title "Bo" has to come from N. The import test expects one field of the two cards to find no
// place.
const QByteArray twoCards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nBDAY:1990-05-17\r\n"
                            "TEL;TYPE=CELL:+1 555\r\nNOTE:first\\nsecond\r\nROLE:boss\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bo;;;;\r\nORG:Acme\r\nEND:VCARD\r\n";

// The parent is item 1, a folder that already holds the child "Old", so the test can tell
// appending from inserting at the front. It checks the result object, the shown tree, the stored
// order and the column values, then loads the database again.
TEST(VcardImport, AddsContactsLastUnderTheParentWithTheirColumns)
{
    TreeFixture f;
    f.addRows({{1, 0, mode::Folder, 0, 0, QStringLiteral("People")}, {2, 1, mode::Folder, 0, 0, QStringLiteral("Old")}});
    f.open();
    const QString file = f.home.filePath(QStringLiteral("in.vcf"));
    writeFile(file, twoCards);

    // Gathers each progress call. For these two cards exactly one is expected, (2, 2), so the last
    // card is reported and the first is not reported by itself.
    std::vector<std::pair<int, int>> progress;
    const contacts::VcardResult r = importVcard(f.workspace, file, 1, [&](int done, int total) { progress.emplace_back(done, total); });

    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.contacts, 2);
    EXPECT_EQ(r.unplaced, 1);
    EXPECT_EQ(contacts::importSummary(r), QStringLiteral("2 contacts imported, 1 fields without a place"));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 2}}));
    // The tree shows the children by title: Ann Lee, Bo, Old. The stored order is another one, Old
    // first, which is why it is checked separately through Flags below.
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  People [folder]\n    Ann Lee [contact]\n    Bo [contact]\n"
                                       "    Old [folder]\nRecycle Bin [bin]\n"));
    // After the stored child, in file order.
    engine::Query flags(f.dm.Connection);
    // Flags holds the place among the siblings here: "Old" keeps 0 and the imported cards follow
    // with 1 and 2. Sorting by it gives the stored order whatever the tree shows.
    flags.setSql(QStringLiteral("SELECT Title, Flags FROM Items WHERE OwnerID = 1 ORDER BY Flags"));
    flags.open();
    QStringList order;
    for (; !flags.eof(); flags.next())
        order << flags.text(0) + QLatin1Char(' ') + QString::number(flags.integer(1));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Old 0"), QStringLiteral("Ann Lee 1"), QStringLiteral("Bo 2")}));
    const QVariantMap ann = storedContact(f.dm.Connection, QStringLiteral("Ann Lee"));
    EXPECT_EQ(ann.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(ann.value(QStringLiteral("PersonalMobile")).toString(), QStringLiteral("+1 555"));
    // Birthdays are stored as a day number, so the BDAY text 1990-05-17 is compared through oleDay
    // and not as a date or a string.
    EXPECT_EQ(ann.value(QStringLiteral("Birthday")).toDouble(), oleDay(QDate(1990, 5, 17)));
    EXPECT_EQ(ann.value(QStringLiteral("BirthdayFlag")).toInt(), 0) << "the user decides on reminders";
    // Memo holds the note in its stored form, not as plain text. The escaped line break of the
    // card must have become a real one before the text was turned into that form.
    EXPECT_EQ(ann.value(QStringLiteral("Memo")).toByteArray(), notebody::storeText(QStringLiteral("first\nsecond")));
    EXPECT_EQ(storedContact(f.dm.Connection, QStringLiteral("Bo")).value(QStringLiteral("Company")).toString(), QStringLiteral("Acme"));

    // The same nodes as loading the file afresh gives.
    const QString shown = f.text();
    // The import adds its nodes to a tree that is already open. Closing and opening builds the
    // tree from the database alone, so a node that differs from its row would show up as a
    // difference here.
    f.session.CloseDatabase();
    f.open();
    EXPECT_EQ(f.text(), shown);
}

// Each case fails for another reason, and each error has to give that reason and say that nothing
// was imported. The tree is compared once after all the cases, as none of them may have added
// anything.
TEST(VcardImport, BadFilesAndParentsStoreNothingAndSayWhy)
{
    TreeFixture f;
    f.open();
    const QString empty = f.home.filePath(QStringLiteral("empty.vcf"));
    writeFile(empty, "no cards here\n");
    // The third case passes the folder itself as the file. The last one uses the file without
    // cards again, but under a parent that does not exist, and there the message must be about the
    // parent and not about the missing cards.
    const struct {
        QString path;
        int parent;
        const char *says;
    } cases[] = {
        {empty, 0, "holds no vCard"},
        {f.home.filePath(QStringLiteral("missing.vcf")), 0, "missing.vcf"},
        {f.home.path(), 0, "not a file"},
        {empty, 77, "no item with ID 77"},
    };
    for (const auto &c : cases) {
        const contacts::VcardResult r = importVcard(f.workspace, c.path, c.parent);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.says))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("Nothing was imported."))) << r.error.toStdString();
        EXPECT_EQ(r.contacts, 0);
    }
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root]\nRecycle Bin [bin]\n"));
}

// Fails the import at two points: while a contact's columns are written, and after all statements
// have succeeded, when the transaction is committed. Both must leave the database, the tree and
// the table object as they were.
TEST(VcardImport, AFailedWriteAtTheRowOrAtCommitLeavesNothing)
{
    for (const bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "at COMMIT" : "at the row");
        TreeFixture f;
        f.open();
        const QString file = f.home.filePath(QStringLiteral("in.vcf"));
        writeFile(file, twoCards);
        if (atCommit) {
            sql(f.dm.Connection, "PRAGMA foreign_keys = ON");
            sql(f.dm.Connection, "CREATE TABLE GuardParent (ID INTEGER PRIMARY KEY)");
            sql(f.dm.Connection, "CREATE TABLE Guard (X INTEGER REFERENCES GuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
            sql(f.dm.Connection, "CREATE TRIGGER fail AFTER UPDATE ON Contacts BEGIN INSERT INTO Guard VALUES (1); END");
        } else {
            // The trigger fires on UPDATE, so it relies on the import filling in a row that it has
            // already inserted. RAISE(ABORT) fails that statement with the text "disk full", which
            // must reach the error the user sees.
            sql(f.dm.Connection, "CREATE TRIGGER fail BEFORE UPDATE ON Contacts BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        }
        const QString before = f.text();

        const contacts::VcardResult r = importVcard(f.workspace, file);

        EXPECT_TRUE(r.error.contains(atCommit ? QStringLiteral("FOREIGN KEY constraint failed") : QStringLiteral("disk full")))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.endsWith(QStringLiteral("Nothing was imported."))) << r.error.toStdString();
        EXPECT_EQ(r.contacts, 0);
        EXPECT_EQ(f.text(), before);
        // Undoing the transaction in the database does not by itself end an edit in the table
        // object, so its state is checked on its own.
        EXPECT_FALSE(f.dm.ContactsTable.isEditing());
        engine::Query count(f.dm.Connection);
        // Neither count can be negative, so a sum of 0 proves that both tables are empty. An item
        // without its contact, or a contact without its item, would give 1 or more.
        count.setSql(QStringLiteral("SELECT (SELECT count(*) FROM Items) + (SELECT count(*) FROM Contacts)"));
        count.open();
        EXPECT_EQ(count.integer(0), 0);
    }
}

// A Contacts row with every column set as the card would store it.
QVariantMap everyColumn()
{
    QVariantMap row;
    // Counts every column, the two skipped ones included, and makes the values differ.
    // PersonalPhone and PersonalMobile both shorten to "Personal", so only the number tells them
    // apart when an export or import swaps them.
    int n = 0;
    for (const QString &column : schema::columnNames(QStringLiteral("Contacts"))) {
        ++n;
        // These two belong to the database that holds the row. They are not set here, so the round
        // trip does not compare them.
        if (column == QLatin1String("ID") || column == QLatin1String("OwnerID"))
            continue;
        // Text is the default, and the ü makes sure that characters outside ASCII make the trip as
        // well. The branches below replace it for columns that hold something else.
        QVariant v = QStringLiteral("%1 ü%2").arg(column.left(8)).arg(n);
        // The order of the branches matters. PhotoType ends in "Type" but has a value of its own,
        // so it is kept out of this general rule. Memo has to be asked for before the names that
        // merely end in "Memo", because it holds the stored note form and the others plain UTF-8
        // bytes. The general rule gives -1 to 14: column 16 gets -1, column 20 gets 3.
        if (column.endsWith(QLatin1String("Type")) && column != QLatin1String("PhotoType"))
            v = n % 16 - 1;
        else if (column == QLatin1String("Saluation") || column == QLatin1String("Gender"))
            v = 2;
        else if (column == QLatin1String("Suffix") || column == QLatin1String("ContactType"))
            v = 1;
        else if (column == QLatin1String("BirthdayFlag"))
            v = 1;
        else if (column == QLatin1String("Birthday") || column == QLatin1String("Anniversary"))
            v = oleDay(QDate(1980, 1, 1).addDays(n));
        else if (column == QLatin1String("PhotoType"))
            v = 2;
        else if (column == QLatin1String("Photo"))
            v = pictureBytes(QSize(30, 40), "JPEG");
        else if (column == QLatin1String("Memo"))
            v = notebody::storeText(QStringLiteral("A note;\nwith, marks"));
        else if (column.endsWith(QLatin1String("Memo")))
            v = QStringLiteral("plain\nmemo %1").arg(n).toUtf8();
        row.insert(column, v);
    }
    return row;
}

// Exports from one database and imports into another, empty one, so nothing can match just because
// it was already there. Both versions have to carry the same columns.
TEST(VcardExchange, EveryColumnComesBackThroughAFileOfEitherVersion)
{
    for (const auto version : {contacts::vcard::Version::V30, contacts::vcard::Version::V40}) {
        SCOPED_TRACE(version == contacts::vcard::Version::V30 ? "3.0" : "4.0");
        TreeFixture from;
        const QVariantMap ours = everyColumn();
        addContactRow(from.path, ours, QStringLiteral("Lee, Ann"));
        // The second contact has nothing but a first name, so its other columns hold whatever a
        // new row gets. The check for BDAY:1899 at the end depends on it: day 0 of the stored day
        // numbers is 1899-12-30.
        addContactRow(from.path, {{QStringLiteral("FirstName"), QStringLiteral("Bo")}}, QStringLiteral("Bo"));
        from.open();
        const QString file = from.home.filePath(QStringLiteral("out.vcf"));
        // No ID means every contact that may be exported, here both.
        const contacts::VcardResult out = exportVcard(from.workspace, file, std::nullopt, version);
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(out.contacts, 2);
        EXPECT_EQ(contacts::exportSummary(out), QStringLiteral("2 contacts exported"));

        TreeFixture to;
        to.open();
        const contacts::VcardResult in = importVcard(to.workspace, file);
        ASSERT_TRUE(in.ok()) << in.error.toStdString();
        EXPECT_EQ(in.contacts, 2);
        // Whatever the export writes, the import must have a place for. A property written but not
        // understood on the way back would be counted here.
        EXPECT_EQ(in.unplaced, 0);
        EXPECT_EQ(to.text(), QStringLiteral("Diary [root]\n  Bo [contact]\n  Lee, Ann [contact]\nRecycle Bin [bin]\n"));
        const QVariantMap back = storedContact(to.dm.Connection, QStringLiteral("Lee, Ann"));
        // Goes through the columns that were set, so ID and OwnerID, which the map lacks, are not
        // compared. BirthdayFlag is the one exception: it went out as 1 and must come back as 0.
        for (auto it = ours.begin(); it != ours.end(); ++it) {
            if (it.key() == QLatin1String("BirthdayFlag"))
                EXPECT_EQ(back.value(it.key()).toInt(), 0) << "an imported birthday waits for the user's word";
            else
                EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
        }
        // A contact made in the program holds the moment it was made as its birthday: no BDAY.
        EXPECT_FALSE(readFile(file).contains("BDAY:1899")) << readFile(file).constData();
    }
}

TEST(VcardExport, OneContactByIdAndProtectedOnesLeftOut)
{
    TreeFixture f;
    qint64 ann = 0, bo = 0;
    addContactRow(f.path, {{QStringLiteral("FirstName"), QStringLiteral("Ann")}}, QStringLiteral("Ann"), &ann);
    addContactRow(f.path, {{QStringLiteral("FirstName"), QStringLiteral("Bo")}}, QStringLiteral("Bo"), &bo);
    {
        // The password is set through a connection of its own, which the block ends before the
        // fixture opens the same file. The fixture therefore loads the item already protected.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(f.path));
        c.open();
        c.execute(QStringLiteral("update Items set [Password] = 'x' where ID = ?"), {bo});
    }
    f.open();
    const QString file = f.home.filePath(QStringLiteral("one.vcf"));

    contacts::VcardResult r = exportVcard(f.workspace, file, int(ann), contacts::vcard::Version::V40);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.contacts, 1);
    EXPECT_TRUE(readFile(file).startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\n"));
    // The line breaks on both sides make this match the whole line, so a longer name that starts
    // with Ann would not pass.
    EXPECT_TRUE(readFile(file).contains("\r\nFN:Ann\r\n"));

    // A protected contact asked for by its ID is an error. In the export of all contacts below,
    // the same contact is left out and counted, and the export succeeds.
    r = exportVcard(f.workspace, file, int(bo));
    EXPECT_TRUE(r.error.contains(QStringLiteral("protected by a password"))) << r.error.toStdString();
    r = exportVcard(f.workspace, file, 9999);
    EXPECT_TRUE(r.error.contains(QStringLiteral("no contact with ID 9999"))) << r.error.toStdString();

    r = exportVcard(f.workspace, file);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(contacts::exportSummary(r), QStringLiteral("1 contacts exported, 1 protected contacts left out"));
    EXPECT_FALSE(readFile(file).contains("FN:Bo"));

    // Never into one of our own databases.
    r = exportVcard(f.workspace, f.path);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.contacts, 0);
}

// What we write, read by Python's vobject (Debian's python3-vobject), when it is there.
TEST(VcardExport, AnotherProgramsReaderReadsOurCards)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // QProcess::execute returns a negative number when the program cannot be started, so a system
    // without Python skips the test in the same way as one without the module.
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import vobject")}) != 0)
        GTEST_SKIP() << "Python's vobject is not installed";
    TreeFixture f;
    addContactRow(f.path, everyColumn(), QStringLiteral("Lee, Ann"));
    f.open();
    // Prints the first card only, which is enough as the database holds one contact. Phones, mails
    // and streets are sorted lists, since a card may hold several. The photo is given as its
    // length in bytes, or -1 when it is missing or vobject did not decode it to bytes.
    const QString script = QStringLiteral(R"(
import json, sys, vobject
out = []
for v in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    out.append({
        'version': v.version.value,
        'fn': v.fn.value,
        'family': v.n.value.family,
        'given': v.n.value.given,
        'tel': sorted(t.value for t in v.contents.get('tel', [])),
        'email': sorted(e.value for e in v.contents.get('email', [])),
        'street': sorted(a.value.street for a in v.contents.get('adr', [])),
        'org': v.org.value,
        'note': v.note.value,
        'photo': len(v.photo.value) if 'photo' in v.contents and isinstance(v.photo.value, bytes) else -1,
    })
print(json.dumps(out[0]))
)");
    const QVariantMap ours = everyColumn();
    for (const auto version : {contacts::vcard::Version::V30, contacts::vcard::Version::V40}) {
        SCOPED_TRACE(version == contacts::vcard::Version::V30 ? "3.0" : "4.0");
        const QString file = f.home.filePath(QStringLiteral("out.vcf"));
        ASSERT_TRUE(exportVcard(f.workspace, file, std::nullopt, version).ok());
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script, file});
        // Also false when the process did not start or runs longer than a minute, so a reader that
        // hangs fails the test instead of blocking it.
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(o.value(QStringLiteral("version")).toString(), version == contacts::vcard::Version::V30 ? QStringLiteral("3.0") : QStringLiteral("4.0"));
        EXPECT_EQ(o.value(QStringLiteral("fn")).toString(), QStringLiteral("Lee, Ann"));
        EXPECT_EQ(o.value(QStringLiteral("family")).toString(), ours.value(QStringLiteral("LastName")).toString());
        EXPECT_EQ(o.value(QStringLiteral("given")).toString(), ours.value(QStringLiteral("FirstName")).toString());
        const QStringList tel = o.value(QStringLiteral("tel")).toVariant().toStringList();
        // Looks for each number in the list instead of comparing the whole list, because the card
        // may carry further numbers from other columns.
        for (const char *column : {"PersonalPhone", "PersonalMobile", "BusinessPhone", "BusinessMobile", "BusinessFax"})
            EXPECT_TRUE(tel.contains(ours.value(QString::fromLatin1(column)).toString())) << column;
        const QStringList email = o.value(QStringLiteral("email")).toVariant().toStringList();
        EXPECT_TRUE(email.contains(ours.value(QStringLiteral("PersonalEmail")).toString()));
        EXPECT_TRUE(email.contains(ours.value(QStringLiteral("BusinessEmail")).toString()));
        const QStringList streets = o.value(QStringLiteral("street")).toVariant().toStringList();
        EXPECT_TRUE(streets.contains(ours.value(QStringLiteral("PersonalAddress")).toString())) << streets.join(u'|').toStdString();
        // ORG is one property with several parts, so vobject gives a list: first the company, then
        // the department.
        EXPECT_EQ(o.value(QStringLiteral("org")).toVariant().toStringList(),
                  (QStringList{ours.value(QStringLiteral("Company")).toString(), ours.value(QStringLiteral("Department")).toString()}));
        // The note comes out as plain text, not in its stored form. Its semicolon, comma and line
        // break all need escaping in a vCard, so a missing escape would cut or change it.
        EXPECT_EQ(o.value(QStringLiteral("note")).toString(), QStringLiteral("A note;\nwith, marks"));
        // The length is compared for 3.0 only; for 4.0 the script may print -1.
        if (version == contacts::vcard::Version::V30) {
            EXPECT_EQ(o.value(QStringLiteral("photo")).toInt(), ours.value(QStringLiteral("Photo")).toByteArray().size());
        }
    }
}

} // namespace
