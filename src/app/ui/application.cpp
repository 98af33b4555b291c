#include "app/ui/application.h"

#include "app/ui/mainform.h"
#include "core/prompts.h"

namespace kp {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

void Application::reportError(const QString &text)
{
    try {
        Prompts::current().message(TMainForm::applicationTitle(), text, MessageIcon::Error, Ok);
    } catch (...) {
        qWarning("%s", qPrintable(text));
    }
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kp
