#pragma once
// Puts a language file's texts on the windows that exist. A window is found by its objectName
// (the section name); its components by theirs. A widget whose objectName ends in "Form" is a
// window of its own, also when it is docked into another: its components belong to its section.
#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace kp {

class IniFile;
class InterfaceTexts;

namespace languageui {

// What a component's entry changes, by the kind of component.
enum class TextKind {
    None,           // shows no text (an action in no menu, a dialog, a picture, a popup menu)
    Caption,        // a popup menu's item, any other control's caption or text
    Hint,           // a tool button on its own
    CaptionAndHint, // an item or submenu of the main menu or of a toolbar
};
TextKind textKind(const QObject *component);

// Every window that exists: the top-level windows and the windows docked into them, in the
// order the language files list them (others after, by name).
QList<QWidget *> windows();

// The components a window owns, in the window's own order (depth first), without the
// components of windows inside it.
QList<QObject *> components(QWidget *window);

// The caption or text the component shows now (for the kind it is); empty for none.
QString currentText(const QObject *component);
void applyText(QObject *component, const QString &text);

// Step two of applying a language: every window's caption (when its key is present and not
// empty) and every named component's text (when its value is not empty). What a file changes
// first keeps its designed text aside, for English to put back.
void applyToWindows(const IniFile &file, const QList<QWidget *> &windows);
// Puts back the designed caption and texts of everything a language file changed.
void restoreDesignedTexts(const QList<QWidget *> &windows);

// Applies the language file of that name from the folder to every window that exists, then
// its message texts, the note editor's language and the built-in lists registered for it.
// Dates, times, month names and the week's first day keep following the system's locale.
// "English" is the designed texts and needs no file. Returns false when there is no such
// file; throws kp::Error when it exists but cannot be read.
bool applyLanguage(const QString &folder, const QString &name, InterfaceTexts &texts);

// Installs the Qt translation of the note editor's language for the standard dialogs; English
// removes it.
void setEditorLanguage(const QString &editorLanguage);
QString editorLanguage();

} // namespace languageui
} // namespace kp
