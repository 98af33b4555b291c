// The real program's bookmark page with the real web engine, under an X server: a bookmark
// whose address is a local HTML file shows that page, and offline no request leaves the
// machine. Skips when the engine cannot start here.
#include "appfixture.h"
#include "bookmarks/ui/browser.h"
#include "bookmarks/ui/linksform.h"
#include "storage/datamodule.h"
#include "tree/ui/itemtreeview.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTcpSocket>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

class WebPage : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "the web engine needs an X server (run under xvfb-run)";
        if (!QFileInfo::exists(bookmarks::webModulePath()))
            GTEST_SKIP() << "no web module at " << bookmarks::webModulePath().toStdString();
        bookmarks::installConnectionTest([this] { return connected; });
        bookmarks::installWebViewFactory({}); // the real engine, from the module
    }
    void TearDown() override
    {
        bookmarks::installWebViewFactory([](QWidget *) { return nullptr; });
        bookmarks::installConnectionTest({});
        AppTest::TearDown();
    }
    // A database whose one bookmark points at address; the main window shown on it.
    void showBookmark(const QString &address)
    {
        const QString db = createActiveDatabase(QStringLiteral("Web.mdb"));
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        c.execute(QStringLiteral("insert into Links (ID, OwnerID, Link) values (801, 1, ?)"), {address});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 4, 0, 0, 'Page', '', 801)"));
        c.close();
        showForm();
        selectItem(QStringLiteral("Page"));
        links = qobject_cast<TLinksForm *>(form->findChild<QWidget *>(QStringLiteral("LinksForm")));
        ASSERT_NE(links, nullptr);
        if (!links->browser())
            GTEST_SKIP() << "the web engine could not start here";
    }
    // Waits until the page's load ended; false when it did not within the time.
    bool waitForLoad()
    {
        return QTest::qWaitFor([this] { return !links->ProgressBar->isVisible() && links->browser()->url().isValid(); },
                               60000);
    }

    TLinksForm *links = nullptr;
    bool connected = true;
};

TEST_F(WebPage, ABookmarkOfALocalFileShowsThatPage)
{
    const QString file = home.filePath(QStringLiteral("page.html"));
    writeFile(file, "<html><head><title>Local test page</title></head>"
                    "<body><h1>Hello from a local page</h1></body></html>");
    showBookmark(file);
    ASSERT_TRUE(QTest::qWaitFor([this] { return links->browser()->title() == QLatin1String("Local test page"); },
                                60000))
        << "title: " << links->browser()->title().toStdString();
    QString text;
    links->browser()->pageText([&text](const QString &t) { text = t; });
    ASSERT_TRUE(QTest::qWaitFor([&text] { return !text.isEmpty(); }, 30000));
    EXPECT_TRUE(text.contains(QStringLiteral("Hello from a local page"))) << text.toStdString();
    EXPECT_EQ(links->StatusPanel->text(), QUrl::fromLocalFile(file).toDisplayString());
    // The loaded page takes no focus from the tree, and Tab still reaches the address first.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->treeView()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), links->LinkDBEdit)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(WebPage, OfflineNoRequestLeavesTheMachine)
{
    // A server on this machine stands for the outside world: offline, nothing reaches it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++connections;
            s->close();
        }
    });
    connected = false;
    showBookmark(QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort()));
    // Selecting it offline navigates nowhere; going there anyway is refused before it is sent.
    EXPECT_TRUE(links->browser()->isOffline());
    EXPECT_TRUE(links->StatusPanel->text().isEmpty());
    links->HomeAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return links->StatusPanel->text().contains(QLatin1String("page.html")); },
                                30000));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(connections, 0);

    // Proof that the server is reached once the connection is back.
    connected = true;
    links->RefreshAction->trigger();
    EXPECT_FALSE(links->browser()->isOffline());
    links->HomeAction->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&connections] { return connections > 0; }, 60000));
}

} // namespace
