#include "core/scriptedprompts.h"

namespace kp {

MessageButton ScriptedPrompts::message(const QString &caption, const QString &text,
                                       MessageIcon icon, unsigned buttons)
{
    messages.append({caption, text, icon});
    if (!m_answers.empty()) {
        const MessageButton b = m_answers.front();
        m_answers.pop_front();
        return b;
    }
    return (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : Cancel;
}

bool ScriptedPrompts::runDialog(const QString &objectName, const std::function<bool()> &)
{
    dialogs.append(objectName);
    if (!m_dialogAnswers.empty()) {
        const bool a = m_dialogAnswers.front();
        m_dialogAnswers.pop_front();
        return a;
    }
    return true;
}

} // namespace kp
