// The vCard commands of the main window: offered while a database is open (the selected contact's
// export while a contact is selected), the import growing the tree in place with a summary, a
// failed write leaving file, tree and view as they were, and the export of all or one contact.
#include "appfixture.h"
#include "treeviewcheck.h"
#include "tree/treetext.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Each test starts with a two-card file on disk and a new database open in the main window. It
// triggers the window's own actions and compares the outcome in up to three places: the dialogs
// and messages recorded in prompts, the rows counted in the database file, and the node tree as
// text. A file answer is queued with chooseFile() before the action that opens the dialog. One
// answer serves one dialog, and a dialog with none queued counts as cancelled.
class VcardWindow : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        cards = home.filePath(QStringLiteral("phone.vcf"));
        // The cards differ in version, letter case and line ends, and the second has no FN, so its
        // name Bo has to come from N. The import summary expects one field without a place from
        // the two, so a property added here can change that count.
        writeFile(cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL:+1 555\r\nROLE:boss\r\nEND:VCARD\r\n"
                         "begin:vcard\nversion:2.1\nN:Bo;;;;\nend:vcard\n");
        // The database is made active before the window is shown, because the tests use it without
        // opening it themselves.
        path = createActiveDatabase(QStringLiteral("People.mdb"));
        showForm();
    }
    QString tree() const
    {
        return treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current());
    }
    // Counts through the file's path instead of the window's tables, so it tells what was stored.
    // The table name goes into the SQL as it is given.
    int stored(const char *table) { return storedValue(path, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt(); }

    QString cards;
    QString path;
};

TEST_F(VcardWindow, TheCommandsSitInTheFileMenusAndFollowTheSelection)
{
    // No menu is opened here, so the signal is sent by hand before the enabled states are read,
    // and again after each change below.
    emit form->FileMenu->aboutToShow();
    auto *contactsMenu = form->ImportMenu->findChild<QMenu *>(QStringLiteral("ImportContactsMenu"));
    ASSERT_NE(contactsMenu, nullptr);
    EXPECT_TRUE(contactsMenu->actions().contains(form->ImportVcardAction));
    EXPECT_TRUE(form->ExportMenu->actions().contains(form->ExportVcardAction));
    EXPECT_TRUE(form->ExportMenu->menuAction()->isVisible());
    EXPECT_TRUE(form->ImportVcardAction->isEnabled());
    EXPECT_TRUE(form->ExportVcardAction->isEnabled());
    EXPECT_FALSE(form->ExportContactVcardAction->isEnabled()) << "no contact is selected";

    prompts.chooseFile(cards);
    form->ImportVcardAction->trigger();
    selectItem(QStringLiteral("Bo"));
    emit form->FileMenu->aboutToShow();
    EXPECT_TRUE(form->ExportContactVcardAction->isEnabled());

    form->session().CloseDatabase();
    emit form->FileMenu->aboutToShow();
    for (QAction *a : {form->ImportVcardAction, form->ExportVcardAction, form->ExportContactVcardAction})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(VcardWindow, ImportGrowsTheTreeInPlaceAndTellsWhatHadNoPlace)
{
    WatchedModel watched(form->treeView()->model());
    QSignalSpy rebuilt(&form->workspace().events(), &TreeEvents::treeAboutToChange);
    // Kept as a pointer: after the import the current node must be the very same object, not one
    // that looks alike.
    TreeNode *selected = form->workspace().state().tree().current();
    prompts.chooseFile(cards);

    form->ImportVcardAction->trigger();

    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs.front().value(0), QStringLiteral("Import Contacts from vCard File"));
    EXPECT_EQ(prompts.fileDialogs.front().value(2), QStringLiteral("vCard files (*.vcf *.vcard);;All files (*)"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.front().text, QStringLiteral("2 contacts imported, 1 fields without a place"));
    EXPECT_EQ(prompts.messages.front().icon, MessageIcon::Information);
    EXPECT_EQ(stored("Contacts"), 2);
    EXPECT_EQ(rebuilt.count(), 0) << "the tree is not reloaded";
    EXPECT_EQ(form->workspace().state().tree().current(), selected);
    EXPECT_TRUE(viewDiffersFromNodes(*form->treeView(), form->workspace()).isEmpty())
        << viewDiffersFromNodes(*form->treeView(), form->workspace()).toStdString();
    EXPECT_TRUE(watched.complaints.isEmpty()) << watched.complaints.join(QLatin1Char('\n')).toStdString();
    // The two lines are matched as one piece, which also fixes the order: Bo directly after Ann
    // Lee, at the same depth.
    EXPECT_TRUE(tree().contains(QStringLiteral("  Ann Lee [contact]\n  Bo [contact]\n"))) << tree().toStdString();

    // Cancelling the file dialog does nothing.
    prompts.messages.clear();
    form->ImportVcardAction->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(stored("Contacts"), 2);
}

TEST_F(VcardWindow, AFailedImportLeavesFileTreeAndViewAsTheyWere)
{
    for (const FailAt at : {FailAt::Row, FailAt::Commit}) {
        failUpdatesOf(QStringLiteral("Contacts"), at);
        const QString before = tree();
        prompts.messages.clear();
        prompts.chooseFile(cards);

        form->ImportVcardAction->trigger();

        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages.front().icon, MessageIcon::Error);
        EXPECT_TRUE(prompts.messages.front().text.contains(failureText(at))) << prompts.messages.front().text.toStdString();
        EXPECT_TRUE(prompts.messages.front().text.contains(QStringLiteral("Nothing was imported")));
        // The new database has no items and no contacts, so zero in both tables shows that neither
        // half of a contact stayed behind.
        EXPECT_EQ(stored("Items"), 0);
        EXPECT_EQ(stored("Contacts"), 0);
        EXPECT_EQ(tree(), before);
        EXPECT_TRUE(viewDiffersFromNodes(*form->treeView(), form->workspace()).isEmpty());
        EXPECT_FALSE(dm.ContactsTable.isEditing());
        stopFailing(at);
    }
    prompts.chooseFile(cards);
    form->ImportVcardAction->trigger();
    // Two rows after three attempts with two cards each: the failed rounds left nothing that a
    // later commit could store.
    EXPECT_EQ(stored("Contacts"), 2) << "the same import goes through once writing works";
}

TEST_F(VcardWindow, ExportWritesEveryContactOrTheSelectedOne)
{
    prompts.chooseFile(cards);
    form->ImportVcardAction->trigger();
    const QString out = home.filePath(QStringLiteral("out.vcf"));
    const struct {
        QAction *action;
        QByteArray has, hasNot;
        QString summary;
    } cases[] = {
        {form->ExportVcardAction, "FN:Bo", "", QStringLiteral("2 contacts exported")},
        {form->ExportContactVcardAction, "FN:Bo", "FN:Ann Lee", QStringLiteral("1 contacts exported")},
    };
    selectItem(QStringLiteral("Bo"));
    for (const auto &c : cases) {
        prompts.messages.clear();
        prompts.fileDialogs.clear();
        // Both cases write the same file, so the second has to replace the first one's text, or
        // FN:Ann Lee would still be found.
        prompts.chooseFile(out);
        c.action->trigger();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages.front().text, c.summary);
        ASSERT_EQ(prompts.fileDialogs.size(), 1);
        EXPECT_EQ(prompts.fileDialogs.front().value(0), c.action->text());
        const QByteArray written = readFile(out);
        // Bo was read from a version 2.1 card with bare line feeds, yet his own export has to
        // start as 3.0 with CRLF.
        EXPECT_TRUE(written.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n")) << written.constData();
        EXPECT_TRUE(written.contains(c.has)) << written.constData();
        // A byte array counts as containing the empty one, so the check would fail for the case
        // that excludes nothing.
        if (!c.hasNot.isEmpty()) {
            EXPECT_FALSE(written.contains(c.hasNot)) << written.constData();
        }
    }
    // The selected contact's name is offered as the file's.
    EXPECT_TRUE(prompts.fileDialogs.front().value(1).endsWith(QStringLiteral("/Bo.vcf"))) << prompts.fileDialogs.front().value(1).toStdString();
}

TEST_F(VcardWindow, TheTextsFollowTheLanguage)
{
    QFile shipped(QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/German.lng"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The texts come from the shipped German file, so the expected strings below have to change
    // along with it.
    writeLanguage(QStringLiteral("German"), shipped.readAll());
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(form->ImportVcardAction->text(), QString::fromUtf8("Kontakte aus vCard-Datei importieren"));
    prompts.chooseFile(cards);
    form->ImportVcardAction->trigger();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.front().text, QStringLiteral("2 Kontakte importiert, 1 Felder ohne Platz"));
}

} // namespace
