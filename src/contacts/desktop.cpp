/*
 * Hands out the object that opens addresses and starts programs: the installed one when there is
 * one, otherwise a system-backed object built on first use.
 */
#include "contacts/desktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace kp::contacts {
namespace {

class SystemDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

Desktop *installedDesktop = nullptr;

} // namespace

Desktop &Desktop::current()
{
    static SystemDesktop system;
    return installedDesktop ? *installedDesktop : system;
}

Desktop *Desktop::installed() { return installedDesktop; }
// The pointer is borrowed, not owned; null brings the system object back.
void Desktop::install(Desktop *desktop) { installedDesktop = desktop; }

} // namespace kp::contacts
