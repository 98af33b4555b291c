// The contacts import in the main window: the pairing dialog's lists and buttons, the run from
// File > Import > Contacts by keyboard, a stopped run shown, and the dialog's texts.
#include "app/language.h"
#include "appfixture.h"
#include "contacts/ui/contactsform.h"
#include "contacts/ui/csvimportform.h"
#include "core/inifile.h"
#include "dialogfocus.h"
#include "tree/treetext.h"
#include "treeviewcheck.h"
#include "visibletexts.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Collects the rows' texts from top to bottom, so comparing with an expected list checks the order
// as well as the contents. An empty list widget gives an empty list.
QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Fixture for the import dialog. A test calls start() first, since it sets both path and dialog,
// then csv() to write the file, and then either runs the command through runShown() with a real
// modal dialog or triggers the action with the scripted prompts of AppTest.
class CsvImportWindow : public AppTest {
protected:
    // The database is made active before the form is shown, so the form has People.mdb to import
    // into. ASSERT_NE returns from the function it stands in, which is why this one returns void.
    void start()
    {
        path = createActiveDatabase(QStringLiteral("People.mdb"));
        showForm();
        dialog = form->importContactsForm();
        ASSERT_NE(dialog, nullptr);
    }
    // The name has to stay people.csv, because runShown() hands that same path to the file prompt.
    QString csv(const QByteArray &bytes)
    {
        const QString file = home.filePath(QStringLiteral("people.csv"));
        writeFile(file, bytes);
        return file;
    }
    // The current node is passed in so that the text marks it with " *"; comparing the text
    // therefore checks the selection too.
    QString tree() const
    {
        return treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current());
    }
    // Runs the command with the dialog shown for real; act() runs once it is the active window
    // and should close it. A dialog still open after that is cancelled.
    void runShown(const std::function<void(QWidget *)> &act)
    {
        // Declared before the install that points to it, so it is destroyed after that install has
        // ended.
        ShowingPrompts showing;
        showing.chooseFile(home.filePath(QStringLiteral("people.csv")));
        const ScopedInstall<Prompts> real(&showing);
        // These locals are captured by reference in the timer's handler. The timer is declared
        // after them and so is destroyed first, and no tick can reach a dead variable.
        bool acted = false;
        int polls = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            // Being the active modal widget is not enough: key presses need a focus widget, so the
            // window must be active as well.
            const bool open = w == dialog && w->isActiveWindow();
            // Gives up on the 600th tick without the dialog, about 3 seconds at 5 ms each. That
            // tick falls through to the clean-up below instead of returning.
            if (!open && ++polls < 600)
                return;
            // Stopped before act(), which may process events; another tick would run it a second
            // time.
            poll.stop();
            if (open) {
                act(w);
                acted = true;
            }
            // Without this a dialog that act() left open would keep its modal loop running, and
            // the trigger() below would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        // The timer must run before the trigger, because the ticks are delivered while the modal
        // dialog holds up that call.
        poll.start();
        form->ImportContactsAction->trigger();
        EXPECT_TRUE(acted) << "the dialog was shown";
        EXPECT_FALSE(poll.isActive());
        // Copied out because the prompts object ends with this function, while the tests read the
        // messages afterwards.
        messages = showing.messages;
    }

    // The database file, for checks that query the stored data directly.
    QString path;
    TImportOutlookContactsForm *dialog = nullptr;
    // What the latest runShown() reported. Runs with the scripted prompts leave theirs in
    // prompts.messages instead.
    QList<ScriptedPrompts::Shown> messages;
};

TEST_F(CsvImportWindow, TheListsFollowPairingByButtonsAndAuto)
{
    start();
    contacts::csv::File file;
    // The first two names differ in case alone, and "Phone" equals no contact field, so Auto has
    // one near miss and one plain miss to leave over.
    file.header.names = QStringList{"First Name", "first name", "E-mail Address", "Phone"};
    dialog->FormShow(file);
    EXPECT_EQ(entries(dialog->InputListBox), file.header.names);
    ASSERT_EQ(dialog->OutputListBox->count(), 32);
    EXPECT_EQ(dialog->OutputListBox->item(0)->text(), QStringLiteral("First Name"));
    EXPECT_EQ(dialog->OutputListBox->item(31)->text(), QStringLiteral("Children"));

    dialog->AutoButtonClick();
    EXPECT_EQ(entries(dialog->PairListBox),
              (QStringList{"First Name -> First Name", "E-mail Address -> E-mail Address"}));
    EXPECT_EQ(entries(dialog->InputListBox), (QStringList{"first name", "Phone"})) << "case-sensitive";
    EXPECT_FALSE(entries(dialog->OutputListBox).contains(QStringLiteral("E-mail Address")));

    // ">" pairs the selected two; without a selection in both lists nothing happens.
    dialog->InputListBox->setCurrentRow(1);
    // "Phone" is now row 1 of the two names left. With the other list's selection cleared, the
    // button has half a pair and must do nothing.
    dialog->OutputListBox->clearSelection();
    dialog->AddButtonClick();
    EXPECT_EQ(dialog->PairListBox->count(), 2);
    // Looked up by text, since fields already paired have left the list and shifted the rows.
    dialog->OutputListBox->setCurrentRow(entries(dialog->OutputListBox).indexOf(QStringLiteral("Home Phone")));
    dialog->AddButtonClick();
    EXPECT_EQ(entries(dialog->PairListBox).last(), QStringLiteral("Phone -> Home Phone"));
    EXPECT_EQ(entries(dialog->InputListBox), QStringList{"first name"});

    // "<" puts both back at the ends of their lists and frees the slot for the next pair.
    dialog->PairListBox->setCurrentRow(0);
    dialog->DeleteButtonClick();
    EXPECT_EQ(entries(dialog->InputListBox), (QStringList{"first name", "First Name"}));
    EXPECT_EQ(entries(dialog->OutputListBox).last(), QStringLiteral("First Name"));
    // The first number is the column's position in the header: 2 is "E-mail Address", 3 is
    // "Phone". It stays the same although the list rows have moved. The second stands for the
    // contact field, 13 and 10 here.
    EXPECT_EQ(dialog->pairs(), (std::vector<contacts::csv::Pair>{{2, 13}, {3, 10}}));
    dialog->InputListBox->setCurrentRow(0);
    // The last row is "First Name", which the delete has just put back at the end.
    dialog->OutputListBox->setCurrentRow(dialog->OutputListBox->count() - 1);
    dialog->AddButtonClick();
    EXPECT_EQ(dialog->pairs(), (std::vector<contacts::csv::Pair>{{1, 0}, {2, 13}, {3, 10}})) << "the first free slot";

    // Shown again, nothing of the pairs is left.
    dialog->FormShow(file);
    EXPECT_EQ(dialog->PairListBox->count(), 0);
    EXPECT_TRUE(dialog->pairs().empty());
}

TEST_F(CsvImportWindow, AnImportByKeyboardAddsTheContactsAtTheSelectionAndShowsTheLast)
{
    start();
    csv("\"First Name\",\"Last Name\",\"Business City\"\r\n\"Ann\",\"Lee\",\"Oslo\"\r\n\"Bo\",\"Berg\",\"Bergen\"\r\n");
    // Attached before the import so that it sees the model's changes while the contacts are added.
    WatchedModel watched(form->treeView()->model());
    runShown([&](QWidget *) {
        EXPECT_EQ(controlName(QApplication::focusWidget()), QStringLiteral("AutoButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // "Auto"
        EXPECT_EQ(dialog->PairListBox->count(), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the default button, "OK"
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    // The root was current, so both contacts land under it, and the star has moved to the last one
    // added.
    EXPECT_EQ(tree(), QStringLiteral("People [root] +\n  Ann Lee [contact]\n  Bo Berg [contact] *\nRecycle Bin [bin]\n"));
    // The cities do not show in the tree, so the stored rows are what proves that the third column
    // was imported.
    EXPECT_EQ(storedValue(path, QStringLiteral("SELECT count(*) FROM Contacts WHERE BusinessCity IN ('Oslo', 'Bergen')")).toInt(), 2);
    auto *card = form->findChild<TContactsForm *>(QStringLiteral("ContactsForm"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible()) << "the last contact is shown";
    EXPECT_TRUE(viewDiffersFromNodes(*form->treeView(), form->workspace()).isEmpty())
        << viewDiffersFromNodes(*form->treeView(), form->workspace()).toStdString();
    EXPECT_TRUE(watched.complaints.isEmpty()) << watched.complaints.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CsvImportWindow, CancellingImportsNothingAndAStoppedRunIsShown)
{
    start();
    csv("First Name,Birthday\nAnn,1980-01-15\nBo,someday\nCy,\n");
    // The nodes, whichever is current.
    const auto nodes = [this] { return tree().remove(QStringLiteral(" *")); };
    const QString before = nodes();
    runShown([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(nodes(), before);
    EXPECT_TRUE(messages.isEmpty());
    // runShown() has ended, so the scripted prompts answer here, and they have been given no file.
    form->ImportContactsAction->trigger(); // the file choice cancelled
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(storedValue(path, QStringLiteral("SELECT count(*) FROM Contacts")).toInt(), 0);

    prompts.chooseFile(home.filePath(QStringLiteral("people.csv")));
    // Stands in for the user: pairs by name, then returns true to accept the dialog.
    prompts.onDialog = [this](const QString &) {
        dialog->AutoButtonClick();
        return true;
    };
    form->ImportContactsAction->trigger();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_NE(prompts.messages[0].text.indexOf(QStringLiteral("line 3")), -1) << prompts.messages[0].text.toStdString();
    EXPECT_NE(prompts.messages[0].text.indexOf(QStringLiteral("\"someday\" is not a date")), -1);
    // Ann, read before the bad line, stays and becomes current; neither Bo nor Cy is added. A
    // stopped run is not rolled back.
    EXPECT_EQ(tree(), QStringLiteral("People [root] +\n  Ann [contact] *\nRecycle Bin [bin]\n"));

    prompts.chooseFile(home.filePath(QStringLiteral("missing.csv")));
    form->ImportContactsAction->trigger();
    // The messages add up over the runs, so the missing file's is the second, at index 1.
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_NE(prompts.messages[1].text.indexOf(QStringLiteral("missing.csv")), -1) << prompts.messages[1].text.toStdString();
}

TEST_F(CsvImportWindow, TheShippedLanguagesCoverTheDialogAndItFitsSmall)
{
    start();
    const QStringList needed = visibleTexts({QStringLiteral("ImportOutlookContactsForm")});
    // Checks the collected list itself; were it empty, the loop over it below would pass without
    // testing anything.
    for (const char *sample : {"ImportOutlookContactsForm/ImportOutlookContactsForm", "ImportOutlookContactsForm/InputLabel",
                               "ImportOutlookContactsForm/AutoButton", "ImportOutlookContactsForm/CancelButton"})
        EXPECT_TRUE(needed.contains(QLatin1String(sample))) << sample;
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        ASSERT_TRUE(file.loadError().isEmpty());
        // Each entry splits at its first slash: "ImportOutlookContactsForm/AutoButton" gives the
        // section "ImportOutlookContactsForm" and the key "AutoButton".
        for (const QString &entry : needed)
            EXPECT_FALSE(language::value(file, entry.section(QLatin1Char('/'), 0, 0), entry.section(QLatin1Char('/'), 1)).isEmpty())
                << entry.toStdString();
        writeFile(dataDir + QStringLiteral("/Languages/") + QString::fromLatin1(name) + QStringLiteral(".lng"),
                  readFile(shipped + QString::fromLatin1(name) + QStringLiteral(".lng")));
        form->applyLanguage(QString::fromLatin1(name));
        // At 600 x 450 every control shows whole inside the dialog.
        dialog->resize(600, 450);
        dialog->show();
        // Lets pending layout and resize events through, so that the sizes measured below are
        // those for the new texts.
        QApplication::processEvents();
        EXPECT_LE(dialog->minimumSizeHint().width(), 600);
        EXPECT_LE(dialog->minimumSizeHint().height(), 450);
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            // Direct children are enough to check against the dialog's edges. Hidden ones are
            // passed over, as their geometry need not be up to date.
            if (!w->isVisible() || w->parentWidget() != dialog)
                continue;
            EXPECT_TRUE(dialog->rect().contains(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
            if (auto *b = qobject_cast<QPushButton *>(w)) {
                // A button narrower than its size hint would cut off a longer translated caption.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
            }
        }
        dialog->hide();
    }
    // Russian was the last language in the loop. Going back to German afterwards shows that texts
    // already translated are replaced again.
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Импорт контактов"));
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kontakte importieren"));
    EXPECT_EQ(dialog->CancelButton->text(), QStringLiteral("Abbrechen"));
}

} // namespace
