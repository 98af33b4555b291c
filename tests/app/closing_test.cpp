// Closing always completes: whichever step of putting the database away fails (the page's
// pending edits, the tree's state, the reminder watermarks), at its row or at its COMMIT, the
// user is asked to try again or to close without those changes, and in every case the file
// closes, its lock goes and Exit ends the window.
#include "appfixture.h"

#include "notes/ui/notesform.h"
#include "storage/datamodule.h"
#include "storage/filelock.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

class Closing : public AppTest {
public:
    // The cases below reach the window through the fixture.
    using AppTest::form;
    using AppTest::selectItem;

    // A fresh file for each case: the triggers of one stay out of the next.
    void makeDatabase()
    {
        if (!path.isEmpty())
            QFile::remove(path);
        path = createActiveDatabase(QStringLiteral("Diary.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("First")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (1, 0, 1, 2, 0, 'Plan', 1001), (2, 0, 1, 0, 1, 'Other', 0)"));
        // A plan with a reminder: closing writes its watermark.
        c.execute(QStringLiteral("insert into Plans ([Key], [StartTime], [EndTime], [Notes], [Subject], [Color], "
                                 "[Caption], [Recurrency], [MinTime], [MaxTime]) values (?, ?, ?, ?, '', 4, 0, '', ?, ?)"),
                  {QStringLiteral("{00000000-0000-0000-0000-000000000001}"), 46000.5, 46000.6, QByteArray("Dentist"),
                   46000.5, 46000.6});
        c.close();
    }
    QString path;
};

TEST_F(Closing, EveryStepThatFailsAsksAndTheFileClosesAnyway)
{
    struct Case {
        const char *name;
        const char *table;
        std::function<void(Closing &)> change; // what makes the step write
        QVector<MessageButton> answers;
    };
    const Case cases[] = {
        {"pending edits", "Notes",
         [](Closing &t) {
             auto *page = t.form->findChild<TNotesForm *>(QStringLiteral("NotesForm"));
             page->DBRichViewEdit->moveCursor(QTextCursor::End);
             QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" lost"));
         },
         {No}},
        {"tree state", "Items", [](Closing &t) { t.selectItem(QStringLiteral("Other")); }, {Yes, No}},
        {"reminder watermarks", "Plans", [](Closing &) {}, {No}},
    };
    for (const FailAt at : {FailAt::Row, FailAt::Commit}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(at == FailAt::Row ? "failing at the row" : "failing at COMMIT");
            makeDatabase();
            showForm();
            form->workspace().autosave().setPause(0);
            selectItem(QStringLiteral("Plan"));
            c.change(*this);
            failUpdatesOf(QString::fromLatin1(c.table), at);
            prompts.messages.clear();
            for (const MessageButton b : c.answers)
                prompts.answer(b);
            form->exitProgram();
            EXPECT_FALSE(form->isVisible()) << c.name;
            ASSERT_EQ(prompts.messages.size(), qsizetype(c.answers.size())) << c.name;
            for (const auto &m : prompts.messages) {
                EXPECT_EQ(m.icon, MessageIcon::Question) << c.name;
                EXPECT_TRUE(m.text.contains(failureText(at))) << c.name << ": " << m.text.toStdString();
            }
            EXPECT_FALSE(form->session().DatabaseOpen()) << c.name;
            EXPECT_FALSE(dm.Connection.isOpen()) << c.name;
            DatabaseFileLock other;
            EXPECT_TRUE(other.acquire(path)) << c.name << ": the lock went with the file";
            other.release();
            form.reset();
        }
    }
}

} // namespace
