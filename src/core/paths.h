#pragma once
// Where things live: the per-user folder (settings, databases), the program's data folder
// (Languages, Tips.txt, sounds), and how a bare database name is completed.
#include <QString>

namespace kp::paths {

inline constexpr char16_t productName[] = u"Korvel Pad";
inline constexpr char16_t makerName[] = u"Larkfield Software";
inline constexpr char16_t settingsFileName[] = u"KorvelPad.ini";

// $XDG_DATA_HOME/Larkfield Software/Korvel Pad/ (with a final slash). Not created here.
QString userFolder();
// The settings file in the per-user folder.
QString settingsFile();
// The program's data folder: share/korvelpad beside the executable's folder (installed and
// build trees alike), or $KORVELPAD_DATA_DIR when set. Holds Languages/, Tips.txt, ding.wav.
QString dataFolder();
// The data folder for a program in programFolder (its bin folder), $KORVELPAD_DATA_DIR aside.
QString dataFolderFor(const QString &programFolder);
QString languagesFolder();

// True when the path names a folder too: it contains a slash (on Windows also \ or :).
bool hasDirectoryPart(const QString &path);
// A path without a directory part names a file in the per-user folder.
QString completeDatabasePath(const QString &path);
// A database named on a command line (korvelpad's and korvelpad-cli's alike): a bare file name
// is the file of that name in the current folder when there is one (its absolute path), else
// it stays bare and so names the per-user folder's. A path with a folder is made absolute.
QString commandLineDatabase(const QString &given);

} // namespace kp::paths
