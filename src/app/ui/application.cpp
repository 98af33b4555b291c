#include "app/ui/application.h"

#include "app/ui/mainform.h"
#include "core/prompts.h"
#include "core/ui/guard.h"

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

void Application::errorEscaped(const QString &text) { reportError(text); }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        errorEscaped(errorText(e));
    } catch (...) {
        errorEscaped(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kp
