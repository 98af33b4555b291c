#pragma once
// The desktop's "open" for the contact card's buttons (dial, write, browse), the help and home
// page commands, and the start of the desktop's own tools go through this seam, so tests record
// the requests instead of opening pages or starting programs.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kp::contacts {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Asks the desktop to open url; false when it could not.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts program with arguments, detached: it outlives us. False when it could not start.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;

    // The desktop in use: QDesktopServices unless a test installed another.
    static Desktop &current();
    static Desktop *installed();
    static void install(Desktop *desktop);
};

// Records every request and opens or starts nothing.
class RecordingDesktop : public Desktop {
public:
    struct Start {
        QString program;
        QStringList arguments;
        bool operator==(const Start &) const = default;
    };
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        started.append({program, arguments});
        return succeeds;
    }
    QList<QUrl> opened;
    QList<Start> started;
    bool succeeds = true;
};

} // namespace kp::contacts
