// The command line's conventions, command by command: good and bad usages with their exit
// status (0 success, 1 failure of the work, 2 wrong usage) and where the message goes.
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Runs korvelpad-cli and the window program korvelpad with good and bad arguments and compares
// exit status, standard output and standard error with a table. A Case is one row of such a table,
// and UsageCli::check judges a finished run against its row, for both programs. SetUp creates an
// empty database and one small input file per format. The rows of the first table share that
// database and run from top to bottom, so several depend on what earlier rows imported or wrote.
struct Case {
    QStringList args;
    int status;
    QString outContains; // checked when not empty
    QString errContains; // checked when not empty; otherwise standard error stays empty
};

// Keeps the database and the input files in one temporary home. The test framework makes a new
// fixture for each test, so nothing carries over from one test to the other, but within a test all
// rows work on the same files.
class UsageCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created through the storage layer and not with the create command, because create is
        // itself one of the commands under test. The file is named u.mdb, and the tree row expects
        // its root to be printed as "u [root]".
        db = home.filePath(QStringLiteral("u.mdb"));
        TDM().CreateDatabase(db);
        QFile note(home.filePath(QStringLiteral("n.txt")));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        // This one line serves several rows. Imported as a note it is what the search for "line"
        // finds. Read as CSV it is a heading called "a line" with no records, so mapping that
        // column gives 0 items. For restore, import-vcard and import-ics it is a file of the wrong
        // kind, and for the favorites commands a file where a folder is wanted.
        note.write("a line\n");
        // In bad.csv the first record has an empty birthday, which is accepted, and the second has
        // "soon", which is no date. The import thus stops at Bo with Ann already stored, and the
        // row expects "1 items imported before the stop".
        for (const auto &[name, bytes] : {std::pair{"good.csv", "First Name\nAnn\n"},
                                          std::pair{"bad.csv", "First Name,Birthday\nAnn,\nBo,soon\n"}}) {
            // Declared inside the loop, so each file is flushed and closed when its turn ends. The
            // files opened outside the loop are closed when SetUp returns, which is before any
            // command reads them.
            QFile csv(home.filePath(QLatin1String(name)));
            ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
            csv.write(bytes);
        }
        QFile card(home.filePath(QStringLiteral("v.vcf")));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        // ROLE is the field that finds no place in a contact, so the import reports 1 contact and
        // 1 field without a place.
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nROLE:boss\r\nEND:VCARD\r\n");
        QFile treePad(home.filePath(QStringLiteral("t.hjt")));
        ASSERT_TRUE(treePad.open(QIODevice::WriteOnly));
        // The smallest outline: one node at depth 0 with no text, counted as 1 item. The same file
        // given to import-keynote must be refused with "Bad format!".
        treePad.write("<Treepad version 4.3>\r\n<node>\r\nT\r\n0\r\n<end node> 5P9i0s8y19Z\r\n");
        QFile keyNote(home.filePath(QStringLiteral("k.knt")));
        ASSERT_TRUE(keyNote.open(QIODevice::WriteOnly));
        // A note named K with no nodes in it. The note itself becomes an item, so the count is 1
        // and not 0.
        keyNote.write("#!GFKNT 2.0\r\n%+\r\nNN=K\r\n%-\r\n%%\r\n");
    }
    // Only builds a path in the temporary home and does not ask whether the file exists. Rows use
    // it for inputs, for outputs still to be written and for files that must be missing.
    QString file(const char *name) const { return home.filePath(QLatin1String(name)); }
    // Compares one run with its row. It uses only EXPECT checks, so a wrong status does not hide
    // wrong output and the loop goes on to the next row. The argument line is printed with each
    // failure, since all rows fail at the same place in the source. The program's name is passed
    // in because both programs are judged here and each must begin its messages with its own name.
    static void check(const Case &c, const CliResult &r, const QString &program)
    {
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err.toStdString();
        if (!c.outContains.isEmpty()) {
            EXPECT_TRUE(r.out.contains(c.outContains)) << what << "\nout: " << r.out.toStdString();
        }
        // An empty errContains is a demand and not a gap: standard error must then be empty. A row
        // that succeeds therefore also fails the test if the command prints a warning.
        if (c.errContains.isEmpty()) {
            EXPECT_TRUE(r.err.isEmpty()) << what << "\nerr: " << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.errContains)) << what << "\nerr: " << r.err.toStdString();
            // Messages have the form "korvelpad-cli: unknown command: frobnicate", with the
            // program's name, a colon and a space at the very start. Anything printed before it,
            // even a blank line, fails the row.
            EXPECT_TRUE(r.err.startsWith(program + QStringLiteral(": "))) << what << "\nerr: " << r.err.toStdString();
        }
        // A failed run must leave standard output empty, so a script reading it does not take part
        // of a message for a result. A row with a status other than 0 must therefore leave
        // outContains empty, or it can never pass.
        if (c.status != 0) {
            EXPECT_TRUE(r.out.isEmpty()) << what << "\nout: " << r.out.toStdString();
        }
    }
    TempHome home;
    QString db;
};

// Goes through the commands one after another on one database. Most groups show the good use
// first, then wrong arguments with status 2, then work that cannot be done with status 1. The
// difference is whether the arguments alone are wrong: "--parent x" is no number and gives 2,
// while "--parent 77" is well formed, names an item that is not there and gives 1.
TEST_F(UsageCli, EveryCommandAnswersItsGoodAndBadUsages)
{
    const QString dbArg = QStringLiteral("--db");
    // Must not exist at any point of the table. Many rows expect "Cannot connect to" for it, so a
    // command that created the file on opening it would make the later rows fail.
    const QString missing = file("missing.mdb");
    // Order matters when adding rows. The search needs the note imported just above it. Importing
    // the favorites reads the folder that the export made. The exported contact count of 1 holds
    // because import-vcard ran before and import-csv comes later; a contact added in between would
    // change it. The second restore to r.mdb fails because the first one wrote that file. ID 77
    // stands for an absent item, so the table must not store enough items to reach it.
    const Case cases[] = {
        // The program itself.
        {{QStringLiteral("--help")}, 0, QStringLiteral("Commands:"), {}},
        {{QStringLiteral("-h")}, 0, QStringLiteral("import-note"), {}},
        {{QStringLiteral("--version")}, 0, QStringLiteral("korvelpad-cli 2."), {}},
        {{}, 2, {}, QStringLiteral("no command given")},
        {{QStringLiteral("frobnicate")}, 2, {}, QStringLiteral("unknown command: frobnicate")},
        {{QStringLiteral("--frobnicate")}, 2, {}, QStringLiteral("unknown command: --frobnicate")},
        // create
        {{QStringLiteral("create"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli create [options] PATH"), {}},
        {{QStringLiteral("create"), file("new.mdb")}, 0, file("new.mdb"), {}},
        {{QStringLiteral("create")}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("create"), file("a.mdb"), file("b.mdb")}, 2, {}, QStringLiteral("unexpected argument: ") + file("b.mdb")},
        {{QStringLiteral("create"), db}, 1, {}, QStringLiteral("File already exists")},
        {{QStringLiteral("create"), QStringLiteral("--db"), db}, 2, {}, QStringLiteral("Unknown option 'db'")},
        // tree
        {{QStringLiteral("tree"), dbArg, db}, 0, QStringLiteral("u [root]"), {}},
        {{QStringLiteral("tree"), QStringLiteral("--db=") + db}, 0, QStringLiteral("Recycle Bin [bin]"), {}},
        {{QStringLiteral("tree"), dbArg}, 2, {}, QStringLiteral("Missing value after '--db'")},
        {{QStringLiteral("tree"), QStringLiteral("extra"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument: extra")},
        {{QStringLiteral("tree"), QStringLiteral("-x"), dbArg, db}, 2, {}, QStringLiteral("Unknown option 'x'")},
        {{QStringLiteral("tree"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // agenda
        {{QStringLiteral("agenda"), QStringLiteral("2026-12-24"), dbArg, db}, 0, {}, {}},
        {{QStringLiteral("agenda"), QStringLiteral("24.12.2026"), dbArg, db}, 2, {}, QStringLiteral("Not a day (YYYY-MM-DD): 24.12.2026")},
        {{QStringLiteral("agenda"), QStringLiteral("2026-12-24"), QStringLiteral("2026-12-25"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("agenda"), QStringLiteral("2026-12-24"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // due
        {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2026-12-24 08:45"), dbArg, db}, 0, {}, {}},
        {{QStringLiteral("due"), dbArg, db}, 2, {}, QStringLiteral("--at is required")},
        {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2026-12-24"), dbArg, db}, 2, {}, QStringLiteral("Not a moment")},
        {{QStringLiteral("due"), QStringLiteral("--at")}, 2, {}, QStringLiteral("Missing value after '--at'")},
        {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2026-12-24 08:45"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // export-note
        {{QStringLiteral("export-note"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli export-note [options] ID FILE"), {}},
        {{QStringLiteral("export-note"), QStringLiteral("1")}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("export-note"), QStringLiteral("one"), file("x.rtf"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: one")},
        {{QStringLiteral("export-note"), QStringLiteral("1"), file("x.doc"), dbArg, db}, 2, {}, QStringLiteral("No writer for the file's extension")},
        {{QStringLiteral("export-note"), QStringLiteral("77"), file("x.rtf"), dbArg, db}, 1, {}, QStringLiteral("No note item with ID 77")},
        // a negative number is no option but a wrong ID
        {{QStringLiteral("export-note"), QStringLiteral("-1"), file("x.rtf"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: -1 (an ID is a positive number)")},
        {{QStringLiteral("report"), QStringLiteral("-12"), file("x.pdf"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: -12 (an ID is a positive number)")},
        {{QStringLiteral("report"), QStringLiteral("-x"), file("x.pdf"), dbArg, db}, 2, {}, QStringLiteral("Unknown option 'x'")},
        // import-note
        {{QStringLiteral("import-note"), file("n.txt"), dbArg, db}, 0, QStringLiteral("1"), {}},
        {{QStringLiteral("import-note"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("import-note"), file("n.txt"), QStringLiteral("--parent"), QStringLiteral("x"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: x")},
        {{QStringLiteral("import-note"), file("n.txt"), QStringLiteral("--parent"), QStringLiteral("77"), dbArg, db}, 1, {}, QStringLiteral("No item with ID 77")},
        {{QStringLiteral("import-note"), file("none.txt"), dbArg, db}, 1, {}, QStringLiteral("none.txt")},
        // search
        {{QStringLiteral("search"), QStringLiteral("line"), dbArg, db}, 0, QStringLiteral("n\tNotes\tMemo\t0\n"), {}},
        {{QStringLiteral("search"), QStringLiteral("absent"), dbArg, db}, 0, {}, {}},
        {{QStringLiteral("search"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("search"), QString(), dbArg, db}, 2, {}, QStringLiteral("the text to find is empty")},
        {{QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("b"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument: b")},
        {{QStringLiteral("search"), QStringLiteral("a"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // import-favorites, export-favorites
        {{QStringLiteral("export-favorites"), file("fav"), dbArg, db}, 0, QStringLiteral("0 bookmarks exported"), {}},
        {{QStringLiteral("import-favorites"), file("fav"), dbArg, db}, 0, QStringLiteral("0 bookmarks imported"), {}},
        {{QStringLiteral("import-favorites"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli import-favorites [options] DIR"), {}},
        {{QStringLiteral("import-favorites"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("export-favorites"), file("a"), file("b"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("import-favorites"), file("none"), dbArg, db}, 1, {}, QStringLiteral("does not exist")},
        {{QStringLiteral("import-favorites"), file("n.txt"), dbArg, db}, 1, {}, QStringLiteral("no folder")},
        {{QStringLiteral("export-favorites"), file("n.txt"), dbArg, db}, 1, {}, QStringLiteral("no folder")},
        {{QStringLiteral("export-favorites"), file("fav"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // import-vcard, export-vcard
        {{QStringLiteral("import-vcard"), file("v.vcf"), dbArg, db}, 0, QStringLiteral("1 contacts imported, 1 fields without a place\n"), {}},
        {{QStringLiteral("export-vcard"), file("out.vcf"), dbArg, db}, 0, QStringLiteral("1 contacts exported\n"), {}},
        {{QStringLiteral("export-vcard"), file("out.vcf"), QStringLiteral("--version"), QStringLiteral("4.0"), dbArg, db}, 0, QStringLiteral("1 contacts exported"), {}},
        {{QStringLiteral("import-vcard"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli import-vcard [options] FILE"), {}},
        {{QStringLiteral("export-vcard"), QStringLiteral("--help")}, 0, QStringLiteral("--version <3.0|4.0>"), {}},
        {{QStringLiteral("import-vcard"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("export-vcard"), file("a"), file("b"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("export-vcard"), file("out.vcf"), QStringLiteral("--version"), QStringLiteral("2.1"), dbArg, db}, 2, {}, QStringLiteral("Not a vCard version we write (3.0 or 4.0): 2.1")},
        {{QStringLiteral("export-vcard"), file("out.vcf"), QStringLiteral("--id"), QStringLiteral("x"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: x")},
        {{QStringLiteral("import-vcard"), file("v.vcf"), QStringLiteral("--parent"), QStringLiteral("x"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: x")},
        {{QStringLiteral("import-vcard"), file("v.vcf"), QStringLiteral("--parent"), QStringLiteral("77"), dbArg, db}, 1, {}, QStringLiteral("no item with ID 77")},
        {{QStringLiteral("export-vcard"), file("out.vcf"), QStringLiteral("--id"), QStringLiteral("77"), dbArg, db}, 1, {}, QStringLiteral("no contact with ID 77")},
        {{QStringLiteral("import-vcard"), file("none.vcf"), dbArg, db}, 1, {}, QStringLiteral("none.vcf")},
        {{QStringLiteral("import-vcard"), file("n.txt"), dbArg, db}, 1, {}, QStringLiteral("holds no vCard")},
        {{QStringLiteral("export-vcard"), file("out.vcf"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // backup, restore (in this order: the restore reads the archive written before)
        {{QStringLiteral("backup"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli backup [options] ARCHIVE"), {}},
        {{QStringLiteral("backup"), file("b.zip"), dbArg, db}, 0, QStringLiteral("Backed up ") + db + QStringLiteral(" into ") + file("b.zip"), {}},
        {{QStringLiteral("backup"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("backup"), file("c.zip"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        {{QStringLiteral("backup"), db, dbArg, db}, 1, {}, QStringLiteral("nothing was written")},
        {{QStringLiteral("restore"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli restore [options] ARCHIVE"), {}},
        {{QStringLiteral("restore"), file("b.zip"), QStringLiteral("--to"), file("r.mdb")}, 0, QStringLiteral("Restored "), {}},
        {{QStringLiteral("restore"), file("b.zip"), QStringLiteral("--to"), file("r.mdb")}, 1, {}, QStringLiteral("already exists")},
        {{QStringLiteral("restore"), file("n.txt"), QStringLiteral("--to"), file("r2.mdb")}, 1, {}, QStringLiteral("it is not a zip archive")},
        {{QStringLiteral("restore")}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("restore"), file("b.zip"), QStringLiteral("--to")}, 2, {}, QStringLiteral("Missing value after '--to'")},
        // import-ics, export-ics
        {{QStringLiteral("export-ics"), file("x.ics"), dbArg, db}, 0, QStringLiteral("0 plans exported"), {}},
        {{QStringLiteral("import-ics"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli import-ics [options] FILE"), {}},
        {{QStringLiteral("export-ics"), QStringLiteral("--help")}, 0, QStringLiteral("--from <YYYY-MM-DD>"), {}},
        {{QStringLiteral("import-ics"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("export-ics"), file("a"), file("b"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("export-ics"), file("x.ics"), QStringLiteral("--from"), QStringLiteral("2026-13-01"), dbArg, db}, 2, {},
         QStringLiteral("Not a day (YYYY-MM-DD): 2026-13-01")},
        {{QStringLiteral("export-ics"), file("x.ics"), QStringLiteral("--from"), QStringLiteral("2026-03-02"), QStringLiteral("--to"),
          QStringLiteral("2026-03-01"), dbArg, db}, 2, {}, QStringLiteral("--to is before --from")},
        {{QStringLiteral("import-ics"), file("missing.ics"), dbArg, db}, 1, {}, QStringLiteral("missing.ics")},
        {{QStringLiteral("import-ics"), file("n.txt"), dbArg, db}, 1, {}, QStringLiteral("no iCalendar data")},
        {{QStringLiteral("export-ics"), db, dbArg, db}, 1, {}, QStringLiteral("database")},
        {{QStringLiteral("export-ics"), file("x.ics"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // import-csv
        {{QStringLiteral("import-csv"), file("good.csv"), dbArg, db}, 0, QStringLiteral("1 items imported"), {}},
        {{QStringLiteral("import-csv"), file("n.txt"), QStringLiteral("--map"), QStringLiteral("a line=Notes"), dbArg, db}, 0, QStringLiteral("0 items imported"), {}},
        {{QStringLiteral("import-csv"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli import-csv [options] FILE"), {}},
        {{QStringLiteral("import-csv"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("import-csv"), file("good.csv"), QStringLiteral("--separator"), QStringLiteral("|"), dbArg, db}, 2, {}, QStringLiteral("The separator is one of")},
        {{QStringLiteral("import-csv"), file("good.csv"), QStringLiteral("--map"), QStringLiteral("First Name=Shoe Size"), dbArg, db}, 2, {}, QStringLiteral("No contact field is called \"Shoe Size\"")},
        {{QStringLiteral("import-csv"), file("good.csv"), QStringLiteral("--parent"), QStringLiteral("77"), dbArg, db}, 1, {}, QStringLiteral("No item with ID 77")},
        {{QStringLiteral("import-csv"), file("none.csv"), dbArg, db}, 1, {}, QStringLiteral("none.csv")},
        {{QStringLiteral("import-csv"), file("bad.csv"), dbArg, db}, 1, {}, QStringLiteral("\"soon\" is not a date for \"Birthday\". 1 items imported before the stop.")},
        {{QStringLiteral("import-csv"), file("good.csv"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // import-treepad, import-keynote
        {{QStringLiteral("import-treepad"), file("t.hjt"), dbArg, db}, 0, QStringLiteral("1 items imported"), {}},
        {{QStringLiteral("import-keynote"), file("k.knt"), dbArg, db}, 0, QStringLiteral("1 items imported"), {}},
        {{QStringLiteral("import-keynote"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli import-keynote [options] FILE"), {}},
        {{QStringLiteral("import-treepad"), dbArg, db}, 2, {}, QStringLiteral("missing arguments")},
        {{QStringLiteral("import-treepad"), file("t.hjt"), file("t.hjt"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("import-treepad"), file("t.hjt"), QStringLiteral("--parent"), QStringLiteral("x"), dbArg, db}, 2, {}, QStringLiteral("Not an item ID: x")},
        {{QStringLiteral("import-keynote"), file("k.knt"), QStringLiteral("--parent"), QStringLiteral("77"), dbArg, db}, 1, {}, QStringLiteral("No item with ID 77")},
        {{QStringLiteral("import-treepad"), file("none.hjt"), dbArg, db}, 1, {}, QStringLiteral("none.hjt")},
        {{QStringLiteral("import-keynote"), file("t.hjt"), dbArg, db}, 1, {}, QStringLiteral("Bad format!")},
        {{QStringLiteral("import-treepad"), file("t.hjt"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
        // compact
        {{QStringLiteral("compact"), dbArg, db}, 0, QStringLiteral("Database was compressed: "), {}},
        {{QStringLiteral("compact"), QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad-cli compact [options]"), {}},
        {{QStringLiteral("compact"), file("a"), dbArg, db}, 2, {}, QStringLiteral("unexpected argument")},
        {{QStringLiteral("compact"), dbArg, missing}, 1, {}, QStringLiteral("Cannot connect to")},
    };
    // Each command is a process of its own, started only after the one before was judged, so a
    // later row sees whatever the earlier ones stored.
    for (const Case &c : cases)
        check(c, runCli(c.args), QStringLiteral("korvelpad-cli"));
}

// The same conventions for the window program, which has no commands but options and at most one
// database. All its rows are answered without opening a window: help and version end with status
// 0, wrong usage with 2. The fixture's database is not used here, since none of the rows gets as
// far as opening a file.
TEST_F(UsageCli, TheProgramAnswersHelpVersionAndWrongUsage)
{
    // Starts korvelpad and returns its result in the form that check takes. Statuses of 0 and
    // above come from the program itself; -1 stands for a run that did not end by itself, and as
    // no row expects -1 it fails the test.
    const auto run = [](const QStringList &args) {
        QProcess p;
        p.setProgram(binary(QStringLiteral("korvelpad")));
        p.setArguments(args);
        // Begins with the test's own environment, because setProcessEnvironment replaces all of
        // it: with the one variable alone the program would lose the rest, such as its search
        // paths and home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program start on a machine without a display, where the usual platform plugin
        // would end it before it looked at its arguments.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start();
        // A program that takes its arguments for good ones would open its window and run on, so
        // the wait is limited to 60 seconds. The same branch is taken when the program could not
        // be started at all, since waitForFinished then returns false too.
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the end of the killed process before the QProcess is destroyed, which
            // would otherwise happen while it is still running.
            p.waitForFinished();
            return CliResult{-1, {}, QStringLiteral("did not finish")};
        }
        // Qt's own start-up notes (such as XDG_RUNTIME_DIR) are not ours to judge.
        QStringList err = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'));
        // Drops whole lines that begin with this prefix and keeps the others. Left in, such a note
        // would fail every row that wants an empty standard error, and would stand before the
        // program's name in the rows that want a message.
        err.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("QStandardPaths:")); });
        // The exit code has a meaning only after a normal exit, so a crash is turned into -1 and
        // cannot pass for status 0 or 2. Standard error is trimmed after the joining, so the line
        // break that ends a message, or is left over from the removed lines, does not count as
        // output.
        return CliResult{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                         QString::fromUtf8(p.readAllStandardOutput()), err.join(QLatin1Char('\n')).trimmed()};
    };
    // The row with -platform mixes an option of Qt with one of the program: Qt's option and its
    // value must be accepted, and -v after them still answered. With two databases the message
    // names b.mdb, the one too many, and not a.mdb. The unknown option is named without its
    // dashes, as in the other program's messages.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("usage: korvelpad [options] [DATABASE]"), {}},
        {{QStringLiteral("-h")}, 0, QStringLiteral("--version"), {}},
        {{QStringLiteral("--version")}, 0, QStringLiteral("korvelpad 2."), {}},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-v")}, 0, QStringLiteral("korvelpad 2."), {}},
        {{QStringLiteral("--frobnicate")}, 2, {}, QStringLiteral("Unknown option 'frobnicate'")},
        {{QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}, 2, {}, QStringLiteral("only one database can be opened: b.mdb")},
    };
    // Here the messages must begin with "korvelpad: ". A message that began with the other
    // program's name would not match, as that has "-cli" before the colon.
    for (const Case &c : cases)
        check(c, run(c.args), QStringLiteral("korvelpad"));
}

} // namespace
