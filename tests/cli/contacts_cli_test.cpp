// korvelpad-cli's contact commands on a real database file: `report` writes the contact's page
// as a PDF (read back with poppler's pdftotext), `birthdays` lists the due contacts.
#include "../contacts/contactfixture.h"
#include "core/paths.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// The text of a PDF file as pdftotext gives it (with -bbox, its words with their boxes).
QString pdfText(const QString &pdf, bool boxes = false)
{
    QProcess p;
    QStringList args;
    if (boxes)
        args << QStringLiteral("-bbox");
    // The dash as output name sends the text to standard output, so no file has to be cleaned up.
    args << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    // Also taken when pdftotext cannot be started. The failure comes back as text, so the caller's
    // search for a word fails and can print the reason.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The box of the first word of that text on the page, in millimetres from the page's corner.
QRectF wordBox(const QString &bboxHtml, const QString &word)
{
    // The four captures are left, top, right and bottom. The word is escaped and must fill the
    // whole element, so "Lee" does not match inside a longer word.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                               "yMax=\"([\\d.]+)\">%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(bboxHtml);
    // An empty rectangle is not valid, which the caller checks before it compares positions.
    if (!m.hasMatch())
        return {};
    // PDF measures in points, 72 to the inch: 595.3 points come to 210 mm, the width of A4.
    const double mmPerPoint = 25.4 / 72.0;
    const double x0 = m.captured(1).toDouble() * mmPerPoint, y0 = m.captured(2).toDouble() * mmPerPoint;
    return {x0, y0, m.captured(3).toDouble() * mmPerPoint - x0, m.captured(4).toDouble() * mmPerPoint - y0};
}

// Gives every test a fresh database with contacts for both commands. Ann, Bob, Cid and Dee are
// added in that order, which the birthday list must keep. Eve's item carries a password, and a
// folder stands beside them; these two are there for report to refuse. The IDs are kept because
// report is called with the ID of a tree item.
class ContactsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Contacts.mdb"));
        TDM().CreateDatabase(db);
        // addContactRow returns the contact record's ID, the value used as LinkID further down;
        // the item's ID comes through the last argument. The report command needs the item's, so
        // the lambda returns that one.
        auto contact = [&](const QVariantMap &columns, const QString &title) {
            qint64 item = 0;
            addContactRow(db, columns, title, &item);
            return item;
        };
        ann = contact({{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                       {QStringLiteral("LastName"), QStringLiteral("Lee")},
                       {QStringLiteral("PersonalCity"), QStringLiteral("Springfield")},
                       {QStringLiteral("Company"), QStringLiteral("Acme")},
                       {QStringLiteral("BirthdayFlag"), 1},
                       {QStringLiteral("Birthday"), oleDay(QDate(1990, 1, 1))},
                       {QStringLiteral("PhotoType"), 2},
                       {QStringLiteral("Photo"), pictureBytes(QSize(400, 250), "JPEG")}},
                      QStringLiteral("Lee Ann"));
        // Two days after 31 December, so Bob is listed on that day only when the reminder reaches
        // two days ahead.
        contact({{QStringLiteral("FirstName"), QStringLiteral("Bob")},
                 {QStringLiteral("BirthdayFlag"), 1},
                 {QStringLiteral("Birthday"), oleDay(QDate(1985, 1, 2))}},
                QStringLiteral("Bob"));
        // His day matches 31 December exactly, but BirthdayFlag is 0, so he must be missing from
        // every list.
        contact({{QStringLiteral("FirstName"), QStringLiteral("Cid")},
                 {QStringLiteral("LastName"), QStringLiteral("Off")},
                 {QStringLiteral("BirthdayFlag"), 0},
                 {QStringLiteral("Birthday"), oleDay(QDate(1985, 12, 31))}},
                QStringLiteral("Cid"));
        // The photo begins with the letters of a bitmap file but holds no picture, so it passes
        // for one until it is decoded.
        damaged = contact({{QStringLiteral("LastName"), QStringLiteral("Dee")},
                           {QStringLiteral("BirthdayFlag"), 1},
                           {QStringLiteral("Birthday"), oleDay(QDate(1970, 12, 31))},
                           {QStringLiteral("PhotoType"), 1},
                           {QStringLiteral("Photo"), QByteArray("BM damaged")}},
                          QStringLiteral("Dee"));
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        // 32770 is 32768, the folder bit, plus 2, the contact mode. A check of the low bits alone
        // would take this folder for a contact.
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) values (0, 32770, 0, 9, 'Friends', 0)"));
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID, [Password]) "
                                 "values (0, 2, 0, 10, 'Secret', ?, 'x')"),
                  {addContactRow(db, {{QStringLiteral("FirstName"), QStringLiteral("Eve")}})});
        engine::Query q(c);
        // The inserts leave the IDs to the database, so they are read back here. Flags 9 and 10
        // serve as the sort key that puts Friends first.
        q.setSql(QStringLiteral("select ID, Mode from Items where Title in ('Friends', 'Secret') order by Flags"));
        q.open();
        folder = q.integer(0);
        q.next();
        secret = q.integer(0);
        q.close();
        c.close();
    }
    // Beside the database is only the database: files written go elsewhere.
    QString out(const char *name) const
    {
        // Succeeds when the folder is already there, so out() can be called any number of times.
        // It also means the folder exists before a command gets the path.
        QDir().mkpath(home.filePath(QStringLiteral("out")));
        return home.filePath(QStringLiteral("out/") + QString::fromLatin1(name));
    }
    CliResult report(qint64 id, const QString &pdf) const
    {
        return runCli({QStringLiteral("report"), QString::number(id), pdf, QStringLiteral("--db"), db});
    }
    // Opening for writing empties the file, so nothing of earlier settings remains. The file is
    // closed on return, before a command can read it. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void writeSettings(const QByteArray &text) const
    {
        QDir().mkpath(paths::userFolder());
        QFile ini(paths::settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }

    // Declared before the other members because the paths they hold lie inside this folder.
    TempHome home;
    QString db;
    qint64 ann = 0, damaged = 0, folder = 0, secret = 0;
};

TEST_F(ContactsCli, ReportWritesTheContactsPageAsAPdf)
{
    // Compared again after the run: making a report must leave the database file as it was.
    const FileState before = fileState(db);
    const CliResult r = report(ann, out("ann.pdf"));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(fileState(db), before);

    const QString text = pdfText(out("ann.pdf"));
    for (const char *expected : {"Lee Ann", "General", "Personal", "Business", "First Name:", "Ann", "Lee",
                                 "Springfield", "Company", "Acme", "Birthday:"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in\n" << text.toStdString();
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page";

    // The words stand where the page puts them: inside 10 mm margins, under the 13.2 mm title band.
    const QString boxes = pdfText(out("ann.pdf"), true);
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">")).match(boxes);
    ASSERT_TRUE(page.hasMatch());
    EXPECT_NEAR(page.captured(1).toDouble(), 595.3, 1.0) << "A4 portrait, in points";
    EXPECT_NEAR(page.captured(2).toDouble(), 841.9, 1.0);
    // The first "Lee" on the page is the one in the title "Lee Ann"; the last name's own field
    // comes further down.
    const QRectF title = wordBox(boxes, QStringLiteral("Lee"));
    const QRectF city = wordBox(boxes, QStringLiteral("Springfield"));
    const QRectF label = wordBox(boxes, QStringLiteral("City:"));
    ASSERT_TRUE(title.isValid() && city.isValid() && label.isValid()) << boxes.toStdString();
    const double near = 0.5; // poppler's boxes use the embedded font's own ascent
    EXPECT_NEAR(title.left(), 10.0, near);
    EXPECT_NEAR(title.top(), 10.0, near);
    EXPECT_NEAR(label.left(), 10.0, near);
    // Margin, title band and the line's place below it add up to 65.5 mm. The city has the same
    // top and starts 23.8 mm to the right of its label, at 33.8 mm.
    EXPECT_NEAR(label.top(), 10.0 + 13.2 + 42.3, near);
    EXPECT_NEAR(city.left(), 10.0 + 23.8, near);
    EXPECT_NEAR(city.top(), 10.0 + 13.2 + 42.3, near);
}

TEST_F(ContactsCli, ReportRefusesWhatIsNotAContactAndWritesNothing)
{
    // Status 1 means that the command was understood but could not be carried out, 2 that the
    // command line itself is wrong. A script can tell the two apart, so a new row needs the right
    // one as well as its message.
    const struct {
        QStringList args;
        int status;
        const char *message;
    } cases[] = {
        {{QStringLiteral("report"), QStringLiteral("999"), out("x.pdf"), QStringLiteral("--db"), db}, 1, "No item with ID 999"},
        {{QStringLiteral("report"), QString::number(folder), out("x.pdf"), QStringLiteral("--db"), db}, 1, "is not a contact"},
        {{QStringLiteral("report"), QString::number(secret), out("x.pdf"), QStringLiteral("--db"), db}, 1, "password"},
        {{QStringLiteral("report"), QStringLiteral("abc"), out("x.pdf"), QStringLiteral("--db"), db}, 2, "Not an item ID"},
        {{QStringLiteral("report"), QString::number(ann)}, 2, "usage"},
        {{QStringLiteral("report"), QString::number(ann), out("x.pdf"), QStringLiteral("--db")}, 2, "Missing value after '--db'"},
        {{QStringLiteral("report"), QString::number(ann), home.filePath(QStringLiteral("no/such/dir/x.pdf")),
          QStringLiteral("--db"), db}, 1, "Cannot write"},
    };
    const FileState before = fileState(db);
    for (const auto &c : cases) {
        const CliResult r = runCli(c.args);
        const std::string command = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.status, c.status) << command;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << command << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << command;
    }
    // The rows with a path in the out folder share this name, so one look after the loop covers
    // them all. The folder exists, so a file could have been written there.
    EXPECT_FALSE(QFile::exists(out("x.pdf")));
    EXPECT_EQ(fileState(db), before);
}

TEST_F(ContactsCli, AReportWithADamagedPhotoPrintsWithoutItAndSaysWhy)
{
    const CliResult r = report(damaged, out("dee.pdf"));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The lost photo is only a warning: the status stays 0 and the page is written, but standard
    // error names the photo.
    EXPECT_TRUE(r.err.contains(QLatin1String("photo"))) << r.err.toStdString();
    EXPECT_TRUE(pdfText(out("dee.pdf")).contains(QLatin1String("Dee")));
}

TEST_F(ContactsCli, BirthdaysListsTheDueContactsInTableOrder)
{
    const FileState before = fileState(db);
    struct Case {
        QByteArray settings;
        const char *at;
        const char *out;
    };
    // Counted from 31 December 2026, Dee is due in 0 days, Ann in 1 and Bob in 2. The default
    // lists all three, RemindBirthday=1 drops Bob, and 0 keeps only the birthday of the day
    // itself. Ann comes before Dee although Dee is due sooner, because the order is the table's
    // and not the date's. Names print first name first, unlike the item's title "Lee Ann".
    const Case cases[] = {
        {"", "2026-12-31", "Ann Lee\nBob\nDee\n"}, // by default 2 days ahead, across the year's turn
        {"[Options]\nRemindBirthday=1\n", "2026-12-31", "Ann Lee\nDee\n"},
        {"[Options]\nRemindBirthday=0\n", "2026-12-31", "Dee\n"},
        {"[Options]\nRemindBirthday=0\n", "2027-01-01", "Ann Lee\n"},
        {"[Options]\nRemindBirthday=0\n", "2027-06-01", ""},
    };
    for (const Case &c : cases) {
        // Written for the empty text too, so the first case really runs on the defaults.
        writeSettings(c.settings);
        const CliResult r = runCli({QStringLiteral("birthdays"), QStringLiteral("--at"), QLatin1String(c.at),
                                    QStringLiteral("--db"), db});
        ASSERT_EQ(r.status, 0) << c.at << r.err.toStdString();
        EXPECT_EQ(r.out, QLatin1String(c.out)) << c.at << " " << c.settings.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    EXPECT_EQ(fileState(db), before);

    // A date in another notation, a missing value and a surplus word are all errors of the command
    // line, hence status 2.
    for (const QStringList &wrong : {QStringList{QStringLiteral("birthdays"), QStringLiteral("--at"), QStringLiteral("31.12.2026")},
                                     QStringList{QStringLiteral("birthdays"), QStringLiteral("--at")},
                                     QStringList{QStringLiteral("birthdays"), QStringLiteral("extra")}}) {
        const CliResult r = runCli(wrong);
        EXPECT_EQ(r.status, 2) << wrong.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace

namespace {

// A report is never written over a database (any spelling or link to it) or its companions;
// where it may be written, it replaces an old file whole.
TEST_F(ContactsCli, AReportIsNeverWrittenOverADatabaseOrItsCompanions)
{
    // Not the database named by --db, so the command has to refuse a database that it is not
    // itself reading from.
    const QString other = home.filePath(QStringLiteral("Other.mdb"));
    TDM().CreateDatabase(other);
    {
        // Only this companion exists, as an empty file. The journal and -wal names are refused
        // although no such file was made here.
        QFile lock(db + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    // The link ends in .pdf but leads to the database, so the name alone cannot decide whether a
    // target is allowed.
    const QString link = out("link.pdf");
    ASSERT_TRUE(QFile::link(db, link));
    // Gives out/../Contacts.mdb, the same file by a detour; comparing the paths as text would miss
    // it.
    const QString spelled = out("../") + QFileInfo(db).fileName();
    const QStringList targets = {db, spelled, link, other, db + QStringLiteral(".lock"), db + QStringLiteral("-journal"),
                                 other + QStringLiteral("-wal")};
    const FileState before = fileState(db);
    const FileState otherBefore = fileState(other);
    for (const QString &target : targets) {
        const CliResult r = report(ann, target);
        EXPECT_EQ(r.status, 1) << target.toStdString();
        // The message must say that nothing was written, and the file states after the loop
        // confirm it for both databases.
        EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was written"))) << target.toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_EQ(fileState(db), before);
    EXPECT_EQ(fileState(other), otherBefore);
    // Still empty as it was made, so no part of a report went into it.
    EXPECT_EQ(QFileInfo(db + QStringLiteral(".lock")).size(), 0);

    const QString pdf = out("ann.pdf");
    {
        // Leaves a file that is no PDF under the target's name. pdftotext can find Ann in it
        // afterwards only if the report took its place.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const CliResult r = report(ann, pdf);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Ann")));
}

} // namespace
