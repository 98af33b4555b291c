#pragma once
// Prompts for tests and headless runs: records every message and answers from a script.
#include "core/prompts.h"

#include <QList>
#include <deque>

namespace kp {

class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString caption;
        QString text;
        MessageIcon icon = MessageIcon::None;
    };

    MessageButton message(const QString &caption, const QString &text, MessageIcon icon,
                          unsigned buttons) override;
    bool runDialog(const QString &objectName, const std::function<bool()> &show) override;
    QString password() override;
    QString openFileName(const QString &caption, const QString &fileName,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &fileName,
                         const QString &filter) override;

    // Answers used in turn by message(); when none is left, the first offered of Ok, Yes.
    void answer(MessageButton button) { m_answers.push_back(button); }
    // Answers used in turn by runDialog(); when none is left, the dialog is accepted unshown.
    void answerDialog(bool accepted) { m_dialogAnswers.push_back(accepted); }
    // Texts typed at the password prompt, in turn; when none is left, nothing is typed.
    void typePassword(const QString &text) { m_passwords.push_back(text); }
    // Paths chosen in file dialogs (open and save alike), in turn; none left means cancelled.
    void chooseFile(const QString &path) { m_files.push_back(path); }

    int passwordPrompts = 0;
    // What each file dialog offered: caption, file name, filter.
    QList<QStringList> fileDialogs;

    QList<Shown> messages;
    QStringList dialogs;

private:
    std::deque<MessageButton> m_answers;
    std::deque<bool> m_dialogAnswers;
    std::deque<QString> m_passwords;
    std::deque<QString> m_files;
};

} // namespace kp
