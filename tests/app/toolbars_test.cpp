// Every toolbar button of the main window and its pages follows its command: enabled exactly
// while the command is, and looking different when it is not, so no button that does nothing
// invites a click.
#include "appfixture.h"
#include "storage/engine.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QToolBar>
#include <QToolButton>

using namespace kp;
using namespace kp::test;

namespace {

class Toolbars : public AppTest {
protected:
    void createDatabase()
    {
        const QString path = createActiveDatabase(QStringLiteral("Tree.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?), (1004, 4, ?)"),
                  {QByteArray("Alpha"), QByteArray("Secret")});
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName) values (503, 3, 'Ann', 'Lee')"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Note', '', 1001), (2, 0, 32768, 0, 1, 'Folder', '', 0), "
                                 "(3, 0, 2, 0, 2, 'Ann Lee', '', 503), (4, 0, 1, 0, 3, 'Locked', 'pw', 1004)"));
        c.close();
    }

    // "<toolbar>/<command>" of every button shown whose state is not its command's, or which
    // looks the same whether its command is enabled or not.
    QStringList buttonsNotFollowingTheirCommands()
    {
        // The toolbars lay out again first: a command hidden or shown meanwhile moves buttons in
        // or out of the overflow menu.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList wrong;
        int seen = 0;
        for (QToolBar *bar : form->findChildren<QToolBar *>()) {
            if (!bar->isVisible())
                continue;
            for (QAction *a : bar->actions()) {
                auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                if (a->isSeparator() || !a->isVisible() || !button || !button->isVisible())
                    continue;
                ++seen;
                const QString name = bar->objectName() + QLatin1Char('/') + a->objectName();
                if (button->isEnabled() != a->isEnabled())
                    wrong << name + QStringLiteral(" enabled ") + QString::number(button->isEnabled());
                const bool was = a->isEnabled();
                const QImage as = button->grab().toImage();
                a->setEnabled(!was);
                const QImage other = button->grab().toImage();
                a->setEnabled(was);
                as.save(QStringLiteral("/tmp/i20shot/") + a->objectName() + QStringLiteral("-a.png"));
                other.save(QStringLiteral("/tmp/i20shot/") + a->objectName() + QStringLiteral("-b.png"));
                qWarning() << name << button->size() << a->icon().isNull() << a->isVisible() << bar->size() << button->geometry();
                if (as == other)
                    wrong << name + QStringLiteral(" looks the same enabled and disabled");
            }
        }
        if (seen == 0)
            wrong << QStringLiteral("<no toolbar button shown>");
        return wrong;
    }
};

TEST_F(Toolbars, EveryButtonFollowsItsCommandWithoutADatabase)
{
    makeForm();
    form->show();
    form->resize(900, 600);
    ASSERT_FALSE(form->session().DatabaseOpen());
    EXPECT_EQ(buttonsNotFollowingTheirCommands(), QStringList());
}

TEST_F(Toolbars, EveryButtonFollowsItsCommandOnEveryKindOfItem)
{
    createDatabase();
    showForm();
    form->resize(900, 600);
    for (const char *title : {"Folder", "Note", "Ann Lee", "Locked"}) {
        selectItem(QString::fromLatin1(title)); // the locked note's password is not given
        EXPECT_EQ(buttonsNotFollowingTheirCommands(), QStringList()) << title;
    }
    EXPECT_EQ(prompts.passwordPrompts, 1);
}

} // namespace
