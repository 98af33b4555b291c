#pragma once
// The application object: the last net under the handlers' guards (core/ui/guard.h). An error
// that escapes an event handler all the same is shown in an error box titled with the
// application's title, and the program goes on with the next event.
#include <QApplication>

namespace kp {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    static void reportError(const QString &text);

protected:
    // An error got past every guard; the program shows it. The tests' application fails the
    // running test instead, so a handler that lacks its guard is found.
    virtual void errorEscaped(const QString &text);
};

} // namespace kp
