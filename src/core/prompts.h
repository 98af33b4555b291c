#pragma once
// Every question or message put to the user goes through this seam. The program installs the
// real dialogs (PromptsUi in core_ui); tests install ScriptedPrompts, which answers and records.
#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

enum class MessageIcon { None, Error, Warning, Information, Question };

// Buttons of a message box, combinable as flags.
enum MessageButton : unsigned {
    Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8,
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box; returns the button pressed.
    virtual MessageButton message(const QString &caption, const QString &text, MessageIcon icon,
                                  unsigned buttons = Ok) = 0;

    // Runs a modal dialog the program built (About, Options, ...); returns true when accepted.
    // The scripted prompts answer without showing it.
    virtual bool runDialog(const QString &objectName, const std::function<bool()> &show) = 0;

    // The password prompt: what was typed, whichever button closed it (empty when nothing was).
    virtual QString password() = 0;

    // File dialogs; an empty result means cancelled. filter is a Qt name filter list such as
    // "Korvel Pad base (*.mdb)".
    virtual QString openFileName(const QString &caption, const QString &fileName,
                                 const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &fileName,
                                 const QString &filter) = 0;

    // The prompts the program uses now; never null once the program or a test started.
    static Prompts &current();
    // The installed prompts, null while there are none. The caller keeps ownership.
    static Prompts *installed();
    static void install(Prompts *prompts);
};

} // namespace kp
