#pragma once
// Internet shortcut files (.url), the favorites folder's unit: reading the address out of one as
// other programs write them, the bytes we write, and turning an item's title into a file name
// that stays inside the folder. Free of the database, so the fuzz harness and the benchmarks
// drive it alone.
#include <QByteArray>
#include <QString>

namespace kp::bookmarks {

// The extension of a shortcut, compared exactly: "A.URL" is not one.
inline constexpr char ShortcutExtension[] = ".url";

// The value of "URL" in the section "InternetShortcut" (section and key names in any letter
// case), the first one when there are several. Lines may end in CR LF, LF or CR; a UTF-8 or
// UTF-16 byte order mark is allowed; other sections and keys, comments and lines that are no
// key are passed over. Text that is not UTF-8 is read as Windows-1252. Surrounding blanks and
// one pair of double quotes are taken off, as INI readers do. Empty when there is no such key.
QString readShortcut(const QByteArray &bytes);

// "[InternetShortcut]", one line feed, "URL=" and the address in UTF-8: nothing after it.
QByteArray shortcutBytes(const QString &address);

// The longest name the file systems we write to keep, in bytes (NAME_MAX).
inline constexpr int MaxFileNameBytes = 255;

// A name for title fit for one entry of a folder, so that folder + "/" + name + suffix names a
// file in that folder and nowhere else: "/", NUL and the other control characters (a line break
// in a file name breaks every listing) become "_"; "." and ".." and an empty title become
// underscores; the name is cut (at a character's end) so that it and suffix fit in
// MaxFileNameBytes bytes of UTF-8. A title that is already a fine name comes back unchanged.
QString safeFileName(const QString &title, const QString &suffix = {});

} // namespace kp::bookmarks
