#pragma once
// The application object: an error that escapes any event handler is shown in an error box
// titled with the application's title, and the program goes on with the next event.
#include <QApplication>

namespace kp {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    static void reportError(const QString &text);
};

} // namespace kp
