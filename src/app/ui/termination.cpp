#include "app/ui/termination.h"

#include "app/ui/mainform.h"
#include "core/stoprequest.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kp {
namespace {
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: tell long loading loops, wake the event loop.
void onSignal(int)
{
    requestStop();
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
} // namespace

TerminationHandler::TerminationHandler(std::function<void()> handler, QObject *parent)
    : QObject(parent), m_onSignal(std::move(handler))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        if (m_onSignal)
            m_onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

TerminationHandler::~TerminationHandler()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void closeOtherWindows(const QWidget *keep)
{
    // Menus first: one run with exec() has a loop of its own.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() != popup)
            continue;
        popup->hide();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    // Closing one window may delete others (a notice deletes itself, a dialog its parts).
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        if (!w || w == keep || !w->isVisible())
            continue;
        // A dialog's close rejects it, which ends its loop; hiding ends it as well.
        if (!w->close() && w)
            w->hide();
    }
}

void endEventLoops()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void stopProgram(TMainForm *form)
{
    if (form) {
        form->exitProgram();
        return;
    }
    closeOtherWindows(nullptr);
    endEventLoops();
}

int runUntilExit(TMainForm &form)
{
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    if (!form.exitRequested() && !stopRequested())
        status = QApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    // However the loop ended, now that nothing waits on a loop any more.
    form.exitProgram();
    return status;
}

} // namespace kp
