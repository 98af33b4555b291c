#pragma once
// Starting with the desktop session: an XDG autostart entry, korvelpad.desktop in
// $XDG_CONFIG_HOME/autostart, whose Exec line names the running program's full path.
#include <QByteArray>
#include <QString>

namespace kp::autostart {

QString entryPath();

// One argument of an Exec line: quoted, with the characters the Desktop Entry rules reserve
// escaped, then escaped again as a string value.
QString quoteExecArgument(const QString &argument);

// The text of the entry for a program.
QByteArray entryText(const QString &programPath);

// Writes (atomically) or removes the entry; throws kp::Error when that fails. Removing a missing
// entry is no error.
void setEnabled(bool on, const QString &programPath);

} // namespace kp::autostart
