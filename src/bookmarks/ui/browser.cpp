/*
 * Supplies the bookmark page with a browser and an online test, each from an installed replacement
 * if there is one and otherwise from the real source. The replacements sit in function-local
 * statics that the install functions overwrite, so a change takes effect at the next call.
 */
#include "bookmarks/ui/browser.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QNetworkInformation>

#include <unistd.h>

namespace kp::bookmarks {
namespace {

WebViewFactory &installedFactory()
{
    static WebViewFactory factory;
    return factory;
}

std::function<bool()> &installedTest()
{
    static std::function<bool()> test;
    return test;
}

} // namespace

void prepareProcessForWebView()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A value already in the environment wins, whatever it is; the variable is only added for
    // root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString webModulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" KP_WEB_MODULE_DIR "/korvelpad-web.so");
}

std::unique_ptr<WebView> makeWebView(QWidget *parent, QString *error)
{
    if (const WebViewFactory &factory = installedFactory())
        return factory(parent);
    // Loaded once and kept for the run: the engine cannot be unloaded.
    static QLibrary module(webModulePath());
    // Resolved on the first call only, so a failure also lasts for the run: later calls return
    // null with the module's error.
    static const auto make = [] {
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        return reinterpret_cast<KorvelPadMakeWebView>(module.resolve("korvelpad_make_web_view"));
    }();
    if (!make) {
        if (error)
            *error = module.errorString();
        return nullptr;
    }
    return std::unique_ptr<WebView>(make(parent));
}

void installWebViewFactory(WebViewFactory factory) { installedFactory() = std::move(factory); }

bool isConnected()
{
    if (const auto &test = installedTest())
        return test();
    // The backend is asked for once; none on this desktop means nothing is known.
    static const bool loaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    // Only a definite Disconnected counts as offline; Unknown, Local and Site reachability pass as
    // connected.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void installConnectionTest(std::function<bool()> test) { installedTest() = std::move(test); }

} // namespace kp::bookmarks
