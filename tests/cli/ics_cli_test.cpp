// Runs the real korvelpad-cli's calendar file commands: `import-ics` (one transaction) and
// `export-ics` (reads only).
#include "storage/datamodule.h"
#include "storage/engine.h"
#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// Imports this calendar with korvelpad-cli, exports it again in whole or by date range, and checks
// that a failed import leaves no plans behind. The text gives five plans: Dentist is one, the
// endless weekly Course stays one repeating plan, and the daily Trip with COUNT=3 becomes three.
// The fixture writes it beside a new database before each test. Commands run in their own process,
// and the tests then count rows in Plans or events in the exported file.
const QByteArray Calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260310T090000\r\nDTEND:20260310T100000\r\nSUMMARY:Dentist\r\n"
                            "LOCATION:Main street\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260310T120000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Course\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20260401T120000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Trip\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";

class IcsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("c.mdb"));
        TDM().CreateDatabase(db);
        ics = home.filePath(QStringLiteral("in.ics"));
        write(ics, Calendar);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failure here ends only this helper; SetUp and the test would carry on without the
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens a new read-only connection for each call, so the count reflects what the command's
    // process has committed. Leaving the function destroys the query first and then the
    // connection.
    int plans() const
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open(engine::Access::ReadOnly);
        engine::Query q(c);
        q.setSql(QStringLiteral("SELECT count(*) FROM Plans"));
        q.open();
        return int(q.integer(0));
    }
    // Runs a statement through SQLite directly. A trigger created this way is stored in the
    // database file, so it also acts on the command that opens the file later.
    void sql(const char *statement)
    {
        sqlite3 *handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(handle);
    }
    QString file(const char *name) const { return home.filePath(QLatin1String(name)); }

    TempHome home;
    QString db, ics;
};

TEST_F(IcsCli, ImportThenExportAllOrARange)
{
    const CliResult in = runCli({QStringLiteral("import-ics"), ics, QStringLiteral("--db"), db});
    EXPECT_EQ(in.status, 0) << in.err.toStdString();
    // Only Trip counts as expanded; Course has no end and is kept as a repeating plan.
    EXPECT_EQ(in.out, QStringLiteral("5 plans imported\n1 repeating event expanded into 3 plans\n"));
    // Dentist is the only event with a location, and the new database has no place to match it.
    // This is a warning, so the status stays 0.
    EXPECT_EQ(in.err, QStringLiteral("korvelpad-cli: Warning: 1 location without a place\n"));
    EXPECT_EQ(plans(), 5);

    const QByteArray before = read(db);
    // Both bounds include their own day. From 2 April there are two Trip days, the 2nd and 3rd,
    // and Course, which still repeats: 3. On 10 March alone there are Dentist and Course: 2.
    // Nothing has begun by 9 March: 0.
    const struct {
        QStringList range;
        QString out;
        int events;
    } cases[] = {
        {{}, QStringLiteral("5 plans exported\n"), 5},
        {{QStringLiteral("--from"), QStringLiteral("2026-04-02")}, QStringLiteral("3 plans exported\n"), 3},
        {{QStringLiteral("--from"), QStringLiteral("2026-03-10"), QStringLiteral("--to"), QStringLiteral("2026-03-10")},
         QStringLiteral("2 plans exported\n"), 2},
        {{QStringLiteral("--to"), QStringLiteral("2026-03-09")}, QStringLiteral("0 plans exported\n"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range.join(QLatin1Char(' ')).toStdString());
        const QString out = file("out.ics");
        // Each case writes to the same out.ics, so the export has to replace the earlier content
        // for the event count to be right.
        const CliResult r = runCli(QStringList{QStringLiteral("export-ics"), out, QStringLiteral("--db"), db} + c.range);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // A repeating plan is written as one event however many weeks the range covers.
        EXPECT_EQ(read(out).count("BEGIN:VEVENT"), c.events);
    }
    EXPECT_EQ(read(db), before) << "export-ics only reads";
}

// A write that fails (a trigger refusing the row) stores nothing of the file.
TEST_F(IcsCli, AFailedImportStoresNothing)
{
    // The third plan's row fails: the two before it must go too.
    sql("CREATE TRIGGER fail BEFORE INSERT ON Plans WHEN (SELECT count(*) FROM Plans) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The first two inserts see 0 and 1 rows and pass; the third sees 2 and is refused. ABORT
    // undoes only the failing statement, so the two earlier rows disappear only if the import
    // rolls back its transaction.
    const CliResult r = runCli({QStringLiteral("import-ics"), ics, QStringLiteral("--db"), db});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("disk full"))) << r.err.toStdString();
    EXPECT_EQ(plans(), 0);
    // The trigger lives in the file and would stop the next import as well.
    sql("DROP TRIGGER fail");
    EXPECT_EQ(runCli({QStringLiteral("import-ics"), ics, QStringLiteral("--db"), db}).status, 0);
    // Exactly five shows that the failed attempt left nothing that the second run could double or
    // skip.
    EXPECT_EQ(plans(), 5);
}

} // namespace
