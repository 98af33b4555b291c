// The bookmark page inside the main window: docked for bookmark items, reached by Tab from the
// tree, readable at the first start's size, its texts reachable by the shipped language files.
#include "visibletexts.h"
#include "app/language.h"
#include "appfixture.h"
#include "bookmarks/ui/linksform.h"
#include "core/inifile.h"
#include "notes/ui/noteeditorpanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Drives the main window with a bookmark item selected and checks the page docked for it. SetUp
// writes a database with one bookmark before any window exists; the tests then build the window
// themselves with showForm or makeForm, so page() may be called only after that. One test follows
// the keyboard focus and measures the layout at the starting size. The other collects the page's
// texts and looks each one up in the shipped language files.
class LinksWindow : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        const QString path = createActiveDatabase(QStringLiteral("Links.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Links (ID, OwnerID, Link) values (701, 1, 'https://example.org/')"));
        // LinkID 701 points at the Links row above, whose OwnerID 1 points back at this item; both
        // numbers must change together. Mode 4 makes it a bookmark.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 4, 0, 0, 'Site', '', 701)"));
        c.close();
    }
    TLinksForm *page() { return form->findChild<TLinksForm *>(QStringLiteral("LinksForm")); }
};

TEST_F(LinksWindow, TabGoesFromTheTreeToTheAddressAndOnToTheRemark)
{
    showForm();
    ASSERT_EQ(form->size(), QSize(600, 450));
    selectItem(QStringLiteral("Site"));
    TLinksForm *p = page();
    ASSERT_TRUE(p->isVisible());
    form->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the key clicks below would
    // have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->treeView()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p->LinkDBEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p->DBMemo->DBRichViewEdit);

    // The page's keys work from the tree too: Alt+Left is "Back", not the tree's way up.
    form->treeView()->setFocus(Qt::OtherFocusReason);
    // Counting shows that the action fires exactly once; the unchanged current item then shows
    // that the tree did not act on the key as well.
    int backs = 0;
    QObject::connect(p->BackAction, &QAction::triggered, [&backs] { ++backs; });
    QTest::keyClick(form->treeView(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(form->treeView()->currentIndex().data().toString(), QStringLiteral("Site"));

    // At the first start's size the address, the browser's place and the remark all show.
    QApplication::processEvents();
    // Measured in the edit's own font, so the limit follows the font: at 7 pixels a character it
    // asks for 210.
    EXPECT_GE(p->LinkDBEdit->width(), QFontMetrics(p->LinkDBEdit->font()).averageCharWidth() * 30);
    const QList<int> sizes = p->Splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GT(sizes[0], sizes[1]);
    // A collapsed pane would report 0 here.
    EXPECT_GE(sizes[1], 40);
    EXPECT_TRUE(p->NoBrowserLabel->isVisible()); // the tests run without the web engine
}

TEST_F(LinksWindow, TheShippedLanguagesCoverThePage)
{
    makeForm();
    const QStringList needed = visibleTexts({QStringLiteral("LinksForm")});
    // These samples guard the loop below, which would pass without checking anything if the list
    // came back empty.
    for (const char *sample : {"LinksForm/LinksForm", "LinksForm/BackAction", "LinksForm/ShellAction",
                               "LinksForm/NoBrowserLabel", "LinksForm/rvActionFontBold"})
        EXPECT_TRUE(needed.contains(QLatin1String(sample))) << sample;
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        ASSERT_TRUE(file.loadError().isEmpty());
        // An entry splits at its first slash: "LinksForm/BackAction" is key BackAction in section
        // LinksForm.
        for (const QString &entry : needed)
            EXPECT_FALSE(language::value(file, entry.section(QLatin1Char('/'), 0, 0), entry.section(QLatin1Char('/'), 1))
                             .isEmpty())
                << entry.toStdString();
    }
    // applyLanguage gets only a name, so the file has to be in the data folder before the call.
    writeFile(dataDir + QStringLiteral("/Languages/German.lng"), readFile(shipped + QStringLiteral("German.lng")));
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(page()->windowTitle(), QStringLiteral("Lesezeichen"));
    EXPECT_EQ(page()->BackAction->text(), QString::fromUtf8("Zurück"));
}

} // namespace
