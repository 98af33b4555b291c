#pragma once
// SIGTERM, SIGINT and SIGHUP end the program as "Exit" does, so the open database is closed
// and the settings written rather than the process vanishing mid-session.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kp {

class TerminationHandler : public QObject {
    Q_OBJECT
public:
    explicit TerminationHandler(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationHandler() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kp
