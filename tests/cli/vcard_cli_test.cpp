// korvelpad-cli's vCard commands over a real file and a real database: the import all or
// nothing and found by the search, the export only reading.
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// Returns "<missing>" when the file cannot be opened, so a failed comparison tells an absent file
// from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class VcardCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("People.mdb"));
        // The data module is a temporary, destroyed at the end of this statement, before any
        // command opens the file.
        TDM().CreateDatabase(db);
        cards = home.filePath(QStringLiteral("phone.vcf"));
        QFile f(cards);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first card has 2.1 syntax, no FN, and Latin-1 text in quoted-printable: =FC is ü, so
        // M=FCller reads as Müller. X-FOO is the one field that the import is expected to leave
        // without a place. The file is closed when f goes out of scope, before a test reads it.
        f.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
                "TEL;CELL:+49 170\r\nX-FOO:bar\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    }
    CliResult run(QStringList args)
    {
        args << QStringLiteral("--db") << db;
        return runCli(args);
    }

    TempHome home;
    QString db, cards;
};

TEST_F(VcardCli, ImportsEveryCardFoundByTheSearchAndExportsThemReadingOnly)
{
    const CliResult imported = run({QStringLiteral("import-vcard"), cards});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QStringLiteral("2 contacts imported, 1 fields without a place\n"));
    // Ann Lee comes first although her card is second in the file, so the tree is not in import
    // order.
    EXPECT_EQ(run({QStringLiteral("tree")}).out,
              QString::fromUtf8("People [root] + *\n  Ann Lee [contact]\n  Jürgen Müller [contact]\nRecycle Bin [bin]\n"));
    EXPECT_TRUE(run({QStringLiteral("search"), QString::fromUtf8("Müller")}).out.contains(QStringLiteral("Contacts\tLastName")));

    // Taken after the import and the search, so any difference found later comes from the export
    // alone.
    const QByteArray database = readFile(db);
    const QString out = home.filePath(QStringLiteral("out.vcf"));
    const CliResult exported = run({QStringLiteral("export-vcard"), out});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, QStringLiteral("2 contacts exported\n"));
    EXPECT_EQ(readFile(db), database) << "the export only reads";
    const QByteArray written = readFile(out);
    // C3 BC is ü in UTF-8. The source card had no FN, so the export has to build it from the first
    // and last names.
    EXPECT_TRUE(written.contains("\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\nN:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n")) << written.constData();
    EXPECT_TRUE(written.contains("\r\nTEL;TYPE=HOME,CELL:+49 170\r\n")) << written.constData();

    // The file we wrote imports again as the same contacts.
    const CliResult again = run({QStringLiteral("import-vcard"), out});
    // X-FOO was not exported, hence 0 here. The contacts are already in this database, yet both
    // cards count as imported again.
    EXPECT_EQ(again.out, QStringLiteral("2 contacts imported, 0 fields without a place\n"));
}

TEST_F(VcardCli, AnImportThatFailsStoresNothingAndSaysWhy)
{
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        char *error = nullptr;
        // The trigger fires for each row updated, not on insert, so a contact's row is already in
        // the table when the import fails. The bare root in the tree below shows that this row is
        // undone as well.
        ASSERT_EQ(sqlite3_exec(c.handle(), "CREATE TRIGGER fail BEFORE UPDATE ON Contacts BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                               nullptr, nullptr, &error),
                  SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    const CliResult r = run({QStringLiteral("import-vcard"), cards});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvelpad-cli: The contacts could not be stored"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("disk full"))) << r.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("tree")}).out, QStringLiteral("People [root]\nRecycle Bin [bin]\n"));
}

} // namespace
