/*
 * Opening a database of the older layout has to turn its reminders into plans, add the new columns
 * and first set a safety copy beside the file, and these tests pin that down. Two plain tests call
 * the copy-name search and the time conversion directly. The others build an older file in a
 * temporary home, open it through a session, and then read the file and its copy back over
 * separate connections. Prompts and clock are replaced, so messages can be inspected and "today"
 * is fixed. The failure tests take a snapshot before opening and expect the same state afterwards.
 */
#include "core/clock.h"
#include "core/interfacetexts.h"
#include "core/oledate.h"
#include "core/prompts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "storage/session.h"
#include "storage/upgrade.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// An OLE date counts days from 30 December 1899, with the time of day as the fraction. ole(1899,
// 12, 31, 8) is therefore 1 + 8/24, about 1.3333, and days before the start are negative.
double ole(int y, int m, int d, int h = 0, int min = 0)
{
    return oledate::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
}
// A time without a day is the bare fraction: 14:30 gives 870 / 1440, about 0.6042.
double oleTime(int h, int min) { return (h * 60 + min) / 1440.0; }

// One old reminder as a file of the older layout holds it.
struct OldReminder {
    // In the four date and time fields 0 means "not set"; olderFile stores it as null. The memo is
    // raw bytes, so a test can put in text that is not valid UTF-8.
    qint64 id;
    double startDate, startTime, finishDate, finishTime;
    QByteArray memo;
};

// The order of the fields matters: they are built from top to bottom and destroyed in reverse.
// Prompts and clock must exist before they are installed, and the session, which is given dm and
// texts, comes last so that it goes first.
class UpgradeTest : public ::testing::Test {
protected:
    // The expected notes start with the day in German short form, such as 10.05.80. Under another
    // default locale that prefix could come out differently.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override
    {
        // This runs even when an ASSERT has ended the test early, so the database is closed before
        // the locale changes back and the fields are destroyed. Several tests have closed it
        // already, so closing twice has to be allowed.
        session.CloseDatabase();
        // The default locale belongs to the whole process and would otherwise carry over into
        // later tests.
        QLocale::setDefault(QLocale::c());
    }

    // A file of the older layout with one item and these reminders (owner: the id plus 100).
    QString olderFile(const QString &name, const QVector<OldReminder> &reminders)
    {
        // The two parts are joined without a separator, so the folder has to end with one.
        const QString path = home.userFolder() + name;
        createOlderLayoutFile(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // The item and the contact give later checks something to find: the title shows that a
        // copy is a readable database, and Ann's row must survive the added columns.
        c.execute(QStringLiteral("insert into Items (Title, OwnerID, Mode) values ('Reminders', 0, 0)"));
        c.execute(QStringLiteral("insert into Contacts (FirstName, OwnerID) values ('Ann', 1)"));
        for (const OldReminder &r : reminders) {
            // An invalid QVariant stands for null, so a time given as 0 reaches the conversion
            // from an empty column and not from a stored midnight.
            const auto dateOrNull = [](double v) { return v == 0 ? QVariant() : QVariant(v); };
            // On is an SQL keyword and needs its brackets. The owner is the id plus 100, so
            // reminder 3 belongs to 103 and a plan that mixed up the two numbers would show.
            c.execute(QStringLiteral("insert into Alarms ([ID], [On], [StartDate], [StartTime], [FinishDate], "
                                     "[FinishTime], [Interval], [Memo], [OwnerID]) values (?, 1, ?, ?, ?, ?, 5, ?, ?)"),
                      {r.id, dateOrNull(r.startDate), dateOrNull(r.startTime), dateOrNull(r.finishDate),
                       dateOrNull(r.finishTime), r.memo, r.id + 100});
        }
        return path;
    }
    // Gives each row as one line of text with its values joined by "|", so whole tables can be
    // compared as lists. A null reads as "null", the same as that word stored as text. The
    // connection is read-only, so looking at a file does not alter it.
    static QStringList rows(const QString &path, const char *sql)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open(engine::Access::ReadOnly);
        engine::Query q(c);
        q.setSql(QString::fromLatin1(sql));
        QStringList lines;
        // The end is tested before the first row is read, so a query without results gives an
        // empty list.
        for (q.open(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                values << (v.isNull() ? QStringLiteral("null") : v.toString());
            }
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    // What a file of the older layout holds, as text: its tables and every old row.
    static QStringList content(const QString &path)
    {
        // The sql column of sqlite_master holds the text that created each table, so an added
        // column makes a difference even where no row changed. The fixed sort order keeps two
        // listings comparable.
        return rows(path, "SELECT type, name, sql FROM sqlite_master ORDER BY name")
            + rows(path, "SELECT * FROM Items ORDER BY ID") + rows(path, "SELECT * FROM Contacts ORDER BY ID")
            + rows(path, "SELECT * FROM Alarms ORDER BY ID");
    }
    static QByteArray bytesOf(const QString &path)
    {
        // A file that cannot be opened gives the same empty array as an empty file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    // The day decides where reminders without a date land. The time, 11:40, appears in no expected
    // plan, so a conversion that took over the current time would fail.
    FixedClock clock{QDateTime(QDate(2026, 12, 18), QTime(11, 40))};
    ScopedInstall<Clock> installedClock{&clock};
    TDM dm;
    InterfaceTexts texts;
    DatabaseSession session{dm, texts};
};

// The search tries .bak, then .bak2, .bak3 and so on; there is no .bak1. It stops at the first
// gap: with .bak and .bak3 present the answer is .bak2, not .bak4.
TEST(SafetyCopyName, IsTheFirstBakNameNothingHas)
{
    struct Case {
        const char *name;
        QStringList files, folders, links; // already beside the database
        QString expected;
    };
    const Case cases[] = {
        {"nothing there", {}, {}, {}, QStringLiteral("home.mdb.bak")},
        {"a copy there", {"home.mdb.bak"}, {}, {}, QStringLiteral("home.mdb.bak2")},
        {"two copies there", {"home.mdb.bak", "home.mdb.bak2"}, {}, {}, QStringLiteral("home.mdb.bak3")},
        {"a gap is used", {"home.mdb.bak", "home.mdb.bak3"}, {}, {}, QStringLiteral("home.mdb.bak2")},
        {"a folder takes the name", {}, {"home.mdb.bak"}, {}, QStringLiteral("home.mdb.bak2")},
        {"a link leading nowhere takes it", {}, {}, {"home.mdb.bak"}, QStringLiteral("home.mdb.bak2")},
        {"other names do not count", {"home.mdb.bak1", "home.mdb.BAK", "home.bak"}, {}, {},
         QStringLiteral("home.mdb.bak")},
    };
    for (const Case &c : cases) {
        // Each case gets its own folder, so names left by one case cannot count in the next.
        QTemporaryDir dir;
        for (const QString &f : c.files) {
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (const QString &f : c.folders)
            ASSERT_TRUE(QDir(dir.path()).mkdir(f));
        // The target is not created, so the link dangles. A check that follows links, such as
        // QFileInfo::exists, reports such a name as missing although it is taken.
        for (const QString &f : c.links)
            ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(f)));
        EXPECT_EQ(safetyCopyName(dir.filePath(QStringLiteral("home.mdb"))), dir.filePath(c.expected)) << c.name;
    }
}

// The dates choose the case: a start date alone gives a yearly plan, no start date gives one for
// today, and both dates give a plan without times. Today is passed in, so no clock is needed here.
TEST(ReminderTimes, FollowTheThreeCases)
{
    const QDate today(2026, 12, 18);
    using K = ConvertedTimes;
    struct Case {
        const char *name;
        // The values stand in the order start date, start time, finish date, finish time.
        OldReminderTimes old;
        K::Kind kind;
        double start, end;
    };
    // A yearly plan runs from 08:00 to 10:00 whatever the old times were. Without a date the start
    // time decides: 0 gives 08:00 to 10:00 even with a finish of 17:00, while 09:15 is kept and
    // ends at 20:00 if no finish is set. Very old dates keep day and month and move to 2000, a
    // leap year, so 29 February still exists there.
    const Case cases[] = {
        {"a date, 14:30 to 15:00: yearly, 08:00 to 10:00", {ole(1980, 5, 10), oleTime(14, 30), 0, oleTime(15, 0)},
         K::Yearly, ole(1980, 5, 10, 8), ole(1980, 5, 10, 10)},
        {"a date before 1899: moved to 2000", {ole(1850, 3, 1), 0, 0, 0}, K::Yearly, ole(2000, 3, 1, 8),
         ole(2000, 3, 1, 10)},
        {"29 February 1896 stays 29 February", {ole(1896, 2, 29), 0, 0, 0}, K::Yearly, ole(2000, 2, 29, 8),
         ole(2000, 2, 29, 10)},
        {"31 December 1899 is not moved", {ole(1899, 12, 31), 0, 0, 0}, K::Yearly, ole(1899, 12, 31, 8),
         ole(1899, 12, 31, 10)},
        {"no date, start 0, finish 17:00: 08:00 to 10:00", {0, 0, 0, oleTime(17, 0)}, K::Today,
         ole(2026, 12, 18, 8), ole(2026, 12, 18, 10)},
        {"no date, 09:15, finish 0: until 20:00", {0, oleTime(9, 15), 0, 0}, K::Today,
         ole(2026, 12, 18, 9, 15), ole(2026, 12, 18, 20)},
        {"no date, both times 0: 08:00 to 10:00", {0, 0, 0, 0}, K::Today, ole(2026, 12, 18, 8),
         ole(2026, 12, 18, 10)},
        {"no date, 07:00 to 07:30 kept", {0, oleTime(7, 0), 0, oleTime(7, 30)}, K::Today,
         ole(2026, 12, 18, 7), ole(2026, 12, 18, 7, 30)},
        {"a finish date alone counts as no date", {0, oleTime(9, 0), ole(2001, 1, 2), oleTime(9, 30)}, K::Today,
         ole(2026, 12, 18, 9), ole(2026, 12, 18, 9, 30)},
        {"both dates: nothing but the key", {ole(2001, 1, 1), oleTime(9, 0), ole(2001, 1, 2), oleTime(10, 0)},
         K::KeyOnly, 0, 0},
    };
    for (const Case &c : cases) {
        const ConvertedTimes got = convertReminderTimes(c.old, today);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        // The tolerance is in days: 1e-9 is less than a tenth of a millisecond. It absorbs
        // rounding, while an error of one minute, about 0.0007, still fails.
        EXPECT_NEAR(got.start, c.start, 1e-9) << c.name;
        EXPECT_NEAR(got.end, c.end, 1e-9) << c.name;
    }
}

// The seven reminders cover each kind of conversion. Their ids have gaps, so the expected plan IDs
// come out right only if they are carried over and not counted afresh.
TEST_F(UpgradeTest, OpeningConvertsEveryReminderAndAddsTheColumnsAfterACopy)
{
    const QByteArray cafe("Caf\xe9"); // Windows-1252, as the older program wrote
    const QString path = olderFile(QStringLiteral("home.mdb"),
                                   {{3, ole(1980, 5, 10), oleTime(14, 30), 0, oleTime(15, 0), "Dentist"},
                                    {5, ole(1850, 3, 1), 0, 0, 0, cafe},
                                    {6, ole(1896, 2, 29), 0, 0, 0, "Leap"},
                                    {9, 0, 0, 0, oleTime(17, 0), cafe},
                                    {10, 0, oleTime(9, 15), 0, 0, "Late"},
                                    {11, 0, 0, 0, 0, QByteArray()},
                                    {12, ole(2001, 1, 1), oleTime(9, 0), ole(2001, 1, 2), oleTime(10, 0), "Both"}});
    // Taken before opening, because opening rewrites the file; the copy is held against this list
    // later.
    const QStringList old = content(path);

    session.OpenDatabase(QStringLiteral("home.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());
    session.CloseDatabase();

    // The copy holds the file as it was.
    EXPECT_EQ(content(path + QStringLiteral(".bak")), old);
    // The version number is not part of what content() reads, so it is compared separately.
    EXPECT_EQ(rows(path + QStringLiteral(".bak"), "PRAGMA user_version"), QStringList({"0"}));

    // Six decimals match the printf('%.6f') in the query below, so both sides are rounded alike
    // before they are compared as text.
    const auto time = [](double v) { return QString::number(v, 'f', 6); };
    const QString notYearly = QStringLiteral("null");
    const QString yearly = QStringLiteral("RRULE:FREQ=YEARLY");
    const auto today = [&](int h, int m) { return time(ole(2026, 12, 18, h, m)); };
    // Notes are compared as hex because the encoding matters. In a dated note the é is converted
    // to UTF-8 and ends in C3A9; in an undated one the single byte E9 stays.
    const auto utf8 = [](const QString &s) { return QString::fromLatin1(s.toUtf8().toHex().toUpper()); };
    const QString none = QStringLiteral("null");
    // ID, OwnerID, StartTime, EndTime, MinTime, MaxTime, Recurrency, Notes (hex), Caption, Color,
    // Subject, Image, Resource.
    const QStringList expected = {
        QStringList{"3", "103", time(ole(1980, 5, 10, 8)), time(ole(1980, 5, 10, 10)), time(ole(1980, 5, 10, 8)),
                    time(ole(1980, 5, 10, 10)), yearly, utf8(QStringLiteral("10.05.80: Dentist")), "0", "0", none,
                    none, none}.join('|'),
        QStringList{"5", "105", time(ole(2000, 3, 1, 8)), time(ole(2000, 3, 1, 10)), time(ole(2000, 3, 1, 8)),
                    time(ole(2000, 3, 1, 10)), yearly, utf8(QStringLiteral("01.03.50: Caf\u00e9")), "0", "0", none,
                    none, none}.join('|'),
        QStringList{"6", "106", time(ole(2000, 2, 29, 8)), time(ole(2000, 2, 29, 10)), time(ole(2000, 2, 29, 8)),
                    time(ole(2000, 2, 29, 10)), yearly, utf8(QStringLiteral("29.02.96: Leap")), "0", "0", none,
                    none, none}.join('|'),
        // The memo of a reminder without a date is copied as it is, bytes and all.
        QStringList{"9", "109", today(8, 0), today(10, 0), today(8, 0), today(10, 0), notYearly,
                    QString::fromLatin1(cafe.toHex().toUpper()), "0", "0", none, none, none}.join('|'),
        QStringList{"10", "110", today(9, 15), today(20, 0), today(9, 15), today(20, 0), notYearly,
                    QString::fromLatin1(QByteArray("Late").toHex().toUpper()), "0", "0", none, none, none}.join('|'),
        QStringList{"11", "111", today(8, 0), today(10, 0), today(8, 0), today(10, 0), notYearly, "", "0", "0",
                    none, none, none}.join('|'),
        QStringList{"12", "112", none, none, none, none, none, "", "0", "0", none, none, none}.join('|'),
    };
    QStringList got;
    // SQLite's printf writes a null as 0.000000, which the replacement below turns back into
    // "null". The leading "|" limits the match to the start of a value, so a time such as
    // 10.000000 would not be hit. hex() gives an empty text for null as well as for an empty
    // value.
    for (const QString &row : rows(path, "SELECT ID, OwnerID, printf('%.6f', StartTime), printf('%.6f', EndTime), "
                                         "printf('%.6f', MinTime), printf('%.6f', MaxTime), Recurrency, hex(Notes), "
                                         "Caption, Color, Subject, Image, Resource FROM Plans ORDER BY ID"))
        got << QString(row).replace(QStringLiteral("|0.000000"), QStringLiteral("|null"));
    EXPECT_EQ(got, expected);

    // Keys: the 38-character registry form, upper case, each its own.
    const QStringList keys = rows(path, "SELECT [Key] FROM Plans ORDER BY ID");
    ASSERT_EQ(keys.size(), 7);
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    for (const QString &key : keys)
        EXPECT_TRUE(form.match(key).hasMatch()) << key.toStdString();
    // A set drops duplicates, so the size stays 7 only if no two keys are equal.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 7);

    // Contacts gained its columns in order, with the row kept; Items and Alarms are as they were.
    TDM look;
    // A separate data module reads the declared columns, because the query results in rows() carry
    // no types or widths.
    look.Connection.setConnectionString(connectionStringFor(path));
    look.Connection.open(engine::Access::ReadOnly);
    QStringList declared;
    // The width is added only where it is not 0, which gives "text(32)" but plain "yesno".
    for (const engine::ColumnInfo &c : look.Connection.columns(QStringLiteral("Contacts")))
        declared << c.name + QLatin1Char(' ') + engine::columnTypeName(c.type)
                + (c.width ? QStringLiteral("(%1)").arg(c.width) : QString());
    // Skips the first 39 columns, those of the older layout, so the list starts with the first
    // added one. The number has to change if the older Contacts table in the test support does.
    EXPECT_EQ(declared.mid(39).join(QStringLiteral(", ")),
              QStringLiteral("NamePrefix text(32), NameSuffix text(32), BirthdayFlag yesno, PersonalCity text(64), "
                             "PersonalState text(64), PersonalZIP text(32), PersonalCountry text(64), "
                             "BusinessCity text(64), BusinessState text(64), BusinessZIP text(32), "
                             "BusinessCountry text(64), Personal03 text(255), Personal04 text(255), "
                             "Personal03Type integer, Personal04Type integer, Business03 text(255), "
                             "Business04 text(255), Business03Type integer, Business04Type integer, "
                             "ContactType integer, Spouse text(128), Children text(128), Anniversary date"));
    QStringList planColumns;
    for (const engine::ColumnInfo &c : look.Connection.columns(QStringLiteral("Plans")))
        planColumns << c.name + QLatin1Char(' ') + engine::columnTypeName(c.type);
    EXPECT_EQ(planColumns.join(QStringLiteral(", ")),
              QStringLiteral("ID counter, OwnerID integer, Key text, StartTime date, EndTime date, Notes longbinary, "
                             "Subject text, Color integer, Image longbinary, Caption yesno, Recurrency text, "
                             "Resource longbinary, MinTime date, MaxTime date"));
    look.Connection.close();
    // The copy was shown above to equal the old file, so it can serve as the reference. The old
    // reminders stay in Alarms after they have been converted.
    EXPECT_EQ(rows(path, "SELECT * FROM Items ORDER BY ID"), rows(path + QStringLiteral(".bak"), "SELECT * FROM Items ORDER BY ID"));
    EXPECT_EQ(rows(path, "SELECT * FROM Alarms ORDER BY ID"), rows(path + QStringLiteral(".bak"), "SELECT * FROM Alarms ORDER BY ID"));
    EXPECT_EQ(rows(path, "SELECT ID, FirstName, OwnerID FROM Contacts"), QStringList({"1|Ann|1"}));
}

TEST_F(UpgradeTest, EveryStoredPlanReachesTheStoreHook)
{
    olderFile(QStringLiteral("home.mdb"), {{4, 0, 0, 0, 0, "a"}, {7, ole(1990, 1, 2), 0, 0, 0, "b"}});
    QList<qint64> stored;
    // The handler holds a reference to the local list, so plans may be stored only while this test
    // body runs.
    dm.planPosted.add([&](engine::Table &plans) { stored << plans.integer(QStringLiteral("ID")); });
    session.OpenDatabase(QStringLiteral("home.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    // One undated and one yearly plan, so both kinds pass through the hook, in the order of their
    // ids.
    EXPECT_EQ(stored, QList<qint64>({4, 7}));
}

TEST_F(UpgradeTest, AnUpgradedFileIsNotUpgradedOrCopiedAgain)
{
    const QString path = olderFile(QStringLiteral("home.mdb"), {{4, 0, 0, 0, 0, "a"}});
    session.OpenDatabase(QStringLiteral("home.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();
    // The key is included because a second conversion would be likely to show there, even if ID
    // and time came out the same.
    const QStringList after = rows(path, "SELECT ID, [Key], StartTime FROM Plans");
    ASSERT_EQ(after.size(), 1);
    // The listing is taken after the first opening, which makes the one expected copy.
    const QStringList folder = fileState(path).folder;

    session.OpenDatabase(QStringLiteral("home.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();
    EXPECT_EQ(rows(path, "SELECT ID, [Key], StartTime FROM Plans"), after);
    EXPECT_EQ(fileState(path).folder, folder) << "no second copy";
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak2")));
}

TEST_F(UpgradeTest, TheCopyTakesTheFirstFreeName)
{
    const QString path = olderFile(QStringLiteral("home.mdb"), {});
    // Both names are taken by files that are no databases. They must keep their content, and the
    // copy has to move on to .bak3.
    for (const char *taken : {"home.mdb.bak", "home.mdb.bak2"}) {
        QFile f(home.userFolder() + QLatin1String(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's");
    }
    // Here the session gets the full path, while the other tests pass the bare file name.
    session.OpenDatabase(path);
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(bytesOf(path + QStringLiteral(".bak")), QByteArray("someone's"));
    EXPECT_EQ(bytesOf(path + QStringLiteral(".bak2")), QByteArray("someone's"));
    EXPECT_EQ(rows(path + QStringLiteral(".bak3"), "SELECT Title FROM Items"), QStringList({"Reminders"}));
}

// A failure anywhere leaves the file byte for byte as it was, the copy beside it, a message
// naming the file, and nothing open.
TEST_F(UpgradeTest, AFailedConversionLeavesTheFileAndTheCopy)
{
    struct Case {
        const char *name;
        // May be empty, as may the SQL below; the loop checks both before using them.
        std::function<void()> arrange; // before opening
        const char *fileSql;           // run on the file first
        QString cause;
    };
    // Stays 0 until the second case adds its handler. The loop calls remove after every case, so
    // remove has to accept an id that is not attached.
    Hooks<engine::Table &>::Id hook = 0;
    // Makes the final commit fail. SQLite turns a commit into a rollback when the commit hook
    // returns anything but 0, and reports "constraint failed". The hook needs an open connection,
    // so it is set from within the upgrade and not before opening.
    struct FailingCommit : SessionStages {
        bool armed = false;
        void upgradeOlderLayout(TDM &dm) override
        {
            // The subscription lasts through all the cases, so the flag keeps this stage idle
            // until the third.
            if (armed)
                sqlite3_commit_hook(dm.Connection.handle(), [](void *) { return 1; }, nullptr);
        }
    } commit;
    const SessionSubscription subscription = session.subscribe(commit);
    // Each case fails after some work is done. NameSuffix is the second column to be added, so
    // NamePrefix must be undone; the store fails at plan 7, when plan 4 has already gone through;
    // the commit comes last.
    const Case cases[] = {
        {"an added column is there already", {}, "alter table Contacts add NameSuffix text(32)",
         QStringLiteral("duplicate column name: NameSuffix")},
        {"the second plan's store fails",
         [&] {
             hook = dm.planPosted.add([](engine::Table &plans) {
                 if (plans.integer(QStringLiteral("ID")) == 7)
                     throw engine::EngineError(QStringLiteral("disk full"));
             });
         },
         nullptr, QStringLiteral("disk full")},
        {"the commit fails", [&] { commit.armed = true; }, nullptr, QStringLiteral("constraint failed")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A name of its own for each case keeps the .bak name free: old1.mdb is copied to
        // old1.mdb.bak.
        const QString name = QStringLiteral("old%1.mdb").arg(++n);
        const QString path = olderFile(name, {{4, 0, 0, 0, 0, "a"}, {7, ole(1990, 1, 2), 0, 0, 0, "b"}});
        // The extra column goes in before the snapshots are taken, so it counts as part of the
        // file as it was. The block also ends this connection before the session opens the file.
        if (c.fileSql) {
            engine::Connection file;
            file.setConnectionString(connectionStringFor(path));
            file.open();
            file.execute(QString::fromLatin1(c.fileSql));
        }
        const QByteArray before = bytesOf(path);
        const QStringList old = content(path);
        if (c.arrange)
            c.arrange();
        // Messages pile up over the cases, and exactly one is expected for each.
        prompts.messages.clear();

        session.OpenDatabase(name);
        // Without this the third case would stop at plan 7 with "disk full" and not reach the
        // commit.
        dm.planPosted.remove(hook);
        commit.armed = false; // the hook went with the connection, which the failure closed

        EXPECT_FALSE(session.DatabaseOpen()) << c.name;
        EXPECT_EQ(bytesOf(path), before) << c.name;
        EXPECT_EQ(content(path + QStringLiteral(".bak")), old) << c.name;
        // Must be an ASSERT, as the next line reads the first message.
        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        const QString text = prompts.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot bring \"%1\" up to date: ").arg(path)))
            << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.cause)) << c.name << ": " << text.toStdString();
    }
}

TEST_F(UpgradeTest, AFailedCopyStopsTheUpgradeBeforeAnythingIsWritten)
{
    const QString path = olderFile(QStringLiteral("home.mdb"), {{4, 0, 0, 0, 0, "a"}});
    // The state includes the listing of the folder, so a leftover copy would show up as well as a
    // change to the file.
    const FileState before = fileState(path);
    // Half a copy written, then the disk is full.
    installSafetyCopyWriter([](engine::Connection &, const QString &target) {
        // The file is closed while the exception unwinds, which leaves 15 bytes under the copy's
        // name for the upgrade to remove.
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.write("SQLite format 3");
        throw engine::EngineError(QStringLiteral("Cannot make the safety copy \"%1\": database or disk is full")
                                      .arg(target));
    });
    session.OpenDatabase(QStringLiteral("home.mdb"));
    // Reset before the checks, so that an ASSERT that ends the test cannot leave the failing
    // writer in place for later ones.
    installSafetyCopyWriter(nullptr);

    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_EQ(fileState(path), before) << "no half copy left, the file not touched";
    ASSERT_EQ(prompts.messages.size(), 1);
    // One arg call fills both %1 markers, since it replaces every occurrence of the lowest number.
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("Cannot bring \"%1\" up to date: Cannot make the safety copy \"%1.bak\": database or "
                             "disk is full\nThe file is left as it was.")
                  .arg(path));
    EXPECT_EQ(rows(path, "SELECT count(*) FROM sqlite_master WHERE name = 'Plans'"), QStringList({"0"}));
}

} // namespace
