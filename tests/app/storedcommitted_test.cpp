// Typing counts as stored only once its transaction committed: a COMMIT that fails (a deferred
// constraint, as a full disk does in WAL mode) keeps the typing pending and on screen, for the
// note page and the contact card alike, and the next store writes it. Typing in a card's box is
// stored after the pause like typing in a note. Rows are read back through a connection of
// their own, as another process finds the file.
#include "appfixture.h"

#include "contacts/ui/contactsform.h"
#include "notes/notebody.h"
#include "notes/ui/notesform.h"
#include "storage/datamodule.h"

#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

class StoredCommitted : public AppTest {
public:
    // The cases below reach the window through the fixture.
    using AppTest::form;
    using AppTest::selectItem;

    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Diary.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("First")});
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName) values (501, 2, 'Ann')"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (1, 0, 1, 2, 0, 'Plan', 1001), (2, 0, 2, 0, 1, 'Ann', 501)"));
        c.close();
    }

    QVariant stored(const QString &sql) const { return storedValue(path, sql); }
    QString note() const
    {
        QTextDocument doc;
        notebody::load(stored(QStringLiteral("SELECT Memo FROM Notes WHERE ID = 1001")).toByteArray(), doc);
        return doc.toPlainText();
    }
    QString firstName() const { return stored(QStringLiteral("SELECT FirstName FROM Contacts WHERE ID = 501")).toString(); }
    void failCommitsOn(const QString &table) { failUpdatesOf(table, FailAt::Commit); }
    void stopFailing() { AppTest::stopFailing(FailAt::Commit); }
    TNotesForm *notePage() { return form->findChild<TNotesForm *>(QStringLiteral("NotesForm")); }
    TContactsForm *card() { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }

    QString path;
};

TEST_F(StoredCommitted, AFailedCommitKeepsTheTypingPendingOnEveryPage)
{
    struct Case {
        const char *name;
        const char *item;
        const char *table;
        std::function<void(StoredCommitted &)> type;
        std::function<QString(StoredCommitted &)> shown, inFile;
        QString before, after;
    };
    const Case cases[] = {
        {"note", "Plan", "Notes",
         [](StoredCommitted &t) {
             t.notePage()->DBRichViewEdit->moveCursor(QTextCursor::End);
             QTest::keyClicks(t.notePage()->DBRichViewEdit, QStringLiteral(" typed"));
         },
         [](StoredCommitted &t) { return t.notePage()->DBRichViewEdit->toPlainText(); },
         [](StoredCommitted &t) { return t.note(); }, QStringLiteral("First"), QStringLiteral("First typed")},
        {"card", "Ann", "Contacts",
         [](StoredCommitted &t) {
             auto *box = qobject_cast<QLineEdit *>(t.card()->field(QStringLiteral("FirstName")));
             box->setFocus();
             box->end(false);
             QTest::keyClicks(box, QStringLiteral("e"));
         },
         [](StoredCommitted &t) { return t.card()->fieldText(QStringLiteral("FirstName")); },
         [](StoredCommitted &t) { return t.firstName(); }, QStringLiteral("Ann"), QStringLiteral("Anne")},
    };
    for (const Case &c : cases) {
        showForm();
        selectItem(QString::fromLatin1(c.item));
        form->workspace().autosave().setPause(50);
        failCommitsOn(QString::fromLatin1(c.table));
        c.type(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->workspace().autosave().failed(); })) << c.name;
        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("FOREIGN KEY"))) << c.name;
        EXPECT_EQ(c.inFile(*this), c.before) << c.name;
        EXPECT_EQ(c.shown(*this), c.after) << c.name << ": the typing stays on screen";
        EXPECT_TRUE(form->workspace().autosave().pending()) << c.name << ": and pending";

        // Once commits go through again, the next store writes it.
        stopFailing();
        EXPECT_TRUE(form->workspace().autosave().storeNow()) << c.name;
        EXPECT_EQ(c.inFile(*this), c.after) << c.name;
        EXPECT_FALSE(form->workspace().autosave().pending()) << c.name;
        form.reset();
        prompts.messages.clear();
    }
}

TEST_F(StoredCommitted, TypingInACardBoxIsStoredAfterThePause)
{
    showForm();
    selectItem(QStringLiteral("Ann"));
    form->workspace().autosave().setPause(50);
    auto *box = qobject_cast<QLineEdit *>(card()->field(QStringLiteral("FirstName")));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("ika"));
    EXPECT_TRUE(form->workspace().autosave().pending()) << "a box typed into counts before its row edits";
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstName() == QStringLiteral("Annika"); }));
    EXPECT_TRUE(card()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->workspace().autosave().pending(); }));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// "Display as" stores the title with the names it comes from: when that COMMIT fails, neither the
// tree nor the window's caption shows a title the file does not hold.
TEST_F(StoredCommitted, AFailedCommitOfDisplayAsLeavesTheTreeTitle)
{
    showForm();
    selectItem(QStringLiteral("Ann"));
    TreeNode *node = form->workspace().state().tree().current();
    ASSERT_NE(node, nullptr);
    const QString caption = form->windowTitle();
    failCommitsOn(QStringLiteral("Items"));
    QLineEdit *box = card()->DisplayAsComboBox->lineEdit();
    box->setFocus();
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("x"));
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("FOREIGN KEY")));
    EXPECT_EQ(stored(QStringLiteral("SELECT Title FROM Items WHERE ID = 2")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(node->record->Title, QStringLiteral("Ann"));
    EXPECT_EQ(form->windowTitle(), caption);

    // Stored once commits go through: then the tree follows.
    stopFailing();
    prompts.messages.clear();
    QTest::keyClicks(box, QStringLiteral("y"));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SELECT Title FROM Items WHERE ID = 2")).toString(), QStringLiteral("Annxy"));
    EXPECT_EQ(node->record->Title, QStringLiteral("Annxy"));
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Annxy")));
}

} // namespace
