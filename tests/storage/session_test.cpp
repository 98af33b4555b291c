/*
 * Exercises DatabaseSession from opening to closing: how it finds a file, which stages it runs for
 * its subscribers, what it reports when something fails, and what it leaves on disk. The fixture
 * puts scripted prompts in place of real ones, so messages are collected and answers are queued
 * beforehand, and RecordingHooks notes each stage as it runs. Tests prepare files through separate
 * connections, open them through the session, then compare stage lists, messages and the file's
 * state before and after. Later groups cover read-only sessions and the conversion of older
 * layouts, ending with schema::migrate called directly.
 */
#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "storage/session.h"
#include "testsupport.h"
#include "tree/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Records the stages the session runs: in its own list, and with its tag in a log that several
// subscribers share. Its closing step can be made to fail a number of times.
class RecordingHooks : public SessionStages {
public:
    // Tests clear this between steps, so that one comparison covers a single open or close.
    QStringList calls;
    // Not owned, and null when there is no shared log. The list has to live as long as stages may
    // still run; a test with a local list closes the session before it returns.
    QStringList *log = nullptr;
    QString tag;
    // What the upgrade of an older file does here.
    std::function<void(TDM &)> upgrade;
    // How many of the coming closing calls throw. Each throw takes one off, so the value 2 gives
    // two failures and then success.
    int failClosing = 0;

    void opened(TDM &, bool writable) override
    {
        record(writable ? QStringLiteral("opened") : QStringLiteral("opened read-only"));
    }
    void closing(TDM &, bool writable) override
    {
        record(writable ? QStringLiteral("closing") : QStringLiteral("closing read-only"));
        // The call is recorded before it may throw, so failed runs are counted too: two failures
        // and one success make three "closing" entries.
        if (failClosing > 0) {
            --failClosing;
            throw Error(QStringLiteral("the disk is full"));
        }
    }
    void closed() override { record(QStringLiteral("closed")); }
    void upgradeOlderLayout(TDM &dm) override
    {
        // Recorded before the callback runs, so the entry is there even when the callback throws.
        // Its exception is not caught here and passes on to the session.
        record(QStringLiteral("upgrade"));
        if (upgrade)
            upgrade(dm);
    }

private:
    // The tag goes into the shared log alone, so comparisons against calls need no prefix.
    void record(const QString &step)
    {
        calls << step;
        if (log)
            *log << tag + step;
    }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A local TDM makes the file, which leaves the fixture's dm unconnected until a test opens
        // something.
        TDM maker;
        maker.CreateDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    }
    // Closes what a test left open while dm, hooks and the subscription still exist. After a test
    // that closed the session itself, this does nothing.
    void TearDown() override { session.CloseDatabase(); }

    // A file of the older layout (no Plans) in the per-user folder, with two items.
    QString olderLayoutFile(const QString &name)
    {
        const QString path = home.userFolder() + name;
        createOlderLayoutFile(path);
        // c is local, so this connection is finished with when the path is returned and a session
        // can take the file.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (Title, OwnerID) values ('Diary', 0), ('Work', 0)"));
        return path;
    }
    // The caller owns the connection and gets the same one back, which allows a call to be chained
    // onto it. Opening read-only keeps the inspection from changing the file that is being
    // compared.
    static engine::Connection &reading(engine::Connection &c, const QString &path)
    {
        c.setConnectionString(connectionStringFor(path));
        c.open(engine::Access::ReadOnly);
        return c;
    }
    // The file's journal, from its header: 1 the rollback journal, 2 the write-ahead log.
    static int journalModeOf(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        // Bytes 18 and 19 of an SQLite header are the write and read versions, so 20 bytes are
        // enough to hold both. A shorter file, or one where the two differ, gives -1, as does a
        // file that cannot be opened.
        const QByteArray header = f.read(20);
        return header.size() == 20 && header.at(18) == header.at(19) ? header.at(18) : -1;
    }
    static int userVersionOf(const QString &path)
    {
        engine::Connection c;
        return reading(c, path).userVersion();
    }
    // Every table's definition and every row of Items, as text.
    static QStringList dump(const QString &path)
    {
        engine::Connection c;
        reading(c, path);
        QStringList lines;
        // The fixed ordering makes two dumps comparable line by line. The user version is not
        // among the values, so a file that was only stamped with a version still gives an equal
        // dump.
        for (const char *sql : {"SELECT type, name, sql FROM sqlite_master ORDER BY name",
                                "SELECT ID, Title, OwnerID, State, Flags FROM Items ORDER BY ID"}) {
            engine::Query q(c);
            q.setSql(QString::fromLatin1(sql));
            for (q.open(); !q.eof(); q.next()) {
                QStringList values;
                for (int i = 0; i < q.columnCount(); ++i)
                    values << q.value(i).toString();
                lines << values.join(QLatin1Char('|'));
            }
        }
        return lines;
    }

    // The order of these members matters. prompts exists before it is installed, dm and texts
    // before the session that refers to them, and hooks before it is subscribed. Destruction runs
    // the other way, so the subscription ends while both the session and hooks are still alive.
    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    TDM dm;
    InterfaceTexts texts;
    RecordingHooks hooks;
    DatabaseSession session{dm, texts};
    SessionSubscription subscription = session.subscribe(hooks);
};

TEST_F(SessionTest, OpeningRunsEveryStepInOrderAndClosingPutsItAway)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    // There is no "upgrade" entry, because SetUp's file already has the current layout.
    EXPECT_EQ(hooks.calls, QStringList({"opened"}));
    EXPECT_TRUE(dm.ItemsTable.isOpen());
    EXPECT_TRUE(dm.PlansTable.isOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());

    hooks.calls.clear();
    session.CloseDatabase();
    EXPECT_EQ(hooks.calls, QStringList({"closing", "closed"}));
    EXPECT_FALSE(session.DatabaseOpen());
    // ClosingDatabase describes the time while closing is under way, so it has to be false again
    // once the call returns.
    EXPECT_FALSE(session.ClosingDatabase());
    EXPECT_FALSE(dm.ItemsTable.isOpen());
    EXPECT_FALSE(dm.Connection.isOpen());

    hooks.calls.clear();
    session.CloseDatabase(); // nothing open: harmless, no hooks
    EXPECT_TRUE(hooks.calls.isEmpty());
}

TEST_F(SessionTest, BareNamesMeanThePerUserFolderAndPathsAreKept)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    EXPECT_EQ(session.openFilePath(), home.userFolder() + QStringLiteral("sample.mdb"));

    const QString elsewhere = home.filePath(QStringLiteral("other dir/work.mdb"));
    QDir().mkpath(home.filePath(QStringLiteral("other dir")));
    TDM().CreateDatabase(elsewhere);
    // Nothing is closed in between: opening a second file replaces the first, and openFilePath
    // follows it.
    session.OpenDatabase(elsewhere);
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(session.openFilePath(), elsewhere);
}

TEST_F(SessionTest, TheEmptyPathClosesWithoutAWord)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    hooks.calls.clear();
    session.OpenDatabase(QString());
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(dm.Connection.isOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());
    // The stages are the same as for an explicit CloseDatabase, so subscribers get their chance to
    // save here too.
    EXPECT_EQ(hooks.calls, QStringList({"closing", "closed"}));
}

// The file is looked at before the open one is put away: one that cannot be opened leaves the
// open database open, its steps not run again, and only the message shows.
TEST_F(SessionTest, AFileThatCannotBeOpenedIsReportedAndKeepsWhatWasOpen)
{
    QFile text(home.userFolder() + QStringLiteral("letter.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dear diary, this is not a database at all.\n");
    text.close();
    QFile cut(home.userFolder() + QStringLiteral("cut.mdb"));
    QFile whole(home.userFolder() + QStringLiteral("sample.mdb"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // An SQLite header is 100 bytes long, so 60 bytes start like a real database and still cannot
    // be read as one.
    cut.write(whole.read(60)); // a header cut short
    cut.close();

    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("missing.mdb"), QStringLiteral("there is no such file")},
        {QStringLiteral("letter.mdb"), QStringLiteral("it is not a database")},
        {QStringLiteral("cut.mdb"), QStringLiteral("it is not a database")},
    };
    const QString open = home.userFolder() + QStringLiteral("sample.mdb");
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    ASSERT_TRUE(dm.ItemsTable.isOpen());
    for (const auto &[name, reason] : cases) {
        // Messages and stages are cleared for each case, so the counts below belong to this one
        // attempt.
        prompts.messages.clear();
        hooks.calls.clear();
        session.OpenDatabase(name);
        EXPECT_TRUE(session.DatabaseOpen()) << name.toStdString();
        EXPECT_EQ(session.openFilePath(), open) << name.toStdString();
        EXPECT_TRUE(dm.ItemsTable.isOpen()) << name.toStdString();
        // The connection is checked apart from the session's own path: the session could name the
        // old file while dm had already been pointed at the new one.
        EXPECT_EQ(dm.Connection.dataSource(), open) << name.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1) << name.toStdString();
        EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
        // The three values are filled in by one arg call. %1 is the folder and appears twice, %2
        // the name as it was given, %3 the reason.
        EXPECT_EQ(prompts.messages[0].text,
                  QStringLiteral("Cannot connect to \"%1%2\": %3.\n"
                                 "A database named without a folder is looked for in \"%1\" (one named "
                                 "on the command line, in the current folder first).")
                      .arg(home.userFolder(), name, reason));
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(hooks.calls.isEmpty()) << name.toStdString() << ": " << hooks.calls.join(' ').toStdString();
        // A refused file must not keep a lock file beside it, which could stand in the way of a
        // later open.
        EXPECT_FALSE(QFileInfo::exists(home.userFolder() + name + QStringLiteral(".lock")));
    }
    // With nothing open before, nothing is open after.
    session.CloseDatabase();
    // The same refusal is tried again from a closed session, where there is no earlier database to
    // stay with.
    prompts.messages.clear();
    session.OpenDatabase(QStringLiteral("letter.mdb"));
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(dm.Connection.isOpen());
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(QFile::exists(home.userFolder() + QStringLiteral("missing.mdb")))
        << "a failed open never creates the file";
}

TEST_F(SessionTest, TheErrorCaptionFollowsTheInterfaceTexts)
{
    // The text is changed after the session was constructed, so the caption has to be looked up
    // when the message is shown and not kept from the start.
    texts.setText(QStringLiteral("ErrorString"), QStringLiteral("Fehler"));
    session.OpenDatabase(QStringLiteral("nothing-here.mdb"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Fehler"));
}

TEST_F(SessionTest, AFileWithPlansIsNotUpgradedAndIsLeftUnchanged)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    // The state is taken before the session touches the file and covers the folder's listing as
    // well as the bytes, so a leftover copy or journal would show as a difference.
    const FileState before = fileState(path);

    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();

    EXPECT_FALSE(hooks.calls.contains(QStringLiteral("upgrade")));
    EXPECT_EQ(fileState(path), before) << "no byte changed, no copy and no journal left";
}

// ---------------------------------------------------------------------------------------------
// Several subscribers

TEST_F(SessionTest, EachStageRunsEverySubscriberInTheOrderSubscribedUntilItLeaves)
{
    QStringList log;
    hooks.log = &log;
    hooks.tag = QStringLiteral("1 ");
    // Ending the fixture's subscription and making it again below puts hooks behind second, so the
    // expected order is 2, then 1.
    subscription.reset();
    auto second = std::make_unique<RecordingHooks>();
    second->log = &log;
    second->tag = QStringLiteral("2 ");
    SessionSubscription secondSubscription = session.subscribe(*second);
    // The extra subscription ends inside this statement. The log below still expects second once
    // in each stage, so the repeat neither doubles it nor takes it off the list.
    EXPECT_NO_THROW(SessionSubscription again = session.subscribe(*second)) << "once is enough";
    subscription = session.subscribe(hooks);

    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(log, QStringList({"2 opened", "1 opened"}));
    log.clear();
    session.CloseDatabase();
    // Closing goes stage by stage: both subscribers finish "closing" before either is told
    // "closed".
    EXPECT_EQ(log, QStringList({"2 closing", "1 closing", "2 closed", "1 closed"}));

    // A subscriber that goes takes its subscription with it.
    log.clear();
    // Ended before second is destroyed, because the session was given a reference to that object
    // and must not call it afterwards.
    secondSubscription = SessionSubscription();
    second.reset();
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    session.CloseDatabase();
    EXPECT_EQ(log, QStringList({"1 opened", "1 closing", "1 closed"}));
}

TEST_F(SessionTest, AClosingStepThatFailsIsRetriedOrLeftAndTheFileClosesEitherWay)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    // One way through the retry question: how often closing fails, the answers given, and how many
    // times the step should have run.
    struct Case {
        const char *name;
        int failures;
        QVector<MessageButton> answers;
        int closingRuns;
    };
    // In the first case runs 1 and 2 fail and are each answered Yes, and run 3 succeeds. In the
    // last, run 1 fails and gets Yes, run 2 fails and gets No, so the step has run twice and one
    // failure is left unused.
    const Case cases[] = {
        {"retried until it works", 2, {Yes, Yes}, 3},
        {"left after one try", 1, {No}, 1},
        {"left after a retry", 3, {Yes, No}, 2},
    };
    for (const Case &c : cases) {
        session.OpenDatabase(QStringLiteral("sample.mdb"));
        ASSERT_TRUE(session.DatabaseOpen()) << c.name;
        hooks.calls.clear();
        prompts.messages.clear();
        hooks.failClosing = c.failures;
        // The answers are queued beforehand because the questions are asked inside CloseDatabase,
        // which does not return until they are settled.
        for (const MessageButton b : c.answers)
            prompts.answer(b);
        session.CloseDatabase();
        EXPECT_EQ(hooks.calls.count(QStringLiteral("closing")), c.closingRuns) << c.name;
        EXPECT_EQ(hooks.calls.last(), QStringLiteral("closed")) << c.name;
        // Each failed run asks once, so there are as many messages as answers; a successful run
        // adds none.
        ASSERT_EQ(prompts.messages.size(), qsizetype(c.answers.size())) << c.name;
        EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("the disk is full"))) << c.name;
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Question) << c.name;
        EXPECT_FALSE(session.DatabaseOpen()) << c.name;
        EXPECT_FALSE(dm.Connection.isOpen()) << c.name;
        // The lock went with it: another program may take the file now.
        DatabaseFileLock other;
        // other is local to the pass, so its hold on the file ends before the next case opens the
        // same file.
        EXPECT_TRUE(other.acquire(path)) << c.name << ": " << other.message().toStdString();
    }
    // The last case sets three failures and uses two; the remaining one must not reach a later
    // close.
    hooks.failClosing = 0;
}

TEST_F(SessionTest, AFileDamagedBeyondItsHeaderIsReportedAndNotWritten)
{
    const QString path = home.userFolder() + QStringLiteral("damaged.mdb");
    TDM().CreateDatabase(path);
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        for (int i = 1; i <= 3000; ++i)
            c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title) values (0, 1, 0, ?, ?)"),
                      {i, QStringLiteral("A title long enough to fill several pages %1").arg(i)});
        // Closed before the raw write below, so that the rows are in the file itself and not in a
        // write-ahead log beside it.
        c.close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Makes sure that the damage lands in the middle. In a file of more than 64 KiB, half the size
    // is past 32 KiB, well away from the header, and the 16 KiB written there end before the file
    // does, so its length stays the same.
    ASSERT_GT(f.size(), 64 * 1024);
    f.seek(f.size() / 2);
    f.write(QByteArray(16 * 1024, char(0xAB)));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray damaged = f.readAll();
    f.close();

    // The tree's loading is what reads every page of Items.
    TreeWorkspace workspace(dm, texts);
    // A second session over the same dm. The fixture's session stays closed, and hooks, which
    // subscribed to that one, take no part.
    DatabaseSession treeSession(dm, texts);
    workspace.setSession(&treeSession);
    treeSession.OpenDatabase(QStringLiteral("damaged.mdb"));
    EXPECT_FALSE(treeSession.DatabaseOpen());
    // Loading may have got some way before it met the damage; whatever was read by then must not
    // remain in the tree.
    EXPECT_TRUE(workspace.state().tree().topLevel().empty());
    EXPECT_FALSE(dm.Connection.isOpen());
    ASSERT_EQ(prompts.messages.size(), 1);
    // Only the start is compared, since the text in the parentheses is the detail of the
    // particular damage.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        QStringLiteral("Cannot connect to \"%1\": the file is damaged (").arg(path)))
        << prompts.messages[0].text.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so that a failure prints the short note and not the contents of
    // both files.
    EXPECT_TRUE(f.readAll() == damaged) << "nothing was written to the damaged file";
}

// ---------------------------------------------------------------------------------------------
// Read-only sessions

TEST_F(SessionTest, AReadOnlySessionRunsNoStepThatWritesAndRefusesWrites)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    const FileState before = fileState(path);
    session.OpenDatabase(QStringLiteral("sample.mdb"), engine::Access::ReadOnly);
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_TRUE(session.isReadOnly());
    // The stage still runs in a read-only session, with writable false, so a subscriber can load
    // its data and has to hold back its writes itself.
    EXPECT_EQ(hooks.calls, QStringList({"opened read-only"}));
    EXPECT_TRUE(dm.PlansTable.isOpen());

    const QString inserted = errorOf([&] {
        engine::RowEdit row(dm.ItemsTable, engine::RowEdit::Insert);
        row.set(QStringLiteral("Title"), QStringLiteral("new"));
        row.post();
    });
    EXPECT_TRUE(inserted.contains(QStringLiteral("read-only"))) << inserted.toStdString();
    // The refused insert must not leave the table in the middle of an edit, or the steps after it
    // would start from a half-made row.
    EXPECT_FALSE(dm.ItemsTable.isEditing());
    EXPECT_THROW(dm.execute(QStringLiteral("delete from Items")), engine::EngineError);

    hooks.calls.clear();
    session.CloseDatabase();
    EXPECT_EQ(hooks.calls, QStringList({"closing read-only", "closed"}));
    // Read-only belongs to the open file and not to the session object, so closing resets it.
    EXPECT_FALSE(session.isReadOnly());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(fileState(path), before);

    session.OpenDatabase(QStringLiteral("sample.mdb")); // writable again
    EXPECT_FALSE(session.isReadOnly());
    EXPECT_NO_THROW(dm.execute(QStringLiteral("delete from Items")));
}

TEST_F(SessionTest, AReadOnlyTreeLeavesTheFileAsItWasWhereClosingWouldSaveTheTree)
{
    // Two items stored as selected, positions with gaps and no automatic sorting: putting the
    // tree away after writing would keep one selection and renumber the positions.
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Work and Private both have State 2, and their Flags are 3 and 7. Inner has OwnerID 1,
        // which puts it under Work, and the Flags value 5. Saving the tree would have something to
        // change at both levels.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) values "
                                 "(1, 0, 32768, 2, 3, 'Work', 0), (2, 0, 32768, 2, 7, 'Private', 0), "
                                 "(3, 1, 32768, 0, 5, 'Inner', 0)"));
    }
    TreeWorkspace workspace(dm, texts);
    // Set before the file is opened, so that the tree is loaded with its stored order.
    workspace.state().setAutosort(false);
    DatabaseSession treeSession(dm, texts);
    workspace.setSession(&treeSession);
    const FileState before = fileState(path);

    treeSession.OpenDatabase(path, engine::Access::ReadOnly);
    ASSERT_TRUE(treeSession.DatabaseOpen());
    // Shows that the tree really was loaded; without this, an unchanged file could simply mean
    // that nothing had been read.
    EXPECT_EQ(workspace.state().items().count(), 3);
    treeSession.CloseDatabase();
    EXPECT_EQ(fileState(path), before);

    treeSession.OpenDatabase(path); // for writing, the same steps do change it
    treeSession.CloseDatabase();
    // The counterpart of the check above: the same file and steps do change the bytes when writing
    // is allowed, so the equality before was not down to data that had nothing to save.
    EXPECT_NE(fileState(path).bytes, before.bytes);
}

// ---------------------------------------------------------------------------------------------
// Layout versions

TEST_F(SessionTest, AFileOfTodaysLayoutWithoutAVersionIsStampedAndOtherwiseUnchanged)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    EXPECT_EQ(userVersionOf(path), schema::currentVersion) << "a new file has the current version";
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (Title, OwnerID, State, Flags) values ('Diary', 0, 1, 0)"));
        c.setUserVersion(0); // as files were written before versions were kept
    }
    // Taken with the version at 0. The dump leaves the version out, so it has to be equal again
    // after stamping.
    const QStringList content = dump(path);

    // Read-only, it opens as it is and stays unstamped.
    session.OpenDatabase(QStringLiteral("sample.mdb"), engine::Access::ReadOnly);
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();
    // A missing version alone does not make the file an older layout: it opens read-only without a
    // message, and the 0 stays.
    EXPECT_EQ(userVersionOf(path), 0);

    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();
    EXPECT_FALSE(hooks.calls.contains(QStringLiteral("upgrade")));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(userVersionOf(path), schema::currentVersion);
    EXPECT_EQ(dump(path), content);

    // From here the version is current, and a further open and close for writing has to leave the
    // file as it is.
    const FileState stamped = fileState(path);
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    session.CloseDatabase();
    EXPECT_EQ(fileState(path), stamped) << "nothing more to do";
}

TEST_F(SessionTest, AFileMadeByANewerVersionIsRefusedAndNeverWritten)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.setUserVersion(schema::currentVersion + 1);
        // Switching this back to WAL would be a write too.
        c.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const FileState before = fileState(path);
    // Read-only access is no way around the refusal: a layout that is not known is not opened for
    // reading either.
    for (const engine::Access access : {engine::Access::ReadWrite, engine::Access::ReadOnly}) {
        prompts.messages.clear();
        hooks.calls.clear();
        session.OpenDatabase(QStringLiteral("sample.mdb"), access);
        EXPECT_FALSE(session.DatabaseOpen());
        EXPECT_FALSE(dm.Connection.isOpen());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
        // Only the first line of the message is compared; what follows the line break is left open
        // here.
        EXPECT_EQ(prompts.messages[0].text.section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Cannot connect to \"%1\": it was made by a newer version of Korvel Pad "
                                 "(layout %2; this version knows layouts up to %3). It is left as it is.")
                      .arg(path)
                      .arg(schema::currentVersion + 1)
                      .arg(schema::currentVersion));
        EXPECT_TRUE(hooks.calls.isEmpty()) << "refused before anything was put away";
        EXPECT_EQ(fileState(path), before);
    }
}

TEST_F(SessionTest, AnOlderFileIsConvertedBeforeItsSubscribersRunAndOnlyOnce)
{
    const QString path = olderLayoutFile(QStringLiteral("old.mdb"));
    EXPECT_EQ(userVersionOf(path), 0);
    // These expectations run during the upgrade stage: the conversion has already added Plans, and
    // the transaction is still open, so a failure here could undo both. The "upgrade" entry
    // expected below proves that they were reached.
    hooks.upgrade = [](TDM &dm) {
        EXPECT_TRUE(dm.Connection.isOpen());
        EXPECT_TRUE(dm.Connection.inTransaction());
        EXPECT_TRUE(dm.Connection.tableNames().contains(QStringLiteral("Plans")));
    };
    session.OpenDatabase(QStringLiteral("old.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    // The upgrade comes before "opened", so subscribers that load their data in opened find the
    // file already converted.
    EXPECT_EQ(hooks.calls, QStringList({"upgrade", "opened"}));
    EXPECT_TRUE(prompts.messages.isEmpty());
    session.CloseDatabase();
    EXPECT_EQ(userVersionOf(path), schema::currentVersion);

    hooks.calls.clear();
    // The version was stored by the first open, and that is what keeps the second from converting
    // again.
    session.OpenDatabase(QStringLiteral("old.mdb"));
    EXPECT_TRUE(session.DatabaseOpen());
    EXPECT_FALSE(hooks.calls.contains(QStringLiteral("upgrade")));
}

TEST_F(SessionTest, AFailedMigrationLeavesTheFileAsItWasAndSaysSoOnce)
{
    // One way for a conversion to fail, with the text its cause must leave in the message. upgrade
    // may be empty and fileSql may be null.
    struct Case {
        const char *name;
        std::function<void(TDM &)> upgrade;
        QString cause;
        const char *fileSql = nullptr; // what the file holds besides the older layout
    };
    const Case cases[] = {
        {"a step that throws after writing", [&](TDM &dm) {
             // The row is written before the throw, so the comparison afterwards fails unless the
             // transaction is rolled back.
             dm.execute(QStringLiteral("insert into Items (Title, OwnerID) values ('half done', 0)"));
             throw Error(QStringLiteral("the upgrade stopped half-way"));
         }, QStringLiteral("the upgrade stopped half-way")},
        {"a write that fails (a trigger stands in for a full disk)", [&](TDM &dm) {
             engine::RowEdit row(dm.ItemsTable, engine::RowEdit::Insert);
             row.set(QStringLiteral("Title"), QStringLiteral("refused"));
             row.post();
         }, QStringLiteral("database or disk is full")},
        {"a file whose Contacts has one of the added columns already", {},
         QStringLiteral("duplicate column name: Spouse"), "alter table Contacts add Spouse text(128)"},
    };
    // Each pass gets a file of its own, old1.mdb to old6.mdb for two journal modes and three
    // cases, so no pass meets a file or a .bak left by another.
    int n = 0;
    // A file kept in the rollback journal keeps it too: the journal mode changes only once the
    // steps succeeded.
    for (const bool rollbackJournal : {false, true})
    for (const Case &c : cases) {
        const QString name = QStringLiteral("old%1.mdb").arg(++n);
        const QString path = olderLayoutFile(name);
        {
            engine::Connection file;
            file.setConnectionString(connectionStringFor(path));
            file.open();
            // The trigger is in every file but fires for the title 'refused' alone, so the 'half
            // done' row of the first case gets through.
            file.execute(QStringLiteral("create trigger full before insert on Items when new.Title = 'refused' "
                                        "begin select raise(abort, 'database or disk is full'); end"));
            if (c.fileSql)
                file.execute(QString::fromLatin1(c.fileSql));
            if (rollbackJournal)
                file.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // Confirms the starting journal, without which the same check at the end would prove
        // nothing.
        ASSERT_EQ(journalModeOf(path), rollbackJournal ? 1 : 2);
        const QStringList content = dump(path);
        const FileState before = fileState(path);
        // Set anew for each pass, since it refers to the loop's current case. ItemsTable is opened
        // here because the second case edits a row through it.
        hooks.upgrade = [&](TDM &dm) {
            dm.ItemsTable.open();
            if (c.upgrade)
                c.upgrade(dm);
        };
        hooks.calls.clear();
        prompts.messages.clear();

        session.OpenDatabase(name);
        EXPECT_FALSE(session.DatabaseOpen()) << c.name;
        EXPECT_FALSE(dm.Connection.isOpen()) << c.name;
        // The subscribers run after the conversion, which fails first in the last case.
        EXPECT_EQ(hooks.calls.contains(QStringLiteral("upgrade")), c.fileSql == nullptr) << c.name;
        // A failed conversion ends the opening before this stage, so no subscriber loads data from
        // a file that is about to be closed.
        EXPECT_FALSE(hooks.calls.contains(QStringLiteral("opened"))) << c.name;
        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        const QString text = prompts.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot bring \"") + path + QStringLiteral("\" up to date: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.cause)) << c.name << ": " << text.toStdString();
        // Only the safety copy made before the conversion is new beside it.
        FileState expected = before;
        // The listing is part of the compared state, so the copy's name is added to the
        // expectation and the list sorted again to match.
        expected.folder.append(name + QStringLiteral(".bak"));
        expected.folder.sort();
        EXPECT_EQ(fileState(path), expected) << c.name;
        EXPECT_EQ(dump(path), content) << c.name;
        // The copy holds the content from before the conversion, not something half converted.
        EXPECT_EQ(dump(path + QStringLiteral(".bak")), content) << c.name;
        // Still 0, so the file counts as an older one the next time it is opened.
        EXPECT_EQ(userVersionOf(path), 0) << c.name;
        EXPECT_EQ(journalModeOf(path), rollbackJournal ? 1 : 2) << c.name;
    }
}

// A file in the rollback journal that opens well is brought to the write-ahead log, as every
// file open for writing is.
TEST_F(SessionTest, ARollbackJournalFileIsSwitchedOnlyOnceItOpenedWell)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    // The starting point has to be the rollback journal, or the 2 expected at the end could have
    // been there all along.
    ASSERT_EQ(journalModeOf(path), 1);
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    session.CloseDatabase();
    // Read after the session has closed, from the file's header, so it shows what was stored and
    // not just what the connection used.
    EXPECT_EQ(journalModeOf(path), 2);
}

TEST_F(SessionTest, ReadOnlyRefusesAnOlderFileInsteadOfUpgradingIt)
{
    const QString path = olderLayoutFile(QStringLiteral("old.mdb"));
    const FileState before = fileState(path);
    // If this stage ran, it would create a table, and the comparison of the file's state below
    // would notice.
    hooks.upgrade = [](TDM &dm) { dm.execute(schema::createTableStatement(QStringLiteral("Plans"))); };
    session.OpenDatabase(QStringLiteral("old.mdb"), engine::Access::ReadOnly);
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(dm.Connection.isOpen());
    EXPECT_FALSE(hooks.calls.contains(QStringLiteral("upgrade")));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("has an older layout")))
        << prompts.messages[0].text.toStdString();
    // No .bak is expected either: the refusal comes before the safety copy, which would show in
    // the folder's listing.
    EXPECT_EQ(fileState(path), before);
}

TEST_F(SessionTest, MigrationStepsRunInOrderFromTheFilesVersionAllOrNone)
{
    // migrate is called here without a session, so the test can supply its own list of steps and
    // choose the starting version.
    TDM local;
    local.Connection.setConnectionString(connectionStringFor(home.userFolder() + QStringLiteral("sample.mdb")));
    local.Connection.open();
    local.Connection.setUserVersion(1); // a file of the first layout of today's tables
    QStringList ran;
    // Makes a step that leads on from version from. It leaves two traces, an entry in ran and a
    // table such as Step2, so that what was run can be told from what was kept. ran is held by
    // reference and has to outlive the steps; from and fails are copied.
    const auto step = [&ran](int from, bool fails = false) {
        return schema::MigrationStep{from, [&ran, from, fails](TDM &dm) {
                                         ran << QString::number(from);
                                         dm.execute(QStringLiteral("create table Step%1 (ID counter)").arg(from));
                                         if (fails)
                                             throw Error(QStringLiteral("step %1 failed").arg(from));
                                     }};
    };
    // With the file at version 1, step 0 is passed over and steps 1 and 2 run. The last one starts
    // from 2, so the file ends at 3.
    std::vector<schema::MigrationStep> steps{step(0), step(1), step(2)};
    EXPECT_TRUE(schema::migrate(local, steps));
    EXPECT_EQ(ran, QStringList({"1", "2"})) << "the file was at version 1";
    EXPECT_EQ(local.Connection.userVersion(), 3);
    EXPECT_TRUE(local.Connection.tableNames().contains(QStringLiteral("Step2")));
    EXPECT_FALSE(local.Connection.tableNames().contains(QStringLiteral("Step0")));

    ran.clear();
    // At version 3 no step is left, and the return value false tells the caller that nothing was
    // done.
    EXPECT_FALSE(schema::migrate(local, steps));
    EXPECT_TRUE(ran.isEmpty());

    // Step 3 succeeds and step 4 fails after creating its table. Both share one transaction, so
    // the version stays at 3 and Step3 goes as well, while ran, being only in memory, still lists
    // both.
    steps.push_back(step(3));
    steps.push_back(step(4, true));
    EXPECT_EQ(errorOf([&] { schema::migrate(local, steps); }), QStringLiteral("step 4 failed"));
    EXPECT_EQ(ran, QStringList({"3", "4"}));
    EXPECT_EQ(local.Connection.userVersion(), 3);
    EXPECT_FALSE(local.Connection.tableNames().contains(QStringLiteral("Step3"))) << "undone with step 4";

    // A list holding just step 0 leads to version 1. The file is at 3, beyond what that list
    // knows, so it is refused as newer instead of being taken as up to date.
    EXPECT_THROW(schema::migrate(local, {step(0)}), schema::NewerFileError);
}

} // namespace
