/*
 * Catches exceptions around the delivery of each event and turns them into text, which notify
 * hands to errorEscaped and that to reportError.
 */
#include "app/ui/application.h"

#include "app/ui/mainform.h"
#include "app/ui/programstyle.h"
#include "core/prompts.h"
#include "core/ui/guard.h"

namespace kp {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Over the style chosen by -style, the environment or the desktop, not instead of it.
    setStyle(new ProgramStyle(style()->name()));
}

void Application::reportError(const QString &text)
{
    // Showing the box can throw too; the text then goes to qWarning instead.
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
    // Reached only after an exception: the event counts as not handled.
    return false;
}

} // namespace kp
