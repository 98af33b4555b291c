// The bookmark page's browser over Qt WebEngine, built as a module of its own: the program loads
// it the first time a bookmark is shown.
#include "bookmarks/offline.h"
#include "bookmarks/ui/webview.h"

#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <atomic>
#include <memory>

namespace kp::bookmarks {
namespace {

// Offline, every request that would leave the machine is refused before it is made.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (offline && leavesMachine(info.requestUrl()))
            info.block(true);
    }
    std::atomic<bool> offline{false};
};

// Tells the page of every navigation of the main frame, whoever started it.
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    std::function<void(const QUrl &)> navigating;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && navigating)
            navigating(url);
        return true;
    }
};

class EngineView : public WebView {
public:
    explicit EngineView(QWidget *parent)
        : m_container(new QWidget(parent))
    {
        m_container->setObjectName(QStringLiteral("WebBrowser"));
        // Its own profile: the interceptor sees every request of its pages and no other's.
        m_profile = new QWebEngineProfile(QStringLiteral("Bookmarks"), m_container);
        m_interceptor = new OfflineInterceptor(m_profile);
        m_profile->setUrlRequestInterceptor(m_interceptor);
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_container,
                         [this](QWebEngineDownloadRequest *download) { askWhereToSave(download); });

        m_view = new QWebEngineView(m_container);
        m_page = new Page(m_profile, m_view);
        // Nothing beyond the engine's defaults: local pages reach no remote address by script,
        // and remote pages never read local files.
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        m_view->setPage(m_page);
        auto *layout = new QVBoxLayout(m_container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);

        m_page->navigating = [this](const QUrl &url) {
            if (m_events.navigating)
                m_events.navigating(url);
        };
        QObject::connect(m_view, &QWebEngineView::loadProgress, m_container, [this](int progress) {
            if (m_events.progressChanged)
                m_events.progressChanged(progress, 100);
        });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_container, [this](bool ok) {
            if (m_events.documentComplete)
                m_events.documentComplete(ok);
        });
        QObject::connect(m_container, &QObject::destroyed, [this] { m_container = nullptr; });
    }

    ~EngineView() override
    {
        // The page goes before its profile, and both with the widget that holds them.
        if (m_container) {
            delete m_view;
            delete m_container;
        }
    }

    QWidget *widget() override { return m_container; }
    void setEvents(WebViewEvents events) override { m_events = std::move(events); }
    void navigate(const QString &address) override { m_view->load(addressUrl(address)); }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    void stop() override { m_view->stop(); }
    void refresh() override { m_view->reload(); }
    void save() override { m_page->triggerAction(QWebEnginePage::SavePage); }
    void print() override
    {
        if (m_printer)
            return; // one print at a time
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), m_view);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_printer = std::move(printer);
        // The printer is needed until the engine has finished with it.
        QObject::connect(m_view, &QWebEngineView::printFinished, m_container,
                         [this](bool) { m_printer.reset(); }, Qt::SingleShotConnection);
        m_view->print(m_printer.get());
    }
    void setOffline(bool offline) override { m_interceptor->offline = offline; }
    bool isOffline() const override { return m_interceptor->offline; }
    QUrl url() const override { return m_view->url(); }
    QString title() const override { return m_view->title(); }
    void pageText(std::function<void(const QString &)> done) override
    {
        m_page->toPlainText([done = std::move(done)](const QString &text) { done(text); });
    }

private:
    void askWhereToSave(QWebEngineDownloadRequest *download)
    {
        const QString target = QFileDialog::getSaveFileName(
            m_view, QString(), download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName());
        if (target.isEmpty()) {
            download->cancel();
            return;
        }
        const QFileInfo info(target);
        download->setDownloadDirectory(info.absolutePath());
        download->setDownloadFileName(info.fileName());
        download->accept();
    }

    QWidget *m_container;
    QWebEngineProfile *m_profile = nullptr;
    OfflineInterceptor *m_interceptor = nullptr;
    QWebEngineView *m_view = nullptr;
    Page *m_page = nullptr;
    WebViewEvents m_events;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace
} // namespace kp::bookmarks

extern "C" Q_DECL_EXPORT kp::bookmarks::WebView *korvelpad_make_web_view(QWidget *parent)
{
    return new kp::bookmarks::EngineView(parent);
}
