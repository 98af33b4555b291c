#pragma once
// The looks offered for menus and toolbars: each theme name is a style sheet. "Default" keeps
// the platform's look, and so does any name we do not offer (it is kept and shown as it is).
#include <QString>
#include <QStringList>

namespace kp::themes {

// "Default", "OfficeXP", "Stripes", "Aluminum", "Office2003".
const QStringList &names();
// The style sheet of a theme; empty for "Default" and for names not offered.
QString styleSheet(const QString &name);

} // namespace kp::themes
