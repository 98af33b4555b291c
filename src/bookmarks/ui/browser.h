#pragma once
// Where the bookmark page gets its browser and its connection test from: the web module and the
// desktop's network information, unless a test installed stand-ins.
#include "bookmarks/ui/webview.h"

#include <functional>
#include <memory>

namespace kp::bookmarks {

// Before the application object is made: what the web engine needs of the process (shared
// OpenGL contexts; no sandbox only when running as root, where the engine refuses one).
void prepareProcessForWebView();

using WebViewFactory = std::function<std::unique_ptr<WebView>(QWidget *parent)>;

// A new browser for the page; none (and why in *error) when the web module cannot be loaded.
std::unique_ptr<WebView> makeWebView(QWidget *parent, QString *error);
// Replaces the web module (tests); an empty function puts the module back.
void installWebViewFactory(WebViewFactory factory);
// Where the web module is looked for: beside the program, in the library folder it is
// installed to.
QString webModulePath();

// True when the machine has a connection, as the desktop's network information says; a desktop
// that says nothing counts as connected.
bool isConnected();
// Replaces the connection test (tests); an empty function puts the desktop's back.
void installConnectionTest(std::function<bool()> test);

} // namespace kp::bookmarks
