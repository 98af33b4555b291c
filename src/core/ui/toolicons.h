#pragma once
// Toolbar icons by the action's objectName: the desktop theme's icon (QIcon::fromTheme) when the
// theme has it, else our own drawing shipped in the program's resources, so toolbars look right
// under a full desktop and under a bare X server alike. Whoever builds a toolbar calls
// decorate(); a new action gets its icon by a line in the table in toolicons.cpp.
#include <QIcon>
#include <QString>
#include <QStringList>

class QToolBar;

namespace kp::toolicons {

// The icon for the action named actionName; a null icon when the table does not know it.
QIcon icon(const QString &actionName);
// Every action name the table knows.
QStringList actionNames();
// Our own drawing for a freedesktop icon name (such as "edit-cut"); null when we have none.
QIcon fallback(const QString &iconName);
// Gives every action on the toolbar that the table knows its icon, and shows those buttons in
// the style given (by default the icon alone, the text staying as the tool tip); the others
// keep their text.
void decorate(QToolBar *bar, Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly);

} // namespace kp::toolicons
