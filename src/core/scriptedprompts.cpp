/*
 * Stands in for the user: each call is recorded or counted, then takes the oldest entry of its
 * queue or, once that is empty, a fixed reply, so nothing waits for input.
 */
#include "core/scriptedprompts.h"

namespace kp {

MessageButton ScriptedPrompts::message(const QString &caption, const QString &text,
                                       MessageIcon icon, unsigned buttons)
{
    messages.append({caption, text, icon});
    if (!m_answers.empty()) {
        // Returned as scripted, without checking that buttons offers it.
        const MessageButton b = m_answers.front();
        m_answers.pop_front();
        return b;
    }
    // Yes | No (0xC) gives Yes; No | Cancel (0xA) has neither bit and gives Cancel.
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

QString ScriptedPrompts::password()
{
    ++passwordPrompts;
    if (m_passwords.empty())
        return {};
    QString text = m_passwords.front();
    m_passwords.pop_front();
    return text;
}

QString ScriptedPrompts::openFileName(const QString &caption, const QString &fileName,
                                      const QString &filter)
{
    fileDialogs.append({caption, fileName, filter});
    if (m_files.empty())
        return {};
    QString path = m_files.front();
    m_files.pop_front();
    return path;
}

QString ScriptedPrompts::saveFileName(const QString &caption, const QString &fileName,
                                      const QString &filter)
{
    // One queue serves both kinds of dialog, so paths must be queued in the order the dialogs come
    // up.
    return openFileName(caption, fileName, filter);
}

} // namespace kp
