// The contact card inside the main window: docked for contact items, its texts reachable by the
// shipped language files, the Russian lists, and its tab remembered across a restart.
#include "visibletexts.h"
#include "dialogfocus.h"
#include "app/language.h"
#include "app/ui/languageapplier.h"
#include "appfixture.h"
#include "contacts/contactcard.h"
#include "contacts/ui/contactsform.h"
#include "contacts/ui/photoform.h"
#include "core/inifile.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QDateEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Runs the main window against a small database holding one contact and the tree item linked to
// it, then reads the card's widgets directly. SetUp stores the rows before a window exists; apart
// from the language coverage test, the tests then call showForm, select "Ann" and look at the card
// found inside the form. Tests that need other rows, settings or language files write them before
// creating the window. Layout checks let pending events run after a tab switch, because sizes are
// settled there.
class ContactsWindow : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Tree.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // The type columns hold zero-based positions in the type list, so 6 shows as "Pager". The
        // other type columns are left unset.
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, Business01Type) values (501, 1, 'Ann', 6)"));
        // The two rows point at each other: the item's LinkID 501 is the contact's ID, and the
        // contact's OwnerID 1 is the item's ID. Password stands in brackets because it is a
        // reserved word in Access SQL.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 2, 0, 0, 'Ann', '', 501)"));
        c.close();
    }
    // Searches the current form on every call, so a form must exist first. After form.reset() a
    // pointer obtained earlier is dead, while a new call finds the new window's card.
    TContactsForm *card() { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }

    // Kept so that a test can reopen the database and change rows before showing the window.
    QString path;
};

TEST_F(ContactsWindow, AContactItemShowsTheCardAndItsTabSurvivesARestart)
{
    showForm();
    ASSERT_NE(card(), nullptr);
    selectItem(QStringLiteral("Ann"));
    EXPECT_TRUE(card()->isVisible());
    EXPECT_EQ(qobject_cast<QLineEdit *>(card()->field(QStringLiteral("FirstName")))->text(), QStringLiteral("Ann"));
    EXPECT_EQ(card()->BusinessTypeBoxes[0]->currentText(), QStringLiteral("Pager"));
    card()->PageControl->setCurrentIndex(2);
    // The window is closed and destroyed before the settings are read, so index 2 below can come
    // only from what was saved, not from a surviving widget. The tab is stored by name, "Work",
    // not by number.
    form->close();
    form.reset();
    EXPECT_EQ(settingsNow().readString(QStringLiteral("ContactsForm"), QStringLiteral("ActivePage")),
              QStringLiteral("Work"));
    showForm();
    EXPECT_EQ(card()->PageControl->currentIndex(), 2);
}

// At the first start's window size every box of every tab stays readable (about fifteen
// average characters wide) and can be scrolled into view whole.
TEST_F(ContactsWindow, EveryBoxIsReadableAtTheFirstStartSize)
{
    showForm();
    // The test means nothing at another size: a larger window could hide boxes that are too
    // narrow.
    ASSERT_EQ(form->size(), QSize(600, 450));
    selectItem(QStringLiteral("Ann"));
    TContactsForm *c = card();
    ASSERT_TRUE(c->isVisible());
    for (int tab = 0; tab < c->PageControl->count(); ++tab) {
        c->PageControl->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QScrollArea *area = c->tabScrollArea(tab);
        QList<QWidget *> boxes;
        // The search goes through all levels, so it also returns the scroll area itself and the
        // line edits inside combo and date boxes. The filter below drops them.
        for (QWidget *w : c->PageControl->widget(tab)->findChildren<QWidget *>())
        {
            // The note editor's font boxes keep their designed toolbar widths; a box's own
            // line edit is part of it.
            const bool part = qobject_cast<QComboBox *>(w->parent()) || qobject_cast<QAbstractSpinBox *>(w->parent());
            const bool box = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                             || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QDateEdit *>(w);
            if (box && !part && w != area && !qobject_cast<QToolBar *>(w->parentWidget())
                && w->isVisibleTo(c->PageControl->widget(tab)))
                boxes << w;
        }
        // Guards against a filter that matches nothing, which would let the loop below pass
        // unnoticed. The tab at index 3 needs one box, the others eight.
        ASSERT_GE(boxes.size(), tab == 3 ? 1 : 8) << tab;
        for (QWidget *box : boxes) {
            SCOPED_TRACE(box->objectName().toStdString());
            // Measured in the box's own font: at an average character width of 7 pixels the box
            // must be at least 105 wide.
            EXPECT_GE(box->width(), QFontMetrics(box->font()).averageCharWidth() * 15) << tab;
            // A tab without a scroll area gets the width check alone.
            if (!area)
                continue;
            // Inside the content, and the scroll bars reach all of the content.
            const QWidget *content = area->widget();
            // Mapping to the content's coordinates allows for boxes nested in other containers. A
            // box at x 500 and 120 wide ends at 620, so it would fail in a content 600 wide.
            EXPECT_TRUE(content->rect().contains(QRect(box->mapTo(content, QPoint(0, 0)), box->size()))) << tab;
            // The range must equal the overhang: content 700 high in a viewport of 400 gives 300.
            // Content that fits gives 0, not a negative number.
            EXPECT_EQ(area->verticalScrollBar()->maximum(), qMax(0, content->height() - area->viewport()->height()));
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), qMax(0, content->width() - area->viewport()->width()));
        }
    }
}

// Every control Tab stops at on the card shows that it has the focus: it looks different with
// the keyboard focus than without.
TEST_F(ContactsWindow, EveryTabStopOfTheCardShowsTheFocus)
{
    showForm();
    form->resize(900, 700);
    selectItem(QStringLiteral("Ann"));
    TContactsForm *c = card();
    // Qt gives a widget the keyboard focus only in the active window, so the walk cannot start
    // before activation has arrived.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Focuses the first enabled, visible Tab stop of the page and expects an empty list of stops
    // that look the same with focus. A failed ASSERT in here leaves just the lambda, so the
    // remaining tabs are still walked.
    const auto walk = [&](int tab) {
        c->PageControl->setCurrentIndex(tab);
        QWidget *page = c->PageControl->widget(tab);
        QWidget *first = nullptr;
        for (QWidget *w : page->findChildren<QWidget *>())
            if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled())
                first = w;
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(stopsWithoutVisibleFocus(page), QStringList()) << tab;
    };
    for (int tab = 0; tab < 3; ++tab)
        walk(tab);
    // With a birthday the date box takes part too, and so does the stop after it.
    c->PageControl->setCurrentIndex(0);
    // The check keeps the click from clearing a box that is already set. A mouse click takes the
    // same path as a user's, which must enable the date box.
    if (!c->BirthdayDBCheckBox->isChecked())
        QTest::mouseClick(c->BirthdayDBCheckBox, Qt::LeftButton);
    ASSERT_TRUE(c->BirthdayDateTimePicker->isEnabled());
    walk(0);
}

// The language file written here holds nothing but the card's title, so the translated lists and
// tab text cannot come from its keys.
TEST_F(ContactsWindow, RussianListsKeepTheStoredChoice)
{
    writeLanguage(QStringLiteral("Russian"), "[ContactsForm]\nContactsForm=Kontakty\n");
    showForm();
    selectItem(QStringLiteral("Ann"));
    form->applyLanguage(QStringLiteral("Russian"));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Kontakty"));
    EXPECT_EQ(card()->SalutationComboBox->count(), 3);
    EXPECT_EQ(card()->BusinessTypeBoxes[0]->count(), 15);
    EXPECT_EQ(card()->BusinessTypeBoxes[0]->currentIndex(), 6); // the same position, translated
    EXPECT_NE(card()->BusinessTypeBoxes[0]->currentText(), QStringLiteral("Pager"));
    EXPECT_EQ(card()->BusinessTypeBoxes[2]->itemText(6), QStringLiteral("Pager")); // the others stay English
    EXPECT_NE(card()->PageControl->tabText(2), QStringLiteral("Work"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The items of a drop-down box and the one shown.
struct ListShown {
    QStringList items;
    // Follows QComboBox: -1 when no entry is current.
    int current;
    // Compares the texts and the position, so the right list standing on the wrong entry also
    // counts as different.
    bool operator==(const ListShown &) const = default;
};

// Reads the box without changing its current entry, so taking a snapshot cannot disturb what is
// being tested.
ListShown listShown(const QComboBox *box)
{
    ListShown shown{{}, box->currentIndex()};
    for (int i = 0; i < box->count(); ++i)
        shown.items << box->itemText(i);
    return shown;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListShown. Failures then print the position and texts instead of raw bytes.
void PrintTo(const ListShown &shown, std::ostream *os)
{
    *os << shown.current << " of [" << shown.items.join(QLatin1Char('|')).toStdString() << "]";
}

TEST_F(ContactsWindow, EnglishAfterRussianPutsBackTheDesignedListsOnTheStoredPositions)
{
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // "Ms." is past the end of the Russian salutations: it shows nothing there, and must not
        // be lost for it.
        c.execute(QStringLiteral("update Contacts set Saluation = 3, Personal02Type = 9, Business03Type = 11 where ID = 501"));
        c.close();
    }
    writeFile(dataDir + QStringLiteral("/Languages/Russian.lng"),
              readFile(QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/Russian.lng")));
    showForm();
    selectItem(QStringLiteral("Ann"));
    TContactsForm *c = card();
    // The order matters to the asserts below: index 0 is the salutation, 1 to 4 the personal
    // types, 5 to 8 the business types. So index 2 is Personal02Type and index 5 Business01Type.
    const QList<QComboBox *> boxes = {c->SalutationComboBox,  c->PersonalTypeBoxes[0], c->PersonalTypeBoxes[1],
                                      c->PersonalTypeBoxes[2], c->PersonalTypeBoxes[3], c->BusinessTypeBoxes[0],
                                      c->BusinessTypeBoxes[1], c->BusinessTypeBoxes[2], c->BusinessTypeBoxes[3]};
    const auto shownNow = [&] {
        QList<ListShown> shown;
        for (const QComboBox *box : boxes)
            shown << listShown(box);
        return shown;
    };
    // The snapshot is checked against the stored positions first; otherwise two equally wrong
    // states could compare as equal later.
    const QList<ListShown> designed = shownNow();
    ASSERT_EQ(designed[0], (ListShown{contacts::salutations(), 3}));
    ASSERT_EQ(designed[2], (ListShown{contacts::fieldTypes(), 9}));
    ASSERT_EQ(designed[5], (ListShown{contacts::fieldTypes(), 6}));

    for (int round = 0; round < 2; ++round) { // a second round trip finds the lists as the first left them
        SCOPED_TRACE(round);
        form->applyLanguage(QStringLiteral("Russian"));
        // Without a real change to Russian, finding the designed lists again after English would
        // prove nothing.
        ASSERT_NE(shownNow(), designed);
        ASSERT_NE(c->PageControl->tabText(2), QStringLiteral("Work"));
        form->applyLanguage(QStringLiteral("English"));
        EXPECT_EQ(shownNow(), designed);
        EXPECT_EQ(c->PageControl->tabText(2), QStringLiteral("Work"));
    }
    EXPECT_EQ(c->SalutationComboBox->currentText(), QStringLiteral("Ms."));
    EXPECT_TRUE(prompts.messages.isEmpty());
    // Refilling the lists wrote nothing.
    engine::Query q(dm.Connection);
    q.setSql(QStringLiteral("select Saluation, Personal02Type, Business01Type, Business03Type from Contacts where ID = 501"));
    q.open();
    // Business01Type still has the 6 from SetUp; the other three values come from the update at
    // the start of this test.
    EXPECT_EQ(QList<qint64>({q.integer(0), q.integer(1), q.integer(2), q.integer(3)}), QList<qint64>({3, 9, 6, 11}));
}

TEST_F(ContactsWindow, StartedInRussianTheTypeBoxesTakeTheirEnglishWidthAgain)
{
    // The language must be in the settings before the window is created, so that it starts in
    // Russian instead of switching. The replacement depends on the "[General]" line being there;
    // without it nothing is inserted.
    writeSettings(settingsBytes().replace("[General]\n", "[General]\nLanguage=Russian\n"));
    writeFile(dataDir + QStringLiteral("/Languages/Russian.lng"),
              readFile(QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/Russian.lng")));
    showForm();
    form->resize(1200, 860);
    selectItem(QStringLiteral("Ann"));
    TContactsForm *c = card();
    c->PageControl->setCurrentIndex(int(contacts::CardTab::Work));
    QApplication::processEvents();
    // Only the first two boxes have a Russian list, a longer one.
    ASSERT_GT(c->BusinessTypeBoxes[0]->width(), c->BusinessTypeBoxes[2]->width());
    form->applyLanguage(QStringLiteral("English"));
    for (const auto tab : {contacts::CardTab::Home, contacts::CardTab::Work}) {
        // Each tab is made current and its events processed before measuring, since a page not on
        // show may still have its old layout.
        c->PageControl->setCurrentIndex(int(tab));
        QApplication::processEvents();
        QComboBox *const *boxes = tab == contacts::CardTab::Home ? c->PersonalTypeBoxes : c->BusinessTypeBoxes;
        // Box 0 is the yardstick because it had the longer Russian list: a width left over from it
        // would differ from the boxes that stayed English.
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(boxes[i]->width(), boxes[0]->width()) << boxes[i]->objectName().toStdString();
    }
}

TEST_F(ContactsWindow, TheShippedLanguagesCoverTheCardAndTheViewer)
{
    makeForm();
    const QStringList needed = visibleTexts({QStringLiteral("ContactsForm"), QStringLiteral("PhotoForm")});
    // These samples prove that the collection found texts of both forms. An empty list would pass
    // the loop below without checking anything.
    for (const char *sample : {"ContactsForm/ContactsForm", "ContactsForm/ViewPhotoAction", "ContactsForm/AddPhotoAction",
                               "ContactsForm/BusinessTabSheet", "ContactsForm/DisplayAsLabel",
                               "ContactsForm/PersonalPhoneButton", "ContactsForm/rvActionFontBold",
                               "PhotoForm/PhotoForm", "PhotoForm/OpenPhotoAction", "PhotoForm/OKButton"})
        EXPECT_TRUE(needed.contains(QLatin1String(sample))) << sample;
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        ASSERT_TRUE(file.loadError().isEmpty());
        for (const QString &entry : needed) {
            // An entry is split at its first slash: "ContactsForm/DisplayAsLabel" gives the
            // section "ContactsForm" and the key "DisplayAsLabel". An empty value counts as
            // missing.
            const QString section = entry.section(QLatin1Char('/'), 0, 0);
            const QString key = entry.section(QLatin1Char('/'), 1);
            EXPECT_FALSE(language::value(file, section, key).isEmpty()) << entry.toStdString();
        }
    }
    // Applying one puts its texts on the card and the viewer.
    writeFile(dataDir + QStringLiteral("/Languages/German.lng"), readFile(shipped + QStringLiteral("German.lng")));
    form->applyLanguage(QStringLiteral("German"));
    TContactsForm *c = card();
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Kontakte"));
    EXPECT_EQ(c->ViewPhotoAction->text(), QStringLiteral("Foto anzeigen"));
    EXPECT_EQ(c->PhotoForm->windowTitle(), QStringLiteral("Foto"));
    EXPECT_EQ(c->PhotoForm->OpenPhotoAction->text(), QString::fromUtf8("Foto &öffnen"));
}

} // namespace

// The fixture's unnamed namespace is closed above, but its names remain usable in the same source
// file.
TEST_F(ContactsWindow, TheCardsReportCommandsRunTheReportOfTheShownContact)
{
    showForm();
    selectItem(QStringLiteral("Ann"));
    card()->PreviewReportAction->trigger();
    EXPECT_EQ(prompts.dialogs, QStringList{QStringLiteral("ReportPreviewDialog")});
    // Printing goes to the default printer; this machine has none, which is said once.
    card()->PrintReportAction->trigger();
    // Still the one dialog from the preview: printing opens none of its own.
    EXPECT_EQ(prompts.dialogs.size(), 1);
    // Must stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("printer")));
}
