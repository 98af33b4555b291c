#pragma once
// How the program ends. SIGTERM, SIGINT and SIGHUP end it as "Exit" does, so the open database
// is closed and the settings written rather than the process vanishing mid-session. Whatever
// window is open then (the Calendar, a notice, a modal dialog whose loop is running, a window of
// start-up), the first request is enough.
#include <QObject>

#include <functional>

class QSocketNotifier;
class QWidget;

namespace kp {

class TMainForm;

class TerminationHandler : public QObject {
    Q_OBJECT
public:
    // Signals that came before the handler's event loop runs are handled once it does.
    explicit TerminationHandler(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationHandler() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

// Closes every visible window of the application but `keep`: menus, modal dialogs (so their
// loops end), the Calendar, notices and viewers. One that refuses to close is hidden.
void closeOtherWindows(const QWidget *keep);

// Ends every running event loop, nested ones included, so the code waiting on them unwinds;
// a loop started afterwards returns at once. Nothing when no loop runs.
void endEventLoops();

// A request to stop (a signal) as "Exit" takes it; before the main window exists, the windows
// of start-up close and their loops end.
void stopProgram(TMainForm *form);

// Runs the event loop until the program is asked to end (Exit, the final close, a stop
// request), then ends it whatever is still open: every window closes and the database is put
// away. Closing the last window does not end the loop; the main window hidden in the tray is
// no reason to stop. Returns the loop's status.
int runUntilExit(TMainForm &form);

} // namespace kp
