#pragma once
// The interface texts a user can see in the named windows, as the language files' section/key
// pairs: what a shipped language must translate.
#include "app/ui/languageapplier.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringList>
#include <QWidget>

namespace kp::test {

inline QStringList visibleTexts(const QStringList &sections)
{
    QStringList found;
    for (QWidget *window : languageui::windows()) {
        const QString section = window->objectName();
        if (!sections.contains(section))
            continue;
        if (!window->windowTitle().isEmpty())
            found << section + QLatin1Char('/') + section;
        for (QObject *c : languageui::components(window)) {
            // Edits and lists hold the user's data, not interface texts.
            if (qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c))
                continue;
            // A status bar's panels show where the caret is, numbers the program writes.
            if (qobject_cast<QLabel *>(c) && qobject_cast<QStatusBar *>(c->parent()))
                continue;
            if (c->objectName().startsWith(QLatin1String("Language")) && qobject_cast<QAction *>(c))
                continue; // the languages are named by their files
            if (!languageui::currentText(c).isEmpty())
                found << section + QLatin1Char('/') + c->objectName();
        }
    }
    found.removeDuplicates();
    return found;
}

} // namespace kp::test
