// "Compress" in the main window: the open database is compacted under the wait window, the
// outcome is told, and the database and the page shown before are back.
#include "appfixture.h"
#include "app/ui/waitform.h"
#include "core/inifile.h"
#include "app/language.h"
#include "storage/engine.h"
#include "tree/itemrecord.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

using namespace kp;
using namespace kp::test;

namespace {

// Counts the times a window is shown.
class ShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        // False lets the event go on to the window; true would swallow it, and the window under
        // test would behave differently from the real one.
        return false;
    }
};

// Each test starts from a file that is mostly free space, with four notes left in it, Note 1 to
// Note 4.
class Compress : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("home.mdb"));
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // One transaction spans all the inserts and deletes. It is declared after the connection,
        // so it is destroyed before the connection it works on.
        engine::Transaction t(c);
        // Item 1000 + i links to note row i, and the row names the item as its owner: Note 3 is
        // item 1003 with memo row 3. The memos come to 40 times 20000, or 800000 bytes.
        for (int i = 1; i <= 40; ++i) {
            c.execute(QStringLiteral("insert into Items (ID, Title, Mode, OwnerID, LinkID, Flags) values (?, ?, ?, 0, ?, ?)"),
                      {1000 + i, QStringLiteral("Note %1").arg(i), int(mode::Note), i, i});
            c.execute(QStringLiteral("insert into Notes (ID, Memo, OwnerID) values (?, ?, ?)"),
                      {i, QByteArray(20000, 'n'), 1000 + i});
        }
        // SQLite normally keeps the pages freed by a delete inside the file, so removing 36 of the
        // 40 memos leaves the space that compacting can give back. Both deletes keep the same four
        // notes, 1 to 4 and 1001 to 1004.
        c.execute(QStringLiteral("delete from Notes where ID > 4"));
        c.execute(QStringLiteral("delete from Items where ID > 1004"));
        t.commit();
    }
    QString path;
};

TEST_F(Compress, CompactsTheOpenFileAndShowsTheSamePageAgain)
{
    showForm();
    selectItem(QStringLiteral("Note 3"));
    ASSERT_EQ(form->workspace().pageKind(), PageKind::Notes);
    QWidget *wait = form->findChild<QWidget *>(QStringLiteral("WaitForm"));
    ASSERT_NE(wait, nullptr);
    // The wait window comes and goes within trigger(), so looking at it afterwards cannot tell
    // whether it was ever shown; the filter counts it as it happens.
    ShowCounter counter;
    wait->installEventFilter(&counter);
    const qint64 before = QFileInfo(path).size();
    prompts.messages.clear();

    // The menu is never really popped up here, so its signal is sent by hand before the action's
    // state is checked.
    emit form->FileMenu->aboutToShow(); // the menu opened
    ASSERT_TRUE(form->CompressAction->isEnabled());
    form->CompressAction->trigger();

    EXPECT_EQ(counter.shown, 1);
    EXPECT_FALSE(wait->isVisible());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Database was compressed."));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Information);
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->workspace().pageKind(), PageKind::Notes);
    // The tree may have no current item after the reopening; stopping here keeps the next line
    // from following a null pointer.
    ASSERT_NE(form->workspace().state().tree().current(), nullptr);
    EXPECT_EQ(form->workspace().state().tree().current()->record->Title, QStringLiteral("Note 3"));
    // About 80000 of the 800000 memo bytes remain, so half the old size leaves ample room for the
    // tables' own pages.
    EXPECT_LT(QFileInfo(path).size(), before / 2);
}

TEST_F(Compress, AFailureIsToldAndTheDatabaseOpensAgain)
{
    showForm();
    selectItem(QStringLiteral("Note 2"));
    // Another program reading the file keeps its journal in use.
    engine::Connection reader;
    reader.setConnectionString(connectionStringFor(path));
    reader.open(engine::Access::ReadOnly);
    engine::Query reading(reader);
    reading.setSql(QStringLiteral("SELECT Title FROM Items"));
    // The item already has this title, so the data stays as it was and only the act of writing
    // matters.
    sqlOnProgram("UPDATE Items SET Title = 'Note 2' WHERE ID = 1002");
    // The query is opened after that write and lives until the test ends, so the read is still
    // under way when the command runs.
    reading.open();
    prompts.messages.clear();

    emit form->FileMenu->aboutToShow(); // the menu opened
    ASSERT_TRUE(form->CompressAction->isEnabled());
    form->CompressAction->trigger();

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    // A single arg() fills both places, since it replaces every occurrence of the lowest numbered
    // marker.
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("\"%1\" was not compressed and is left as it was: \"%1\" is being read by another "
                             "program; close it there and try again")
                  .arg(path));
    EXPECT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->workspace().pageKind(), PageKind::Notes);
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("WaitForm"))->isVisible());
}

TEST_F(Compress, TheWaitWindowsTextFitsInEveryShippedLanguage)
{
    TWaitForm wait;
    wait.show();
    ASSERT_EQ(wait.size(), QSize(292, 86));
    QStringList texts{QStringLiteral("Please wait...")};
    for (const char *name : {"German", "Russian"}) {
        const IniFile file(QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/") + QLatin1String(name) + QStringLiteral(".lng"));
        texts << language::value(file, QStringLiteral("WaitForm"), QStringLiteral("WaitLabel"));
    }
    for (const QString &text : texts) {
        // An empty text would fit any label, so a missing translation has to fail here and not
        // pass the measurements below.
        ASSERT_FALSE(text.isEmpty());
        wait.WaitLabel->setText(text);
        const QRect room = wait.WaitLabel->contentsRect();
        // Laid out as the label lays it out: on one line unless it wraps.
        const int wrap = wait.WaitLabel->wordWrap() ? Qt::TextWordWrap : 0;
        // Without wrapping, a text that is too long grows in width; with wrapping it grows mostly
        // in height. Checking both sides against the label's room catches either case.
        const QRect needed = wait.WaitLabel->fontMetrics().boundingRect(room, wrap, text);
        EXPECT_LE(needed.width(), room.width()) << text.toStdString();
        EXPECT_LE(needed.height(), room.height()) << text.toStdString();
    }
    wait.hide();
}

} // namespace
