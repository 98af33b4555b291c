#include "core/ui/guard.h"

#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"

namespace kp {

QString errorText(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

void showHandlerError(const QObject *context, const QString &text)
{
    try {
        Prompts::current().message(InterfaceTexts::current().error(), text, MessageIcon::Error, Ok);
    } catch (...) {
        // No prompts (or the box itself failed): the error still leaves a trace.
        qWarning("%s: %s", context ? qPrintable(context->objectName()) : "", qPrintable(text));
    }
}

} // namespace kp
