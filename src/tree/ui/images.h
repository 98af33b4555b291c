#pragma once
// The main image list: icons by the indexes the tree and lists use (100 database, 184 recycle
// bin, 201 note, 202 contact, 203 alarm, 204 bookmark, 205 folder), drawn here so the program
// needs no image files.
#include <QIcon>

namespace kp::images {

QIcon icon(int index);
// The icon with a small padlock over its corner, for items protected by a password.
QIcon lockedIcon(int index);
// The program's own icon (tray, windows, About box).
QIcon appIcon();

} // namespace kp::images
