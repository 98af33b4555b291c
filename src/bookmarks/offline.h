#pragma once
// The bookmark page's offline mode and connection test.
#include <QUrl>

#include <functional>

namespace kp::bookmarks {

// True when loading url would send a request off this machine (every scheme but the local ones:
// files, data, blobs, about pages, our own resources).
bool leavesMachine(const QUrl &url);

// The address box's text as the browser takes it: an existing file path becomes a file URL,
// anything else is read as a URL as the user typed it (no scheme: http).
QUrl addressUrl(const QString &address);

} // namespace kp::bookmarks
