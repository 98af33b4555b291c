#pragma once
// What the bookmark page needs of an embedded browser. The one that shows web pages lives in a
// module of its own (korvelpad-web), loaded the first time a bookmark is shown, so start-up and
// the other pages never pay for the web engine; tests give the page a small stand-in.
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace kp::bookmarks {

struct WebViewEvents {
    // The browser is about to go to an address (typed, followed link, back, forward).
    std::function<void(const QUrl &)> navigating;
    // Loading progressed: progress out of maximum.
    std::function<void(int progress, int maximum)> progressChanged;
    // The document finished loading (ok false: it could not be loaded).
    std::function<void(bool ok)> documentComplete;
};

class WebView {
public:
    virtual ~WebView() = default;
    virtual QWidget *widget() = 0;
    virtual void setEvents(WebViewEvents events) = 0;

    // Goes to an address as typed: a URL, or a file path.
    virtual void navigate(const QString &address) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void stop() = 0;
    virtual void refresh() = 0;
    // The browser's own "Save as" and "Print", each asking with its own dialog.
    virtual void save() = 0;
    virtual void print() = 0;

    // Offline, no request leaves the machine: pages from files still load.
    virtual void setOffline(bool offline) = 0;
    virtual bool isOffline() const = 0;

    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    // The shown page's text, handed to done once the page gave it.
    virtual void pageText(std::function<void(const QString &)> done) = 0;
};

} // namespace kp::bookmarks

// The module's one entry point: a new browser as a child of parent.
extern "C" {
using KorvelPadMakeWebView = kp::bookmarks::WebView *(*)(QWidget *parent);
}
