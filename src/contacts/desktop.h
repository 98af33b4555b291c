#pragma once
// The desktop's "open" for the contact card's buttons (dial, write, browse) goes through this
// seam, so tests record the requests instead of starting programs.
#include <QList>
#include <QUrl>

namespace kp::contacts {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Asks the desktop to open url; false when it could not.
    virtual bool openUrl(const QUrl &url) = 0;

    // The desktop in use: QDesktopServices unless a test installed another.
    static Desktop &current();
    static Desktop *installed();
    static void install(Desktop *desktop);
};

// Records every request and opens nothing.
class RecordingDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace kp::contacts
